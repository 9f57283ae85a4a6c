/*
 * Builds the menu of the tray icon and keeps it in step with the application's state. Signals from
 * the model, its batch and history, and the settings lead to scheduleRebuild, which updates the
 * icon at once and queues one rebuild; that clears the menu and fills it again from the current
 * state. Ticks in the menu change the set of operations in the settings, and a run reads that set
 * when it starts. The menu exists from construction on, the tray icon only after install has found
 * a system tray.
 */
#include "File_Veskaroon/Anywhere/MenuBar.h"

#include "Base/Async.h"
#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "File_Veskaroon/Shell/AppModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>

namespace {

// Limits for the written files under "Last run" and for the entries under "Recent"; links,
// failures and skipped files are listed in full. The types differ because std::min needs the type
// of each container's size.
constexpr qsizetype shownFiles = 4;
constexpr std::size_t shownRecent = 4;

// The water drop of the tray, drawn at a few sizes; filled while work runs.
QIcon dropIcon(bool filled)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        QPainterPath path;
        path.moveTo(s * 0.5, s * 0.08);
        path.cubicTo(s * 0.5, s * 0.08, s * 0.82, s * 0.45, s * 0.82, s * 0.62);
        // The round bottom: a half circle around (0.5, 0.62) with radius 0.32. It starts at the
        // right, exactly where the first curve ended, and the negative sweep takes it through the
        // bottom to the left side.
        path.arcTo(QRectF(s * 0.18, s * 0.3, s * 0.64, s * 0.64), 0, -180);
        path.cubicTo(s * 0.18, s * 0.45, s * 0.5, s * 0.08, s * 0.5, s * 0.08);
        const QColor ink(0x0D, 0x76, 0xAC);
        // The line grows with the icon: 16 / 14 is about 1.1 pixels, 64 / 14 about 4.6. The lower
        // limit of 1 would count only below a size of 14.
        painter.setPen(QPen(ink, std::max(1.0, s / 14)));
        painter.setBrush(filled ? QBrush(ink) : QBrush(Qt::NoBrush));
        painter.drawPath(path);
        // The painter must be finished with the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// All arguments are taken by value, since the coroutine goes on after its caller has returned and
// references to the caller's variables would dangle.
QCoro::Task<void> runDetached(QPointer<Anywhere> anywhere, OperationSet operations, QList<QUrl> files)
{
    if (!anywhere)
        co_return;
    co_await anywhere->runAnywhere(std::move(operations), std::move(files));
}

QCoro::Task<void> redactDetached(QPointer<Anywhere> anywhere)
{
    if (!anywhere)
        co_return;
    co_await anywhere->redactClipboard();
}

} // namespace

const std::array<Operation, 4> &MenuBarController::offeredOperations()
{
    // The order here is the order of the ticks in the menu.
    static const std::array<Operation, 4> operations{Operation::piiRedact, Operation::summarise, Operation::piiDetect,
                                                     Operation::share};
    return operations;
}

// Keeps references to the model and to Anywhere, so both have to outlive the controller.
MenuBarController::MenuBarController(AppModel &model, Anywhere &anywhere, QObject *parent)
    : QObject(parent), m_model(model), m_anywhere(anywhere), m_menu(std::make_unique<QMenu>())
{
    m_menu->setTitle(QStringLiteral("File Veskaroon"));
    connect(&model, &AppModel::sessionChanged, this, &MenuBarController::scheduleRebuild);
    connect(&model, &AppModel::activityChanged, this, &MenuBarController::scheduleRebuild);
    connect(&model, &AppModel::lastQuickResultChanged, this, &MenuBarController::scheduleRebuild);
    connect(model.batch(), &Batch::runningChanged, this, &MenuBarController::scheduleRebuild);
    connect(model.history(), &History::entriesChanged, this, &MenuBarController::scheduleRebuild);
    connect(&anywhere.settings(), &AnywhereSettings::menuBarOperationsChanged, this, &MenuBarController::scheduleRebuild);
    rebuild();
}

MenuBarController::~MenuBarController()
{
    // The icon is a child object and is deleted only after m_menu, a member. Hiding it here takes
    // it off the tray while its menu still exists.
    if (m_tray)
        m_tray->hide();
}

void MenuBarController::install()
{
    // A second call does nothing once the icon exists. Without a system tray m_tray stays null,
    // and a later call tries again.
    if (m_tray || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(this);
    m_tray->setToolTip(QStringLiteral("File Veskaroon"));
    m_tray->setContextMenu(m_menu.get());
    // A plain click opens the same menu where the desktop reports it as a click.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    // The icon is set before show, as a tray icon without an image has nothing to display.
    updateIcon();
    m_tray->show();
}

bool MenuBarController::busy() const
{
    if (m_model.activity())
        return true;
    return m_model.batch()->running();
}

QString MenuBarController::symbolName() const { return busy() ? QStringLiteral("drop.fill") : QStringLiteral("drop"); }

void MenuBarController::updateIcon()
{
    // Null until install has run; the rebuild in the constructor already comes through here.
    if (m_tray)
        m_tray->setIcon(dropIcon(busy()));
}

QClipboard *MenuBarController::clipboard() const { return m_clipboard ? m_clipboard : QGuiApplication::clipboard(); }

// ---- actions ------------------------------------------------------------------------------------------

void MenuBarController::runFiles(QList<QUrl> files)
{
    const OperationSet operations = m_anywhere.settings().menuBarOperations();
    // An empty list is what a cancelled file dialog gives.
    if (files.isEmpty() || operations.empty())
        return;
    Async::detach(runDetached(QPointer<Anywhere>(&m_anywhere), operations, std::move(files)));
}

void MenuBarController::openRecent(const HistoryEntry &entry)
{
    // Shows the first output that still exists and stops there: with the first of two files
    // deleted, the second is revealed. The link is copied only when none of the outputs is left.
    for (const QUrl &output : entry.outputs) {
        if (QFileInfo::exists(output.toLocalFile())) {
            if (m_reveal)
                m_reveal({output});
            else
                Anywhere::revealInFileManager({output});
            return;
        }
    }
    if (entry.link && entry.hasLiveLink())
        clipboard()->setText(entry.link->url.toString(QUrl::FullyEncoded));
}

void MenuBarController::toggle(Operation operation, bool on)
{
    OperationSet operations = m_anywhere.settings().menuBarOperations();
    if (on)
        operations.insert(operation);
    else
        operations.erase(operation);
    m_anywhere.settings().setMenuBarOperations(std::move(operations));
}

// ---- texts ----------------------------------------------------------------------------------------------

QString MenuBarController::dropZoneText(const OperationSet &operations)
{
    if (operations.empty())
        return QStringLiteral("Pick what to do below");
    // The locale supplies the separators and the "and". In English, the titles "Redact" and
    // "Summarise" would give "Drop files to redact and summarise".
    const QString list = QLocale().createSeparatedList(Anywhere::operationTitles(operations)).toLower();
    return QStringLiteral("Drop files to ") + list;
}

QString MenuBarController::relativeDate(const QDateTime &date, const QDateTime &now)
{
    // A date in the future, as after a clock change, counts as 0 seconds and reads "just now".
    const qint64 seconds = std::max<qint64>(0, date.secsTo(now));
    const auto ago = [](qint64 n, const char *unit) {
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(unit) + (n == 1 ? QString() : QStringLiteral("s"))
               + QStringLiteral(" ago");
    };
    // Whole units, rounded down: 59 seconds are "just now", 119 are "1 minute ago", 7300 are "2
    // hours ago". Days are the largest unit.
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return ago(seconds / 60, "minute");
    if (seconds < 86400)
        return ago(seconds / 3600, "hour");
    return ago(seconds / 86400, "day");
}

// ---- the menu -------------------------------------------------------------------------------------------

void MenuBarController::scheduleRebuild()
{
    updateIcon();
    // The menu may be rebuilt because one of its own actions fired: never delete that action
    // while its signal is being delivered.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A rebuild called directly in the meantime has cleared the flag, and the queued one
            // then has nothing left to do.
            if (m_rebuildPending)
                rebuild();
        },
        Qt::QueuedConnection);
}

QAction *MenuBarController::addItem(QMenu *menu, const QString &text, std::function<void()> action)
{
    QAction *item = menu->addAction(text);
    // Without an action the item is added but not connected to anything.
    if (action)
        connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return item;
}

void MenuBarController::rebuild()
{
    // Cleared before the menu is filled, so a change signalled during the filling queues another
    // rebuild.
    m_rebuildPending = false;
    updateIcon();
    m_menu->clear();
    if (m_model.session() == AppModel::Session::signedIn())
        addSignedIn(m_menu.get());
    else
        addItem(m_menu.get(), QStringLiteral("Sign In…"), [this] { m_model.showPondWindow(); });
    m_menu->addSeparator();
    addItem(m_menu.get(), QStringLiteral("Open File Veskaroon"), [this] { m_model.showPondWindow(); });
    addItem(m_menu.get(), QStringLiteral("Quit"), [this] {
        if (m_quit)
            m_quit();
        else
            QCoreApplication::quit();
    });
}

void MenuBarController::addSignedIn(QMenu *menu)
{
    const OperationSet chosen = m_anywhere.settings().menuBarOperations();
    for (Operation op : offeredOperations()) {
        QAction *item = menu->addAction(op.title());
        item->setCheckable(true);
        // Ticked before the signal is connected; the other way round, building the menu would call
        // toggle and write to the settings.
        item->setChecked(chosen.count(op) > 0);
        item->setToolTip(op.title());
        connect(item, &QAction::toggled, this, [this, op](bool on) { toggle(op, on); });
    }
    QAction *run = addItem(menu, QStringLiteral("Run on Files…"), [this] {
        const QList<QUrl> files = m_chooseFiles ? m_chooseFiles()
                                                : QFileDialog::getOpenFileUrls(nullptr, QStringLiteral("Choose Files"));
        runFiles(files);
    });
    run->setEnabled(!chosen.empty());
    run->setToolTip(dropZoneText(chosen));
    run->setStatusTip(dropZoneText(chosen));

    // At most one of the three is shown, in this order: a named activity hides the batch line, and
    // either hides the last run.
    if (m_model.activity()) {
        menu->addAction(*m_model.activity())->setEnabled(false);
    } else if (m_model.batch()->running()) {
        menu->addAction(QStringLiteral("The pond is being fed…"))->setEnabled(false);
    } else if (m_model.lastQuickResult()) {
        addLastRun(menu);
    }

    menu->addSeparator();
    addItem(menu, QStringLiteral("Redact Clipboard Text"),
            [this] { Async::detach(redactDetached(QPointer<Anywhere>(&m_anywhere))); });
    addRecent(menu);
}

void MenuBarController::addLastRun(QMenu *menu)
{
    // Must only be called while there is a last result, which addSignedIn has checked. The
    // reference serves for building only; the handlers below copy the text or file they need, as
    // the result may be replaced before a click.
    const QuickResult &result = *m_model.lastQuickResult();
    QMenu *last = menu->addMenu(QStringLiteral("Last run"));
    for (const QUrl &link : result.links) {
        const QString text = link.toString(QUrl::FullyEncoded);
        addItem(last, text, [this, text] { clipboard()->setText(text); })->setToolTip(QStringLiteral("Copy"));
    }
    for (qsizetype i = 0; i < std::min(shownFiles, result.written.size()); ++i) {
        const QUrl file = result.written[i];
        addItem(last, file.fileName(), [this, file] {
            if (m_reveal)
                m_reveal({file});
            else
                Anywhere::revealInFileManager({file});
        });
    }
    for (const QString &message : result.failures)
        last->addAction(message)->setEnabled(false);
    for (const QString &message : result.skipped)
        last->addAction(message)->setEnabled(false);
    // A run that left no links, files or messages keeps its submenu, greyed out.
    if (last->actions().isEmpty())
        last->setEnabled(false);
}

void MenuBarController::addRecent(QMenu *menu)
{
    const std::vector<HistoryEntry> &entries = m_model.history()->entries();
    if (entries.empty())
        return;
    menu->addSection(QStringLiteral("Recent"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (std::size_t i = 0; i < std::min(shownRecent, entries.size()); ++i) {
        // Copied for the handler: the history's vector may change between building the menu and
        // the click, which would leave a reference dangling.
        const HistoryEntry entry = entries[i];
        addItem(menu, entry.filename + QStringLiteral(" — ") + relativeDate(entry.date, now),
                [this, entry] { openRecent(entry); });
    }
}
