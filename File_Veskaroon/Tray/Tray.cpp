/*
 * Runs a system tray icon with a context menu and a floating panel, both fed from one application
 * model and one set of anywhere settings. Change signals end in scheduleRebuild(), which redraws
 * the icon at once and refills the menu on a later turn of the event loop. Clicks on the icon
 * reach showPanel(), which picks a screen and remembers the spot, so that placePanel() can repeat
 * the placement when the panel resizes. Files from the menu or the panel go through runFiles()
 * into a detached coroutine.
 */
#include "File_Veskaroon/Tray/Tray.h"
#include "Base/Text.h"

#include "Base/Async.h"
#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "File_Veskaroon/Tray/TrayPanel.h"
#include "File_Veskaroon/Brand/WindowFit.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "VeskCore/HotFolders.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>

namespace {

// The two limits differ in type to match the containers they are compared with, QList here and
// std::vector below, because std::min needs both arguments of one type.
constexpr qsizetype menuShownFiles = 4;
constexpr std::size_t menuShownRecent = 4;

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
        // The outline starts at the tip, curves down the right side, follows a half circle round
        // the bottom and curves back up the left. The circle has its centre at (0.5, 0.62) and
        // radius 0.32 of the size, so the negative sweep runs clockwise from (0.82, 0.62) to
        // (0.18, 0.62), where the last curve takes over.
        path.moveTo(s * 0.5, s * 0.08);
        path.cubicTo(s * 0.5, s * 0.08, s * 0.82, s * 0.45, s * 0.82, s * 0.62);
        path.arcTo(QRectF(s * 0.18, s * 0.3, s * 0.64, s * 0.64), 0, -180);
        path.cubicTo(s * 0.18, s * 0.45, s * 0.5, s * 0.08, s * 0.5, s * 0.08);
        const QColor ink(0x0D, 0x76, 0xAC);
        // The line grows with the size, about 1.1 pixels at 16 and 4.6 at 64; the floor of 1 would
        // matter only for sizes below 14.
        painter.setPen(QPen(ink, std::max(1.0, s / 14)));
        painter.setBrush(filled ? QBrush(ink) : QBrush(Qt::NoBrush));
        painter.drawPath(path);
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The arguments are taken by value so that they live in the coroutine's frame; the caller returns
// as soon as the run is detached, and references to its locals would dangle.
QCoro::Task<void> runFromTray(QPointer<Anywhere> anywhere, OperationSet operations, QList<QUrl> files)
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

const std::array<Operation, 4> &TrayController::offeredOperations()
{
    static const std::array<Operation, 4> operations{Operation::piiRedact, Operation::summarise, Operation::piiDetect,
                                                     Operation::share};
    return operations;
}

TrayController::TrayController(AppModel &model, Anywhere &anywhere, QObject *parent)
    : QObject(parent), m_model(model), m_anywhere(anywhere), m_menu(std::make_unique<QMenu>())
{
    m_menu->setTitle(QStringLiteral("File Veskaroon"));
    // A child of the main menu, so it lives as long as that menu. QMenu::clear() deletes only
    // actions the menu itself owns, and a submenu's action belongs to the submenu, so this one
    // survives each rebuild().
    m_lastRunMenu = new QMenu(QStringLiteral("Last run"), m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayController::refreshTimes);
    connect(&model, &AppModel::sessionChanged, this, &TrayController::scheduleRebuild);
    connect(&model, &AppModel::activityChanged, this, &TrayController::scheduleRebuild);
    connect(&model, &AppModel::lastQuickResultChanged, this, &TrayController::scheduleRebuild);
    connect(model.batch(), &Batch::runningChanged, this, &TrayController::scheduleRebuild);
    connect(model.history(), &History::entriesChanged, this, &TrayController::scheduleRebuild);
    connect(&anywhere.settings(), &AnywhereSettings::trayOperationsChanged, this, &TrayController::scheduleRebuild);
    // Called directly and not queued, so the menu is already filled when install() attaches it to
    // the icon.
    rebuild();
}

TrayController::~TrayController()
{
    // The icon is a child object and is deleted only after the members, the menu among them, are
    // gone; hiding it first takes it off the tray while its menu still exists.
    if (m_tray)
        m_tray->hide();
    if (m_panel) {
        // The panel's own destruction still sends events through this filter.
        m_panel->removeEventFilter(this);
        // The panel is created without a parent, so nothing else here would delete it.
        delete m_panel;
    }
}

bool TrayController::install()
{
    if (m_tray)
        return true;
    // Qt's own X11 icon waits for a tray to appear and docks then; other platforms decide once.
    if (!QSystemTrayIcon::isSystemTrayAvailable() && QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    m_tray = new QSystemTrayIcon(this);
    m_tray->setToolTip(toolTip());
    // QSystemTrayIcon does not take ownership of the menu. rebuild() refills this same QMenu and
    // does not replace it, so the icon's pointer stays valid.
    m_tray->setContextMenu(m_menu.get());
    // A plain click opens or closes the panel; the right click keeps the menu.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            // Remembered beyond this click, so that a later opening without an anchor, as by hot
            // key, can still land near the icon on desktops that do not report its geometry.
            m_lastTrayClick = QCursor::pos();
            togglePanel(m_lastTrayClick);
        }
    });
    updateIcon();
    m_tray->show();
    return true;
}

bool TrayController::busy() const
{
    if (m_model.activity())
        return true;
    return m_model.batch()->running();
}

QString TrayController::symbolName() const { return busy() ? QStringLiteral("drop.fill") : QStringLiteral("drop"); }

void TrayController::updateIcon()
{
    // Changes can arrive before install() has made an icon; install() calls this again once there
    // is one.
    if (m_tray)
        m_tray->setIcon(dropIcon(busy()));
}

QClipboard *TrayController::clipboard() const { return m_clipboard ? m_clipboard : QGuiApplication::clipboard(); }

// ---- the panel -----------------------------------------------------------------------------------------

TrayPanel *TrayController::panel()
{
    // The pointer is a QPointer, so if the panel is destroyed elsewhere this reads null and the
    // next call makes a new one.
    if (!m_panel) {
        TrayPanel::Actions actions;
        actions.close = [this] { closePanel(); };
        actions.drop = [this](const QList<QUrl> &files) { return dropFiles(files); };
        actions.redactClipboard = [this] { Async::detach(redactDetached(QPointer<Anywhere>(&m_anywhere))); };
        actions.openRecent = [this](const HistoryEntry &entry) { openRecent(entry); };
        actions.reveal = [this](const QList<QUrl> &files) {
            // The replaceable function is looked up when the action runs, so setReveal() also
            // takes effect on a panel that already exists; the same goes for quitting below.
            if (m_reveal)
                m_reveal(files);
            else
                Anywhere::revealInFileManager(files);
        };
        actions.quit = [this] {
            if (m_quit)
                m_quit();
            else
                QCoreApplication::quit();
        };
        m_panel = new TrayPanel(m_model, m_anywhere.settings(), std::move(actions));
        // A tool window stays open when the user clicks elsewhere, where a popup would close;
        // files can therefore be dragged onto it from another window.
        m_panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_panel->setAttribute(Qt::WA_TranslucentBackground);
        m_panel->setWindowTitle(QStringLiteral("File Veskaroon"));
        m_panel->setHotKeyText(m_panelHotKey);
        // The clock is passed on only here, and setClock() merely stores it, so it has to be set
        // before the panel is first asked for.
        if (m_clock)
            m_panel->setClock(m_clock);
        m_panel->installEventFilter(this);
    }
    return m_panel;
}

bool TrayController::panelShown() const { return m_panel && m_panel->isVisible(); }

QPoint TrayController::panelPosition(const QRect &icon, const QPoint &anchor, const QSize &size, const QRect &screen)
{
    // On a 1920 by 1080 screen a 24 by 24 icon at (1800, 0) has its centre at (1811, 11). A panel
    // of 360 by 500 gets x 1631, clamped to 1560, and y 23 + 6 = 29. With the icon at y 1050 the
    // panel goes above it, at 1050 - 500 - 6 = 544.
    const QPoint at = icon.isValid() && !icon.isEmpty() ? icon.center() : anchor;
    // Below the icon when it sits in the upper half of the screen, else above; centred on it.
    int x = at.x() - size.width() / 2;
    int y = at.y() < screen.center().y() ? (icon.isEmpty() ? at.y() : icon.bottom()) + 6
                                         : (icon.isEmpty() ? at.y() : icon.top()) - size.height() - 6;
    // A panel larger than the screen would give an upper bound below the lower one, which
    // std::clamp does not allow; the inner max prevents that and pins the panel to the left or top
    // edge. The + 1 is there because QRect::right() and bottom() name the last pixel inside.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() - size.width() + 1));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() - size.height() + 1));
    return {x, y};
}

bool TrayController::knownIconGeometry(const QRect &icon, const QRect &screen)
{
    return icon.isValid() && !icon.isEmpty() && icon.topLeft() != QPoint(0, 0) && screen.intersects(icon);
}

QPoint TrayController::panelPlacement(const QRect &icon, std::optional<QPoint> anchor, std::optional<QPoint> lastClick,
                                      const QSize &size, const QRect &screen, std::optional<QPoint> pointer)
{
    const bool iconKnown = knownIconGeometry(icon, screen);
    // The icon's rectangle counts only if the click fell inside it; otherwise the reported
    // geometry does not belong to this click and the point alone decides.
    if (anchor)
        return panelPosition(iconKnown && icon.contains(*anchor) ? icon : QRect(), *anchor, size, screen);
    if (iconKnown)
        return panelPosition(icon, icon.center(), size, screen);
    // A click remembered from another screen is passed over, since clamping it into this one would
    // put the panel at an unrelated edge.
    if (lastClick && screen.contains(*lastClick))
        return panelPosition(QRect(), *lastClick, size, screen);
    if (pointer && screen.contains(*pointer))
        return panelPosition(QRect(), *pointer, size, screen);
    // Taller than the screen it is not (it scrolls), but its top stays on the screen all the same.
    const QPoint centre = screen.center();
    // QRect::center() rounds down, hence the + 1: for a width of 1920 the centre is 959, and a 360
    // wide panel starts at 959 - 180 + 1 = 780, with 780 pixels free on either side.
    return WindowFit::inside(QRect(QPoint(centre.x() - size.width() / 2 + 1, centre.y() - size.height() / 2 + 1), size), screen)
        .topLeft();
}

void TrayController::showPanel(std::optional<QPoint> anchor)
{
    TrayPanel *view = panel();
    // A panel already on screen is only brought forward; it keeps its position and its remembered
    // placement, even when a new anchor is given.
    if (view->isVisible()) {
        view->raise();
        view->activateWindow();
        return;
    }
    const QRect icon = m_tray ? m_tray->geometry() : QRect();
    // This point only chooses the screen; panelPlacement() then weighs the same sources again in
    // its own order. screenAt() gives null for a point outside all screens, so the pointer and
    // then the primary screen step in.
    const QPoint point = anchor ? *anchor : m_lastTrayClick ? *m_lastTrayClick : icon.isValid() ? icon.center() : QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // As tall as its rows need on that screen, at most its available height; placed by that size,
    // and placed again from the same spot whenever it grows or shrinks while shown.
    if (screen) {
        view->setScreen(screen);
        view->move(screen->availableGeometry().topLeft());
    }
    // Has to come before placePanel(), which works from the panel's current size.
    view->refresh();
    // The pointer's position is stored with the rest, so a resize while the mouse is elsewhere
    // does not make the panel jump after it. Without a screen the placement is empty and
    // placePanel() leaves the panel where it is.
    m_placement = screen ? std::optional<Placement>(Placement{icon, anchor, m_lastTrayClick, screen->availableGeometry(), QCursor::pos()})
                         : std::nullopt;
    placePanel();
    view->show();
    view->raise();
    view->activateWindow();
}

void TrayController::placePanel()
{
    if (!m_panel || !m_placement)
        return;
    const Placement &p = *m_placement;
    const QPoint at = panelPlacement(p.icon, p.anchor, p.lastClick, m_panel->size(), p.screen, p.pointer);
    if (at != m_panel->pos())
        m_panel->move(at);
}

bool TrayController::eventFilter(QObject *watched, QEvent *event)
{
    // Sizes that change while the panel is hidden are left to showPanel(), which places it before
    // showing. placePanel() only moves the panel, so it does not set off another resize. The event
    // still goes on to the panel.
    if (event->type() == QEvent::Resize && watched == m_panel && m_panel->isVisible())
        placePanel();
    return QObject::eventFilter(watched, event);
}

void TrayController::closePanel()
{
    // Hidden and not deleted, so the next opening reuses the same panel.
    if (m_panel)
        m_panel->hide();
}

void TrayController::togglePanel(std::optional<QPoint> anchor)
{
    if (panelShown())
        closePanel();
    else
        showPanel(anchor);
}

bool TrayController::dropFiles(const QList<QUrl> &files)
{
    const QList<QUrl> local = DropZone::fileURLs(files);
    // runFiles() makes similar checks but returns nothing, and the panel needs an answer for the
    // drop. True means that the run was started, not that it succeeded.
    if (local.isEmpty() || m_anywhere.settings().trayOperations().empty())
        return false;
    runFiles(local);
    return true;
}

void TrayController::setPanelHotKeyText(const QString &text)
{
    // Kept even when there is no panel or icon yet: panel() and install() read it when they create
    // theirs.
    m_panelHotKey = text;
    if (m_panel)
        m_panel->setHotKeyText(text);
    if (m_tray)
        m_tray->setToolTip(toolTip());
}

QString TrayController::toolTipText(const QString &hotKey)
{
    const QString name = QStringLiteral("File Veskaroon");
    return hotKey.isEmpty() ? name : name + QStringLiteral(" (") + hotKey + QLatin1Char(')');
}

// ---- actions ------------------------------------------------------------------------------------------

void TrayController::runFiles(QList<QUrl> files)
{
    // A copy taken at the start, so toggling operations later does not alter a run already handed
    // over.
    const OperationSet operations = m_anywhere.settings().trayOperations();
    if (files.isEmpty() || operations.empty())
        return;
    Async::detach(runFromTray(QPointer<Anywhere>(&m_anywhere), operations, std::move(files)));
}

// Gathers the folders that may hold the copy, reads the private output and searches each folder
// for a file with equal bytes. No result is not an error: openRecent() then shows the private
// output itself.
std::optional<QUrl> TrayController::writtenCopy(const HistoryEntry &entry, const QUrl &output) const
{
    if (!output.isLocalFile())
        return std::nullopt;
    // The folders a run outside the window writes into: the rule's that watches the source, then
    // the anywhere folder.
    QStringList folders;
    const QString source = QDir::cleanPath(entry.source.toLocalFile());
    if (const HotFolders *hot = m_model.hotFolders()) {
        for (const HotFolderRule &rule : hot->rules()) {
            const auto watched = HotFolders::resolveBookmark(rule.watchBookmark);
            const auto out = HotFolders::resolveBookmark(rule.outputBookmark);
            // The added slash keeps a sibling folder out: a rule watching /home/in must not claim
            // /home/input/a.txt. A rule counts only when both of its bookmarks resolve.
            if (watched && out && source.startsWith(QDir::cleanPath(watched->toLocalFile()) + QLatin1Char('/')))
                folders << QDir::cleanPath(out->toLocalFile());
        }
    }
    const QUrl anywhere = m_anywhere.settings().anywhereDestination();
    if (anywhere.isLocalFile())
        folders << QDir::cleanPath(anywhere.toLocalFile());

    QFile privateCopy(output.toLocalFile());
    if (!privateCopy.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = privateCopy.readAll();
    const QFileInfo name(output.toLocalFile());
    // The written copy has the same bytes, under the same name or a free one made of it
    // ("memo_redacted 2.txt").
    const QString pattern = name.completeBaseName() + QLatin1Char('*')
                            + (name.suffix().isEmpty() ? QString() : QLatin1Char('.') + name.suffix());
    for (const QString &folder : folders) {
        // In its own folder the output would match itself, which says nothing about a separate
        // copy.
        if (output.toLocalFile().startsWith(folder + QLatin1Char('/')))
            continue;
        // The exact name is tried first, then the other matches with the most recently modified
        // ahead, so among equal copies the plain name wins and then the newest.
        QStringList candidates{name.fileName()};
        for (const QString &other : QDir(folder).entryList({pattern}, QDir::Files, QDir::Time))
            if (!candidates.contains(other))
                candidates << other;
        for (const QString &candidate : candidates) {
            QFile file(QDir(folder).filePath(candidate));
            // Comparing sizes first avoids reading files that cannot match. A missing candidate
            // has size 0 and, even when the output is empty too, fails to open.
            if (file.size() == bytes.size() && file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
                return QUrl::fromLocalFile(file.fileName());
        }
    }
    return std::nullopt;
}

void TrayController::openRecent(const HistoryEntry &entry)
{
    for (const QUrl &output : entry.outputs) {
        // Outputs deleted since the run are passed over, and the first one left ends the search;
        // the link below is used only when none is left.
        if (QFileInfo::exists(output.toLocalFile())) {
            const QUrl shown = writtenCopy(entry, output).value_or(output);
            if (m_reveal)
                m_reveal({shown});
            else
                Anywhere::revealInFileManager({shown});
            return;
        }
    }
    if (entry.link && entry.hasLiveLink())
        clipboard()->setText(entry.link->url.toString(QUrl::FullyEncoded));
}

void TrayController::toggle(Operation operation, bool on)
{
    OperationSet operations = m_anywhere.settings().trayOperations();
    if (on)
        operations.insert(operation);
    else
        operations.erase(operation);
    // This runs inside the menu action's own toggled signal. The change signal of the settings
    // leads to scheduleRebuild(), whose delay keeps that action alive until the signal has been
    // delivered.
    m_anywhere.settings().setTrayOperations(std::move(operations));
}

// ---- texts ----------------------------------------------------------------------------------------------

QString TrayController::dropZoneText(const OperationSet &operations)
{
    if (operations.empty())
        return QStringLiteral("Pick what to do below");
    const QString list = Text::andList(Anywhere::operationTitles(operations)).toLower();
    return QStringLiteral("Drop files to ") + list;
}

QString TrayController::relativeDate(const QDateTime &date, const QDateTime &now)
{
    // A date ahead of the clock, for instance after the clock was set back, counts as zero seconds
    // and reads "just now".
    const qint64 seconds = std::max<qint64>(0, date.secsTo(now));
    const auto ago = [](qint64 n, const char *unit) {
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(unit) + (n == 1 ? QString() : QStringLiteral("s"))
               + QStringLiteral(" ago");
    };
    if (seconds < 60)
        return QStringLiteral("just now");
    // The divisions round down: 119 seconds give "1 minute ago", 3599 give "59 minutes ago" and
    // 7199 give "1 hour ago". Days are the largest unit, so a year reads "365 days ago".
    if (seconds < 3600)
        return ago(seconds / 60, "minute");
    if (seconds < 86400)
        return ago(seconds / 3600, "hour");
    return ago(seconds / 86400, "day");
}

// ---- the menu -------------------------------------------------------------------------------------------

void TrayController::scheduleRebuild()
{
    updateIcon();
    // The menu may be rebuilt because one of its own actions fired: never delete that action
    // while its signal is being delivered.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Several changes in one turn share a single rebuild. The flag is tested again on delivery
    // because a direct rebuild() in between has already done the work. With this object as the
    // context, the queued call is dropped if the controller is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_rebuildPending)
                rebuild();
        },
        Qt::QueuedConnection);
}

QAction *TrayController::addItem(QMenu *menu, const QString &text, std::function<void()> action)
{
    QAction *item = menu->addAction(text);
    // The menu owns the action, so clearing the menu deletes it and its connection together;
    // nothing has to be disconnected by hand.
    if (action)
        connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return item;
}

void TrayController::rebuild()
{
    m_rebuildPending = false;
    updateIcon();
    // These entries point at actions that the next line deletes, so they are dropped first.
    m_recentItems.clear();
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

void TrayController::addSignedIn(QMenu *menu)
{
    const OperationSet chosen = m_anywhere.settings().trayOperations();
    for (Operation op : offeredOperations()) {
        QAction *item = menu->addAction(op.title());
        item->setCheckable(true);
        item->setChecked(chosen.count(op) > 0);
        item->setToolTip(op.title());
        // Connected only after setChecked(); the other way round, filling the menu would fire
        // toggled and write the settings back on each rebuild.
        connect(item, &QAction::toggled, this, [this, op](bool on) { toggle(op, on); });
    }
    QAction *run = addItem(menu, QStringLiteral("Run on Files…"), [this] {
        // A cancelled dialog returns an empty list, which runFiles() ignores. The operations are
        // read by runFiles() after the files are chosen, not when the menu was built.
        const QList<QUrl> files = m_chooseFiles ? m_chooseFiles()
                                                : QFileDialog::getOpenFileUrls(nullptr, QStringLiteral("Choose Files"));
        runFiles(files);
    });
    run->setEnabled(!chosen.empty());
    run->setToolTip(dropZoneText(chosen));
    run->setStatusTip(dropZoneText(chosen));

    // At most one of these appears, with work under way taking precedence, so the last run's
    // results stay out of the menu until the work ends.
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

void TrayController::addLastRun(QMenu *menu)
{
    // The caller must have checked that there is a result. The reference serves only while the
    // submenu is filled; the actions capture their own copies of texts and files, as the model may
    // hold another result by the time one is clicked.
    const QuickResult &result = *m_model.lastQuickResult();
    QMenu *last = m_lastRunMenu;
    last->clear();
    // The submenu is reused, and an earlier result with nothing to list may have left it disabled.
    last->setEnabled(true);
    menu->addMenu(last);
    for (const QUrl &link : result.links) {
        const QString text = link.toString(QUrl::FullyEncoded);
        addItem(last, text, [this, text] { clipboard()->setText(text); })->setToolTip(QStringLiteral("Copy"));
    }
    // Only the written files are capped, at four; links, failures and skipped messages are listed
    // in full.
    for (qsizetype i = 0; i < std::min(menuShownFiles, result.written.size()); ++i) {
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
    if (last->actions().isEmpty())
        last->setEnabled(false);
}

void TrayController::addRecent(QMenu *menu)
{
    const std::vector<HistoryEntry> &entries = m_model.history()->entries();
    if (entries.empty())
        return;
    menu->addSection(QStringLiteral("Recent"));
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    for (std::size_t i = 0; i < std::min(menuShownRecent, entries.size()); ++i) {
        // A copy of the entry goes into both the action and m_recentItems, so neither depends on
        // the history's vector, which can change while the menu exists.
        const HistoryEntry entry = entries[i];
        QAction *item = addItem(menu, entry.filename + QStringLiteral(" — ") + relativeDate(entry.date, now),
                                [this, entry] { openRecent(entry); });
        m_recentItems.emplace_back(item, entry);
    }
}

void TrayController::refreshTimes()
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    // Only the texts change here; the actions stay, so this can run while the menu is about to
    // open. An entry built as "5 minutes ago" reads "7 minutes ago" two minutes later without a
    // rebuild. The QPointer check skips actions deleted in the meantime.
    for (const auto &[item, entry] : m_recentItems)
        if (item)
            item->setText(entry.filename + QStringLiteral(" — ") + relativeDate(entry.date, now));
}
