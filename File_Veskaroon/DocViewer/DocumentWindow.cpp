#include "File_Veskaroon/DocViewer/DocumentWindow.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/WindowFit.h"
#include "File_Veskaroon/Screens/EmptyStateView.h"
#include "File_Veskaroon/Screens/RevealFiles.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QShortcut>
#include <QApplication>
#include <QToolBar>

namespace {

QList<QPointer<DocumentWindow>> &windows()
{
    static QList<QPointer<DocumentWindow>> list;
    return list;
}

void fillDefaults(DocumentWindow::Actions &actions)
{
    if (!actions.reveal)
        actions.reveal = [](const QUrl &file) { revealFiles({file}); };
    if (!actions.openFile)
        actions.openFile = [](const QUrl &file) { QDesktopServices::openUrl(file); };
    if (!actions.openLink)
        actions.openLink = [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

} // namespace

DocumentWindow::DocumentWindow(DocumentRef ref, Actions actions, QWidget *parent)
    : QMainWindow(parent), m_ref(std::move(ref)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("documentWindow"));
    fillDefaults(m_actions);
    setWindowTitle(m_ref.title);
    resize(defaultSize);

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("documentToolbar"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_reveal = toolbar->addAction(symbolIcon(QStringLiteral("folder")), showInFilesTitle);
    m_reveal->setObjectName(QStringLiteral("showInFiles"));
    m_open = toolbar->addAction(symbolIcon(QStringLiteral("arrow.up.forward.app")), openInDefaultAppTitle);
    m_open->setObjectName(QStringLiteral("openInDefaultApp"));
    addToolBar(toolbar);

    // Both act on the reference's path, also when the file has moved away from it.
    const QUrl file = QUrl::fromLocalFile(m_ref.path);
    connect(m_reveal, &QAction::triggered, this, [this, file] { m_actions.reveal(file); });
    connect(m_open, &QAction::triggered, this, [this, file] { m_actions.openFile(file); });

    m_viewer = new DocumentViewer(m_ref, m_actions.openLink, this);
    setCentralWidget(m_viewer);

    // Escape and Ctrl+W close it, wherever the focus is in it, as they close a preview elsewhere.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

DocumentWindow::~DocumentWindow()
{
    windows().removeAll(QPointer<DocumentWindow>(this));
}

DocumentWindow *DocumentWindow::open(const DocumentRef &ref, Actions actions)
{
    for (const QPointer<DocumentWindow> &window : std::as_const(windows())) {
        if (window && window->ref() == ref) {
            window->show();
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    // Opened from the window in front (a result's Preview, a pond's passage): centred on it.
    QWidget *opener = QApplication::activeWindow();
    auto *window = new DocumentWindow(ref, std::move(actions));
    window->setAttribute(Qt::WA_DeleteOnClose);
    windows().append(window);
    // The default size is cut to a smaller screen.
    WindowFit::fit(window);
    if (opener && opener != window)
        WindowFit::centreOn(window, opener);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

OpenDocument DocumentWindow::opener(Actions actions)
{
    return [actions](const DocumentRef &ref) { DocumentWindow::open(ref, actions); };
}

QList<DocumentWindow *> DocumentWindow::openWindows()
{
    QList<DocumentWindow *> out;
    for (const QPointer<DocumentWindow> &window : std::as_const(windows()))
        if (window)
            out << window.data();
    return out;
}
