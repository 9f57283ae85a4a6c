/*
 * Checks the places a device key can be kept: in memory, in the system keyring, and in the list of
 * keys still waiting to be revoked. The memory store stands in for the keyring where the
 * asynchronous helpers and the key list are tested. Tests on a real keyring run under a switch in
 * the environment or inside a keyring of their own. Two tests depend on a separate environment,
 * one with no keyring service and one with a locked collection.
 */
#include "ServiceClient/KeyStore.h"

#include "ServiceClient/KeptKeys.h"
#include "ServiceClient/KeyringKeyStore.h"
#include "ServiceClient/VeskError.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include "OwnKeyring.h"

namespace {

// Loading does not use the key up, saving replaces it, and deleting twice is harmless.
TEST(MemoryKeyStore, KeepsOneKeyUntilReplacedOrDeleted)
{
    MemoryKeyStore empty;
    EXPECT_EQ(empty.load(), std::nullopt);

    MemoryKeyStore store(QStringLiteral("first"));
    EXPECT_EQ(store.load(), "first");
    EXPECT_EQ(store.load(), "first");
    store.save(QStringLiteral("second"));
    EXPECT_EQ(store.load(), "second");
    store.deleteKey();
    EXPECT_EQ(store.load(), std::nullopt);
    store.deleteKey();
    EXPECT_EQ(store.load(), std::nullopt);
}

// The keys waiting for their revocation keep the service that issued each; the older text of one
// key a line reads as keys of the built-in service; a drop takes out only what it names.
TEST(KeptKeys, KeepTheirServiceAndReadTheOlderText)
{
    const QUrl builtIn = VeskClient::defaultBaseURL();
    EXPECT_EQ(KeptKeys::read(QString("first\nsecond\n")), (std::vector<KeptKey>{{builtIn, "first"}, {builtIn, "second"}}));
    EXPECT_TRUE(KeptKeys::read(std::nullopt).empty());
    // This text is valid JSON, but its key is a number. The entry is dropped, and the line is not
    // taken for an older plain-text key either.
    EXPECT_TRUE(KeptKeys::read(QString("[{\"key\":1}]")).empty());

    // Starts with the older plain text, so the first keep below has to read that form and write
    // the new one.
    auto store = std::make_shared<MemoryKeyStore>(QString("old"));
    const KeptKey other{QUrl("http://127.0.0.1:9/"), "local"};
    Async::syncWait(KeptKeys::keep(store, other));
    // Keeping the same key for the same service again must not add a second entry.
    Async::syncWait(KeptKeys::keep(store, other));
    EXPECT_EQ(Async::syncWait(KeptKeys::load(store)), (std::vector<KeptKey>{{builtIn, "old"}, other}));
    EXPECT_TRUE(store->load()->startsWith("[")) << "written with each key's service";
    // The second key was never stored. Naming it is no error and leaves the remaining entry alone.
    Async::syncWait(KeptKeys::drop(store, {{builtIn, "old"}, {builtIn, "never kept"}}));
    EXPECT_EQ(Async::syncWait(KeptKeys::load(store)), std::vector<KeptKey>{other});
    Async::syncWait(KeptKeys::drop(store, {other}));
    EXPECT_EQ(store->load(), std::nullopt) << "with none left the item goes";
}

TEST(KeyStores, RunOffTheMainThreadAndFeedTheClient)
{
    auto store = std::make_shared<MemoryKeyStore>();
    // The credentials function looks in the store at each call and remembers nothing: the same
    // function gives none, then the saved key, then none again after the delete.
    const VeskClient::Credentials credentials = KeyStores::credentials(store);
    EXPECT_EQ(Async::syncWait(credentials()), std::nullopt);
    Async::syncWait(KeyStores::save(store, QStringLiteral("device-key")));
    EXPECT_EQ(Async::syncWait(KeyStores::load(store)), "device-key");
    EXPECT_EQ(Async::syncWait(credentials()), "device-key");
    Async::syncWait(KeyStores::deleteKey(store));
    EXPECT_EQ(Async::syncWait(credentials()), std::nullopt);
}

// An item is found by these names, so changing one would leave keys that are already saved out of
// reach.
TEST(KeyringKeyStore, NamesTheDeviceKeyItem)
{
    const KeyringKeyStore store = KeyringKeyStore::deviceKey();
    EXPECT_EQ(store.service(), "com.file-vesk.device-key");
    EXPECT_EQ(store.account(), "device");
    EXPECT_EQ(store.accessGroup(), std::nullopt);
    // A key waiting for its revocation is an item of its own, which no sign-in reads.
    const KeyringKeyStore pending = KeyringKeyStore::pendingRevocation();
    EXPECT_EQ(pending.service(), "com.file-vesk.device-key");
    EXPECT_EQ(pending.account(), "pending-revocation");
}

// The tests below write to the throw-away keyring that scripts/with-test-keyring starts, never
// to the user's own: without it they are skipped.
class KeyringKeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running.
        if (qEnvironmentVariable("VESK_TEST_KEYRING") != QLatin1String("1"))
            GTEST_SKIP() << "needs the test keyring (scripts/test)";
    }

    void TearDown() override
    {
        // Removes the device item for no group and for both groups used below, whichever of them
        // the test made. The empty string in the list means no group and is passed on as nullopt.
        for (const QString &group : {QString(), QStringLiteral("group-a"), QStringLiteral("group-b")})
            KeyringKeyStore(service, QStringLiteral("device"), group.isEmpty() ? std::nullopt : std::optional(group)).deleteKey();
    }

    // How many items the keyring holds for the service and account.
    int itemCount() const { return own_keyring::itemCount(service); }

    // The fixture is built anew for each test, so each gets a random service name. Items left by
    // another run are neither counted nor touched.
    const QString service = QStringLiteral("com.file-vesk.device-key.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

TEST_F(KeyringKeyStoreTest, SavesLoadsReplacesAndDeletes)
{
    KeyringKeyStore store(service, QStringLiteral("device"));
    EXPECT_EQ(store.load(), std::nullopt);

    // Mixes scripts and an emoji that takes two UTF-16 units, so a lossy conversion on the way to
    // the keyring and back would show.
    const QString nonAscii = QStringLiteral("ключ-ü-🔑-鍵");
    store.save(nonAscii);
    EXPECT_EQ(store.load(), nonAscii);
    EXPECT_EQ(KeyringKeyStore(service, QStringLiteral("device")).load(), nonAscii) << "another store finds the item";

    store.save(QStringLiteral("second"));
    EXPECT_EQ(store.load(), "second");
    // Saving again must replace the item. A second item beside the first would make it uncertain
    // which key is loaded.
    EXPECT_EQ(itemCount(), 1);

    store.deleteKey();
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_EQ(itemCount(), 0);
    EXPECT_NO_THROW(store.deleteKey());
    EXPECT_EQ(store.load(), std::nullopt);
}

// The device key and a key waiting for its revocation live side by side: neither store reads,
// replaces or removes the other's item.
TEST_F(KeyringKeyStoreTest, AKeyWaitingForItsRevocationIsApartFromTheDeviceKey)
{
    KeyringKeyStore device(service, QStringLiteral("device"));
    // Uses the real account name for waiting keys but the test's own service, so the app's items
    // stay out of it.
    KeyringKeyStore pending(service, KeyringKeyStore::pendingRevocation().account());
    // TearDown removes the "device" account alone, so this item needs a clean-up of its own, which
    // also runs if the test leaves early.
    const auto cleanUp = qScopeGuard([&] { pending.deleteKey(); });
    pending.save(QStringLiteral("old-key"));
    EXPECT_EQ(device.load(), std::nullopt);
    device.save(QStringLiteral("new-key"));
    EXPECT_EQ(pending.load(), "old-key");
    pending.deleteKey();
    EXPECT_EQ(device.load(), "new-key");
    pending.save(QStringLiteral("old-key"));
    device.deleteKey();
    EXPECT_EQ(pending.load(), "old-key");
}

// Two stores that differ just in their group must not see each other's key: b finds nothing after
// a saves, and deleting b's key leaves a's in place.
TEST_F(KeyringKeyStoreTest, AccessGroupIsPartOfEveryQuery)
{
    KeyringKeyStore a(service, QStringLiteral("device"), QStringLiteral("group-a"));
    KeyringKeyStore b(service, QStringLiteral("device"), QStringLiteral("group-b"));
    a.save(QStringLiteral("key-a"));
    EXPECT_EQ(b.load(), std::nullopt);
    b.save(QStringLiteral("key-b"));
    b.deleteKey();
    EXPECT_EQ(a.load(), "key-a");
}

// Run in a child process whose session bus does not exist, so no Secret Service answers.
TEST(KeyringKeyStoreWithoutService, LoadsNothingAndRefusesToSave)
{
    // This one test plays both parts. The parent starts the same program again with this variable
    // set, and the child takes this branch and returns, so it never starts a child itself.
    if (qEnvironmentVariable("VESK_KEYRING_CHILD") == QLatin1String("1")) {
        KeyringKeyStore store(QStringLiteral("com.file-vesk.device-key.test.absent"), QStringLiteral("device"));
        // With no service to ask, loading gives none and deleting passes quietly, but saving must
        // throw: the caller would otherwise believe the key was kept.
        EXPECT_EQ(store.load(), std::nullopt);
        try {
            store.save(QStringLiteral("key"));
            ADD_FAILURE() << "saved without a keyring";
        } catch (const VeskError &error) {
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("The keyring wouldn't keep the key (")))
                << error.description().toStdString();
        }
        EXPECT_NO_THROW(store.deleteKey());
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESK_KEYRING_CHILD"), QStringLiteral("1"));
    // Replaces the inherited bus address, so the child cannot reach the keyring of the session the
    // tests run in.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/vesk-test-bus"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter repeats this test's suite and name. Rename either and it must change too, or the
    // child runs nothing.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KeyringKeyStoreWithoutService.LoadsNothingAndRefusesToSave")});
    // Waits up to two minutes. The exit code and output below mean something only once the child
    // has ended.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough, since a filter that matches no test can also end that way.
    // This line shows that one test ran and passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// A locked collection keeps the item and answers a delete without an error: that is a refusal,
// not a key that was never there.
TEST(KeyringKeyStoreLocked, RefusesToRemoveAKeyTheLockedKeyringKeeps)
{
    // The test locks a whole collection, so outside a keyring of its own it hands itself over by
    // name and returns. The name must match this test's.
    if (!own_keyring::inOwnKeyring())
        return own_keyring::runInOwnKeyring(QStringLiteral("KeyringKeyStoreLocked.RefusesToRemoveAKeyTheLockedKeyringKeeps"));
    const QString service = QStringLiteral("com.file-vesk.device-key.test.locked");
    KeyringKeyStore store(service, QStringLiteral("device"));
    store.save(QStringLiteral("device-key"));
    // Must succeed before going on: with the collection unlocked, the delete would work and the
    // test would prove nothing.
    ASSERT_TRUE(own_keyring::lockLoginCollection());

    try {
        store.deleteKey();
        ADD_FAILURE() << "the locked keyring kept the key and the delete passed";
    } catch (const VeskError &error) {
        EXPECT_EQ(error.description(), "The keyring wouldn't remove the key (the keyring is locked)");
    }
    // The item is still there, so the error told the truth.
    EXPECT_EQ(own_keyring::itemCount(service), 1);
    EXPECT_NO_THROW(KeyringKeyStore(service + QStringLiteral(".never"), QStringLiteral("device")).deleteKey())
        << "no item is nothing to refuse, locked keyring or not";
}

} // namespace
