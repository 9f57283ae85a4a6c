#include "File_Veskaroon/Shell/MainWindow.h"

#include "Base/Async.h"
#include "Base/Settings.h"
#include "File_Veskaroon/AppInfo.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/WindowFit.h"
#include "File_Veskaroon/DocViewer/DocumentWindow.h"
#include "File_Veskaroon/Ponds/Search/PondSearchView.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Screens/AccountView.h"
#include "File_Veskaroon/Screens/HistoryView.h"
#include "File_Veskaroon/Screens/VideoJobList.h"
#include "File_Veskaroon/Screens/VideosView.h"
#include "File_Veskaroon/Settings/SettingsView.h"
#include "File_Veskaroon/Shell/RootView.h"
#include "File_Veskaroon/Shell/Screens.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>

#include <algorithm>

namespace {

// "Feed the Vesk": one run of the main batch, keeping what is already done, then the account
// again (the run used credit).
QCoro::Task<void> feed(QPointer<AppModel> model)
{
    if (!model)
        co_return;
    co_await model->batch()->run(true);
    if (!model)
        co_return;
    co_await model->refreshAccount();
}

} // namespace

MainWindow::MainWindow(AppModel &model, QWidget *parent) : QMainWindow(parent), m_model(model)
{
    setObjectName(QStringLiteral("pond"));
    setWindowTitle(AppInfo::name);
    // The first size: 1100 by 720, or less on a smaller screen, so the whole window (the feed
    // button at its bottom included) is on screen.
    const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1100, 720);
    resize(std::min(1100, room.width() - 40), std::min(720, room.height() - 40));
    // The size and place the user left it at; a stored value that does not restore is passed over.
    if (const std::shared_ptr<Settings> &settings = model.settings(); settings && settings->contains(geometryKey))
        restoreGeometry(settings->data(geometryKey));
    // Kept from a larger screen (or grown by a fault since mended), it is brought inside this one
    // when it shows (the application fits every window then).
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::saveGeometryNow);
    m_root = new RootView(model, this);
    setCentralWidget(m_root);
    m_root->setScreen(RootView::Destination::pond(), new PondView(*model.batch(), Screens::pondViewHooks(model, this)));
    m_root->setPondScreenFactory([guarded = QPointer<AppModel>(&model)](const PondInfo &pond, QWidget *parent) -> QWidget * {
        return guarded ? Screens::pondScreen(*guarded, pond, parent) : nullptr;
    });
    m_root->setScreen(RootView::Destination::allPonds(), new PondSearchView(*model.ponds(), DocumentWindow::opener()));
    connect(m_root, &RootView::newPondRequested, this, [this] {
        QPointer<RootView> root(m_root);
        Screens::showNewPondSheet(m_model, this, [root](const PondInfo &pond) {
            if (root)
                root->setDestination(RootView::Destination::lake(pond.id));
        });
    });
    m_root->setScreen(RootView::Destination::history(), new HistoryView(*model.history(), model.service()));
    auto *jobs = new VideoJobList(model);
    auto *videos = new VideosView(*jobs);
    jobs->setParent(videos);
    m_root->setScreen(RootView::Destination::videos(), videos);

    QMenu *file = m_file = menuBar()->addMenu(QStringLiteral("&File"));
    m_addFiles = file->addAction(QStringLiteral("Add Files…"));
    m_addFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(m_addFiles, &QAction::triggered, this, [this] { m_model.chooseFiles(this); });

    m_feed = file->addAction(QStringLiteral("Feed the Vesk"));
    m_feed->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(m_feed, &QAction::triggered, this, [this] { Async::detach(feed(QPointer<AppModel>(&m_model))); });

    m_clear = file->addAction(QStringLiteral("Clear the Pond"));
    m_clear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    connect(m_clear, &QAction::triggered, this, [this] { m_model.batch()->clear(); });

    file->addSeparator();
    m_settingsAction = file->addAction(QStringLiteral("Settings…"));
    m_settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settingsAction->setMenuRole(QAction::PreferencesRole);
    connect(m_settingsAction, &QAction::triggered, this, &MainWindow::showSettings);

    file->addSeparator();
    // "Redact Clipboard Text" joins here with the clipboard redaction, and "Check for Updates…"
    // with an updater.
    QAction *quit = m_quit = file->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);

    Batch *batch = m_model.batch();
    for (auto signal : {&Batch::itemsChanged, &Batch::selectedChanged, &Batch::runningChanged})
        connect(batch, signal, this, &MainWindow::updateCommands);
    connect(m_root, &RootView::destinationChanged, this, &MainWindow::updateCommands);
    updateCommands();
    // Files that join the batch from anywhere (the command line, the inbox, "Add Files…" from
    // another screen) are shown: the window turns to the file list holding them.
    connect(batch, &Batch::itemsChanged, this, [this, batch, count = batch->items().size()]() mutable {
        const std::size_t now = batch->items().size();
        if (now > count && m_root->destination() != RootView::Destination::pond())
            m_root->setDestination(RootView::Destination::pond());
        count = now;
    });

    m_model.setOpenPondWindow([window = QPointer<MainWindow>(this)] {
        if (window)
            window->bringForward();
    });
}

QAction *MainWindow::addClipboardRedaction(std::function<void()> redact)
{
    auto *action = new QAction(QStringLiteral("Redact Clipboard Text"), this);
    m_file->insertAction(m_quit, action);
    m_file->insertSeparator(m_quit);
    connect(action, &QAction::triggered, this, [redact = std::move(redact)] {
        if (redact)
            redact();
    });
    return action;
}

QWidget *MainWindow::settingsWindow()
{
    if (!m_settingsWindow) {
        PondsModel *ponds = m_model.ponds();
        auto *view = new SettingsView(*m_model.settings(), *m_model.hotFolders(), *ponds->library(), ponds->library()->folder());
        view->setAccountView(AccountView::over(m_model));
        view->general()->setApplyAppearance([](const QString &raw) {
            if (const auto appearance = Brand::appearanceFromRawValue(raw))
                Brand::showAppearance(*appearance);
        });
        // The ponds model owns the sharing switch and publishes "mcp.json" from the ponds it knows.
        view->ponds()->setShareHandler([guarded = QPointer<PondsModel>(ponds)](bool share) {
            if (guarded)
                guarded->setShareWithAITools(share);
        });
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->setWindowFlag(Qt::Window);
        view->setWindowTitle(QStringLiteral("Settings"));
        // Owned by the main window so it goes with it, but a window of its own.
        view->setParent(this, Qt::Window);
        // Escape closes it, as it does a dialog.
        auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), view);
        close->setContext(Qt::WindowShortcut);
        connect(close, &QShortcut::activated, view, &QWidget::close);
        m_settingsWindow = view;
    }
    return m_settingsWindow;
}

void MainWindow::showSettings()
{
    QWidget *window = settingsWindow();
    if (!window->isVisible()) {
        window->adjustSize();
        // Shown first, so that the size it ends up with is the one that is centred.
        window->show();
        const QSize decoration = window->frameGeometry().size() - window->size();
        QRect frame(QPoint(0, 0), window->frameGeometry().size());
        frame.moveCenter(frameGeometry().center());
        // Kept on the screen the main window is on.
        if (QScreen *shown = screen())
            frame = WindowFit::inside(frame, shown->availableGeometry());
        window->resize(frame.size() - decoration);
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::saveGeometryNow()
{
    if (const std::shared_ptr<Settings> &settings = m_model.settings())
        settings->setData(geometryKey, saveGeometry());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveGeometryNow();
    QMainWindow::closeEvent(event);
}

void MainWindow::updateCommands()
{
    m_feed->setEnabled(m_model.batch()->canRun());
    // Clearing empties the drop screen's batch: it is offered only where that batch is shown.
    const bool batchShown = m_root->destination() == RootView::Destination::pond();
    m_clear->setVisible(batchShown);
    m_clear->setEnabled(batchShown && !m_model.batch()->running());
}

void MainWindow::bringForward()
{
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Each time the window comes back (not when it is only restored from the taskbar).
    if (!event->spontaneous())
        Async::detach(m_model.start());
}
