#pragma once

// The two global hot keys: Ctrl+Alt+Super+R redacts the clipboard and Ctrl+Alt+Super+C opens or
// closes the tray panel, while any program is in front. They are registered, in this order of
// preference:
//   1. through the desktop portal's GlobalShortcuts interface, where the desktop offers it (KDE
//      Plasma 5.27 and later, GNOME 48 and later): the desktop may ask the user to confirm and
//      may give another key;
//   2. by grabbing the keys on the X11 root window, on an X11 session;
//   3. not at all: `status` then says so and names the command to bind in the desktop's own
//      keyboard settings.
// A key that another program holds is reported in `status`, never silently dropped.
//
// One instance per process (`shared`). Every `setHotKeys` call frees both keys and registers the
// ones given an action, so repeating it with the same switches leaves the same keys active.
// Lives on the main thread.

#include <QDBusConnection>
#include <QKeySequence>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;

class HotKeys final : public QObject {
    Q_OBJECT
public:
    enum class Slot { clipboard = 0, panel = 1 };
    enum class Road { none, portal, x11 };

    // "Ctrl+Alt+Super+R" / "Ctrl+Alt+Super+C".
    static QString keyText(Slot slot);
    // The keys of a slot, and any keys written the way every text of the application writes
    // them: Ctrl, Alt, Super and Shift in that order, then the key ("Ctrl+Alt+Super+R").
    static QKeySequence keys(Slot slot);
    static QString keyText(const QKeySequence &keys);
    // Gives a menu's `action` the keys of `slot` while its window is in front, shown in the menu
    // as keyText writes them (not in the toolkit's own order, "Meta+Ctrl+Alt+R").
    static void showKeys(QAction *action, Slot slot);
    // The portal's id of a slot: "redact-clipboard" / "toggle-panel".
    static QString shortcutId(Slot slot);
    // What a desktop's keyboard settings should run for a slot.
    static QString command(Slot slot);

    static HotKeys &shared();

    // `portalService`: who answers for the desktop portal on `bus` ("org.freedesktop.portal.Desktop").
    explicit HotKeys(QDBusConnection bus, QString portalService, bool tryX11, QObject *parent = nullptr);
    ~HotKeys() override;

    // Binds the actions to the keys; a slot without an action is freed.
    void setHotKeys(std::function<void()> clipboard, std::function<void()> panel);

    Road road() const { return m_road; }
    // One line for the settings pane; empty when every key asked for works.
    QString status() const { return m_status; }
    // The keys in force, as the desktop describes them.
    bool active(Slot slot) const { return m_active[std::size_t(slot)]; }

    // Runs the action of a slot (as a key press does).
    void press(Slot slot);

signals:
    // The status or the keys in force may have changed.
    void statusChanged();

private slots:
    void portalResponse(uint response, const QVariantMap &results);
    void portalActivated(const QDBusMessage &message);

private:
    class X11Grabs;

    bool portalOffered();
    void startPortal();
    void bindPortal();
    void closePortalSession();
    QString requestPath(const QString &token) const;
    void watchRequest(const QString &path);
    void useX11();
    void setStatus(QString status);
    void noRoad();

    QDBusConnection m_bus;
    QString m_portalService;
    bool m_tryX11;
    Road m_road = Road::none;
    std::array<std::function<void()>, 2> m_actions;
    std::array<bool, 2> m_active{false, false};
    QString m_status;

    QString m_session;          // the portal session's object path, once created
    QString m_pendingRequest;   // the request whose response is awaited
    enum class Waiting { nothing, session, bind } m_waiting = Waiting::nothing;
    bool m_rebindPending = false;
    int m_tokenCounter = 0;
    std::unique_ptr<X11Grabs> m_x11;
};
