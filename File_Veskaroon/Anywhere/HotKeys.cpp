/*
 * Turns two stored actions into desktop-wide keys by one of two routes: D-Bus calls to the desktop
 * portal, or key grabs on the X11 root window. While no route is in use, setHotKeys looks for one:
 * the portal is probed first, then X11 is tried, and failing both, the status names the commands
 * to bind by hand. A portal bind is a chain of asynchronous steps (CreateSession, its Response,
 * BindShortcuts, its Response) in which m_waiting says what is awaited and m_rebindPending
 * remembers a change made meanwhile. On either route a key press ends in press, which runs the
 * slot's action.
 */
#include "File_Veskaroon/Anywhere/HotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <vector>

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The loops that grab, bind and report go over this list. A slot's enum value (0 or 1) is also its
// index in m_actions and m_active, so a further slot needs an entry here and larger arrays there.
constexpr std::array<HotKeys::Slot, 2> allSlots{HotKeys::Slot::clipboard, HotKeys::Slot::panel};

} // namespace

// One shortcut as the portal passes it: its id and its properties.
struct PortalShortcut {
    QString id;
    // Filled with "description" and "preferred_trigger" when sent; of the shortcuts that come
    // back, only the id is used.
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    // The begin and end calls make the two fields one D-Bus structure, (sa{sv}). The field order
    // is the wire order, so the reading operator below has to keep the same one.
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// ---- X11 ------------------------------------------------------------------------------------------------

// Key grabs on the root window of the X11 display the application uses. Each key is grabbed with
// and without Caps Lock and Num Lock, so it works whatever their state.
class HotKeys::X11Grabs final : public QAbstractNativeEventFilter {
public:
    // Gives null when the application does not run on X11, as under Wayland, which lets the
    // callers go on to noRoad. The event filter is installed here, so whoever holds the object
    // receives key presses without a further step.
    static std::unique_ptr<X11Grabs> make(HotKeys *owner)
    {
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return nullptr;
        auto grabs = std::unique_ptr<X11Grabs>(new X11Grabs(owner, x11->connection()));
        qGuiApp->installNativeEventFilter(grabs.get());
        return grabs;
    }

    ~X11Grabs() override
    {
        ungrabAll();
        if (qGuiApp)
            qGuiApp->removeNativeEventFilter(this);
    }

    // False when another program holds the key (nothing of it stays grabbed then).
    bool grab(Slot slot)
    {
        const xcb_keycode_t code = keycodeFor(slot == Slot::clipboard ? 0x72 : 0x63); // XK_r, XK_c
        // 0 means that no key of the current layout yields the letter. It must not go on to
        // xcb_grab_key, where keycode 0 stands for any key. The caller reports this case like a
        // key held by another program.
        if (!code)
            return false;
        // Holds the grabs of this call only, so that undoing them leaves the other slot's grabs in
        // m_grabs alone.
        std::vector<Grab> made;
        bool taken = false;
        // X11 matches the modifiers of a grab exactly, hence four grabs for a key. Ctrl, Alt and
        // Super are 4 + 8 + 64 = 76; with Caps Lock (2) it is 78, with Num Lock (16) 92, with both
        // 94.
        for (uint16_t extra : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), uint16_t(XCB_MOD_MASK_2),
                               uint16_t(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}) {
            const uint16_t mods = modifiers | extra;
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 1, m_root, mods, code, XCB_GRAB_MODE_ASYNC,
                                                                  XCB_GRAB_MODE_ASYNC);
            // Waits for the server's answer to this one grab, so a refusal is known here and does
            // not turn up later as an error in the event loop. The error block is allocated by xcb
            // and has to be freed by the caller.
            if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
                std::free(error);
                taken = true;
                break;
            }
            made.push_back({code, mods, slot});
        }
        if (taken) {
            // One refused variant gives up the whole key: if 76 and 78 were granted and 92
            // refused, the first two are released again, so the key never works only in some lock
            // states.
            for (const Grab &grab : made)
                xcb_ungrab_key(m_connection, grab.code, m_root, grab.mods);
            xcb_flush(m_connection);
            return false;
        }
        m_grabs.insert(m_grabs.end(), made.begin(), made.end());
        xcb_flush(m_connection);
        return true;
    }

    void ungrabAll()
    {
        for (const Grab &grab : m_grabs)
            xcb_ungrab_key(m_connection, grab.code, m_root, grab.mods);
        m_grabs.clear();
        // xcb only buffers the ungrab requests; without the flush the keys would stay held until
        // something else sends the buffer.
        xcb_flush(m_connection);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<xcb_generic_event_t *>(message);
        // The top bit marks events sent by a client with SendEvent; it is masked off so that only
        // the event type is compared.
        if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
            return false;
        const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
        for (const Grab &grab : m_grabs) {
            // The low eight bits of the state are the modifiers, the higher ones include the mouse
            // buttons. With Num Lock on and the left button held the state is 92 + 256 = 348, and
            // 348 & 0xff is 92 again, which matches the grab.
            if (grab.code == key->detail && grab.mods == (key->state & 0xff)) {
                const Slot slot = grab.slot;
                QPointer<HotKeys> owner(m_owner);
                // Queued, so the action runs from the event loop after the filter has returned,
                // not inside the handling of the native event. The slot is copied because m_grabs
                // may have been refilled by then.
                QMetaObject::invokeMethod(
                    m_owner, [owner, slot] { if (owner) owner->press(slot); }, Qt::QueuedConnection);
                return true;
            }
        }
        return false;
    }

private:
    static constexpr uint16_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4; // Ctrl, Alt, Super

    // One combination the server has granted. Code and modifiers are both needed to release
    // exactly this grab; the slot says whose action it triggers.
    struct Grab {
        xcb_keycode_t code;
        uint16_t mods;
        Slot slot;
    };

    X11Grabs(HotKeys *owner, xcb_connection_t *connection) : m_owner(owner), m_connection(connection)
    {
        const xcb_setup_t *setup = xcb_get_setup(connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
    }

    // Looks a letter up in the server's keyboard table, which has one row per keycode and perCode
    // symbols in each row. With a lowest keycode of 8 and 7 symbols per row, a match at index 133
    // is row 19, so keycode 27. The first match wins; 0 means no match or no reply.
    xcb_keycode_t keycodeFor(xcb_keysym_t keysym) const
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        const xcb_keycode_t first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *reply =
            xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, first, uint8_t(count)), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int perCode = reply->keysyms_per_keycode;
        xcb_keycode_t found = 0;
        for (int i = 0; i < count && !found; ++i)
            for (int j = 0; j < perCode; ++j)
                if (syms[i * perCode + j] == keysym) {
                    // The break leaves only the inner loop; the outer one ends because found is no
                    // longer 0.
                    found = xcb_keycode_t(first + i);
                    break;
                }
        // syms points into the reply, so the reply can be freed only after the search.
        std::free(reply);
        return found;
    }

    HotKeys *m_owner;
    // Borrowed from Qt, which opened it; it is never closed here.
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    // Granted grabs only. As useX11 empties the list before it grabs, there are at most eight: two
    // slots with four lock states each.
    std::vector<Grab> m_grabs;
};

// ---- the keys -------------------------------------------------------------------------------------------

QKeySequence HotKeys::keys(Slot slot)
{
    // Qt::META is the Super key here. The letters also stand as keysyms in X11Grabs::grab and as
    // preferred triggers in portalResponse; the three places have to change together.
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | (slot == Slot::clipboard ? Qt::Key_R : Qt::Key_C));
}

QString HotKeys::keyText(const QKeySequence &keys)
{
    QStringList chords;
    for (int i = 0; i < keys.count(); ++i) {
        const QKeyCombination combination = keys[i];
        const Qt::KeyboardModifiers held = combination.keyboardModifiers();
        QStringList parts;
        if (held & Qt::ControlModifier)
            parts << QStringLiteral("Ctrl");
        if (held & Qt::AltModifier)
            parts << QStringLiteral("Alt");
        if (held & Qt::MetaModifier)
            parts << QStringLiteral("Super");
        if (held & Qt::ShiftModifier)
            parts << QStringLiteral("Shift");
        // The key is named without its modifiers, which the lines above have already written in
        // the application's order. Two chords are joined by a comma, as in "Ctrl+K, Ctrl+C"; an
        // empty sequence gives an empty text.
        parts << QKeySequence(QKeyCombination(combination.key())).toString(QKeySequence::PortableText);
        chords << parts.join(u'+');
    }
    return chords.join(QStringLiteral(", "));
}

QString HotKeys::keyText(Slot slot)
{
    return keyText(keys(slot));
}

void HotKeys::showKeys(QAction *action, Slot slot)
{
    if (!action)
        return;
    action->setShortcut(keys(slot));
    // A menu draws what follows a tab as the item's keys, in place of the toolkit's own text.
    QString title = action->text();
    // Cuts off a key text added by an earlier call, so repeated calls do not pile up: "Redact", a
    // tab and the keys become "Redact" again before the keys are appended.
    title.truncate(title.indexOf(u'\t') < 0 ? title.size() : title.indexOf(u'\t'));
    action->setText(title + u'\t' + keyText(slot));
}

// The same ids are sent in BindShortcuts, looked for in its response and compared in
// portalActivated, so all of them must come from here.
QString HotKeys::shortcutId(Slot slot)
{
    return slot == Slot::clipboard ? QStringLiteral("redact-clipboard") : QStringLiteral("toggle-panel");
}

QString HotKeys::command(Slot slot)
{
    return slot == Slot::clipboard ? QStringLiteral("file-veskaroon --redact-clipboard")
                                   : QStringLiteral("file-veskaroon --show-panel");
}

HotKeys &HotKeys::shared()
{
    // Created at the first call and held by a plain pointer, so no destructor runs during static
    // destruction, when Qt's own objects may already be gone.
    static HotKeys *keys = new HotKeys(QDBusConnection::sessionBus(), QStringLiteral("org.freedesktop.portal.Desktop"), true);
    return *keys;
}

HotKeys::HotKeys(QDBusConnection bus, QString portalService, bool tryX11, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_portalService(std::move(portalService)), m_tryX11(tryX11)
{
    // QtDBus can only marshal types it knows. The list is registered besides the structure because
    // BindShortcuts takes the shortcuts as a list inside a QVariant.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

HotKeys::~HotKeys()
{
    closePortalSession();
    m_x11.reset();
}

void HotKeys::press(Slot slot)
{
    // An X11 press arrives queued, so its slot may have lost its action in the meantime; an empty
    // action is then skipped.
    if (const auto &action = m_actions[std::size_t(slot)])
        action();
}

void HotKeys::setStatus(QString status)
{
    // Also when only the keys in force changed.
    m_status = std::move(status);
    emit statusChanged();
}

void HotKeys::setHotKeys(std::function<void()> clipboard, std::function<void()> panel)
{
    // Stored before anything else, since each route reads the actions from here, some of them only
    // after an asynchronous answer.
    m_actions = {std::move(clipboard), std::move(panel)};
    // A route once found is kept. With none found, the search below runs again at each call, so a
    // portal that has appeared since is noticed.
    switch (m_road) {
    case Road::portal:
        bindPortal();
        return;
    case Road::x11:
        useX11();
        return;
    case Road::none:
        break;
    }
    if (m_waiting != Waiting::nothing)
        return; // the road is being found; the new actions are used when it is
    if (portalOffered())
        startPortal();
    else if (m_tryX11 && (m_x11 = X11Grabs::make(this)))
        useX11();
    else
        noRoad();
}

// Names a command only for the slots that have an action. With both switched off the status is
// empty, because nothing that was asked for is missing.
void HotKeys::noRoad()
{
    m_road = Road::none;
    m_active = {false, false};
    QStringList wanted;
    for (Slot slot : allSlots)
        if (m_actions[std::size_t(slot)])
            wanted << command(slot) + QStringLiteral(" for ") + keyText(slot);
    setStatus(wanted.isEmpty() ? QString()
                               : QStringLiteral("This desktop lets no program take global keys: in its keyboard settings, "
                                                "bind ")
                                     + wanted.join(QStringLiteral(" and ")) + QLatin1Char('.'));
}

void HotKeys::useX11()
{
    m_road = Road::x11;
    // m_x11 must be set by now. Everything is released first, so a slot that has lost its action
    // gives its key back and no combination gets into m_grabs twice.
    m_x11->ungrabAll();
    QStringList taken;
    for (Slot slot : allSlots) {
        const bool wanted = bool(m_actions[std::size_t(slot)]);
        m_active[std::size_t(slot)] = wanted && m_x11->grab(slot);
        if (wanted && !m_active[std::size_t(slot)])
            taken << keyText(slot);
    }
    setStatus(taken.isEmpty() ? QString()
                              : taken.join(QStringLiteral(" and ")) + QStringLiteral(" ")
                                    + (taken.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                                    + QStringLiteral(" taken by another program."));
}

// ---- the portal -----------------------------------------------------------------------------------------

bool HotKeys::portalOffered()
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    // Asks whether the name has an owner at this moment and waits for the reply; a failed query
    // counts as no portal.
    const QDBusReply<bool> registered = m_bus.interface()->isServiceRegistered(m_portalService);
    return registered.isValid() && registered.value();
}

// Works out where the portal will put the request object, so that its signal can be subscribed to
// before the call is made. The bus name ":1.42" and the token "vesk3" give
// "/org/freedesktop/portal/desktop/request/1_42/vesk3".
QString HotKeys::requestPath(const QString &token) const
{
    QString sender = m_bus.baseService();
    sender.remove(0, 1); // the leading ':'
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

void HotKeys::watchRequest(const QString &path)
{
    // One request is watched at a time. Dropping the old subscription keeps a late response to a
    // given-up request from being taken for the answer to the new one.
    if (!m_pendingRequest.isEmpty())
        m_bus.disconnect(m_portalService, m_pendingRequest, requestInterface, QStringLiteral("Response"), this,
                         SLOT(portalResponse(uint, QVariantMap)));
    m_pendingRequest = path;
    m_bus.connect(m_portalService, path, requestInterface, QStringLiteral("Response"), this, SLOT(portalResponse(uint, QVariantMap)));
}

void HotKeys::startPortal()
{
    // The version property tells whether this portal has the interface at all.
    QDBusMessage get = QDBusMessage::createMethodCall(m_portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({shortcutsInterface, QStringLiteral("version")});
    // Set during the probe as well, though no session is asked for yet: it makes a further
    // setHotKeys call return early instead of starting a second probe.
    m_waiting = Waiting::session;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        // Has to be reset before bindPortal below, which would otherwise only note a pending
        // rebind and return.
        m_waiting = Waiting::nothing;
        if (call->isError()) {
            if (m_tryX11 && (m_x11 = X11Grabs::make(this)))
                useX11();
            else
                noRoad();
            return;
        }
        m_road = Road::portal;
        // Subscribed once: with the road set to portal, setHotKeys no longer comes through
        // startPortal.
        m_bus.connect(m_portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                      SLOT(portalActivated(QDBusMessage)));
        bindPortal();
    });
}

void HotKeys::closePortalSession()
{
    if (m_session.isEmpty())
        return;
    // The reply is not awaited. Clearing m_session at once makes portalActivated ignore signals
    // that still arrive from the old session.
    m_bus.asyncCall(QDBusMessage::createMethodCall(m_portalService, m_session, sessionInterface, QStringLiteral("Close")));
    m_session.clear();
}

// A new session each time, holding only the keys whose switch is on: closing the old one frees
// every key it held.
void HotKeys::bindPortal()
{
    if (m_waiting != Waiting::nothing) {
        // Several changes during one exchange cost a single new round: when the awaited response
        // arrives, portalResponse sees the flag and starts over with the actions stored by then.
        m_rebindPending = true;
        return;
    }
    closePortalSession();
    // No key counts as active until the response to BindShortcuts has confirmed it.
    m_active = {false, false};
    if (!m_actions[0] && !m_actions[1]) {
        setStatus(QString());
        return;
    }
    // The counter gives each request a path of its own. The first bind uses "vesk1" and
    // "vesk_session1" here and "vesk2" for BindShortcuts; the next one starts at "vesk3".
    const QString token = QStringLiteral("vesk%1").arg(++m_tokenCounter);
    // Subscribed before the call goes out, as the response could otherwise be emitted before
    // anyone listens.
    watchRequest(requestPath(token));
    m_waiting = Waiting::session;
    QDBusMessage create = QDBusMessage::createMethodCall(m_portalService, portalPath, shortcutsInterface, QStringLiteral("CreateSession"));
    create.setArguments({QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("session_handle_token"), QStringLiteral("vesk_session%1").arg(m_tokenCounter)}}});
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(create, 10000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        // A successful reply only means that the portal took the request; the result comes as the
        // Response signal. After an error no response is expected, so the wait ends here.
        if (call->isError()) {
            m_waiting = Waiting::nothing;
            setStatus(QStringLiteral("The desktop refused the global keys: ") + call->error().message());
        }
    });
}

void HotKeys::portalResponse(uint response, const QVariantMap &results)
{
    // Reset first, so that a bindPortal call made from here starts a new round and is not put off
    // once more.
    const Waiting waited = std::exchange(m_waiting, Waiting::nothing);
    if (waited == Waiting::session) {
        QString session;
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // Accepts the handle both as an object path and as a plain string.
        session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
        if (response != 0 || session.isEmpty()) {
            setStatus(QStringLiteral("The desktop did not give File Veskaroon its global keys."));
            return;
        }
        // Stored before the check for a pending rebind, because bindPortal closes the session it
        // finds in m_session; this one would otherwise stay open.
        m_session = session;
        if (std::exchange(m_rebindPending, false)) {
            bindPortal();
            return;
        }
        QList<PortalShortcut> shortcuts;
        for (Slot slot : allSlots) {
            if (!m_actions[std::size_t(slot)])
                continue;
            const QString description = slot == Slot::clipboard ? QStringLiteral("Redact the clipboard")
                                                                 : QStringLiteral("Open or close the quick panel");
            shortcuts << PortalShortcut{shortcutId(slot),
                                        {{QStringLiteral("description"), description},
                                         {QStringLiteral("preferred_trigger"),
                                          slot == Slot::clipboard ? QStringLiteral("CTRL+ALT+LOGO+r") : QStringLiteral("CTRL+ALT+LOGO+c")}}};
        }
        const QString token = QStringLiteral("vesk%1").arg(++m_tokenCounter);
        watchRequest(requestPath(token));
        m_waiting = Waiting::bind;
        QDBusMessage bind = QDBusMessage::createMethodCall(m_portalService, portalPath, shortcutsInterface, QStringLiteral("BindShortcuts"));
        bind.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString(),
                           QVariantMap{{QStringLiteral("handle_token"), token}}});
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(bind, 10000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            if (call->isError()) {
                m_waiting = Waiting::nothing;
                setStatus(QStringLiteral("The desktop refused the global keys: ") + call->error().message());
            }
        });
        return;
    }
    if (waited != Waiting::bind)
        return;
    if (std::exchange(m_rebindPending, false)) {
        bindPortal();
        return;
    }
    QStringList bound;
    // Response code 0 is success. With any other code the list stays empty, and every key asked
    // for is reported as missing.
    if (response == 0) {
        QList<PortalShortcut> given;
        const QVariant value = results.value(QStringLiteral("shortcuts"));
        // A nested D-Bus array normally arrives still packed in a QDBusArgument and is unpacked by
        // the operator above; the other branch takes a value that is already converted.
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> given;
        else
            given = qdbus_cast<QList<PortalShortcut>>(value);
        for (const PortalShortcut &shortcut : given)
            bound << shortcut.id;
    }
    QStringList missing;
    for (Slot slot : allSlots) {
        const bool wanted = bool(m_actions[std::size_t(slot)]);
        // If both keys are wanted and only "redact-clipboard" comes back, m_active becomes {true,
        // false} and the status names Ctrl+Alt+Super+C.
        m_active[std::size_t(slot)] = wanted && bound.contains(shortcutId(slot));
        if (wanted && !m_active[std::size_t(slot)])
            missing << keyText(slot);
    }
    setStatus(missing.isEmpty() ? QString()
                                : QStringLiteral("The desktop did not give File Veskaroon ") + missing.join(QStringLiteral(" and "))
                                      + QStringLiteral("; another program may hold it. Choose a key in the desktop's keyboard "
                                                       "settings."));
}

void HotKeys::portalActivated(const QDBusMessage &message)
{
    // (session handle, shortcut id, timestamp, options)
    const QList<QVariant> arguments = message.arguments();
    const QDBusObjectPath session = qdbus_cast<QDBusObjectPath>(arguments.value(0));
    const QString id = arguments.value(1).toString();
    // Drops signals from a session closed since, and messages without a session handle, whose path
    // comes out empty.
    if (session.path().isEmpty() || session.path() != m_session)
        return;
    for (Slot slot : allSlots)
        if (id == shortcutId(slot) && m_active[std::size_t(slot)])
            press(slot);
}
