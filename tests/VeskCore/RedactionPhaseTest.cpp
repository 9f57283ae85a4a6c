/*
 * Runs the batch's redaction step and checks the state of each item and the copies left in the
 * outputs folder. In most tests a fake service builds its reply from a map of results by file
 * name; one test puts the real client on a local HTTP server instead. A test adds files, selects
 * the operation, fills the map and then blocks on run, after which states are looked up by item id
 * and copies read from disk. The ids must be taken before items are removed, since they are read
 * in list order.
 */
#include "BatchFixture.h"
#include "PhaseHelpers.h"
#include "PrivateCopies.h"

#include "FakeHttpServer.h"
#include "ServiceClient/VeskError.h"
#include "VeskCore/VeskService.h"
#include "VeskCore/FileKinds.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>

namespace {

using PhaseHelpers::answer;

class RedactionPhaseTest : public BatchFixture {
protected:
    // One list of file names for each request, in the order sent.
    std::vector<std::vector<QString>> redactCalls;
    // The result for a file, by its name; files without an entry get none (the reply is cut short
    // at the first of them).
    std::map<QString, RedactionResult> results;
    // Called while the request is out, with the call's number from 0.
    std::function<void(int)> whileOut;

    void SetUp() override
    {
        // A plain lambda, not a coroutine: all its work is done before it returns, and only the
        // task from answer suspends. So it can use the fixture without a coroutine frame that
        // depends on its capture.
        fake->on_redact = [this](std::vector<FileUpload> files, VeskClient::PiiOptions, std::stop_token) {
            std::vector<QString> names;
            RedactionResponse response;
            bool cut = false;
            for (const FileUpload &f : files) {
                names.push_back(f.filename);
                const auto found = results.find(f.filename);
                // Once set, this stays set, so the reply is a true beginning of the list. With
                // entries for the first and third file only, the reply holds just the first;
                // skipping the second would move the third's result into its place.
                cut = cut || found == results.end();
                if (!cut)
                    response.results.push_back(found->second);
            }
            redactCalls.push_back(names);
            // The call was recorded just above, so the size less one is its number: 0 for the
            // first request.
            if (whileOut)
                whileOut(int(redactCalls.size()) - 1);
            return answer(response);
        };
    }

    // The file name is left empty, so the batch can match these results to its items only by their
    // position in the reply.
    static RedactionResult copy(const QString &base64, qint64 count = 2)
    {
        RedactionResult r;
        r.success = true;
        r.redactedContent = base64;
        r.redactionsCount = count;
        return r;
    }

    QString outputs() const { return dir.filePath("Outputs"); }

    // In the order of the list, which is the order of adding. After a removal the later ids move
    // up, so tests with removals take the ids first.
    std::vector<QUuid> ids() const
    {
        std::vector<QUuid> out;
        for (const BatchItem &i : batch->items())
            out.push_back(i.id);
        return out;
    }

    // Null if the item is gone, has no redaction state, has no result or has one of another type.
    // The pointer leads into the batch's own item, so it is only good while that stays as it is.
    const OpResult::Redacted *redacted(const QUuid &id) const
    {
        const BatchItem *found = batch->item(id);
        const OpState *state = found ? found->state(Operation::piiRedact) : nullptr;
        return state && state->result ? state->result->as<OpResult::Redacted>() : nullptr;
    }

    // The marker keeps a file that can't be opened apart from one that is empty.
    static QByteArray contents(const QUrl &url)
    {
        QFile f(url.toLocalFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
};

// Base64 with a line break, a space or missing padding is refused whole, even though a lenient
// decoder could still get "hello" out of it. A message from the service takes the place of the
// general one, also when the reply claims success, as for excuse.txt.
TEST_F(RedactionPhaseTest, OnlyCleanBase64BecomesACopy)
{
    const struct {
        const char *name;
        std::optional<RedactionResult> result;
        std::optional<QString> error; // none: done
    } cases[] = {
        {"clean.txt", copy("aGVsbG8="), std::nullopt},
        {"broken.txt", copy("aGVs\nbG8="), "Redaction failed"},
        {"spaced.txt", copy("aGVs bG8="), "Redaction failed"},
        {"unpadded.txt", copy("aGVsbG8"), "Redaction failed"},
        {"excuse.txt", [] { auto r = copy("aGVs\nbG8="); r.error = "Odd bytes"; return r; }(), "Odd bytes"},
        {"refused.txt", [] { RedactionResult r; r.error = "Password protected"; return r; }(), "Password protected"},
        {"hollow.txt", [] { RedactionResult r; r.success = true; return r; }(), "Redaction failed"},
        {"missing.txt", std::nullopt, "Redaction failed"},
    };
    QList<QUrl> urls;
    // The case without a result must come last: the fake cuts its reply at the first such file,
    // and any case after it would lose its result too.
    for (const auto &c : cases) {
        urls << file(c.name);
        if (c.result)
            results[c.name] = *c.result;
    }
    batch->add(urls);
    batch->setSelected({Operation::piiRedact});

    Async::syncWait(batch->run(false));

    // All eight files fit into one request, so the bad results share a reply with the good one and
    // must not spoil it.
    ASSERT_EQ(redactCalls.size(), 1u);
    const std::vector<QUuid> id = ids();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::optional<OpState> state = stateOf(id[i], Operation::piiRedact);
        ASSERT_TRUE(state) << cases[i].name;
        if (cases[i].error) {
            // Compares the whole state, so a failed item may not carry a result either.
            EXPECT_EQ(*state, OpState(Status::error, *cases[i].error)) << cases[i].name;
            continue;
        }
        const OpResult::Redacted *made = redacted(id[i]);
        ASSERT_TRUE(made) << cases[i].name;
        EXPECT_TRUE(PrivateCopies::isCopyIn(outputs(), made->file, "clean_redacted.txt")) << made->file.toString().toStdString();
        EXPECT_EQ(contents(made->file), "hello");
        EXPECT_EQ(made->count, 2);
        EXPECT_EQ(made->audio, std::nullopt);
        EXPECT_FALSE(made->isVideo);
        EXPECT_FALSE(made->facesCovered);
    }
    // Only the one copy was written, and no working file stays behind.
    EXPECT_EQ(PrivateCopies::namesUnder(outputs()), QStringList{"clean_redacted.txt"});
}

TEST_F(RedactionPhaseTest, CopiesFromTheServiceTakeTheirNamesWholeAndALostReplyLeavesNoFile)
{
    // The real client on a local server: copies arrive decoded in working files in the outputs
    // folder and take their names there.
    FakeHttpServer server;
    QNetworkAccessManager manager;
    auto session = std::make_shared<HttpSession>();
    session->manager = &manager;
    const auto key = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("key"); };
    auto service = std::make_shared<ClientService>(std::make_shared<const VeskClient>(server.url(), session, key));
    // Ends just after the opening quote of the content, so that each reply below can go on with
    // text of its own.
    const QByteArray head = R"({"results":[{"filename":"a.txt","success":true,"redactions_count":3,"redacted_content":")";
    // Other calls of the run (the worker's wake-up) get an empty answer.
    ScriptedReply answer = ScriptedReply::json(200, head + R"(aGVsbG8="},{"filename":"b.txt","success":false,)"
                                                       R"("redactions_count":0,"redacted_content":"aGVsbG8=","error":"Locked"}]})");
    // The reply is captured by reference: giving it a new value later changes what the same server
    // sends in the second run.
    server.setHandler([&answer](const RecordedRequest &request) {
        return request.target.contains("pii/redact") ? answer : ScriptedReply::json(200, "{}");
    });
    // Replaces the fixture's batch, so ids and redacted look at this one from here on.
    batch = makeBatch(service);
    batch->add({file("a.txt"), file("b.txt")});
    batch->setSelected({Operation::piiRedact});
    Async::syncWait(batch->run(false));

    const OpResult::Redacted *made = redacted(ids()[0]);
    ASSERT_TRUE(made);
    EXPECT_TRUE(PrivateCopies::isCopyIn(outputs(), made->file, "a_redacted.txt")) << made->file.toString().toStdString();
    EXPECT_EQ(contents(made->file), "hello");
    EXPECT_EQ(made->count, 3);
    // The content sent for this file would decode, but it came with a failure, so no copy is kept
    // and the service's message is shown.
    EXPECT_EQ(stateOf(ids()[1], Operation::piiRedact), OpState(Status::error, QStringLiteral("Locked")));
    EXPECT_EQ(PrivateCopies::namesUnder(outputs()), QStringList{"a_redacted.txt"});

    // The connection is lost in the middle of a copy: the item fails and no part of it stays.
    answer = ScriptedReply::closedMidBody(200, head + "aGVs", 4096);
    // A new batch on the same outputs folder, which is why the first run's copy is still expected
    // there at the end.
    batch = makeBatch(service);
    batch->add({file("c.txt")});
    batch->setSelected({Operation::piiRedact});
    Async::syncWait(batch->run(false));
    const std::optional<OpState> lost = stateOf(ids()[0], Operation::piiRedact);
    ASSERT_TRUE(lost);
    // The part that arrived, "aGVs", is valid Base64 for "hel", so the error has to come from the
    // lost connection and not from decoding.
    EXPECT_EQ(lost->status, Status::error);
    EXPECT_EQ(PrivateCopies::namesUnder(outputs()), QStringList{"a_redacted.txt"});
}

// Each copy gets a folder of its own inside the outputs folder, so files of the same name lying
// directly there neither force a number nor get overwritten.
TEST_F(RedactionPhaseTest, EarlierCopiesNeverGiveANewCopyACounter)
{
    // Opening a file for writing doesn't create its folder, so this has to come first.
    ASSERT_TRUE(QDir().mkpath(outputs()));
    for (const char *taken : {"report_redacted.pdf", "report_redacted 2.pdf", "notes_redacted"}) {
        QFile f(QDir(outputs()).filePath(taken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    batch->add({file("report.pdf")});
    batch->setSelected({Operation::piiRedact});
    // Base64 for "new", which tells this copy from the "earlier" files.
    results["report.pdf"] = copy("bmV3");
    Async::syncWait(batch->run(false));

    const OpResult::Redacted *made = redacted(ids()[0]);
    ASSERT_TRUE(made);
    // The copy is named after its source alone: what it is shared or saved as starts from this name.
    EXPECT_TRUE(PrivateCopies::isCopyIn(outputs(), made->file, "report_redacted.pdf")) << made->file.toString().toStdString();
    EXPECT_EQ(contents(made->file), "new");
    const QUrl notes = batch->saveRedactedCopy("new", FileKinds::redactedName("notes"));
    EXPECT_TRUE(PrivateCopies::isCopyIn(outputs(), notes, "notes_redacted"));
    // The same name a second time goes into another new folder: both copies keep the name, and the
    // first keeps its content.
    const QUrl again = batch->saveRedactedCopy("newer", "notes_redacted");
    EXPECT_TRUE(PrivateCopies::isCopyIn(outputs(), again, "notes_redacted"));
    EXPECT_NE(again, notes);
    EXPECT_EQ(contents(notes), "new");
    for (const char *earlier : {"report_redacted.pdf", "report_redacted 2.pdf", "notes_redacted"})
        EXPECT_EQ(contents(QUrl::fromLocalFile(QDir(outputs()).filePath(earlier))), "earlier");
}

// Faces and audio mode are set for the whole batch, but each result carries only what applies to
// its kind: the picture has faces covered, the recording its audio mode and captions, the document
// neither.
TEST_F(RedactionPhaseTest, MediaAndPicturesCarryTheirOptions)
{
    batch->add({file("photo.png"), file("talk.mp3"), file("memo.pdf")});
    batch->setSelected({Operation::piiRedact});
    batch->setFaces(true);
    batch->setAudioMode(AudioMode::mute);
    results["photo.png"] = copy("AAAA", 1);
    // A count of 0 must still make a copy and not an error.
    results["talk.mp3"] = [] { auto r = copy("AAAA", 0); r.transcriptVtt = "WEBVTT\n"; return r; }();
    results["memo.pdf"] = copy("AAAA", 5);

    Async::syncWait(batch->run(false));

    const std::vector<QUuid> id = ids();
    // Checks all three pointers before the lines below follow them.
    ASSERT_TRUE(redacted(id[0]) && redacted(id[1]) && redacted(id[2]));
    EXPECT_TRUE(redacted(id[0])->facesCovered);
    EXPECT_EQ(redacted(id[0])->audio, std::nullopt);
    EXPECT_EQ(redacted(id[1])->audio, AudioMode::mute);
    EXPECT_EQ(redacted(id[1])->captions, "WEBVTT\n");
    EXPECT_EQ(redacted(id[1])->count, 0);
    EXPECT_FALSE(redacted(id[1])->facesCovered);
    EXPECT_FALSE(redacted(id[2])->facesCovered);
    EXPECT_EQ(redacted(id[2])->count, 5);
}

TEST_F(RedactionPhaseTest, ACopyThatCannotBeSavedIsAnError)
{
    // The outputs folder's place is taken by a file.
    QFile blocker(outputs());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    batch->add({file("a.txt")});
    batch->setSelected({Operation::piiRedact});
    results["a.txt"] = copy("AAAA");

    Async::syncWait(batch->run(false));

    const std::optional<OpState> state = stateOf(ids()[0], Operation::piiRedact);
    // The message must be there before it is read; only its beginning is fixed, as the reason
    // after it comes from the failed save.
    ASSERT_TRUE(state && state->message);
    EXPECT_EQ(state->status, Status::error);
    EXPECT_TRUE(state->message->startsWith("Couldn't save the redacted copy: ")) << state->message->toStdString();
}

// Twelve files make two requests, ten and two. Removing one from each group while the first is out
// must leave the other results with their own items.
TEST_F(RedactionPhaseTest, RemovedItemsDoNotShiftResults)
{
    QList<QUrl> urls;
    for (int i = 0; i < 12; ++i) {
        const QString name = QString("f%1.txt").arg(i, 2, 10, QChar('0'));
        urls << file(name);
        // Each file's copy holds its own name, as "f04.txt" for the fifth, so a result that
        // slipped to a neighbour would show in the content.
        results[name] = copy(QString::fromLatin1(name.toLatin1().toBase64()));
    }
    batch->add(urls);
    batch->setSelected({Operation::piiRedact});
    const std::vector<QUuid> id = ids();
    // Runs inside the first request, after its names were recorded and before its reply arrives.
    // The references to locals hold because run blocks.
    whileOut = [&](int call) {
        if (call == 0) {
            batch->remove(id[3]);  // in the group that is out
            batch->remove(id[10]); // the first of the next group, before it is sent
        }
    };

    Async::syncWait(batch->run(false));

    ASSERT_EQ(redactCalls.size(), 2u);
    // Still ten, since f03 had already been sent when it was removed; its result comes back and
    // has to be dropped.
    EXPECT_EQ(redactCalls[0].size(), 10u);
    // Only f11 is left of the second group: the removed f10 is not sent, and no empty place is
    // kept for it.
    EXPECT_EQ(redactCalls[1], std::vector<QString>{"f11.txt"});
    for (std::size_t i = 0; i < 12; ++i) {
        if (i == 3 || i == 10) {
            EXPECT_FALSE(batch->item(id[i]));
            continue;
        }
        const OpResult::Redacted *made = redacted(id[i]);
        ASSERT_TRUE(made) << i;
        const QString name = QString("f%1.txt").arg(i, 2, 10, QChar('0'));
        EXPECT_EQ(contents(made->file), name.toLatin1()) << i;
    }
    EXPECT_FALSE(PrivateCopies::namesUnder(outputs()).contains("f03_redacted.txt")) << "nothing is written for a removed item";
}

} // namespace
