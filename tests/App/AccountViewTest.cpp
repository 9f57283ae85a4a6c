#include "File_Veskaroon/Screens/AccountView.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "ServiceClient/KeyStore.h"
#include "ServiceClient/KeyringKeyStore.h"
#include "ServiceClient/VeskError.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <atomic>

#include <gtest/gtest.h>

namespace {

TEST(AccountViewTest, ShowsTheStateOfTheAccountAndFetchesItEachTimeItIsShown)
{
    int refreshes = 0;
    AccountView view([&] { ++refreshes; }, {});
    view.setState(std::nullopt, true);
    EXPECT_EQ(view.page(), AccountView::Page::checking);
    EXPECT_EQ(refreshes, 0);
    view.show();
    EXPECT_EQ(refreshes, 1);

    view.setState(Account{false, QString("ada@example.com")}, true);
    EXPECT_EQ(view.page(), AccountView::Page::account);
    EXPECT_EQ(view.emailLabel()->text(), "ada@example.com");

    view.setState(Account{true, std::nullopt}, true);
    EXPECT_EQ(view.emailLabel()->text(), "—");

    view.hide();
    view.setState(std::nullopt, false);
    view.show();
    EXPECT_EQ(refreshes, 2) << "shown while signed out still fetches";
    EXPECT_EQ(view.page(), AccountView::Page::signedOut);
    EXPECT_NE(view.findChild<QLabel *>("notSignedIn"), nullptr);
    EXPECT_EQ(view.findChild<QLabel *>("notSignedIn")->text(), "Not signed in.");
}

TEST(AccountViewTest, SignOutTakesEffectWithoutAQuestion)
{
    int signOuts = 0;
    AccountView view({}, [&] { ++signOuts; });
    view.setState(Account{false, QString("ada@example.com")}, true);
    EXPECT_EQ(view.signOutButton()->text(), "Sign Out of This Computer");
    view.signOutButton()->click();
    EXPECT_EQ(signOuts, 1);
    // The model then empties the account and reports the signed-out state.
    view.setState(std::nullopt, false);
    EXPECT_EQ(view.page(), AccountView::Page::signedOut);
}

} // namespace

#include "AppModelFixture.h"
#include "OwnKeyring.h"

namespace {

using AccountOverAppModel = appmodel_test::AppModelFixture;

TEST_F(AccountOverAppModel, FetchesTheAccountWhenShownAndSignsOutWithoutAQuestion)
{
    makeModel(QString("key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    const std::size_t fetchedAtStart = requestsTo("GET /api/v1/account");
    std::unique_ptr<AccountView> view(AccountView::over(*model));
    EXPECT_EQ(view->page(), AccountView::Page::account);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo("GET /api/v1/account") == fetchedAtStart + 1; },
                                appmodel_test::patience));
    EXPECT_EQ(view->emailLabel()->text(), "otter@pond.test");

    view->signOutButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedOut(); }, appmodel_test::patience));
    EXPECT_EQ(view->page(), AccountView::Page::signedOut);
    EXPECT_EQ(requestsTo("DELETE /api/v1/device"), 1u);
}

// A key store that will not remove the key while `refusing` is set.
class RefusingKeyStore final : public KeyStore {
public:
    explicit RefusingKeyStore(std::shared_ptr<MemoryKeyStore> inner) : m_inner(std::move(inner)) {}
    std::optional<QString> load() const override { return m_inner->load(); }
    void save(const QString &key) override { m_inner->save(key); }
    void deleteKey() override
    {
        if (refusing)
            throw VeskError::badResponse(QStringLiteral("The keyring wouldn't remove the key (The collection is locked)"));
        m_inner->deleteKey();
    }
    std::atomic<bool> refusing{true};

private:
    std::shared_ptr<MemoryKeyStore> m_inner;
};

// A sign-out whose key the keyring keeps says why and what stays, on the account tab. A key the
// service revoked (or no longer knew) signs nothing in, so the computer is signed out all the
// same; one the service could not be told about still signs in, so it stays signed in. A later
// sign-out that works clears the line.
TEST_F(AccountOverAppModel, ASignOutTheKeyringRefusesSaysWhyAndWhatStays)
{
    const QString refusal = "The keyring wouldn't remove the key (The collection is locked). ";
    const struct Case {
        int deleteStatus;
        bool signedOutAfter;
        QString told;
    } cases[] = {
        {200, true,
         refusal + "This computer is signed out: the service no longer accepts its device key, which stays in the "
                   "keyring until the keyring is unlocked and File Veskaroon starts again."},
        {401, true,
         refusal + "This computer is signed out: the service no longer accepts its device key, which stays in the "
                   "keyring until the keyring is unlocked and File Veskaroon starts again."},
        {503, false,
         refusal + "This computer is still signed in: its device key stays in the keyring. Try Sign Out again once "
                   "the keyring is unlocked."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deleteStatus);
        std::shared_ptr<RefusingKeyStore> refusing;
        wrapKeyStore = [&](std::shared_ptr<MemoryKeyStore> inner) {
            refusing = std::make_shared<RefusingKeyStore>(std::move(inner));
            return refusing;
        };
        deleteStatus = c.deleteStatus;
        makeModel(QString("key"));
        Async::syncWait(model->start());
        ASSERT_TRUE(signedIn());
        std::unique_ptr<AccountView> view(AccountView::over(*model));
        EXPECT_FALSE(view->signOutProblemLabel()->isVisibleTo(view.get()));
        const std::size_t deletes = requestsTo("DELETE /api/v1/device");

        view->signOutButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->signOutError().has_value(); }, appmodel_test::patience));
        EXPECT_EQ(requestsTo("DELETE /api/v1/device"), deletes + 1);
        EXPECT_EQ(*model->signOutError(), c.told);
        EXPECT_EQ(signedOut(), c.signedOutAfter);
        EXPECT_EQ(keyStore->load(), "key");
        EXPECT_EQ(model->account().has_value(), !c.signedOutAfter);
        EXPECT_EQ(view->page(), c.signedOutAfter ? AccountView::Page::signedOut : AccountView::Page::account);
        EXPECT_TRUE(view->signOutProblemLabel()->isVisibleTo(view.get()));
        EXPECT_EQ(view->signOutProblemLabel()->text(), c.told);
        if (const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS"); !folder.isEmpty()) {
            for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
                for (const bool dark : {false, true}) {
                    Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
                    view->resize(size);
                    view->show();
                    QCoreApplication::processEvents();
                    EXPECT_TRUE(view->grab().save(QDir(folder).filePath(QString("account-sign-out-refused-%1-%2x%3-%4.png")
                                                                            .arg(c.deleteStatus)
                                                                            .arg(size.width())
                                                                            .arg(size.height())
                                                                            .arg(dark ? "dark" : "light"))));
                }
            }
            Brand::showAppearance(Brand::Appearance::light);
        }

        if (!c.signedOutAfter) {
            refusing->refusing = false;
            deleteStatus = 200;
            view->signOutButton()->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return signedOut(); }, appmodel_test::patience));
            EXPECT_FALSE(model->signOutError());
            EXPECT_FALSE(keyStore->load());
            EXPECT_FALSE(view->signOutProblemLabel()->isVisibleTo(view.get()));
        } else {
            // The revoked key the store kept is found again at the next start, this run's or a
            // later one's: no sign-in, no word of an unknown computer, and the store is asked to
            // remove it once more.
            view.reset();
            TearDown();
            wrapKeyStore = nullptr;
            const std::size_t accountReads = requestsTo("GET /api/v1/account");
            makeModel(QString("key"));
            Async::syncWait(model->start());
            EXPECT_TRUE(signedOut());
            EXPECT_FALSE(model->signInError());
            EXPECT_FALSE(keyStore->load());
            EXPECT_EQ(requestsTo("GET /api/v1/account"), accountReads);
            // A key of a new sign-in is a sign-in again.
            TearDown();
            makeModel(QString("new-key"));
            Async::syncWait(model->start());
            EXPECT_TRUE(signedIn());
        }
        view.reset();
        TearDown();
        wrapKeyStore = nullptr;
    }
}

// Signed in, then the keyring's login collection locked (as a screen lock does), and its unlock
// prompt failing at once: the service still gets the revocation, made with the key the
// application signed in with, and the screen says the keyring kept the key instead of passing
// the refusal for a clean sign-out.
TEST_F(AccountOverAppModel, ASignOutWithTheKeyringLockedRevokesTheKeyAndSaysTheKeyringKeptIt)
{
    if (!own_keyring::inOwnKeyring())
        return own_keyring::runInOwnKeyring(
            QStringLiteral("AccountOverAppModel.ASignOutWithTheKeyringLockedRevokesTheKeyAndSaysTheKeyringKeptIt"));
    const QString service = QStringLiteral("com.file-vesk.device-key.test.sign-out");
    auto keyring = std::make_shared<KeyringKeyStore>(service, QStringLiteral("device"));
    keyring->save(QStringLiteral("device-key"));
    wrapKeyStore = [&](std::shared_ptr<MemoryKeyStore>) { return keyring; };
    makeModel(std::nullopt);
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    std::unique_ptr<AccountView> view(AccountView::over(*model));
    ASSERT_EQ(view->page(), AccountView::Page::account);
    ASSERT_TRUE(own_keyring::lockLoginCollection());

    view->signOutButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->signOutError().has_value() || signedOut(); }, appmodel_test::patience));
    QCoreApplication::processEvents();
    std::vector<QByteArray> revocations;
    for (const RecordedRequest &request : server.requests())
        if (request.method + ' ' + request.target == "DELETE /api/v1/device")
            revocations.push_back(request.header("authorization"));
    EXPECT_EQ(revocations, std::vector<QByteArray>{"Bearer device-key"});
    EXPECT_TRUE(signedOut());
    const QString told = "The keyring wouldn't remove the key (the keyring is locked). This computer is signed out: the "
                         "service no longer accepts its device key, which stays in the keyring until the keyring is "
                         "unlocked and File Veskaroon starts again.";
    EXPECT_EQ(model->signOutError(), told);
    EXPECT_EQ(view->page(), AccountView::Page::signedOut);
    EXPECT_TRUE(view->signOutProblemLabel()->isVisibleTo(view.get()));
    EXPECT_EQ(view->signOutProblemLabel()->text(), told);
    EXPECT_EQ(own_keyring::itemCount(service), 1) << "the locked keyring still holds the item";
}

} // namespace
