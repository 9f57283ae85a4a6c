#pragma once

// The tray icon: keeps the application reachable while its windows are closed. Its menu carries
// what the small control panel of the tray offers: the operations a run from the tray performs
// (toggled in place, stored in the anywhere settings), a run on chosen files, the activity line
// and the last run, "Redact Clipboard Text", the four newest history entries, and
// "Open File Veskaroon" and "Quit". Signed out, the menu offers "Sign In…" instead of the work.
// The icon shows a filled drop while a run from outside the window or the main window's batch
// is under way, an empty one otherwise.
//
// Lives on the main thread. The menu is rebuilt, one turn of the event loop later, whenever
// something it shows changes.

#include "VeskCore/History.h"
#include "VeskCore/Operation.h"

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUrl>

#include <functional>
#include <memory>

class Anywhere;
class AppModel;
class QAction;
class QClipboard;
class QMenu;


class MenuBarController final : public QObject {
    Q_OBJECT
public:
    // The four operations the tray offers, in this order.
    static const std::array<Operation, 4> &offeredOperations();

    MenuBarController(AppModel &model, Anywhere &anywhere, QObject *parent = nullptr);
    ~MenuBarController() override;

    // Shows the tray icon when the desktop has a system tray; without one nothing is shown and the
    // application stays reachable through its windows.
    void install();

    QMenu *menu() const { return m_menu.get(); }
    QSystemTrayIcon *trayIcon() const { return m_tray; }

    // A run from outside the window or the main window's batch is under way.
    bool busy() const;
    // "drop.fill" while busy, else "drop".
    QString symbolName() const;

    // Runs the tray's operations on `files`; nothing runs when either is empty.
    void runFiles(QList<QUrl> files);
    // Shows the first output of `entry` that still exists; else copies its live share link; else
    // does nothing.
    void openRecent(const HistoryEntry &entry);

    // What the tray's run does: "Drop files to redact and share", or "Pick what to do below".
    static QString dropZoneText(const OperationSet &operations);
    // "just now", "5 minutes ago", "1 hour ago", "3 days ago".
    static QString relativeDate(const QDateTime &date, const QDateTime &now);

    // How files are chosen for "Run on Files…"; default: the open dialog.
    void setChooseFiles(std::function<QList<QUrl>()> choose) { m_chooseFiles = std::move(choose); }
    // How the application ends; default: the application quits.
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    // How a file is shown in the file manager; default: its folder is opened.
    void setReveal(std::function<void(const QList<QUrl> &)> reveal) { m_reveal = std::move(reveal); }
    // The clipboard; default: the application's.
    void setClipboard(QClipboard *clipboard) { m_clipboard = clipboard; }

    // Builds the menu from the current state at once (the model's changes do this by themselves).
    void rebuild();

private:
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
};
