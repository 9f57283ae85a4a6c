/*
 * Drives the root model through launch, sign-in, sign-out, cleaning of private copies, recovery of
 * damaged state files and the end of a batch. A test first puts files, scripted answers and flags
 * in place, then calls makeModel, since the model takes its parts and reads its state there. Work
 * that hands back a task is run with syncWait; signIn() returns nothing to wait on, so its effects
 * are awaited with qWaitFor, which keeps the event loop turning. The results are read from the
 * session, the key store, the requests the fake service recorded and the files left on disk. Tests
 * that build several models in turn destroy one before building the next over the same folder.
 */
#include "AppModelFixture.h"

namespace {

using namespace appmodel_test;
using AppModelTest = AppModelFixture;

TEST_F(AppModelTest, ALaunchWithAStoredKeySignsInAndStartsTheSignedInWork)
{
    // Without an enabled rule the task count would be 0 before and after start(), and the checks
    // on it would prove nothing.
    storeHotFolderRule();
    makeModel(QStringLiteral("device-key"));
    EXPECT_EQ(model->session(), AppModel::Session::checking());
    EXPECT_TRUE(server.requests().empty()) << "building the model sends nothing";
    EXPECT_EQ(model->hotFolders()->liveTasks(), 0) << "building the model starts nothing";

    Async::syncWait(model->start());
    EXPECT_TRUE(signedIn());
    ASSERT_TRUE(model->account());
    EXPECT_EQ(model->account()->email, QStringLiteral("otter@pond.test"));
    // The fake service lists v1, f1 and v2, so two jobs remain, in the service's order. The
    // assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(model->videoJobs().size(), 2u) << "fine-tune jobs are left out";
    EXPECT_EQ(model->videoJobs()[0].id, "v1");
    EXPECT_EQ(model->videoJobs()[1].id, "v2");
    EXPECT_EQ(model->hotFolders()->liveTasks(), 1);
    ASSERT_FALSE(server.requests().empty());
    // The very first request has to carry the stored key, not just some later one.
    EXPECT_EQ(server.requests().front().header("authorization"), "Bearer device-key");
}

TEST_F(AppModelTest, ALaunchWithoutAKeyIsSignedOutAndStartsNothing)
{
    storeHotFolderRule();
    makeModel(std::nullopt);
    Async::syncWait(model->start());
    EXPECT_TRUE(signedOut());
    EXPECT_FALSE(model->signInError());
    // With no key not even the account is asked for. The rule stored above would show up as one
    // live task if the hot folders had started.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(model->hotFolders()->liveTasks(), 0);
}

TEST_F(AppModelTest, ARefusedKeySignsOutDeletesTheKeyAndStopsHotFolders)
{
    storeHotFolderRule();
    accountStatus = 401;
    makeModel(QStringLiteral("stale-key"));
    Async::syncWait(model->start());
    EXPECT_TRUE(signedOut());
    EXPECT_EQ(model->signInError(), QStringLiteral("The vesk does not recognise this computer any more. Please sign in again."));
    // The refused key must leave the store as well as the session, or the next launch would
    // present it again.
    EXPECT_FALSE(keyStore->load());
    EXPECT_FALSE(model->account());
    // The hot folders start after the refused refresh (the remaining steps still run); a later
    // refusal stops them.
    Async::syncWait(model->refreshAccount());
    // Stopped tasks end on the event loop, not inside the call that stops them, so the count is
    // waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->hotFolders()->liveTasks() == 0; }, patience));
}

TEST_F(AppModelTest, OtherAccountFailuresKeepTheLastAccount)
{
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(model->account());
    // The handler reads accountStatus at each request, so this changes the next answer for the
    // model already running. A 503 says nothing about the key, so session, account and key all
    // stay; the 401 in the test above clears them.
    accountStatus = 503;
    Async::syncWait(model->refreshAccount());
    EXPECT_TRUE(signedIn());
    EXPECT_TRUE(model->account());
    EXPECT_EQ(keyStore->load(), QStringLiteral("device-key"));
}

TEST_F(AppModelTest, TheDeviceSignInStoresTheKeyAndSignsIn)
{
    storeHotFolderRule();
    makeModel(std::nullopt);
    Async::syncWait(model->start());
    // Replies are taken from the front: the first poll hears that approval is pending, the second
    // gets the key, which makes the two token requests counted at the end. The fixture's sleep
    // returns at once here, so the one-second interval in the code reply costs no time.
    tokenReplies.push_back(ScriptedReply::json(400, R"({"error":"authorization_pending"})"));
    tokenReplies.push_back(ScriptedReply::json(200, R"({"access_token":"new-key","device_id":"d1","email":"otter@pond.test"})"));

    std::vector<AppModel::Session> seen;
    // Connected after start() has finished, so a session change made by the launch is not among
    // those counted.
    QObject::connect(model.get(), &AppModel::sessionChanged, [&] { seen.push_back(model->session()); });
    model->signIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->account().has_value(); }, patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hotFolders()->liveTasks() == 1; }, patience));

    EXPECT_TRUE(signedIn());
    EXPECT_FALSE(model->signInRunning());
    EXPECT_EQ(keyStore->load(), QStringLiteral("new-key"));
    // Exactly two changes: signing in, then signed in. The first already carries the user code, so
    // whoever shows the session on this signal has a code to display. Loading the account
    // afterwards does not signal another session change.
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(seen[0].state, AppModel::Session::State::signingIn);
    EXPECT_EQ(seen[0].code->userCode, "ABCD-EFGH");
    // The complete address from the reply is opened, with the code in its query, rather than the
    // plain one.
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://vesk.test/device?code=ABCD")});
    const RecordedRequest &codeRequest = server.requests().front();
    EXPECT_EQ(codeRequest.target, "/api/device/code");
    // Compared as parsed JSON, so the order of the keys and the spacing do not matter. "Desk"
    // comes from the fixture's deviceName.
    EXPECT_EQ(nlohmann::json::parse(codeRequest.body.toStdString()),
              (nlohmann::json{{"name", "Desk"}, {"platform", "linux"}}));
    EXPECT_EQ(requestsTo("POST /api/device/token"), 2u);
}

// Through the desktop's opener, the approval page counts as open in a browser only when xdg-open
// said so; an xdg-open that found no browser leaves the card telling the user to open the address.
TEST_F(AppModelTest, TheApprovalPageCountsAsOpenOnlyWhenXdgOpenSucceeded)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("bin"));
    const QByteArray path = qgetenv("PATH");
    // The stub's folder goes in front, so it is found before an xdg-open installed on the machine.
    qputenv("PATH", dir.filePath("bin").toLocal8Bit() + ':' + path);
    // This leaves both opener functions unset in the parts, and the model uses its own, which runs
    // the stub. With pollsWait the sign-in then stays in its poll sleep, so the session is still
    // signing in when it is looked at.
    desktopOpener = true;
    pollsWait = true;
    // Inside the loop the name opened is the expected outcome and hides the fixture's list of
    // opened pages.
    for (const auto &[exit, opened] : {std::pair{0, true}, std::pair{3, false}}) {
        SCOPED_TRACE(exit);
        // One file for each exit code, asked-0 and asked-3. With a shared name the file from the
        // first round would end the second round's wait before its stub had run.
        const QString asked = dir.filePath(QString("asked-%1").arg(exit));
        QFile stub(dir.filePath("bin/xdg-open"));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script writes its first argument to the file and exits with the given code. printf
        // '%s' adds no newline, so the content can be compared with the address as it is.
        stub.write(QString("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(asked).arg(exit).toLocal8Bit());
        stub.close();
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        makeModel(std::nullopt);
        model->signIn();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->session().state == AppModel::Session::State::signingIn
                                                  && QFile::exists(asked); }, patience));
        if (opened)
            EXPECT_TRUE(QTest::qWaitFor([&] { return model->session().browserOpened; }, patience));
        else
            EXPECT_FALSE(model->session().browserOpened);
        QFile page(asked);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_EQ(page.readAll(), "https://vesk.test/device?code=ABCD");
        model->cancelSignIn();
        // The sleeping poll has to notice the cancellation and leave before the model is
        // destroyed. The counter is shared by both rounds, so it must be back at 0 for the next.
        ASSERT_TRUE(QTest::qWaitFor([&] { return *waiting == 0; }, patience));
        // Called by hand to stop and destroy this round's model. The call the framework makes
        // after the test finds no model and returns.
        TearDown();
    }
    qputenv("PATH", path);
}

TEST_F(AppModelTest, AFailedSignInShowsItsSentenceAndANewOneClearsIt)
{
    makeModel(std::nullopt);
    Async::syncWait(model->start());
    tokenReplies.push_back(ScriptedReply::json(400, R"({"error":"access_denied"})"));
    model->signIn();
    // This relies on signInRunning() being true by the time signIn() returns; otherwise the wait
    // would end before anything had happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->signInRunning(); }, patience));
    EXPECT_TRUE(signedOut());
    EXPECT_EQ(model->signInError(), QStringLiteral("Sign-in was turned down on the web."));
    EXPECT_FALSE(keyStore->load());

    // The second sign-in must stay in its sleep so that it can be cancelled halfway.
    pollsWait = true;
    model->signIn();
    EXPECT_FALSE(model->signInError()) << "a new sign-in starts without the old error";
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->session().state == AppModel::Session::State::signingIn; }, patience));
    model->cancelSignIn();
    // No event loop turn lies between the cancel and these checks: cancelSignIn() itself puts the
    // session back, without waiting for the poll to end.
    EXPECT_TRUE(signedOut());
    EXPECT_FALSE(model->signInRunning());
    // The cancelled poll ends without an error and without touching the session again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *waiting == 0; }, patience));
    // Lets anything the ended poll has queued run, so a late change to the session would be seen
    // below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(signedOut());
    EXPECT_FALSE(model->signInError());
    EXPECT_FALSE(keyStore->load());
}

TEST_F(AppModelTest, ANewerSignInReplacesTheOneUnderWay)
{
    makeModel(std::nullopt);
    pollsWait = true;
    model->signIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->session().state == AppModel::Session::State::signingIn; }, patience));
    // pollsWait is read each time a sleep is asked for. The second sign-in therefore polls without
    // delay, while a sleep the first has already begun ends only by cancellation.
    pollsWait = false;
    tokenReplies.push_back(ScriptedReply::json(200, R"({"access_token":"second","device_id":"d1","email":"e"})"));
    model->signIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedIn() && model->account().has_value(); }, patience));
    EXPECT_EQ(keyStore->load(), QStringLiteral("second"));
    // Each sign-in asks for a code of its own; the newer one does not go on with the older one's.
    EXPECT_EQ(requestsTo("POST /api/device/code"), 2u);
}

TEST_F(AppModelTest, SigningOutForgetsTheDeviceAndStopsTheBackgroundWork)
{
    storeHotFolderRule();
    // The local sign-out must complete whether the service confirms the removal or fails with 503.
    for (const int status : {200, 503}) {
        SCOPED_TRACE(status);
        deleteStatus = status;
        // makeModel creates a new key store, so the key deleted in the first round is there again
        // in the second.
        makeModel(QStringLiteral("device-key"));
        Async::syncWait(model->start());
        ASSERT_EQ(model->hotFolders()->liveTasks(), 1);
        QFile file(dir.filePath("a.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello");
        file.close();
        model->batch()->add({QUrl::fromLocalFile(file.fileName())});
        ASSERT_EQ(model->batch()->items().size(), 1u);
        // The server keeps its requests across both rounds, so the count is taken relative to this
        // one: 0 to 1 in the first round, 1 to 2 in the second.
        const std::size_t before = requestsTo("DELETE /api/v1/device");

        // A second press while the first sign-out is under way asks the service nothing more.
        QCoro::Task<void> first = model->signOut();
        // A QCoro task runs up to its first suspension as soon as it is called, so the first
        // sign-out has begun before this one starts, although neither has been awaited yet.
        QCoro::Task<void> second = model->signOut();
        Async::syncWait(std::move(first));
        Async::syncWait(std::move(second));
        EXPECT_EQ(requestsTo("DELETE /api/v1/device"), before + 1);
        EXPECT_TRUE(signedOut());
        for (const auto &[rule, line] : model->hotFolders()->lastActivity())
            EXPECT_EQ(line, HotFolders::waitingForSignIn);
        // The loop above would also pass on an empty list; this makes sure the one rule is still
        // there with its line.
        EXPECT_EQ(model->hotFolders()->lastActivity().size(), 1u);
        EXPECT_FALSE(keyStore->load());
        EXPECT_FALSE(model->account());
        EXPECT_TRUE(model->videoJobs().empty());
        EXPECT_TRUE(model->batch()->items().empty());
        EXPECT_FALSE(model->signInError());
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->hotFolders()->liveTasks() == 0; }, patience));
        model.reset();
    }
}

// The private copies in Outputs that no history entry names go at the start. An entry names a copy
// by any path that ends in the same place under Outputs (the data folder may have moved); entries
// that could not be read, and history files kept aside, keep every copy they mention; a file that
// cannot be told apart entry by entry (cut short) keeps every copy.
TEST_F(AppModelTest, PrivateCopiesGoOnlyWhenNoEntryCanNameThem)
{
    const auto copy = [this](const QString &folder, const QString &name) {
        const QString path = support() + "/Outputs/" + folder + "/" + name;
        Files::writeAtomically(path, "copy");
        return path;
    };
    // Encoded, because the result is pasted into JSON text as a URL: the space in "someone else"
    // becomes %20, and matching an entry to a copy has to cope with that.
    const auto url = [](const QString &path) { return QUrl::fromLocalFile(path).toEncoded(); };
    const QString elsewhere = "/home/someone else/.local/share/File Veskaroon/Outputs";
    // Three copies are made for each case. The first is named by a readable entry and must stay;
    // the second is named, if at all, by a further entry that is damaged or kept aside; the third
    // is named nowhere, so it stays only where a cut-off file leaves open what was in it.
    struct Case {
        const char *what;
        bool otherStays;
        bool strayStays;
    };
    for (const Case &c : {Case{"a whole history", false, false}, Case{"a cut-off file", true, true},
                          Case{"an entry with an operation this version does not know", true, false},
                          Case{"a whole history beside one kept aside", true, false},
                          Case{"a whole history beside a cut-off one kept aside", true, true},
                          Case{"entries written under another data folder", false, false}}) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        // Each case starts from an empty folder, or copies and kept-aside files from the case
        // before would change the outcome.
        ASSERT_TRUE(QDir(support()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(support()));
        const QString named = copy("0B1C6A52-1D2B-4C4E-9F59-0A3C2B1D4E5F", "named_redacted.pdf");
        const QString other = copy("1B1C6A52-1D2B-4C4E-9F59-0A3C2B1D4E5F", "other_redacted.pdf");
        const QString stray = copy("2B1C6A52-1D2B-4C4E-9F59-0A3C2B1D4E5F", "stray_redacted.pdf");
        const QString namedAs = what.starts_with("entries written")
                                    ? elsewhere + "/0B1C6A52-1D2B-4C4E-9F59-0A3C2B1D4E5F/named_redacted.pdf"
                                    : named;
        const QByteArray good = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2024-03-05T10:20:30Z",)"
                                R"("filename":"a.pdf","source":"file:///docs/a.pdf","operations":["pii-redact"],"failed":[],)"
                                R"("outputs":[")" + url(namedAs) + R"("]})";
        // A second entry made from the first, with its own id and the other copy as its output.
        // QByteArray(good) is a copy, since replace() changes the array it is called on.
        QByteArray newer = QByteArray(good).replace("0F8FAD5B", "1F8FAD5B").replace(url(namedAs), url(other));
        QByteArray file = "[" + good + "]";
        // The bracket, the first entry and the comma take good.size() + 2 bytes, which leaves 38
        // of the second entry: the cut falls inside its id, long before its outputs. The first
        // entry still reads, but what the rest named cannot be known.
        if (what == "a cut-off file")
            file = ("[" + good + "," + newer + "]").left(good.size() + 40);
        // The entry cannot be read because of its operation, yet it is whole, so the copy it
        // mentions can still be found and kept while the stray one goes.
        if (what.starts_with("an entry"))
            file = "[" + good + "," + newer.replace("pii-redact", "translate") + "]";
        Files::writeAtomically(support() + "/history.json", file);
        if (what == "a whole history beside one kept aside")
            Files::writeAtomically(support() + "/history.json.unreadable-20240305T102030Z", "[" + newer + "]");
        // 60 bytes reach just past "2024-03" in the date, so the outputs are missing here too, and
        // a cut-off file kept aside protects every copy just as a cut-off history does.
        if (what == "a whole history beside a cut-off one kept aside")
            Files::writeAtomically(support() + "/history.json.unreadable-20240305T102030Z", "[" + newer.left(60));

        // There is no start() here: the cleaning belongs to reading the history, which makeModel
        // waits for.
        makeModel(std::nullopt);
        EXPECT_TRUE(QFile::exists(named));
        EXPECT_EQ(QFile::exists(other), c.otherStays);
        EXPECT_EQ(QFile::exists(stray), c.strayStays);
        EXPECT_EQ(Files::readAll(support() + "/history.json"), file) << "the start leaves the history file alone";
        EXPECT_EQ(model->history()->entries().size(), 1u) << "every entry that reads is shown";

        if (what.starts_with("entries written")) {
            // The entry's going takes its copy along, whatever path it was written under.
            model->history()->remove(model->history()->entries().front().id);
            EXPECT_FALSE(QFile::exists(named));
        }
        model.reset();
    }
}

// State files that cannot be read are set aside with a word to the user, and the pond list is
// found again in the pond databases, so no pond goes missing and the next one orphans none.
TEST_F(AppModelTest, StateFilesThatCannotBeReadAreToldAndThePondListRebuilt)
{
    std::vector<PondInfo> made;
    {
        // The scope closes this library before its list is overwritten and the model opens the
        // same folder.
        PondLibrary library(support() + "/Ponds");
        made.push_back(library.add(PondInfo::make("Research", {}, PondInfo::Mode::local, "general")));
        made.push_back(library.add(PondInfo::make("Contracts", {}, PondInfo::Mode::cloud, "legal")));
    }
    // Different kinds of damage: the settings and the pond list break off in the middle, while the
    // hot folders are valid JSON whose id has the wrong type.
    Files::writeAtomically(dir.filePath("config/settings.json"), "{\"appearance\":");
    Files::writeAtomically(support() + "/hot-folders.json", "[{\"id\":1}]");
    Files::writeAtomically(support() + "/Ponds/ponds.json", "[{");

    makeModel(std::nullopt);
    // Compares order as well as content, so the rebuilt list must give the ponds in the order they
    // were added.
    EXPECT_EQ(model->ponds()->library()->ponds(), made);
    // One sentence for each of the three files, in the order settings, hot folders, ponds, and
    // then the closing advice.
    ASSERT_EQ(model->setAside().size(), 4);
    EXPECT_EQ(model->setAside()[3], AppModel::whatToDoAfterSettingAside);
    EXPECT_TRUE(model->setAside()[0].startsWith("Your settings couldn\u2019t be read")) << model->setAside()[0].toStdString();
    EXPECT_TRUE(model->setAside()[1].startsWith("Your hot folders couldn\u2019t be read"));
    EXPECT_TRUE(model->setAside()[2].startsWith("The list of ponds couldn\u2019t be read, so it was rebuilt from the pond databases"));
    EXPECT_TRUE(model->setAside()[2].contains(QDir::toNativeSeparators(support() + "/Ponds")));
    // All sentences go out joined in a single notification, not one for each file.
    ASSERT_EQ(notifier->posts.size(), 1u);
    EXPECT_EQ(notifier->posts[0].first, AppModel::setAsideTitle);
    EXPECT_EQ(notifier->posts[0].second, model->setAside().join(' '));
    EXPECT_EQ(QDir(support() + "/Ponds").entryList({"ponds.json.unreadable-*"}, QDir::Files).size(), 1);

    // The next pond joins the ponds found again instead of replacing them.
    model->ponds()->library()->add(PondInfo::make("New", {}, PondInfo::Mode::local, "general"));
    model.reset();
    notifier->posts.clear();
    makeModel(std::nullopt);
    // Two ponds found again and one added since. Had the rebuilt list not been saved along with
    // the new pond, this launch would miss some.
    EXPECT_EQ(model->ponds()->library()->ponds().size(), 3u);
    for (const QString &sentence : model->setAside())
        EXPECT_FALSE(sentence.contains("list of ponds")) << "the pond list reads again";
}

TEST_F(AppModelTest, TheBatchFinishRecordsTheRunAndNotifiesOnlyWhenSomethingIsReadyInTheBackground)
{
    struct Case {
        bool active;
        int done;
        int failed;
        std::optional<QString> body;
    };
    // The body counts finished files alone, so one done and one failed gives "1 file is ready."
    // Nothing finished, or an application in front, gives no notification.
    const Case cases[] = {
        {false, 0, 2, std::nullopt},
        {false, 1, 1, QStringLiteral("1 file is ready.")},
        {false, 3, 0, QStringLiteral("3 files are ready.")},
        {true, 3, 0, std::nullopt},
    };
    makeModel(std::nullopt);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << " " << c.done);
        notifier->posts.clear();
        active = c.active;
        std::vector<BatchItem> items;
        // The first c.done items carry a result and the remaining ones an error without a result.
        for (int i = 0; i < c.done + c.failed; ++i) {
            BatchItem item(FileUpload{QUrl::fromLocalFile(dir.filePath("f.txt")), "f.txt", "text/plain", 1});
            item.ops[Operation::extract] = OpState(i < c.done ? OpState::Status::done : OpState::Status::error,
                                                   std::nullopt,
                                                   i < c.done ? std::optional<OpResult>(OpResult(OpResult::Extract{"x", 1}))
                                                              : std::nullopt);
            items.push_back(item);
        }
        const std::size_t before = model->history()->entries().size();
        // The finish callback is called directly with ready-made items, so no operation has to
        // run.
        model->batch()->onFinished()(items, std::nullopt);
        QCoreApplication::processEvents();
        // Failed items are recorded too: one done and one failed adds two entries. The model is
        // shared by all cases and its history grows, hence the comparison with the earlier size.
        EXPECT_EQ(model->history()->entries().size(), before + items.size());
        if (c.body) {
            ASSERT_EQ(notifier->posts.size(), 1u);
            EXPECT_EQ(notifier->posts[0].first, QStringLiteral("The vesk is done"));
            EXPECT_EQ(notifier->posts[0].second, *c.body);
        } else {
            EXPECT_TRUE(notifier->posts.empty());
        }
    }
    // A pond batch records and notifies the same way.
    auto pond = model->makePondBatch();
    notifier->posts.clear();
    // The last case left the application active, which would suppress the notification expected
    // here.
    active = false;
    BatchItem item(FileUpload{QUrl::fromLocalFile(dir.filePath("g.txt")), "g.txt", "text/plain", 1});
    item.ops[Operation::extract] = OpState(OpState::Status::done, std::nullopt, OpResult(OpResult::Extract{"x", 1}));
    pond->onFinished()({item}, std::nullopt);
    QCoreApplication::processEvents();
    ASSERT_EQ(notifier->posts.size(), 1u);
    EXPECT_EQ(notifier->posts[0].second, QStringLiteral("1 file is ready."));
}

TEST_F(AppModelTest, TheServiceAddressComesFromTheEnvironmentThenTheSettingThenTheDefault)
{
    struct Case {
        std::optional<QString> environment;
        std::optional<QString> setting;
        QUrl expected;
    };
    // A value that is no usable address is passed over rather than reported: "not a url" in the
    // environment gives way to the setting. A path in the address, such as /base, is kept.
    const Case cases[] = {
        {"https://env.test", "https://setting.test", QUrl("https://env.test")},
        {"not a url", "https://setting.test", QUrl("https://setting.test")},
        {std::nullopt, "https://setting.test/base", QUrl("https://setting.test/base")},
        {std::nullopt, "http://127.0.0.1:8080", QUrl("http://127.0.0.1:8080")},
        // The device key travels only over https, or plain http to this computer.
        {"http://env.test", "http://setting.test", VeskClient::defaultBaseURL()},
        {std::nullopt, std::nullopt, VeskClient::defaultBaseURL()},
        {"", "", VeskClient::defaultBaseURL()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.environment.value_or("-").toStdString() + " " + c.setting.value_or("-").toStdString());
        // A new folder for each case, so a stored address cannot carry over into a case that has
        // no setting.
        QTemporaryDir folder;
        Settings settings(folder.path());
        if (c.setting)
            settings.setString("baseURL", *c.setting);
        EXPECT_EQ(AppModel::resolveBaseURL(c.environment, settings), c.expected);
    }
}

} // namespace
