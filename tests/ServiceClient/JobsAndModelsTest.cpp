/*
 * Runs the client's job, model, account and fine-tuning calls against a local scripted HTTP server
 * and checks what is sent and how the answers are read. The fixture wires a network manager, a
 * session and the server together. A test first queues a reply or sets a handler, then runs a call
 * to its end with syncWait, then looks at the last recorded request. Tests of plain records skip
 * the server and feed bytes straight to decodeReply. The sample job and model bodies are the
 * shared starting point, which tests change to make broken or unusual replies.
 */
#include "ServiceClient/VeskClient.h"

#include "FakeHttpServer.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Stops at the open bracket because the detail after it differs with the cause, so tests compare
// just the start of the description.
const QString kNonsense = QStringLiteral("The vesk's answer didn't make sense (");

// A job with its optional fields left out, so tests can tell absent from null. The sizes agree
// with each other: 10 bytes in parts of 4 make 3 parts, the last holding 2.
Json::Value jobJson()
{
    return {{"id", "j1"},          {"kind", "video-redact"}, {"status", "queued"},       {"filename", "a.mp4"},
            {"size_bytes", 10},    {"part_size", 4},         {"parts", 3},               {"duration_seconds", 1.5},
            {"progress", 0},       {"result_parts", 0},      {"has_captions", false},    {"created_at", "2024-03-05T10:20:30Z"}};
}

// A model whose files include a kind the client does not know (weights-v2), whose scorecard holds
// its numbers directly rather than under with_passages or from_memory, and whose training numbers
// include a null. The Decoding test relies on all three.
Json::Value modelJson()
{
    return {{"id", "m1"},
            {"name", "Pond model"},
            {"base_model", "small-1b"},
            {"created_at", "2024-03-05T10:20:30Z"},
            {"expires_at", "2024-04-05T10:20:30Z"},
            {"files",
             {{"gguf", {{"filename", "m.gguf"}, {"bytes", 10}, {"parts", 2}, {"part_bytes", 8}, {"sha256", "ab"}}},
              {"test-results", {{"filename", "t.csv"}, {"bytes", 1}, {"parts", 1}, {"part_bytes", 8}, {"sha256", "cd"}}},
              {"weights-v2", {{"filename", "w.bin"}, {"bytes", 1}, {"parts", 1}, {"part_bytes", 8}, {"sha256", "ef"}}}}},
            {"scorecard", {{"examples", 20}, {"tuned_wins", 12}, {"tuned_score", 4.5}}},
            {"training", {{"loss", 0.25}, {"eval_loss", nullptr}}}};
}

// The sample keys are already written as the service writes them, so the value is serialized as it
// stands, with no key style.
QByteArray bytesOf(const Json::Value &value)
{
    return Json::serialize(value);
}

class JobsAndModelsTest : public ::testing::Test {
protected:
    // The session gets a plain pointer to the fixture's manager and does not get it from the heap,
    // so the manager has to outlive the session.
    void SetUp() override
    {
        auto s = std::make_shared<HttpSession>();
        s->manager = &manager;
        session = s;
    }

    // Makes a new client on the shared session at each call. Its credentials coroutine answers
    // "k", which is why requests are expected to carry "Bearer k".
    VeskClient client() const
    {
        return VeskClient(server.url(), session, []() -> QCoro::Task<std::optional<QString>> { co_return QString("k"); });
    }

    // Runs one call and gives its failure, if any.
    template <typename T>
    std::optional<VeskError> failureOf(QCoro::Task<T> task)
    {
        // Only a VeskError becomes a result. Any other exception passes through and fails the
        // test, and a successful call's value is dropped, so use syncWait directly when the value
        // matters.
        try {
            Async::syncWait(std::move(task));
        } catch (const VeskError &error) {
            return error;
        }
        return std::nullopt;
    }

    // Needs a request to have been recorded already, since back() on an empty container is
    // undefined.
    const RecordedRequest &lastRequest() const { return server.requests().back(); }

    // Declared before the session so that it is destroyed after it: members go in reverse order,
    // and the session points here.
    QNetworkAccessManager manager;
    std::shared_ptr<HttpSession> session;
    FakeHttpServer server;
};

// Checks the text shown for a job in each state, with no server involved.
TEST(VideoJobStatus, StatusTextTable)
{
    struct Case {
        JobStatus status;
        std::optional<qint64> queuePosition;
        double progress;
        std::optional<QString> error;
        QString text;
    };
    // A queue position of zero, below zero or absent reads as next in line. Progress is rounded to
    // a whole percent: 0.125 is 12.5 and shows 13%, while 0.994 is 99.4 and shows 99%. A failed
    // job shows the service's own error if there is one, otherwise a fixed sentence.
    const Case cases[] = {
        {JobStatus::uploading, {}, 0, {}, "Uploading…"},
        {JobStatus::queued, 3, 0, {}, "In the queue (3 ahead)"},
        {JobStatus::queued, 1, 0, {}, "In the queue (1 ahead)"},
        {JobStatus::queued, 0, 0, {}, "Next in the queue"},
        {JobStatus::queued, -2, 0, {}, "Next in the queue"},
        {JobStatus::queued, {}, 0, {}, "Next in the queue"},
        {JobStatus::running, {}, 0.125, {}, "Working on it… 13%"},
        {JobStatus::running, {}, 0.994, {}, "Working on it… 99%"},
        {JobStatus::running, {}, 0, {}, "Working on it… 0%"},
        {JobStatus::running, {}, 1, {}, "Working on it… 100%"},
        {JobStatus::done, {}, 1, {}, "Ready"},
        {JobStatus::failed, {}, 0, QString("The file was empty"), "The file was empty"},
        {JobStatus::failed, {}, 0, {}, "The video could not be redacted"},
        {JobStatus::cancelled, {}, 0, {}, "Cancelled"},
    };
    for (const auto &c : cases) {
        VideoJob job;
        job.status = c.status;
        job.queuePosition = c.queuePosition;
        job.progress = c.progress;
        job.error = c.error;
        EXPECT_EQ(job.statusText(), c.text);
        // Compared in both directions: done, failed and cancelled must count as finished, and
        // uploading, queued and running must not.
        EXPECT_EQ(isFinished(c.status), c.status == JobStatus::done || c.status == JobStatus::failed
                                            || c.status == JobStatus::cancelled);
    }
}

// Sends a changed copy of the sample job through a real call for each case, then checks the
// decoded record itself.
TEST_F(JobsAndModelsTest, JobReplies)
{
    struct Case {
        const char *name;
        // Edits the sample body in place before it is sent.
        std::function<void(Json::Value &)> change;
        bool readable;
    };
    // The part size is tested at its edges: 1 below the smallest allowed value (0) and 1 above
    // maxPartBytes are refused, while maxPartBytes itself is read. Status words must match
    // exactly, letter case included, and a date without a time is refused.
    const Case cases[] = {
        {"minimal", [](Json::Value &) {}, true},
        {"nulls read as absent", [](Json::Value &j) { j["options"] = nullptr; j["finished_at"] = nullptr; }, true},
        {"largest part size", [](Json::Value &j) { j["part_size"] = maxPartBytes; }, true},
        {"status in other letter case", [](Json::Value &j) { j["status"] = "Queued"; }, false},
        {"unknown status", [](Json::Value &j) { j["status"] = "paused"; }, false},
        {"no has_captions", [](Json::Value &j) { j.erase("has_captions"); }, false},
        {"bad date", [](Json::Value &j) { j["created_at"] = "2024-03-05"; }, false},
        {"negative parts", [](Json::Value &j) { j["parts"] = -1; }, false},
        {"negative result parts", [](Json::Value &j) { j["result_parts"] = -1; }, false},
        {"zero part size", [](Json::Value &j) { j["part_size"] = 0; }, false},
        {"huge part size", [](Json::Value &j) { j["part_size"] = maxPartBytes + 1; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so one case's change cannot leak into the next.
        Json::Value body = jobJson();
        c.change(body);
        // The reply must be queued before the call runs, because the call waits for its answer.
        server.enqueue(ScriptedReply::json(200, bytesOf(body)));
        const auto failure = failureOf(client().job("j1"));
        // Comparing with the flag catches both mistakes: a good body refused and a bad one
        // accepted.
        EXPECT_EQ(!failure, c.readable);
        if (failure) {
            EXPECT_EQ(failure->kind(), VeskError::Kind::badResponse);
            EXPECT_TRUE(failure->description().startsWith(kNonsense)) << failure->description().toStdString();
        }
    }

    // Absent optionals are none; the record round-trips through the service's coding.
    const VideoJob job = VeskClient::decodeReply<VideoJob>(bytesOf(jobJson()));
    EXPECT_EQ(job.status, JobStatus::queued);
    EXPECT_EQ(job.partSize, 4);
    EXPECT_FALSE(job.options || job.finishedAt || job.expiresAt || job.queuePosition || job.error || job.resultName);
    // Encoding with snake_case keys has to match what decodeReply expects by default, or the
    // record would not come back equal.
    EXPECT_EQ(VeskClient::decodeReply<VideoJob>(Json::encode(job, Json::KeyStyle::snakeCase)), job);
}

TEST_F(JobsAndModelsTest, UploadJobPart)
{
    // The length is passed because the first byte is zero and a plain C string would end there.
    // The nine bytes are 00, 01, five letters, ff and the literal's closing zero, so the test
    // shows that binary data arrives unaltered.
    const QByteArray part("\x00\x01video\xff", 9);
    // Replies are used in the order queued: 204 answers the first upload and 413 the second.
    server.enqueue(ScriptedReply::text(204, ""));
    server.enqueue(ScriptedReply::json(413, ""));

    EXPECT_EQ(failureOf(client().uploadJobPart("a/b", 0, part)), std::nullopt);
    // Copied, so the checks below do not depend on the server's list.
    const RecordedRequest request = lastRequest();
    EXPECT_EQ(request.method, "POST");
    // The slash in the id has to be escaped as %2F, or "a/b" would become two path segments and
    // name another resource. Part 0 is a valid number.
    EXPECT_EQ(request.target, "/api/v1/jobs/a%2Fb/parts/0");
    EXPECT_EQ(request.header("content-type"), "application/octet-stream");
    EXPECT_EQ(request.body, part);

    // The 413 reply has an empty body, so the sentence expected here comes from the client, chosen
    // by status.
    EXPECT_EQ(failureOf(client().uploadJobPart("j1", 7, part)), VeskError::http(413, "Too big for the vesk to swallow"));
    EXPECT_EQ(lastRequest().target, "/api/v1/jobs/j1/parts/7");
}

TEST_F(JobsAndModelsTest, NotifyHeaderOnlyWhenAsked)
{
    // One reply for each of the three calls below.
    for (int i = 0; i < 3; ++i)
        server.enqueue(ScriptedReply::json(200, bytesOf(jobJson())));
    Async::syncWait(client().startJob("j1"));
    EXPECT_FALSE(lastRequest().hasHeader("x-vesk-notify"));
    // Passing false must leave the header out altogether, not send it with another value.
    Async::syncWait(client().startJobNotifying("j1", false));
    EXPECT_FALSE(lastRequest().hasHeader("x-vesk-notify"));
    Async::syncWait(client().startJobNotifying("j1", true));
    EXPECT_EQ(lastRequest().header("x-vesk-notify"), "1");
    // Asking for a notification changes the header alone: the path is the usual start path and the
    // body stays empty.
    EXPECT_EQ(lastRequest().target, "/api/v1/jobs/j1/start");
    EXPECT_EQ(lastRequest().body, "");
}

// Runs a table of calls and checks the method, escaped path and key of each request. Entries whose
// reply has something worth reading also check the value inside their lambda.
TEST_F(JobsAndModelsTest, EveryCallReachesItsPath)
{
    using Call = QCoro::Task<void> (*)(const VeskClient &);
    struct Case {
        // A plain function pointer, so the lambdas can capture nothing. That suits coroutines: a
        // captured value would live in the lambda object, not in the coroutine's own frame.
        Call call;
        ScriptedReply reply;
        QByteArray method;
        QByteArray target;
    };
    const QByteArray job = bytesOf(jobJson());
    const QByteArray model = bytesOf(modelJson());
    const Case cases[] = {
        {[](const VeskClient &c) -> QCoro::Task<void> {
             const auto jobs = co_await c.jobs();
             EXPECT_TRUE(jobs.empty());
         },
         ScriptedReply::json(200, "[]"), "GET", "/api/v1/jobs"},
        {[](const VeskClient &c) -> QCoro::Task<void> { co_await c.job("j 1"); }, ScriptedReply::json(200, job), "GET",
         "/api/v1/jobs/j%201"},
        {[](const VeskClient &c) -> QCoro::Task<void> { co_await c.cancelJob("j1"); }, ScriptedReply::json(200, job),
         "POST", "/api/v1/jobs/j1/cancel"},
        {[](const VeskClient &c) -> QCoro::Task<void> {
             // The body is valid JSON served as JSON, yet the result must come back as the same
             // bytes: a result part is file content and is not decoded.
             const QByteArray bytes = co_await c.jobResultPart("j1", 12);
             EXPECT_EQ(bytes, QByteArray("{\"not\":\"decoded\"}"));
         },
         ScriptedReply::json(200, "{\"not\":\"decoded\"}"), "GET", "/api/v1/jobs/j1/result/12"},
        {[](const VeskClient &c) -> QCoro::Task<void> {
             // The byte ff is not valid UTF-8. It must turn into the replacement character U+FFFD
             // (EF BF BD) rather than make the whole caption file fail.
             const QString text = co_await c.jobCaptions("j1");
             EXPECT_EQ(text, QString::fromUtf8("1\n\xEF\xBF\xBD ok"));
         },
         ScriptedReply::text(200, "1\n\xff ok"), "GET", "/api/v1/jobs/j1/captions"},
        {[](const VeskClient &c) -> QCoro::Task<void> {
             const auto models = co_await c.models();
             EXPECT_TRUE(models.empty());
         },
         ScriptedReply::json(200, "[]"), "GET", "/api/v1/models"},
        {[](const VeskClient &c) -> QCoro::Task<void> { co_await c.model("m/1"); }, ScriptedReply::json(200, model), "GET",
         "/api/v1/models/m%2F1"},
        {[](const VeskClient &c) -> QCoro::Task<void> {
             // The enum value trainingSet appears in the path as training-set, followed by the
             // part number.
             const QByteArray bytes = co_await c.modelFilePart("m1", TrainedModel::FileKind::trainingSet, 2);
             EXPECT_EQ(bytes, QByteArray("part"));
         },
         ScriptedReply::text(200, "part", "application/octet-stream"), "GET", "/api/v1/models/m1/files/training-set/2"},
        {[](const VeskClient &c) -> QCoro::Task<void> { co_await c.deleteModel("m1"); }, ScriptedReply::text(204, ""),
         "DELETE", "/api/v1/models/m1"},
        {[](const VeskClient &c) -> QCoro::Task<void> { co_await c.deleteDevice(); }, ScriptedReply::text(204, ""),
         "DELETE", "/api/v1/device"},
        {[](const VeskClient &c) -> QCoro::Task<void> { co_await c.deleteDevice(); },
         ScriptedReply::text(200, "whatever"), "DELETE", "/api/v1/device"},
        {[](const VeskClient &c) -> QCoro::Task<void> {
             // The account reply spells its key isAnonymous, unlike the snake_case of jobs and
             // models, and a missing email reads as none.
             const Account account = co_await c.account();
             EXPECT_EQ(account, (Account{true, std::nullopt}));
         },
         ScriptedReply::json(200, R"({"isAnonymous":true})"), "GET", "/api/v1/account"},
    };
    // The coroutines hold this client by reference, so it has to live until syncWait has finished
    // each of them.
    const VeskClient c = client();
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.target.toStdString());
        server.enqueue(entry.reply);
        // A throwing call is reported against its entry, and the loop goes on to the next one.
        EXPECT_NO_THROW(Async::syncWait(entry.call(c)));
        EXPECT_EQ(lastRequest().method, entry.method);
        EXPECT_EQ(lastRequest().target, entry.target);
        EXPECT_EQ(lastRequest().header("authorization"), "Bearer k");
    }

    // Two failures follow: a 404 with an empty body gets the client's own sentence, and a 200 with
    // an object where a list is expected is a bad response.
    server.enqueue(ScriptedReply::json(404, ""));
    EXPECT_EQ(failureOf(c.deleteModel("gone")), VeskError::http(404, "That part of the pond does not exist"));
    server.enqueue(ScriptedReply::json(200, "{}"));
    EXPECT_EQ(failureOf(c.jobs())->kind(), VeskError::Kind::badResponse);
}

// Bodies are compared byte for byte, so a change in key order, key spelling or number format fails
// here even if the JSON means the same.
TEST_F(JobsAndModelsTest, RequestBodies)
{
    using Call = QCoro::Task<void> (*)(const VeskClient &);
    struct Case {
        Call call;
        QByteArray target;
        QByteArray body;
    };
    // Unset options are left out of the body, as in the first case, while an empty word list that
    // was set is written as []. A whole duration keeps its fraction: 0 goes out as 0.0.
    const Case cases[] = {
        {[](const VeskClient &c) -> QCoro::Task<void> { co_await c.createVideoJob("a.mp4", 10, 2.5, VideoJobOptions{}); },
         "/api/v1/jobs",
         R"({"kind":"video-redact","filename":"a.mp4","size_bytes":10,"duration_seconds":2.5,)"
         R"("options":{"audio":"bleep","faces":false,"image_style":"solid"}})"},
        {[](const VeskClient &c) -> QCoro::Task<void> {
             // Set by position: audio, faces, image style, category group, words to include, words
             // to exclude.
             VideoJobOptions options{AudioMode::mute, true, ImageStyle::pixelate, PiiGroup::commonPii,
                                     std::vector<QString>{"Ada"}, std::vector<QString>{}};
             co_await c.createVideoJob("b.mov", 1, 0, options);
         },
         "/api/v1/jobs",
         R"({"kind":"video-redact","filename":"b.mov","size_bytes":1,"duration_seconds":0.0,"options":{"audio":"mute",)"
         R"("faces":true,"image_style":"pixelate","category_group":"common_pii","include_words":["Ada"],"exclude_words":[]}})"},
        {[](const VeskClient &c) -> QCoro::Task<void> { co_await c.estimateFinetune(1200, 480000); },
         "/api/v1/finetune/estimate", R"({"chunks":1200,"characters":480000})"},
        {[](const VeskClient &c) -> QCoro::Task<void> { co_await c.createFinetuneJob("Mine", 2048, 12, 3400, false); },
         "/api/v1/jobs/finetune",
         R"({"name":"Mine","size_bytes":2048,"chunks":12,"characters":3400,"keep_dataset":false})"},
    };
    // A handler picks the reply by path, since the estimate has a reply shape of its own and the
    // other calls return a job. The job bytes are moved into the lambda and so live as long as the
    // handler does.
    server.setHandler([job = bytesOf(jobJson())](const RecordedRequest &request) {
        if (request.target.endsWith("/estimate"))
            return ScriptedReply::json(200, R"({"tokens":9,"examples":3,"minutes":4,"can_train":true})");
        return ScriptedReply::json(200, job);
    });
    const VeskClient c = client();
    for (const auto &entry : cases) {
        Async::syncWait(entry.call(c));
        EXPECT_EQ(lastRequest().target, entry.target);
        EXPECT_EQ(lastRequest().header("content-type"), "application/json");
        EXPECT_EQ(lastRequest().body, entry.body);
    }

    // A duration JSON cannot hold fails before anything is sent.
    const std::size_t sent = server.requests().size();
    // The error is Json::EncodeError, not VeskError, so failureOf would not catch it. The
    // unchanged request count then proves that nothing went out.
    EXPECT_THROW(Async::syncWait(c.createVideoJob("c.mp4", 1, std::nan(""), {})), Json::EncodeError);
    EXPECT_EQ(server.requests().size(), sent);

    EXPECT_EQ(Async::syncWait(c.estimateFinetune(1, 2)), (FinetuneEstimate{9, 3, 4, true, std::nullopt}));
}

// Checks how a model record reads its files, scorecard and training numbers, that it survives a
// round trip, and which broken bodies are refused.
TEST(TrainedModelRecord, Decoding)
{
    const TrainedModel model = VeskClient::decodeReply<TrainedModel>(bytesOf(modelJson()));
    EXPECT_EQ(model.baseModel, "small-1b");
    // Ends the test if the count is wrong, because the lookups below need these entries.
    ASSERT_EQ(model.files.size(), 3u);
    EXPECT_EQ(model.files.at("weights-v2").filename, "w.bin"); // an unknown kind stays in the map
    std::vector<QString> present;
    // Asks for each known kind in turn. The unknown weights-v2 is in the map but is never asked
    // for, so two of the three files are found.
    for (auto kind : allCases<TrainedModel::FileKind>()) {
        if (model.file(kind))
            present.push_back(rawValue(kind));
    }
    EXPECT_EQ(present, (std::vector<QString>{"gguf", "test-results"}));
    EXPECT_EQ(model.file(TrainedModel::FileKind::gguf)->partBytes, 8);
    EXPECT_TRUE(isModelFile(TrainedModel::FileKind::adapter));
    EXPECT_FALSE(isModelFile(TrainedModel::FileKind::trainingSet));

    EXPECT_FALSE(model.scorecard.withPassages || model.scorecard.fromMemory);
    EXPECT_EQ(model.scorecard.flat.tunedWins, 12);
    EXPECT_EQ(model.scorecard.flat.tunedScore, 4.5);
    EXPECT_EQ(model.scorecard.flat.baseWins, std::nullopt);
    ASSERT_TRUE(model.training);
    // A null number keeps its key with no value. If the key were dropped, at("eval_loss") would
    // throw.
    EXPECT_EQ(model.training->at("loss"), 0.25);
    EXPECT_EQ(model.training->at("eval_loss"), std::nullopt);
    EXPECT_FALSE(model.hostedUntil || model.hostable);
    EXPECT_EQ(VeskClient::decodeReply<TrainedModel>(Json::encode(model, Json::KeyStyle::snakeCase)), model);

    // The other shape of a scorecard: numbers grouped under with_passages and from_memory. Here a
    // null training reads as none for the whole map.
    Json::Value nested = modelJson();
    nested["training"] = nullptr;
    nested["hosted_until"] = "2024-05-01T00:00:00Z";
    nested["scorecard"] = {{"with_passages", {{"judged", 5}}}, {"from_memory", {{"base_score", 2.0}}}};
    const TrainedModel hosted = VeskClient::decodeReply<TrainedModel>(bytesOf(nested));
    EXPECT_EQ(hosted.training, std::nullopt);
    EXPECT_TRUE(hosted.hostedUntil);
    EXPECT_EQ(hosted.scorecard.withPassages->judged, 5);
    EXPECT_EQ(hosted.scorecard.fromMemory->baseScore, 2.0);

    // The plus sign turns each lambda into a plain function pointer. Without it the four would
    // have four different types and the list could not be looped over. The bodies lack a required
    // field, or have a part size of 0 or a negative part count.
    for (auto change : {+[](Json::Value &j) { j.erase("scorecard"); },
                        +[](Json::Value &j) { j["files"]["gguf"].erase("sha256"); },
                        +[](Json::Value &j) { j["files"]["gguf"]["part_bytes"] = 0; },
                        +[](Json::Value &j) { j["files"]["gguf"]["parts"] = -3; }}) {
        Json::Value broken = modelJson();
        change(broken);
        EXPECT_THROW(VeskClient::decodeReply<TrainedModel>(bytesOf(broken)), VeskError);
    }
}

// Accounts are decoded with Account::keyStyle, so the JSON names must match as written.
TEST(AccountRecord, ReadWithItsOwnKeys)
{
    struct Case {
        QByteArray body;
        std::optional<Account> account;
    };
    // In the third case is_anonymous says true but is ignored like any unknown key, so the result
    // stays false. In the last it is the sole such key, so isAnonymous counts as missing and the
    // body is refused.
    const Case cases[] = {
        {R"({"isAnonymous":false,"email":null})", Account{false, std::nullopt}},
        {R"({"isAnonymous":true})", Account{true, std::nullopt}},
        {R"({"isAnonymous":false,"email":"a@b.c","plan":"pond","is_anonymous":true})", Account{false, QString("a@b.c")}},
        {R"({"is_anonymous":true,"email":"a@b.c"})", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // Either path checks the case: a decoded account must equal the expected one, which fails
        // if none was expected, and an error is right only where none was.
        try {
            EXPECT_EQ(VeskClient::decodeReply<Account>(c.body, Account::keyStyle), c.account);
        } catch (const VeskError &error) {
            EXPECT_FALSE(c.account);
            EXPECT_TRUE(error.description().startsWith(kNonsense));
        }
    }
    // An email that is none is left out, not written as null.
    EXPECT_EQ(Json::encode(Account{true, std::nullopt}, Account::keyStyle), R"({"isAnonymous":true})");
}

} // namespace
