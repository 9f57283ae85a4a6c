#pragma once

// A root model on a temporary folder, a memory key store and the real client talking to a fake
// service on loopback; notifications, the browser and the application's activity are recorded.

#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "VeskCore/HotFolders.h"
#include "VeskGraph/PondLibrary.h"

#include "Base/Async.h"

#include "FakeHttpServer.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace appmodel_test {

using namespace std::chrono_literals;

inline constexpr int patience = 120000; // ms; generous for loaded machines and sanitizers (pond ingest on all cores)

inline const QByteArray accountReply = R"({"isAnonymous":false,"email":"otter@pond.test"})";
inline const QByteArray codeReply = R"({"device_code":"dc-1","user_code":"ABCD-EFGH",
    "verification_uri":"https://vesk.test/device","verification_uri_complete":"https://vesk.test/device?code=ABCD",
    "expires_in":900,"interval":1})";

inline QByteArray job(const char *id, const char *kind)
{
    return QByteArray(R"({"id":")") + id + R"(","kind":")" + kind
           + R"(","status":"queued","filename":"a.mp4","size_bytes":10,"part_size":4,"parts":3,)"
             R"("duration_seconds":1.5,"progress":0,"result_parts":0,"has_captions":false,"created_at":"2024-03-05T10:20:30Z"})";
}

struct RecordingNotifier final : Notifier {
    // Every notification, with or without a button.
    std::vector<std::pair<QString, QString>> posts;
    // The buttons offered: the notification's index in `posts`, the button's title, what it does.
    struct Offer {
        std::size_t post;
        QString title;
        std::function<void()> chosen;
    };
    std::vector<Offer> offers;
    QCoro::Task<void> post(QString title, QString body) override
    {
        posts.emplace_back(title, body);
        co_return;
    }
    QCoro::Task<void> postWithAction(QString title, QString body, QString actionTitle, std::function<void()> chosen) override
    {
        offers.push_back({posts.size(), actionTitle, std::move(chosen)});
        posts.emplace_back(title, body);
        co_return;
    }
};

// A sleep that ends only when cancelled; `waiting` counts the sleeps under way.
inline QCoro::Task<void> sleepUntilCancelled(std::shared_ptr<int> waiting, std::stop_token token)
{
    ++*waiting;
    struct Leave {
        int *waiting;
        ~Leave() { --*waiting; }
    } leave{waiting.get()};
    for (;;)
        co_await Async::sleep(5ms, token);
}

inline QCoro::Task<void> noWait(std::stop_token token)
{
    Async::throwIfCancelled(token);
    co_return;
}

class AppModelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto s = std::make_shared<HttpSession>();
        s->manager = &manager;
        http = s;
        ASSERT_TRUE(QDir(dir.path()).mkpath("support"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("config"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("watched"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("results"));
        // The service as far as the root model talks to it; the tests change single answers.
        server.setHandler([this](const RecordedRequest &request) {
            const QByteArray route = request.method + ' ' + request.target;
            if (route == "GET /api/v1/account")
                return ScriptedReply::json(accountStatus, accountStatus == 200 ? accountReply : R"({"error":"no"})");
            if (route == "GET /api/v1/jobs")
                return ScriptedReply::json(200, "[" + job("v1", "video-redact") + "," + job("f1", "finetune") + ","
                                                    + job("v2", "video-redact") + "]");
            if (route == "DELETE /api/v1/device")
                return ScriptedReply::json(deleteStatus, "{}");
            if (route == "POST /api/device/code")
                return ScriptedReply::json(200, codeReply);
            if (route == "POST /api/device/token") {
                if (tokenReplies.empty())
                    return ScriptedReply::json(400, R"({"error":"authorization_pending"})");
                ScriptedReply reply = tokenReplies.front();
                tokenReplies.pop_front();
                return reply;
            }
            return ScriptedReply::json(404, "{}");
        });
    }

    void TearDown() override
    {
        if (!model)
            return;
        model->hotFolders()->stopAll();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->hotFolders()->liveTasks() == 0; }, patience));
        model.reset();
    }

    QString support() const { return dir.filePath("support"); }

    // One enabled hot-folder rule in the rules file, written before the model reads it.
    void storeHotFolderRule()
    {
        QuickRunner runner(nullptr, QUrl(), VideoJobRunner::standard(nullptr), {});
        HotFolders writer(support() + "/hot-folders.json", runner, 1h);
        ASSERT_TRUE(writer.add(HotFolderRule::make("Inbox", HotFolders::bookmark(QUrl::fromLocalFile(dir.filePath("watched"))),
                                                   HotFolders::bookmark(QUrl::fromLocalFile(dir.filePath("results"))),
                                                   {Operation::extract}, RunOptions())));
        writer.stopAll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return writer.liveTasks() == 0; }, patience));
    }

    void makeModel(std::optional<QString> key)
    {
        keyStore = std::make_shared<MemoryKeyStore>(std::move(key));
        AppModel::Parts parts;
        parts.baseURL = baseURLInUse.value_or(server.url());
        parts.keyStore = wrapKeyStore ? wrapKeyStore(keyStore) : keyStore;
        parts.pendingRevocation = pendingRevocation;
        parts.settings = std::make_shared<Settings>(dir.filePath("config"));
        parts.supportFolder = support();
        parts.modelsFolder = modelsFolder;
        parts.http = http;
        parts.notifier = notifierInUse ? notifierInUse : std::shared_ptr<Notifier>(notifier);
        parts.isActive = [this] { return active; };
        if (!desktopOpener) {
            parts.openURL = [this](const QUrl &url) { opened.push_back(url); };
            parts.openBrowser = [this](const QUrl &url) {
                opened.push_back(url);
                return browserStarts;
            };
        }
        parts.signInWait.sleep = [this](std::chrono::seconds, std::stop_token token) {
            return pollsWait ? sleepUntilCancelled(waiting, std::move(token)) : noWait(std::move(token));
        };
        parts.deviceName = [] { return QStringLiteral("Desk"); };
        model = std::make_unique<AppModel>(std::move(parts));
        // The history is read on a worker; the tests look at a model that has it.
        QTest::qWaitFor([this] { return model->history()->isRead(); }, patience);
    }

    std::size_t requestsTo(const QByteArray &route) const
    {
        std::size_t n = 0;
        for (const RecordedRequest &r : server.requests())
            n += (r.method + ' ' + r.target) == route;
        return n;
    }

    bool signedIn() const { return model->session() == AppModel::Session::signedIn(); }

    // Adds a pond named `name` over a folder of that name in the temporary folder (made if missing).
    PondInfo addFolderPond(const QString &name, PondInfo::Mode mode = PondInfo::Mode::local)
    {
        QDir(dir.path()).mkpath(name);
        return model->ponds()->library()->add(
            PondInfo::make(name, {HotFolders::bookmark(QUrl::fromLocalFile(dir.filePath(name)))}, mode, {}));
    }
    bool signedOut() const { return model->session() == AppModel::Session::signedOut(); }

    QNetworkAccessManager manager;
    std::shared_ptr<HttpSession> http;
    FakeHttpServer server;
    QTemporaryDir dir;
    int accountStatus = 200;
    int deleteStatus = 200;
    std::deque<ScriptedReply> tokenReplies;
    bool pollsWait = false;
    bool browserStarts = true; // whether a browser takes the approval page
    bool desktopOpener = false; // the model opens pages as the application does, through xdg-open
    std::shared_ptr<int> waiting = std::make_shared<int>(0);
    bool active = false;
    std::vector<QUrl> opened;
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    // Where the search model is fetched to; empty (the default): it never is.
    QString modelsFolder;
    // When set, the model posts through this notifier instead (the desktop's, say).
    std::shared_ptr<Notifier> notifierInUse;
    std::shared_ptr<MemoryKeyStore> keyStore;
    // Kept from one model to the next, as the keyring keeps it from one run to the next.
    std::shared_ptr<KeyStore> pendingRevocation = std::make_shared<MemoryKeyStore>();
    // When set, the model gets this store in front of `keyStore` (a store that refuses, say).
    std::function<std::shared_ptr<KeyStore>(std::shared_ptr<MemoryKeyStore>)> wrapKeyStore;
    std::unique_ptr<AppModel> model;
    // The service the next model uses, when not `server` (as VESK_BASE_URL or "baseURL" give).
    std::optional<QUrl> baseURLInUse;
};

} // namespace appmodel_test
