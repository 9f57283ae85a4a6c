#include "File_Veskaroon/Screens/AccountView.h"

#include <QLabel>
#include <QPushButton>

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

} // namespace
