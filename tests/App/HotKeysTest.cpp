/*
 * Checks how global hot keys are obtained from the desktop, using a pretend portal that answers
 * over the real session bus. HotKeys is pointed at the bus name of that portal; it creates a
 * session, binds its shortcuts there and runs the matching callback when an Activated signal
 * arrives. The portal records the sessions and bindings it was asked for, and tests compare these
 * with what HotKeys reports as active. All of this is asynchronous, so results are awaited with
 * the event loop running. The last cases need no portal: they cover the advice shown when none
 * answers and the written form of the keys.
 */
#include "File_Veskaroon/Anywhere/HotKeys.h"

#include "AppModelFixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One entry of the shortcut list as it travels on the bus: a structure of a string and a map of
// variants. The operators below must write and read the fields in this same order, or the
// signature no longer matches.
struct FakeShortcut {
    QString id;
    QVariantMap properties;
};

} // namespace

// Lets the type be held in a QVariant, which both the reply's results and the D-Bus type
// registration in SetUp rely on.
Q_DECLARE_METATYPE(FakeShortcut)

QDBusArgument &operator<<(QDBusArgument &argument, const FakeShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FakeShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

// A small desktop portal with the GlobalShortcuts interface, on its own bus connection: sessions
// are created and answered through request objects as the real portal does; a key listed in
// `taken` is left out of the bound shortcuts.
class FakePortal final : public QDBusVirtualObject {
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QString introspect(const QString &) const override { return {}; }

    // Each branch sends an answer and returns true, which tells QtDBus that the message is dealt
    // with. Methods other than those handled get an UnknownMethod error, so a caller is not left
    // waiting for a timeout.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        // Answers 1 for whichever property is asked. The extra QDBusVariant is needed because Get
        // returns a variant, not a bare number.
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(0));
            // Built from the caller's bus name and its own token, so the caller can work out the
            // same path beforehand and listen there before the answer is sent.
            const QString path = requestPath(message.service(), options.value("handle_token").toString());
            const QString session = "/org/freedesktop/portal/desktop/session/x/" + options.value("session_handle_token").toString();
            // Kept in order of creation, so tests take sessions.last() as the one in use.
            sessions << session;
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
            respond(path, {{"session_handle", session}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            // The arguments are the session, the shortcuts, the parent window and the options. The
            // parent window, at index 2, is not read.
            const QString session = qdbus_cast<QDBusObjectPath>(message.arguments().value(0)).path();
            const QList<FakeShortcut> asked = qdbus_cast<QList<FakeShortcut>>(message.arguments().value(1));
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(3));
            const QString path = requestPath(message.service(), options.value("handle_token").toString());
            QList<FakeShortcut> given;
            QStringList ids;
            for (const FakeShortcut &shortcut : asked) {
                // Records what was asked, taken keys included, while `given` holds only what is
                // granted. A test can therefore tell a key that was refused from one that was not
                // requested.
                ids << shortcut.id + "=" + shortcut.properties.value("preferred_trigger").toString();
                if (!taken.contains(shortcut.id))
                    given << shortcut;
            }
            // The form is the session, one space, then id=trigger pairs joined by commas. Because
            // of that space, a match on " toggle-panel=…" at the end proves that no other key came
            // before it.
            bindings << session + " " + ids.join(",");
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
            respond(path, {{"shortcuts", QVariant::fromValue(given)}});
            return true;
        }
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
        return true;
    }

    // Plays the part of a key press. The session is a parameter so that a test can also send a
    // signal for a session that HotKeys does not own.
    void activate(const QString &session, const QString &id)
    {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.GlobalShortcuts",
                                                         "Activated");
        signal.setArguments({QVariant::fromValue(QDBusObjectPath(session)), id, qulonglong(1), QVariantMap()});
        m_bus.send(signal);
    }

    QStringList sessions;
    QStringList bindings;
    QStringList taken;

private:
    // Drops the leading colon of the unique name and turns dots into underscores, as object paths
    // allow neither. A sender ":1.42" with token "t" gives a path ending in "request/1_42/t".
    static QString requestPath(QString sender, const QString &token)
    {
        sender.remove(0, 1);
        sender.replace('.', '_');
        return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    }

    // After the method's reply, as the portal answers; the caller listens on the path already.
    void respond(const QString &path, const QVariantMap &results)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
        // The first argument is the response code, where 0 means success; the results are read
        // only in that light.
        signal.setArguments({uint(0), results});
        m_bus.send(signal);
    }

    QDBusConnection m_bus;
};

class HotKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here still lets TearDown run, with none of the members set.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        // The types must be registered before any message carrying them is sent or cast, the plain
        // structure as well as the list.
        qDBusRegisterMetaType<FakeShortcut>();
        qDBusRegisterMetaType<QList<FakeShortcut>>();
        // A second, named connection gives the portal its own unique bus name, so calls and
        // signals really pass through the bus between two parties.
        portalBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal"));
        portal = std::make_unique<FakePortal>(*portalBus);
        ASSERT_TRUE(portalBus->registerVirtualObject("/org/freedesktop/portal/desktop", portal.get()));
    }

    void TearDown() override
    {
        // HotKeys goes first, while the portal is still there. The object is then unregistered
        // before it is deleted, so no message can reach a dead pointer. The portal holds a copy of
        // the connection, so it must also go before the connection can close.
        keys.reset();
        // Null when SetUp skipped the test for want of a session bus.
        if (portalBus)
            portalBus->unregisterObject("/org/freedesktop/portal/desktop");
        portal.reset();
        portalBus.reset();
        QDBusConnection::disconnectFromBus("fake-portal");
    }

    std::unique_ptr<QDBusConnection> portalBus;
    std::unique_ptr<FakePortal> portal;
    std::unique_ptr<HotKeys> keys;
};

TEST_F(HotKeysTest, ThePortalBindsTheKeysAndItsActivationsRunTheActions)
{
    keys = std::make_unique<HotKeys>(QDBusConnection::sessionBus(), portalBus->baseService(), false);
    int redactions = 0;
    int panels = 0;
    keys->setHotKeys([&] { ++redactions; }, [&] { ++panels; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys->active(HotKeys::Slot::panel); }, appmodel_test::patience));
    EXPECT_EQ(keys->road(), HotKeys::Road::portal);
    EXPECT_TRUE(keys->active(HotKeys::Slot::clipboard));
    EXPECT_TRUE(keys->status().isEmpty());
    ASSERT_EQ(portal->bindings.size(), 1);
    EXPECT_TRUE(portal->bindings[0].endsWith("redact-clipboard=CTRL+ALT+LOGO+r,toggle-panel=CTRL+ALT+LOGO+c"))
        << portal->bindings[0].toStdString();

    portal->activate(portal->sessions.last(), "redact-clipboard");
    ASSERT_TRUE(QTest::qWaitFor([&] { return redactions == 1; }, appmodel_test::patience));
    portal->activate(portal->sessions.last(), "toggle-panel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panels == 1; }, appmodel_test::patience));
    // A stale session's activation does nothing.
    portal->activate("/org/freedesktop/portal/desktop/session/x/other", "redact-clipboard");

    // Turning the clipboard key off binds a new session with the panel key only.
    keys->setHotKeys({}, [&] { ++panels; });
    // The panel key was already active under the first session, so that condition alone could hold
    // too early; the second binding has to have arrived as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal->bindings.size() == 2 && keys->active(HotKeys::Slot::panel); },
                                appmodel_test::patience));
    EXPECT_FALSE(keys->active(HotKeys::Slot::clipboard));
    EXPECT_TRUE(portal->bindings[1].endsWith(" toggle-panel=CTRL+ALT+LOGO+c")) << portal->bindings[1].toStdString();
    // An ignored signal leaves nothing to wait for. Signals from one connection arrive in order,
    // so once the panel count reaches 2, the redact signals sent earlier have been delivered too,
    // and a redaction count still at 1 shows that they did nothing.
    portal->activate(portal->sessions.last(), "redact-clipboard");
    portal->activate(portal->sessions.last(), "toggle-panel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panels == 2; }, appmodel_test::patience));
    EXPECT_EQ(redactions, 1);
}

TEST_F(HotKeysTest, AKeyTheDesktopDoesNotGiveIsReported)
{
    // Must be set before the keys are requested, since the portal consults it while answering the
    // bind call.
    portal->taken = {"redact-clipboard"};
    keys = std::make_unique<HotKeys>(QDBusConnection::sessionBus(), portalBus->baseService(), false);
    keys->setHotKeys([] {}, [] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keys->status().isEmpty(); }, appmodel_test::patience));
    EXPECT_FALSE(keys->active(HotKeys::Slot::clipboard));
    EXPECT_TRUE(keys->active(HotKeys::Slot::panel));
    EXPECT_TRUE(keys->status().contains("Ctrl+Alt+Super+R")) << keys->status().toStdString();
    EXPECT_FALSE(keys->status().contains("Ctrl+Alt+Super+C"));
}

TEST_F(HotKeysTest, WithoutPortalOrX11ThePaneNamesTheCommandsToBind)
{
    // A bus name that nobody owns, so no portal can answer. The road and the advice are expected
    // at once, without waiting.
    keys = std::make_unique<HotKeys>(QDBusConnection::sessionBus(), "org.veskaroon.NoPortalHere", false);
    keys->setHotKeys([] {}, {});
    EXPECT_EQ(keys->road(), HotKeys::Road::none);
    EXPECT_EQ(keys->status(), "This desktop lets no program take global keys: in its keyboard settings, bind "
                              "file-veskaroon --redact-clipboard for Ctrl+Alt+Super+R.");
    // The advice follows the keys that are wanted: one command for one key, both joined by "and"
    // for two, and nothing when neither is asked for.
    keys->setHotKeys([] {}, [] {});
    EXPECT_TRUE(keys->status().endsWith("and file-veskaroon --show-panel for Ctrl+Alt+Super+C."));
    keys->setHotKeys({}, {});
    EXPECT_TRUE(keys->status().isEmpty());
}

} // namespace

// The keys read the same in the File menu as on the Settings page: one way of writing them.
TEST(HotKeyTexts, KeysAreWrittenOneWayEverywhere)
{
    EXPECT_EQ(HotKeys::keyText(HotKeys::Slot::clipboard).toStdString(), "Ctrl+Alt+Super+R");
    EXPECT_EQ(HotKeys::keyText(HotKeys::Slot::panel).toStdString(), "Ctrl+Alt+Super+C");
    // The order of the modifiers in the text is fixed and does not follow the order in which the
    // flags are combined.
    EXPECT_EQ(HotKeys::keyText(QKeySequence(Qt::META | Qt::SHIFT | Qt::CTRL | Qt::Key_K)).toStdString(), "Ctrl+Super+Shift+K");
    QAction action(QStringLiteral("Redact Clipboard Text"));
    HotKeys::showKeys(&action, HotKeys::Slot::clipboard);
    HotKeys::showKeys(&action, HotKeys::Slot::clipboard); // again: the keys are not written twice
    // The tab separates the label from the key text in a menu entry. Calling twice must leave a
    // single tab and key.
    EXPECT_EQ(action.text().toStdString(), "Redact Clipboard Text\tCtrl+Alt+Super+R");
    EXPECT_EQ(action.shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_R));
}
