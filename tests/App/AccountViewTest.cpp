#include "File_Veskaroon/Screens/AccountView.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "ServiceClient/KeptKeys.h"
#include "ServiceClient/KeyStore.h"
#include "ServiceClient/KeyringKeyStore.h"
#include "ServiceClient/VeskError.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <QTcpServer>
#include <QTcpSocket>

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
    EXPECT_EQ(view.emailLabel()->text(), "This computer is signed in as ada@example.com");

    view.setState(Account{true, std::nullopt}, true);
    EXPECT_EQ(view.emailLabel()->text(), "This computer is signed in to an account without an e-mail address.");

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

// What the tab says, as drawn: the texts of its labels shown now, top to bottom.
QStringList shownTexts(const QWidget &view)
{
    std::vector<std::pair<int, QString>> texts;
    for (const QLabel *label : view.findChildren<QLabel *>())
        if (label->isVisibleTo(&view) && !label->text().isEmpty())
            texts.emplace_back(label->mapTo(&view, QPoint(0, 0)).y(), label->text());
    std::stable_sort(texts.begin(), texts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &[y, text] : texts)
        out << text;
    return out;
}

void saveScreenshots(AccountView &view, const QString &name)
{
    const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
        for (const bool dark : {false, true}) {
            Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
            view.resize(size);
            view.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(view.grab().save(QDir(folder).filePath(
                QString("%1-%2x%3-%4.png").arg(name).arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light"))));
        }
    }
    Brand::showAppearance(Brand::Appearance::light);
}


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
    EXPECT_EQ(view->emailLabel()->text(), "This computer is signed in as otter@pond.test");
    // As drawn: one sentence, one space before the address.
    EXPECT_EQ(shownTexts(*view).filter("otter@pond.test"), QStringList{"This computer is signed in as otter@pond.test"});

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

// The service answers the revocation with an error: this computer is signed out all the same, the
// tab says the service still lists it, and the key, kept apart from the sign-in, goes to the
// service again at each later start (and with no other request) until the service takes note.
TEST_F(AccountOverAppModel, ASignOutTheServiceMissedIsToldAndTriedAgainAtLaterStarts)
{
    deleteStatus = 503;
    makeModel(QString("old-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    std::unique_ptr<AccountView> view(AccountView::over(*model));
    view->signOutButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedOut(); }, appmodel_test::patience));
    EXPECT_EQ(requestsTo("DELETE /api/v1/device"), 1u);
    EXPECT_FALSE(keyStore->load()) << "no longer a sign-in";
    EXPECT_EQ(KeptKeys::read(pendingRevocation->load()), (std::vector<KeptKey>{{server.url(), "old-key"}}));
    const QString told = "This computer is signed out, but the service could not be told (The pond is temporarily "
                         "closed) and still lists this computer. File Veskaroon tells it again each time it starts, "
                         "until the service takes note.";
    EXPECT_EQ(model->signOutError(), told);
    EXPECT_FALSE(model->signInError());
    EXPECT_EQ(view->page(), AccountView::Page::signedOut);
    EXPECT_EQ(shownTexts(*view), (QStringList{"Not signed in.", told}));
    saveScreenshots(*view, "account-sign-out-untold");

    // The next start: the service still fails; the key goes to it alone, and the tab says so again.
    const auto carrying = [&](const QByteArray &key, std::size_t from) {
        std::vector<QByteArray> routes;
        const std::vector<RecordedRequest> all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].header("authorization") == "Bearer " + key)
                routes.push_back(all[i].method + ' ' + all[i].target);
        return routes;
    };
    view.reset();
    TearDown();
    std::size_t before = server.requests().size();
    makeModel(std::nullopt);
    Async::syncWait(model->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->signOutError().has_value(); }, appmodel_test::patience));
    EXPECT_TRUE(signedOut());
    EXPECT_EQ(carrying("old-key", before), std::vector<QByteArray>{"DELETE /api/v1/device"});
    EXPECT_EQ(KeptKeys::read(pendingRevocation->load()), (std::vector<KeptKey>{{server.url(), "old-key"}}));
    const QString stillTold = "The service still lists this computer, signed out earlier: it could not be told (The pond "
                              "is temporarily closed). File Veskaroon tells it again each time it starts, until the "
                              "service takes note.";
    EXPECT_EQ(model->signOutError(), stillTold);
    view.reset(AccountView::over(*model));
    EXPECT_EQ(shownTexts(*view), (QStringList{"Not signed in.", stillTold}));
    saveScreenshots(*view, "account-sign-out-still-untold");

    // Signed in anew, and the service answering again: the old key is revoked at the start, by one
    // request of its own, and then forgotten; every other request carries the new key.
    view.reset();
    TearDown();
    deleteStatus = 200;
    before = server.requests().size();
    makeModel(QString("new-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pendingRevocation->load(); }, appmodel_test::patience));
    EXPECT_TRUE(signedIn());
    const std::vector<RecordedRequest> sent = server.requests();
    std::size_t revocations = 0;
    for (std::size_t i = before; i < sent.size(); ++i) {
        const QByteArray route = sent[i].method + ' ' + sent[i].target;
        if (sent[i].header("authorization") == "Bearer old-key") {
            EXPECT_EQ(route, "DELETE /api/v1/device");
            ++revocations;
        } else {
            EXPECT_EQ(sent[i].header("authorization"), "Bearer new-key") << route.constData();
        }
    }
    EXPECT_EQ(revocations, 1u);
    EXPECT_FALSE(model->signOutError());
    EXPECT_EQ(keyStore->load(), "new-key");

    // Nothing is left to tell: a later start sends no revocation.
    TearDown();
    before = server.requests().size();
    makeModel(QString("new-key"));
    Async::syncWait(model->start());
    EXPECT_TRUE(carrying("old-key", before).empty());
    EXPECT_EQ(requestsTo("DELETE /api/v1/device"), 3u);
}

// A revocation the service answers with 401 or 404 knows the key no more: nothing is kept.
TEST_F(AccountOverAppModel, ARevocationOfAKeyTheServiceNoLongerKnowsKeepsNothing)
{
    for (const int status : {401, 404}) {
        SCOPED_TRACE(status);
        deleteStatus = status;
        makeModel(QString("key"));
        Async::syncWait(model->start());
        ASSERT_TRUE(signedIn());
        Async::syncWait(model->signOut());
        EXPECT_TRUE(signedOut());
        EXPECT_FALSE(pendingRevocation->load());
        EXPECT_FALSE(model->signOutError());
        TearDown();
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

// A service on 127.0.0.1 that takes requests and answers each only when the test says.
class HeldService {
public:
    HeldService() { EXPECT_TRUE(listener.listen(QHostAddress::LocalHost)); }
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/").arg(listener.serverPort())); }
    // The requests come in whole (no body): their bytes, held unanswered.
    bool waitForRequest(int timeoutMs)
    {
        return QTest::qWaitFor([&] {
            while (QTcpSocket *next = listener.nextPendingConnection())
                held.push_back(next);
            for (QTcpSocket *socket : held)
                seen[socket] += socket->readAll();
            for (const auto &[socket, bytes] : seen)
                if (bytes.contains("\r\n\r\n"))
                    return true;
            return false;
        }, timeoutMs);
    }
    QByteArray requestText() const { return seen.empty() ? QByteArray() : seen.begin()->second; }
    void answer(int status)
    {
        for (QTcpSocket *socket : held) {
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
                          "Content-Length: 2\r\nConnection: close\r\n\r\n{}");
            socket->flush();
            socket->disconnectFromHost();
        }
    }

    QTcpServer listener;
    std::vector<QTcpSocket *> held;
    std::map<QTcpSocket *, QByteArray> seen;
};

// A kept key goes to the service that issued it, never to the one a later start uses
// (VESK_BASE_URL, "baseURL"); a sign-out that keeps another key while that revocation is under
// way loses neither.
TEST_F(AccountOverAppModel, AKeptKeyGoesOnlyToItsOwnServiceAndASignOutMeanwhileKeepsItsKey)
{
    HeldService issuer;
    ASSERT_NO_THROW(pendingRevocation->save(KeptKeys::write({{issuer.url(), "old-key"}})));
    deleteStatus = 503;
    makeModel(QString("new-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    ASSERT_TRUE(issuer.waitForRequest(appmodel_test::patience)) << "the kept key was not sent to its service";
    EXPECT_TRUE(issuer.requestText().startsWith("DELETE /api/v1/device "));
    EXPECT_TRUE(issuer.requestText().contains("authorization: Bearer old-key")
                || issuer.requestText().contains("Authorization: Bearer old-key"));
    for (const RecordedRequest &request : server.requests())
        EXPECT_NE(request.header("authorization"), "Bearer old-key") << "sent to a service that never issued it";

    // Signed out while the old key's revocation waits; the service misses this one too.
    Async::syncWait(model->signOut());
    ASSERT_TRUE(signedOut());
    const std::vector<KeptKey> both{{issuer.url(), "old-key"}, {server.url(), "new-key"}};
    EXPECT_EQ(KeptKeys::read(pendingRevocation->load()), both);

    issuer.answer(200);
    const std::vector<KeptKey> left{{server.url(), "new-key"}};
    EXPECT_TRUE(QTest::qWaitFor([&] { return KeptKeys::read(pendingRevocation->load()) == left; }, appmodel_test::patience))
        << KeptKeys::write(KeptKeys::read(pendingRevocation->load())).toStdString();
}

} // namespace
