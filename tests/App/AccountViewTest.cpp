#include "File_Veskaroon/Screens/AccountView.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "ServiceClient/KeyStore.h"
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

// A sign-out whose key the keyring keeps changes nothing and says why and what stays, on the
// account tab; a later sign-out that works clears the line.
TEST_F(AccountOverAppModel, ASignOutTheKeyringRefusesSaysWhyAndThatTheComputerStaysSignedIn)
{
    std::shared_ptr<RefusingKeyStore> refusing;
    wrapKeyStore = [&](std::shared_ptr<MemoryKeyStore> inner) {
        refusing = std::make_shared<RefusingKeyStore>(std::move(inner));
        return refusing;
    };
    makeModel(QString("key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    std::unique_ptr<AccountView> view(AccountView::over(*model));
    EXPECT_FALSE(view->signOutProblemLabel()->isVisibleTo(view.get()));

    view->signOutButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->signOutError().has_value(); }, appmodel_test::patience));
    const QString told = "The keyring wouldn't remove the key (The collection is locked). This computer is still "
                         "signed in: its device key stays in the keyring. Try Sign Out again once the keyring is unlocked.";
    EXPECT_EQ(*model->signOutError(), told);
    EXPECT_TRUE(signedIn());
    EXPECT_EQ(keyStore->load(), "key");
    EXPECT_TRUE(model->account().has_value());
    EXPECT_EQ(view->page(), AccountView::Page::account);
    EXPECT_TRUE(view->signOutProblemLabel()->isVisibleTo(view.get()));
    EXPECT_EQ(view->signOutProblemLabel()->text(), told);
    if (const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS"); !folder.isEmpty()) {
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
            for (const bool dark : {false, true}) {
                Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
                view->resize(size);
                view->show();
                QCoreApplication::processEvents();
                EXPECT_TRUE(view->grab().save(QDir(folder).filePath(
                    QString("account-sign-out-refused-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light"))));
            }
        }
        Brand::showAppearance(Brand::Appearance::light);
    }

    refusing->refusing = false;
    view->signOutButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedOut(); }, appmodel_test::patience));
    EXPECT_FALSE(model->signOutError());
    EXPECT_FALSE(keyStore->load());
    EXPECT_FALSE(view->signOutProblemLabel()->isVisibleTo(view.get()));
}

} // namespace
