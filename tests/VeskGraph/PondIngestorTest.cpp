#include "HeldWriteLock.h"
#include "IngestFixture.h"

#include "Platform/DocumentText.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/PondChat.h"

#include <QTest>

#include <QCryptographicHash>
#include <QSignalSpy>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace IngestTesting;

namespace {

class PondIngestorTest : public IngestFixture {
protected:
    qint64 withVectors() { return scalar("SELECT COUNT(*) FROM chunks WHERE embedding IS NOT NULL"); }
    static QDateTime modified(const QString &path)
    {
        return QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toUTC();
    }
};

TEST_F(PondIngestorTest, FreshIngestorIsIdle)
{
    auto pond = ingestor();
    EXPECT_EQ(pond->progress(), IngestProgress{});
    EXPECT_EQ(pond->progress().fraction(), 1.0);
    EXPECT_FALSE(pond->running());
    EXPECT_FALSE(pond->reading());

    QSignalSpy spy(pond.get(), &PondIngestor::maskerChanged);
    pond->setMasker(std::nullopt);
    pond->setMasker(PersonalDataMasker(true));
    pond->setMasker(PersonalDataMasker(true));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(PondIngestorTest, PassReadsNewFilesRecordsFailuresAndForgetsVanishedOnes)
{
    const QString a = write("Docs/a.txt", "Alpha is the first letter.");
    write("Docs/b.txt", "Beta is the second letter.");
    write("Docs/bad.txt", "FAIL The file is broken.");
    write("Docs/picture.bin", "not read");
    auto pond = ingestor();
    QSignalSpy running(pond.get(), &PondIngestor::runningChanged);

    ingest(*pond, {folderUrl()});
    EXPECT_EQ(pond->progress().total, 3);
    EXPECT_EQ(pond->progress().done, 3);
    EXPECT_EQ(pond->progress().current, std::nullopt);
    EXPECT_EQ(pond->progress().failed, (std::map<QString, QString>{{"bad.txt", "The file is broken."}}));
    EXPECT_FALSE(pond->running());
    EXPECT_EQ(running.count(), 2);

    const std::optional<PondDocument> alpha = document(a);
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->status, "ready");
    EXPECT_EQ(alpha->title, "a");
    EXPECT_EQ(alpha->folder, folder());
    EXPECT_EQ(alpha->contentHash,
              QString::fromLatin1(QCryptographicHash::hash("Alpha is the first letter.", QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(alpha->size, 26);
    EXPECT_EQ(alpha->modifiedAt, modified(a));
    EXPECT_EQ(alpha->pages, std::nullopt);
    EXPECT_EQ(store->chunks(*alpha->id).size(), 1u);
    const std::optional<PondDocument> bad = document(dir.filePath("Docs/bad.txt"));
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, "failed");
    EXPECT_EQ(bad->error, "The file is broken.");

    // The failed file is unchanged: it is not read again and no longer shows as failed.
    QFile::remove(dir.filePath("Docs/b.txt"));
    const int parses = int(parser->parsed.size());
    ingest(*pond, {folderUrl()});
    EXPECT_EQ(paths(), (QStringList{"a.txt", "bad.txt"}));
    EXPECT_EQ(pond->progress(), IngestProgress{});
    EXPECT_EQ(parser->parsed.size(), parses);
}

TEST_F(PondIngestorTest, MoreTextThanADocumentMayGiveFailsTheFileAndThePassGoesOn)
{
    // Whichever parser gave it, the text goes no further than a rich document's would.
    const QString huge = write("Docs/huge.txt", QByteArray(DocumentText::maxTextLength + 1, 'x'));
    const QString small = write("Docs/small.txt", "Small is beautiful.");
    auto pond = ingestor();
    ingest(*pond, {folderUrl()});

    const QString tooLarge = QStringLiteral("Couldn't read it: The document is too large to be read.");
    EXPECT_EQ(pond->progress().failed, (std::map<QString, QString>{{"huge.txt", tooLarge}}));
    const std::optional<PondDocument> failed = document(huge);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, "failed");
    EXPECT_EQ(failed->error, tooLarge);
    EXPECT_TRUE(store->chunks(*failed->id).empty());
    const std::optional<PondDocument> read = document(small);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, "ready");
    EXPECT_EQ(store->chunks(*read->id).size(), 1u);
}

// The pages a reader left out are stored with the document it read; a document read again whole
// has none left, and a failed one never keeps them.
TEST_F(PondIngestorTest, PagesTheReaderLeftOutAreStoredWithTheDocument)
{
    const QString report = write("Docs/report.txt", "The report's pages that were read.");
    const QString broken = write("Docs/broken.txt", "FAIL Broken.");
    parser->leftOut = {{"report.txt", {3, 7}}, {"broken.txt", {2}}};
    auto pond = ingestor();
    ingest(*pond, {folderUrl()});
    ASSERT_TRUE(document(report));
    EXPECT_EQ(document(report)->status, "ready");
    EXPECT_EQ(document(report)->leftOutPages, (QList<int>{3, 7}));
    ASSERT_TRUE(document(broken));
    EXPECT_EQ(document(broken)->status, "failed");
    EXPECT_TRUE(document(broken)->leftOutPages.isEmpty());

    parser->leftOut.clear();
    write("Docs/report.txt", "The report, read again whole this time.");
    ingest(*pond, {folderUrl()});
    EXPECT_TRUE(document(report)->leftOutPages.isEmpty());
}

// The bytes this process has read so far, from files and pipes alike.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A file larger than any reader of the pond takes (the local reader's limit by kind, beside a
// parser that reads only ".txt") is refused by its size: neither read by a reader nor hashed
// whole, gigabytes as they may be (sparse files here, which cost no disk). A change to one is
// still seen, and a file that grows past its limit is refused on the next pass.
TEST_F(PondIngestorTest, FilesPastWhatAnyReaderTakesAreRefusedBySizeUnread)
{
    const auto resize = [](const QString &path, qint64 size) { ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0); };
    const struct {
        const char *file;
        qint64 size;
    } huge[] = {
        {"scan.pdf", LocalParser::maxPagedFileSize + 1},
        {"archive.pdf", 5LL * 1024 * 1024 * 1024},
        {"letter.doc", LocalParser::maxPagedFileSize + 1},
        {"photo.png", LocalParser::maxPictureFileSize + 1},
        {"page.html", DocumentText::maxMarkupFileSize + 1},
        {"notes.md", DocumentText::maxPlainTextFileSize + 1},
    };
    for (const auto &file : huge)
        resize(write(QStringLiteral("Docs/") + file.file, "%PDF-1.4"), file.size);
    const QString grows = write("Docs/grows.md", "# Plans\nA short note that will grow.");
    const QString small = write("Docs/small.txt", "Small is beautiful.");
    auto pond = ingestor(nullptr, nullptr, std::make_shared<LocalParser>());

    const QString tooLarge = QStringLiteral("Couldn't read it: The document is too large to be read.");
    qint64 before = bytesReadSoFar();
    ingest(*pond, {folderUrl()});
    EXPECT_LT(bytesReadSoFar() - before, 16LL * 1024 * 1024);
    std::map<QString, QString> refused;
    for (const auto &file : huge)
        refused[QString::fromLatin1(file.file)] = tooLarge;
    EXPECT_EQ(pond->progress().failed, refused);
    EXPECT_EQ(parser->parsed, QStringList{"small.txt"});
    EXPECT_EQ(document(small)->status, "ready");
    EXPECT_EQ(document(grows)->status, "ready");
    const QString archive = dir.filePath("Docs/archive.pdf");
    const PondDocument first = *document(archive);
    EXPECT_EQ(first.status, "failed");
    EXPECT_EQ(first.error, tooLarge);
    EXPECT_EQ(first.size, 5LL * 1024 * 1024 * 1024);
    EXPECT_EQ(first.contentHash.size(), 64);

    // A byte changed at the end of the refused file, and the readable note grown past its limit.
    QFile changed(archive);
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    ASSERT_TRUE(changed.seek(changed.size() - 1));
    changed.write("x");
    // Written out before the date is set: a write flushed at close would set the date again.
    ASSERT_TRUE(changed.flush());
    ASSERT_TRUE(changed.setFileTime(first.modifiedAt.addSecs(2), QFileDevice::FileModificationTime));
    changed.close();
    resize(grows, DocumentText::maxPlainTextFileSize + 1);
    before = bytesReadSoFar();
    ingest(*pond, {folderUrl()});
    EXPECT_LT(bytesReadSoFar() - before, 16LL * 1024 * 1024);
    EXPECT_EQ(pond->progress().failed, (std::map<QString, QString>{{"archive.pdf", tooLarge}, {"grows.md", tooLarge}}));
    EXPECT_NE(document(archive)->contentHash, first.contentHash);
    EXPECT_EQ(document(grows)->status, "failed");
    EXPECT_EQ(parser->parsed, QStringList{"small.txt"});
}

// A file listed as a regular file and then swapped for a FIFO before it is read fails with the
// reason; reading it used to wait for a writer for ever.
TEST_F(PondIngestorTest, AFifoSwappedInForAListedFileFailsItWithoutWaiting)
{
    const QString path = write("Docs/a.txt", "Listed as a file.");
    auto pond = ingestor();
    ingest(*pond, {folderUrl()});
    const std::optional<PondDocument> listed = document(path);
    ASSERT_TRUE(listed);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    const int parses = int(parser->parsed.size());
    Async::syncWait(pond->ingestFile(QUrl::fromLocalFile(path), folderUrl(), listed));
    const std::optional<PondDocument> failed = document(path);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, "failed");
    ASSERT_TRUE(failed->error);
    EXPECT_TRUE(failed->error->endsWith(QStringLiteral("it is not a regular file"))) << failed->error->toStdString();
    EXPECT_EQ(parser->parsed.size(), parses) << "no parser opens it again";
}

TEST_F(PondIngestorTest, ChangeTestUsesSizeAndDateAndATouchRewritesOnlyThem)
{
    const QString path = write("Docs/c.txt", "Some content that stays the same.");
    auto pond = ingestor();
    ingest(*pond, {folderUrl()});
    const PondDocument first = *document(path);
    const auto passages = store->chunkTexts(*first.id);

    struct Case {
        const char *name;
        qint64 shiftMs;
        qint64 sizeDelta;
        bool queued;
    };
    const Case cases[] = {
        {"date 0.005 s off", 5, 0, false},
        {"date 0.005 s early", -5, 0, false},
        {"date 0.01 s off", 10, 0, true},
        {"date 0.01 s early", -10, 0, true},
        {"one byte more", 0, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store->updateModified(path, first.modifiedAt.addMSecs(c.shiftMs), first.size + c.sizeDelta);
        ingest(*pond, {folderUrl()});
        EXPECT_EQ(pond->progress().total, c.queued ? 1 : 0);
        EXPECT_EQ(pond->progress().done, c.queued ? 1 : 0);
        if (c.queued) {
            // Same bytes: the size and date are rewritten, nothing else.
            EXPECT_EQ(*document(path), first);
            EXPECT_EQ(store->chunkTexts(*first.id), passages);
        }
        EXPECT_EQ(parser->parsed.size(), 1);
    }

    // A touch with a new date: queued, the document keeps everything but its date.
    const QDateTime later = first.modifiedAt.addSecs(3600);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(later, QFileDevice::FileModificationTime));
    }
    ingest(*pond, {folderUrl()});
    EXPECT_EQ(pond->progress().total, 1);
    PondDocument expected = first;
    expected.modifiedAt = later;
    EXPECT_EQ(*document(path), expected);
    EXPECT_EQ(parser->parsed.size(), 1);
}

TEST_F(PondIngestorTest, EmbedderChangeClearsVectorsAndTheSamePassRefillsThem)
{
    write("Docs/a.txt", "First document.");
    write("Docs/b.txt", "Second document.");
    auto first = std::make_shared<FakeEmbedder>("model-a");
    auto pond = ingestor(first);
    ingest(*pond, {folderUrl()});
    EXPECT_EQ(store->metaValue("embedder"), "model-a");
    EXPECT_EQ(store->vectorCount(), 2);
    EXPECT_EQ(first->batches, (std::vector<int>{1, 1})); // one call per document, nothing left to fill

    auto second = std::make_shared<FakeEmbedder>("model-b");
    auto again = ingestor(second);
    ingest(*again, {folderUrl()});
    EXPECT_EQ(again->progress().total, 0);
    EXPECT_EQ(store->metaValue("embedder"), "model-b");
    EXPECT_EQ(second->batches, (std::vector<int>{2}));
    EXPECT_EQ(withVectors(), 2);
    EXPECT_EQ(store->vectorCount(), 2);

    ingest(*again, {folderUrl()});
    EXPECT_EQ(second->batches, (std::vector<int>{2}));
}

TEST_F(PondIngestorTest, BackfillEmbedsSixtyFourAtATimeAndStopsAtAShortReply)
{
    seed("Long", 130);
    auto embedder = std::make_shared<FakeEmbedder>();
    auto pond = ingestor(embedder);
    Async::syncWait(pond->backfillEmbeddings());
    EXPECT_EQ(embedder->batches, (std::vector<int>{64, 64, 2}));
    EXPECT_EQ(withVectors(), 130);
    EXPECT_EQ(store->vectorCount(), 130);

    store->clearEmbeddings();
    auto shortReplies = std::make_shared<FakeEmbedder>();
    shortReplies->shortBy = 1;
    auto other = ingestor(shortReplies);
    Async::syncWait(other->backfillEmbeddings());
    EXPECT_EQ(shortReplies->batches, (std::vector<int>{64}));
    EXPECT_EQ(withVectors(), 0);
    EXPECT_EQ(store->vectorCount(), 0);
}

TEST_F(PondIngestorTest, SearchRanksByTextWhateverTheEmbedderDoesAndSkipsBlankQueries)
{
    seed("Otters", 3, "otters swim in the pond");
    seed("Herons", 3, "herons stand by the pond");
    auto embedder = std::make_shared<FakeEmbedder>();
    auto pond = ingestor(embedder);
    Async::syncWait(pond->backfillEmbeddings());
    embedder->batches.clear();
    embedder->texts.clear();

    {
        StatementCounter statements(*store);
        EXPECT_TRUE(Async::syncWait(pond->search(" \n\t ", 5)).empty());
        EXPECT_EQ(statements.count, 0);
        EXPECT_TRUE(embedder->batches.empty());
    }

    const std::vector<SearchHit> hits = Async::syncWait(pond->search("  otters\n", 2));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].title, "Otters");
    EXPECT_EQ(embedder->texts, std::vector<QString>{"otters"});

    embedder->fail = true;
    const std::vector<SearchHit> textOnly = Async::syncWait(pond->search("herons", 10));
    ASSERT_EQ(textOnly.size(), 3u);
    EXPECT_EQ(textOnly[0].title, "Herons");

    auto plain = ingestor();
    EXPECT_EQ(Async::syncWait(plain->search("herons", 10)).size(), 3u);
}

TEST_F(PondIngestorTest, ThePondChatRetrievesThroughTheIngestor)
{
    seed("Otters", 2, "otters swim in the pond");
    auto pond = ingestor();
    PondChat chat(PondChat::searchOf(pond.get()), store, nullptr, std::nullopt);
    chat.ask("otters");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chat.answering(); }, 30000));
    ASSERT_EQ(chat.turns().size(), 1u);
    ASSERT_FALSE(chat.turns()[0].sources.empty());
    EXPECT_EQ(chat.turns()[0].sources.at(1).title, "Otters");

    // A chat that outlives its pond's ingestor finds nothing rather than crashing.
    pond.reset();
    chat.ask("otters again");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chat.answering(); }, 30000));
    ASSERT_EQ(chat.turns().size(), 2u);
    EXPECT_TRUE(chat.turns()[1].sources.empty());
}

// ---- Decisions that hold over the plain behaviour ----------------------------------------------

TEST_F(PondIngestorTest, RequestsDuringAPassAreFollowedByExactlyOneMorePass)
{
    write("Docs/a.txt", "First.");
    auto embedder = std::make_shared<FakeEmbedder>();
    auto pond = ingestor(embedder);
    parser->gate->close();
    QCoro::Task<void> first = pond->ingest({folderUrl()});
    ASSERT_TRUE(waitFor([&] { return parser->gate->waiting == 1; }));
    EXPECT_TRUE(pond->running());

    write("Docs/b.txt", "Arrived while the first pass was reading.");
    QCoro::Task<void> second = pond->ingest({folderUrl()});
    QCoro::Task<void> third = pond->ingest({folderUrl()});
    EXPECT_TRUE(second.isReady());
    EXPECT_TRUE(third.isReady());

    parser->gate->release();
    Async::syncWait(std::move(first));
    EXPECT_EQ(embedder->identifierCalls, 2); // one look at the embedder per pass
    EXPECT_EQ(paths(), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(parser->parsed, (QStringList{"a.txt", "b.txt"}));
    EXPECT_FALSE(pond->running());
    EXPECT_FALSE(pond->reading());
}

TEST_F(PondIngestorTest, AFolderThatCannotBeListedLosesNoDocuments)
{
    write("A/a1.txt", "one");
    write("A/a2.txt", "two");
    write("B/b1.txt", "three");
    auto pond = ingestor();
    ingest(*pond, {folderUrl("A"), folderUrl("B")});
    ASSERT_EQ(paths(), (QStringList{"a1.txt", "a2.txt", "b1.txt"}));

    // B is unmounted and a file of A was deleted: only the deleted file goes.
    ASSERT_TRUE(QDir(dir.path()).rename("B", "B-away"));
    QFile::remove(dir.filePath("A/a1.txt"));
    ingest(*pond, {folderUrl("A"), QUrl::fromLocalFile(dir.filePath("B"))});
    EXPECT_EQ(paths(), (QStringList{"a2.txt", "b1.txt"}));

    // A stale folder keeps its documents however often it is passed over.
    ingest(*pond, {folderUrl("A"), QUrl::fromLocalFile(dir.filePath("B"))});
    EXPECT_EQ(paths(), (QStringList{"a2.txt", "b1.txt"}));

    // B taken out of the pond: its documents go, while A's stay.
    ingest(*pond, {folderUrl("A")});
    EXPECT_EQ(paths(), QStringList{"a2.txt"});
}

TEST_F(PondIngestorTest, AFileBelongsToTheFolderItIsInsideNotToATextPrefix)
{
    const QString path = write("Docs2/x.txt", "In the second folder.");
    auto pond = ingestor();
    ingest(*pond, {folderUrl("Docs"), folderUrl("Docs2")});
    ASSERT_TRUE(document(path));
    EXPECT_EQ(document(path)->folder, folder("Docs2"));
}

TEST_F(PondIngestorTest, ASavedDocumentStaysSavedWhenTheVectorReloadFails)
{
    const QString path = write("Docs/a.txt", "Saved, then the reload fails.");
    auto pond = ingestor(std::make_shared<FakeEmbedder>());

    // Reading passage vectors now fails while writing passages still works: the store's
    // connection refuses every statement that reads the vector column.
    sqlite3 *handle = store->db->read([](Db::Connection &db) { return db.handle(); });
    const auto denyVectorReads = [](void *, int action, const char *table, const char *column, const char *, const char *) {
        const bool vectors = action == SQLITE_READ && table && column && std::strcmp(table, "chunks") == 0
            && std::strcmp(column, "embedding") == 0;
        return vectors ? SQLITE_DENY : SQLITE_OK;
    };
    sqlite3_set_authorizer(handle, denyVectorReads, nullptr);
    Async::syncWait(pond->ingestFile(QUrl::fromLocalFile(path), folderUrl(), std::nullopt));
    EXPECT_ANY_THROW(store->reloadVectors());
    sqlite3_set_authorizer(handle, nullptr, nullptr);

    const std::optional<PondDocument> saved = document(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, "ready");
    EXPECT_EQ(saved->error, std::nullopt);
    EXPECT_EQ(store->chunks(*saved->id).size(), 1u);
    EXPECT_EQ(withVectors(), 1);
    EXPECT_TRUE(pond->progress().failed.empty());
}

// A file that comes while another program holds the pond's write lock is no failure of the file:
// the pass keeps what it read, names the file it waits to store, and stores it once the lock ends.
TEST_F(PondIngestorTest, AFileReadWhileAnotherProgramHoldsThePondIsStoredOnceItFrees)
{
    write("Docs/a.txt", "Alpha is the first letter.");
    auto pond = ingestor();
    ingest(*pond, {folderUrl()});
    ASSERT_EQ(paths(), QStringList{"a.txt"});
    const QString added = write("Docs/new letter.txt", "Beta is the second letter.");

    auto held = std::make_unique<HeldWriteLock>(dir.filePath("pond.vesk"));
    bool ended = false;
    auto pass = [](PondIngestor *ingestor, std::vector<QUrl> folders, bool *done) -> QCoro::Task<void> {
        co_await ingestor->ingest(std::move(folders));
        *done = true;
    };
    Async::detach(pass(pond.get(), {folderUrl()}, &ended));
    ASSERT_TRUE(waitFor([&] { return pond->waitingForPond() == std::optional<QString>("new letter.txt"); }));
    EXPECT_TRUE(pond->running());
    EXPECT_TRUE(pond->progress().failed.empty()) << pond->progress().failed.begin()->second.toStdString();
    EXPECT_FALSE(ended);

    held->release();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_EQ(pond->waitingForPond(), std::nullopt);
    EXPECT_TRUE(pond->progress().failed.empty());
    const std::optional<PondDocument> stored = document(added);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, "ready");
    EXPECT_EQ(store->chunks(*stored->id).size(), 1u);
    EXPECT_EQ(paths(), (QStringList{"a.txt", "new letter.txt"}));
}

} // namespace
