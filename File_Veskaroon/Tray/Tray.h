#pragma once

// The tray icon: keeps the application reachable while its windows are closed. A click on it opens
// the tray panel (`TrayPanel`) beside it, a second click closes it; the panel stays open while
// the user works in other windows (files are dragged onto it from the file manager) and closes
// with Esc, "Done" or the click. Its right-click menu carries what the panel offers: the operations a run from the tray performs
// (toggled in place, stored in the anywhere settings), a run on chosen files, the activity line
// and the last run, "Redact Clipboard Text", the four newest history entries, and
// "Open File Veskaroon" and "Quit". Signed out, the menu offers "Sign In…" instead of the work.
// The icon shows a filled drop while a run from outside the window or the main window's batch
// is under way, an empty one otherwise.
//
// Lives on the main thread. The menu is rebuilt, one turn of the event loop later, whenever
// something it shows changes; its relative times are worked out again each time it opens.

#include "VeskCore/History.h"
#include "VeskCore/Operation.h"

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class Anywhere;
class AppModel;
class QAction;
class QClipboard;
class QMenu;


class TrayPanel;

class TrayController final : public QObject {
    Q_OBJECT
public:
    // The four operations the tray offers, in this order.
    static const std::array<Operation, 4> &offeredOperations();

    TrayController(AppModel &model, Anywhere &anywhere, QObject *parent = nullptr);
    ~TrayController() override;

    // Shows the tray icon when the desktop has a system tray. On X11 the icon is also made while
    // there is none yet: it shows by itself when a panel with a tray starts later. Elsewhere,
    // without a tray, nothing is shown and the application stays reachable through its windows.
    // True when an icon was made.
    bool install();

    QMenu *menu() const { return m_menu.get(); }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // The tray icon is shown (the desktop has a tray).
    bool hasTray() const { return m_tray != nullptr; }

    // The panel, made the first time it is asked for; a frameless window of its own.
    TrayPanel *panel();
    bool panelShown() const;
    // Shows the panel beside the tray icon (or at `anchor`, the point clicked), raised and active,
    // placed by the size it opens at; while shown it is placed again from the same spot whenever
    // its size changes.
    void showPanel(std::optional<QPoint> anchor = std::nullopt);
    void closePanel();
    // Closes the panel when shown, else shows it.
    void togglePanel(std::optional<QPoint> anchor = std::nullopt);
    // What the panel does with dropped files: runs the tray's operations on them; false (refused)
    // when there are no files or no operations.
    bool dropFiles(const QList<QUrl> &files);
    // The footer's hot key ("Ctrl+Alt+Super+C"), empty when the key is not registered; the
    // icon's tool tip names it too.
    void setPanelHotKeyText(const QString &text);
    // "File Veskaroon (Ctrl+Alt+Super+C)" while the panel's hot key is registered on this
    // desktop, else "File Veskaroon": the tip never promises a key that does nothing.
    static QString toolTipText(const QString &hotKey);
    QString toolTip() const { return toolTipText(m_panelHotKey); }
    // Where the panel goes for a tray icon at `icon` (empty when unknown) or a click at `anchor`,
    // kept inside `screen`.
    static QPoint panelPosition(const QRect &icon, const QPoint &anchor, const QSize &size, const QRect &screen);
    // Where the panel opens: beside the point clicked when there is one, else beside the tray icon
    // when the desktop has told where it is (the last click on it, or its geometry), else beside
    // the pointer when it is on `screen`, else in the middle of `screen` (the hot key or
    // --show-panel on a desktop that has not placed the icon). Always inside `screen`.
    static QPoint panelPlacement(const QRect &icon, std::optional<QPoint> anchor, std::optional<QPoint> lastClick,
                                 const QSize &size, const QRect &screen, std::optional<QPoint> pointer = std::nullopt);
    // Whether the tray icon's reported geometry can be believed: not empty, on `screen`, and not
    // the origin, where icons report themselves before their tray has placed them.
    static bool knownIconGeometry(const QRect &icon, const QRect &screen);

    // A run from outside the window or the main window's batch is under way.
    bool busy() const;
    // "drop.fill" while busy, else "drop".
    QString symbolName() const;

    // Runs the tray's operations on `files`; nothing runs when either is empty.
    void runFiles(QList<QUrl> files);
    // Shows the first output of `entry` that still exists, selected in the file manager: for a
    // run of a hot folder or from outside the window, the copy written into its output folder,
    // not the application's private one; else copies its live share link; else does nothing.
    void openRecent(const HistoryEntry &entry);
    // Where the run of `entry` wrote `output` (a private copy) for the user: the file with the
    // same bytes, under its name or a free one made of it, in the output folder of the hot-folder
    // rule that watches the entry's source, or in the anywhere output folder; none when neither
    // holds it.
    std::optional<QUrl> writtenCopy(const HistoryEntry &entry, const QUrl &output) const;

    // What the tray's run does: "Drop files to redact and share", or "Pick what to do below".
    static QString dropZoneText(const OperationSet &operations);
    // "just now", "5 minutes ago", "1 hour ago", "3 days ago".
    static QString relativeDate(const QDateTime &date, const QDateTime &now);

    // How files are chosen for "Run on Files…"; default: the open dialog.
    void setChooseFiles(std::function<QList<QUrl>()> choose) { m_chooseFiles = std::move(choose); }
    // How the application ends; default: the application quits.
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    // How a file is shown in the file manager; default: selected there (`revealFiles`).
    void setReveal(std::function<void(const QList<QUrl> &)> reveal) { m_reveal = std::move(reveal); }
    // The clipboard; default: the application's.
    void setClipboard(QClipboard *clipboard) { m_clipboard = clipboard; }

    // Builds the menu from the current state at once (the model's changes do this by themselves).
    void rebuild();
    // Works the Recent entries' relative times out again (the menu does it when it opens).
    void refreshTimes();
    // The time relative dates count from; default: now.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where the panel was last opened from, to place it again by its new size.
    struct Placement {
        QRect icon;
        std::optional<QPoint> anchor;
        std::optional<QPoint> lastClick;
        QRect screen;
        QPoint pointer;
    };
    void placePanel();
    void scheduleRebuild();
    void updateIcon();
    QAction *addItem(QMenu *menu, const QString &text, std::function<void()> action);
    void addSignedIn(QMenu *menu);
    void addLastRun(QMenu *menu);
    void addRecent(QMenu *menu);
    void toggle(Operation operation, bool on);
    QClipboard *clipboard() const;

    AppModel &m_model;
    Anywhere &m_anywhere;
    std::unique_ptr<QMenu> m_menu;
    QPointer<QSystemTrayIcon> m_tray;
    bool m_rebuildPending = false;
    std::function<QList<QUrl>()> m_chooseFiles;
    std::function<void()> m_quit;
    std::function<void(const QList<QUrl> &)> m_reveal;
    QClipboard *m_clipboard = nullptr;
    std::function<QDateTime()> m_clock;
    // Built once and refilled on every rebuild, so rebuilding never adds a menu.
    QMenu *m_lastRunMenu = nullptr;
    std::vector<std::pair<QPointer<QAction>, HistoryEntry>> m_recentItems;
    QPointer<TrayPanel> m_panel;
    QString m_panelHotKey;
    // Where the tray icon was last clicked: the desktop's best word on where the icon is.
    std::optional<QPoint> m_lastTrayClick;
    std::optional<Placement> m_placement;
};
