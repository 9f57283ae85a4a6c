/*
 * Checks how a pond sends passages to an extractor in batches, stores the findings and marks
 * documents as mapped. Tests seed documents or write files, build an ingestor over the fixture's
 * store, and start a pass with mapGraph or through ingest. The recorded calls show what was sent,
 * while the graph tables and progress show what was kept. Where a test needs calls held in flight,
 * it closes the extractor's gate before starting the pass and must open it again before waiting
 * for the pass to end.
 */
#include "IngestFixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <ctime>

using namespace IngestTesting;

namespace {

class GraphMappingTest : public IngestFixture {
protected:
    // Runs before each test body, so the ontology is in the store before a pass can start.
    GraphMappingTest() { store->saveOntology(Ontology::templateNamed("general")); }

    // Shared with the ingestor, so a test can change its settings or read its calls while a pass
    // is under way.
    std::shared_ptr<RecordingExtractor> extractor = std::make_shared<RecordingExtractor>();

    // A ready document whose passages read "<title> passage <n>"; gives its id.
    qint64 seed(const QString &title, int passages) { return IngestFixture::seed(title, passages, title + " passage"); }
    // Reads the document from the store again at each call, so it shows the present state. The id
    // must belong to a stored document, as the result is dereferenced unchecked.
    bool mapped(qint64 id) { return store->document(id)->graphAt.has_value(); }
    std::vector<int> callSizes()
    {
        std::vector<int> sizes;
        for (const auto &call : extractor->calls)
            sizes.push_back(int(call.size()));
        return sizes;
    }
};

// Forty passages at 16 to a call make 16 + 16 + 8. The second and third calls start at passages 16
// and 32, and neither repeats the title.
TEST_F(GraphMappingTest, SendsADocumentInBatchesWithTheTitleOnlyOnTheFirstText)
{
    const qint64 id = seed("Minutes", 40);
    // A document without passages causes no call, yet it must end up mapped and count towards the
    // total, or it would stay pending for good.
    const qint64 empty = seed("Empty", 0);
    auto pond = ingestor(nullptr, extractor);
    Async::syncWait(pond->mapGraph());

    EXPECT_EQ(callSizes(), (std::vector<int>{16, 16, 8}));
    EXPECT_EQ(extractor->calls[0][0], "Minutes.\n\nMinutes passage 0");
    EXPECT_EQ(extractor->calls[0][1], "Minutes passage 1");
    EXPECT_EQ(extractor->calls[1][0], "Minutes passage 16");
    EXPECT_EQ(extractor->calls[2][0], "Minutes passage 32");
    EXPECT_TRUE(mapped(id));
    EXPECT_TRUE(mapped(empty));
    // The recording extractor finds one differently named thing in each text, so the number of
    // entities equals the number of passages stored.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM entities"), 40);
    EXPECT_EQ(store->metaValue("extractor"), "recording-1");
    EXPECT_EQ(pond->graphProgress().total, 2);
    EXPECT_EQ(pond->graphProgress().done, 2);
    EXPECT_EQ(pond->graphProgress().current, std::nullopt);
    EXPECT_EQ(pond->pendingGraphCount(), 0);
}

TEST_F(GraphMappingTest, AFailingBatchKeepsEarlierFindingsAndLeavesTheDocumentPending)
{
    const qint64 id = seed("Minutes", 40);
    // Calls count from one, so the batch with passages 16 to 31 fails. The third batch is then not
    // sent, and the 16 findings of the first stay stored.
    extractor->failOnCall = 2;
    auto pond = ingestor(nullptr, extractor);
    Async::syncWait(pond->mapGraph());

    EXPECT_EQ(callSizes(), (std::vector<int>{16, 16}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM entities"), 16);
    EXPECT_FALSE(mapped(id));
    EXPECT_EQ(pond->graphProgress().failed, (std::map<QString, QString>{{"Minutes", "The graph service is down."}}));
    // A failed document still counts as done for the progress, though it is not marked as mapped.
    EXPECT_EQ(pond->graphProgress().done, 1);

    // The next pass sends every batch again.
    extractor->failOnCall = -1;
    // Cleared so that the sizes below describe the second pass alone.
    extractor->calls.clear();
    Async::syncWait(pond->mapGraph());
    EXPECT_EQ(callSizes(), (std::vector<int>{16, 16, 8}));
    EXPECT_TRUE(mapped(id));
}

TEST_F(GraphMappingTest, PausingLetsTheCurrentDocumentFinish)
{
    const qint64 first = seed("First", 20);
    const qint64 second = seed("Second", 5);
    auto pond = ingestor(nullptr, extractor);
    // Pauses during the very first call, when 4 of the 20 passages of First are still unsent. They
    // must go out all the same, because a pause takes effect between documents and not between
    // batches.
    extractor->onCall = [&pond](int) { pond->setGraphPaused(true); };
    Async::syncWait(pond->mapGraph());

    EXPECT_EQ(callSizes(), (std::vector<int>{16, 4}));
    EXPECT_TRUE(mapped(first));
    EXPECT_FALSE(mapped(second));
    EXPECT_EQ(pond->graphProgress().total, 2);
    // Second stays in the total while paused, so the progress reads one of two.
    EXPECT_EQ(pond->graphProgress().done, 1);
    EXPECT_EQ(pond->graphProgress().current, std::nullopt);
}

TEST_F(GraphMappingTest, AnExtractorChangeWhilePausedResetsTheGraph)
{
    seed("First", 3);
    seed("Second", 3);
    auto pond = ingestor(nullptr, extractor);
    Async::syncWait(pond->mapGraph());
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM entities"), 6);
    ASSERT_EQ(pond->pendingGraphCount(), 0);

    // Paused before the extractor is swapped: otherwise the pass would fill the graph again at
    // once, and the empty tables of the reset could not be seen.
    pond->setGraphPaused(true);
    auto other = std::make_shared<RecordingExtractor>();
    // The name serves as the version kept under "extractor" in the store. A differing version is
    // what makes the old findings stale.
    other->name = "recording-2";
    pond->setGraphExtractor(other);
    Async::syncWait(pond->mapGraph());
    EXPECT_TRUE(other->calls.empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM entities"), 0);
    EXPECT_EQ(store->metaValue("extractor"), "recording-2");
    // The reset also takes the mapped mark off both documents, so they will be sent to the new
    // extractor once the pause ends.
    EXPECT_EQ(pond->pendingGraphCount(), 2);
}

TEST_F(GraphMappingTest, ASecondRequestWhileMappingStartsNoSecondPass)
{
    const qint64 id = seed("Minutes", 20);
    auto pond = ingestor(nullptr, extractor);
    // With the gate closed the first call parks, which keeps the pass under way for as long as the
    // test needs.
    extractor->gate->close();
    QCoro::Task<void> first = pond->mapGraph();
    ASSERT_TRUE(waitFor([&] { return extractor->gate->waiting == 1; }));
    EXPECT_TRUE(pond->mapping());

    QCoro::Task<void> second = pond->mapGraph();
    // Ready while the first pass is still parked: the second request returns at once and does not
    // wait for it.
    EXPECT_TRUE(second.isReady());
    extractor->gate->release();
    Async::syncWait(std::move(first));

    EXPECT_EQ(callSizes(), (std::vector<int>{16, 4}));
    EXPECT_TRUE(mapped(id));
    EXPECT_FALSE(pond->mapping());
    // Twenty passages with one finding each give 20 mentions, so none was stored twice.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM mentions"), 20);
}

TEST_F(GraphMappingTest, CallsUnderWayAtOnceAreStoredInTheOrderOfThePassages)
{
    const qint64 first = seed("First", 40); // batches of 16, 16 and 8
    const qint64 second = seed("Second", 5);
    // Both the extractor's own limit and the pond's number of readers are set to three, one for
    // each batch of First.
    extractor->atOnce = 3;
    auto pond = ingestor(nullptr, extractor);
    pond->setReaders(3);
    extractor->gate->close();
    QCoro::Task<void> pass = pond->mapGraph();
    ASSERT_TRUE(waitFor([&] { return extractor->gate->waiting == 3; })) << "the three batches were not asked at once";
    EXPECT_EQ(callSizes(), (std::vector<int>{16, 16, 8}));
    // All three calls have been sent but none has answered, so nothing may be in the tables yet.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM entities"), 0);

    // The last call answers first.
    extractor->gate->open = true;
    auto parked = std::move(extractor->gate->parked);
    for (auto completion = parked.rbegin(); completion != parked.rend(); ++completion)
        completion->resolve();
    Async::syncWait(std::move(pass));

    EXPECT_EQ(callSizes(), (std::vector<int>{16, 16, 8, 5}));
    EXPECT_TRUE(mapped(first));
    EXPECT_TRUE(mapped(second));
    // Builds "Topic 1-0" to "Topic 1-15", then "Topic 2-0" and so on up to "Topic 4-4": the call
    // number, then the place of the text in that call.
    QStringList expected;
    for (const auto &[call, size] : std::vector<std::pair<int, int>>{{1, 16}, {2, 16}, {3, 8}, {4, 5}})
        for (int i = 0; i < size; ++i)
            expected << QStringLiteral("Topic %1-%2").arg(call).arg(i);
    // Ids grow as rows are inserted, so reading by id shows the order of storing, which must be
    // that of the passages although the answers came in reverse.
    const QStringList names = store->db->read([](Db::Connection &db) {
        Db::Statement rows = db.prepare("SELECT name FROM entities ORDER BY id");
        QStringList out;
        while (rows.step())
            out << rows.value<QString>(0);
        return out;
    });
    EXPECT_EQ(names, expected);
    EXPECT_EQ(pond->graphProgress().done, 2);
    EXPECT_EQ(pond->graphProgress().current, std::nullopt);
}

// With several calls in flight, a batch after the failed one may well succeed. Its findings must
// still be dropped, so that the stored graph does not depend on how many calls run at once.
TEST_F(GraphMappingTest, AFailedCallAmongOthersEndsItsDocumentWhereOneCallAtATimeWould)
{
    const qint64 first = seed("First", 40);
    const qint64 second = seed("Second", 5);
    extractor->atOnce = 4;
    extractor->failOnCall = 2;
    auto pond = ingestor(nullptr, extractor);
    pond->setReaders(4);
    Async::syncWait(pond->mapGraph());

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM entities"), 16 + 5); // the first batch of First, and Second
    EXPECT_FALSE(mapped(first));
    EXPECT_TRUE(mapped(second));
    EXPECT_EQ(pond->graphProgress().failed, (std::map<QString, QString>{{"First", "The graph service is down."}}));
    EXPECT_EQ(pond->graphProgress().done, 2);
}

// Every row of the graph tables, in id (or insertion) order.
QStringList graphRows(PondStore &store)
{
    return store.db->read([](Db::Connection &db) {
        QStringList out;
        // Each query gives exactly seven columns, padded with empty strings, so one loop can read
        // them all. The leading letter names the table. The mapping time is reduced to set or not
        // set, because the time itself differs between runs.
        for (const char *sql : {"SELECT 'e', id, type, name, normalized, aliases, mention_count FROM entities ORDER BY id",
                                "SELECT 'm', rowid, entity_id, chunk_id, '', '', '' FROM mentions ORDER BY rowid",
                                "SELECT 'r', id, source_id, target_id, type, chunk_id, '' FROM relations ORDER BY id",
                                "SELECT 'p', id, kind, a_id, b_id, reason, status FROM proposals ORDER BY id",
                                "SELECT 'd', id, graph_at IS NOT NULL, '', '', '', '' FROM documents ORDER BY id"}) {
            Db::Statement rows = db.prepare(sql);
            while (rows.step()) {
                QStringList fields;
                for (int column = 0; column < 7; ++column)
                    fields << rows.value<QString>(column);
                // A mapped document with id 5 becomes "d|5|1||||".
                out << fields.join(QLatin1Char('|'));
            }
        }
        return out;
    });
}

// Maps the same pond with one, four and eight readers and compares every graph row, ids included.
// Even a different order of storing would show up as a difference.
TEST_F(GraphMappingTest, APassOnEveryCoreStoresWhatOneCallAtATimeStores)
{
    const QStringList sentences = {
        "Dr. Jane Smith met Bob Jones at the offices of Acme Holdings Ltd in Leeds on 3 May 2024.",
        "The tenant shall pay the annual rent of £24,500 in four equal instalments.",
        "The University of Leeds and the City Council agreed a three-year research partnership.",
        "Mrs Patel asked whether the insurance policy covers flood damage to the basement.",
        "In Paris, the delegation of Globex Corporation discussed energy prices with Maria Ruiz.",
        "Jane Smith wrote to J. Smith and to Smith & Partners LLP about the Berlin office on 12 June 2023.",
    };
    // Documents of one to forty passages, some names shared between them and some their own.
    const auto fill = [&](PondStore &target) {
        target.saveOntology(Ontology::templateNamed("general"));
        for (int d = 0; d < 9; ++d) {
            PondDocument document;
            document.path = QStringLiteral("/seed/report-%1.txt").arg(d);
            document.folder = QStringLiteral("/seed");
            document.title = QStringLiteral("Report %1").arg(d);
            document.modifiedAt = document.ingestedAt = QDateTime(QDate(2024, 5, 1), QTime(9, d), Qt::UTC);
            std::vector<PondChunk> chunks;
            // Gives 1, 14, 27, 40, 0, 26, 39, 12 and 25 passages for documents 0 to 8, so the set
            // holds documents shorter than a batch, longer than one, and one that is empty.
            const int passages = d == 4 ? 0 : 1 + (d * 13) % 40;
            for (int i = 0; i < passages; ++i) {
                // For document 2, passage 3 this picks sentences 5 and 0, counted from zero. The
                // sentences repeat across documents, so the same names turn up in many passages.
                QString text = sentences[(d + i) % sentences.size()] + QLatin1Char(' ') + sentences[(d * i) % sentences.size()];
                // Passage 8 of document 2 adds "Contact Person1 Lastname2 at Company2 Ltd." Last
                // names belong to one document, while companies are shared by all that have enough
                // passages.
                text += QStringLiteral(" Contact Person%1 Lastname%2 at Company%3 Ltd.").arg(i % 7).arg(d).arg(i % 3);
                chunks.push_back({i, std::nullopt, text, 40, std::nullopt});
            }
            target.saveDocument(document, chunks);
        }
    };
    const auto mapWith = [&](int readers) {
        // A new folder and store for each run, so ids start afresh and rows can be compared as
        // they are.
        QTemporaryDir folder;
        auto target = PondStore::open(folder.filePath(QStringLiteral("pond.vesk")));
        fill(*target);
        PondIngestor pond(target, parser, nullptr, nullptr, nullptr, std::make_shared<DeviceExtractor>(), Chunker{});
        pond.setReaders(readers);
        Async::syncWait(pond.mapGraph());
        EXPECT_TRUE(pond.graphProgress().failed.empty());
        EXPECT_EQ(pond.pendingGraphCount(), 0);
        return graphRows(*target);
    };
    const QStringList serial = mapWith(1);
    // Guards the comparison: two empty graphs would be equal too, so the serial run must first
    // have found a fair number of entities and mentions.
    ASSERT_GT(serial.filter(QRegularExpression("^e\\|")).size(), 20);
    ASSERT_GT(serial.filter(QRegularExpression("^m\\|")).size(), 100);
    EXPECT_EQ(mapWith(4), serial);
    EXPECT_EQ(mapWith(8), serial);
}

// A word of letters for a number: 0 gives "a", 27 gives "bb".
QString letters(int n)
{
    QString word;
    // Writes the number in base 26 with "a" as zero, lowest digit first, each put in front of the
    // last: 26 gives "a", then "ba". The loop body runs before the test so that 0 still yields a
    // letter.
    do {
        word.prepend(QChar(u'a' + n % 26));
        n /= 26;
    } while (n > 0);
    return word;
}

// Finds, in each text, twelve people whose names share first and last names with many others.
class CrowdExtractor : public GraphExtractor {
public:
    QString version() const override { return QStringLiteral("crowd-1"); }
    int chunksPerCall() const override { return 16; }
    QCoro::Task<std::vector<Findings>> extract(std::vector<QString> texts, Ontology) override
    {
        std::vector<Findings> out;
        for (const QString &text : texts) {
            Findings found;
            // With the counter at 0, a text of 18 characters yields "Givena s aford", then "Givenb
            // s bford". The last names come from the same series as those the test below puts in
            // the graph, so new people resemble old ones.
            for (int k = 0; k < 12; ++k)
                found.entities.push_back({"Given" + letters(k) + " " + letters(text.size() % 97) + " " + letters(counter++ % 400) + "ford",
                                          QStringLiteral("Person")});
            out.push_back(std::move(found));
        }
        co_return out;
    }

private:
    // Runs on across texts and calls, so last names start over after 400 people and not with each
    // text.
    int counter = 0;
};

TEST_F(GraphMappingTest, TheMainThreadKeepsAnsweringWhileAPondOfTwentyThousandThingsIsMapped)
{
    // 20,000 people already in the graph, mentioned by a document that is mapped.
    const qint64 held = seed("Held", 1);
    // Marked as mapped so that the pass leaves this document alone and works only on the four
    // reports.
    store->markGraphed(held, QDateTime::currentDateTimeUtc());
    store->db->write([&](Db::Connection &db) {
        const qint64 chunk = [&] {
            Db::Statement row = db.prepare("SELECT id FROM chunks WHERE document_id = ?");
            row.bindAll(held);
            row.step();
            return row.value<qint64>(0);
        }();
        // Prepared once and bound anew for each row, which spares parsing the same two statements
        // 20,000 times.
        Db::Statement entity = db.prepare("INSERT INTO entities(type, name, normalized, mention_count) VALUES ('Person', ?, ?, 1)");
        Db::Statement mention = db.prepare("INSERT INTO mentions(entity_id, chunk_id) VALUES (?, ?)");
        for (int i = 0; i < 20000; ++i) {
            // Fifty first names are shared out, while each last name is used once: 60 gives
            // "Givenk ciford".
            const QString name = "Given" + letters(i % 50) + " " + letters(i) + "ford";
            entity.bindAll(name, name.toLower());
            entity.run();
            mention.bindAll(db.lastInsertRowId(), chunk);
            mention.run();
        }
    });
    store->setMeta("extractor", "crowd-1"); // the graph was made by this extractor: no reset
    // Four reports of 20 passages with twelve people in each passage bring 960 findings to match
    // against the 20,000.
    for (int d = 0; d < 4; ++d)
        seed(QStringLiteral("Report %1").arg(d), 20);

    auto pond = ingestor(nullptr, std::make_shared<CrowdExtractor>());
    // Every statement the store runs, with whether it ran on the main thread.
    struct Trace {
        // Atomic because the trace callback runs on whichever thread executes the statement.
        std::atomic<int> onMain{0};
        std::atomic<int> elsewhere{0};
    } trace;
    sqlite3 *handle = store->db->read([](Db::Connection &db) { return db.handle(); });
    // SQLite takes a plain function pointer, so the lambda captures nothing and reaches the
    // counters through the context argument.
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void *context, void *, void *) {
            auto *t = static_cast<Trace *>(context);
            ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? t->onMain : t->elsewhere);
            return 0;
        },
        &trace);

    // The main thread's own work between two ticks of a 5 ms timer: the processor time it spent
    // (a shared machine may keep a ready thread waiting; that wait is not work of the pass).
    auto threadTime = [] {
        // The clock belongs to the calling thread, so this must be called on the main thread. It
        // gives whole milliseconds: 1 s and 2,500,000 ns make 1002.
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    };
    QElapsedTimer clock;
    // The work mark starts at the processor time already spent, or the first tick would count the
    // whole setup as one long stretch.
    qint64 lastWall = 0, lastWork = threadTime(), longestWall = 0, longestWork = 0;
    QTimer ticker;
    ticker.setInterval(5);
    // Ticks can only arrive while the wait below runs the event loop, so a blocked main thread
    // shows as a gap: ticks at 5 and 45 ms record a wait of 40 ms.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 wall = clock.elapsed(), work = threadTime();
        longestWall = std::max(longestWall, wall - lastWall);
        longestWork = std::max(longestWork, work - lastWork);
        lastWall = wall;
        lastWork = work;
    });
    clock.start();
    ticker.start();
    Async::syncWait(pond->mapGraph());
    ticker.stop();
    // Taken off before the checks below, whose own statements must not be counted, and before the
    // counters go out of scope.
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);

    EXPECT_EQ(pond->pendingGraphCount(), 0);
    EXPECT_TRUE(pond->graphProgress().failed.empty());
    EXPECT_GT(scalar("SELECT COUNT(*) FROM entities"), 20000);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM proposals"), 0);
    EXPECT_EQ(trace.onMain.load(), 0) << "the pass ran statements on the main thread";
    // Shows that the trace was really in place; without this, a count of zero on the main thread
    // would prove nothing.
    EXPECT_GT(trace.elsewhere.load(), 1000);
    // Times are shown, not judged: a shared, sanitised build is no clock.
    std::printf("longest wait between ticks: %lld ms, longest stretch of main-thread work: %lld ms\n",
                static_cast<long long>(longestWall), static_cast<long long>(longestWork));
}

// Holds the mapping of one document at the gate while a second ingest reads changed files. Reading
// and searching must go on meanwhile, and the mapping must then continue with the files as they
// are by that time.
TEST_F(GraphMappingTest, FilesChangedWhileMappingAreReadBeforeTheNextDocumentAndSearchableAtOnce)
{
    write("Docs/first.txt", "First notes about otters.");
    const QString gone = write("Docs/gone.txt", "Notes that are deleted while the graph is mapped.");
    const QString second = write("Docs/second.txt", "Second notes about herons.");
    auto pond = ingestor(nullptr, extractor);
    extractor->gate->close();
    QCoro::Task<void> first = pond->ingest({folderUrl()});
    ASSERT_TRUE(waitFor([&] { return extractor->gate->waiting == 1; })); // mapping "first"
    EXPECT_TRUE(pond->mapping());

    // Edits while the first document is being mapped: one file added, one changed, one deleted.
    const QString added = write("Docs/added.txt", "Flibbertigibbet arrived while the graph was mapped.");
    write("Docs/second.txt", "Second notes about herons, edited later.");
    QFile::remove(gone);
    QCoro::Task<void> edits = pond->ingest({folderUrl()});
    ASSERT_TRUE(waitFor([&] { return edits.isReady(); })) << "the reading waited for the mapping";
    // Still only the parked call for "first": the new files have been read, but their mapping
    // waits its turn.
    EXPECT_EQ(extractor->calls.size(), 1u);
    EXPECT_TRUE(pond->running());
    EXPECT_FALSE(document(gone));
    // Found by search although its document has not been mapped yet, so searching does not depend
    // on the graph.
    const std::vector<SearchHit> hits = Async::syncWait(pond->search(QStringLiteral("Flibbertigibbet"), 5));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().path, added);
    EXPECT_EQ(Async::syncWait(pond->search(QStringLiteral("edited"), 5)).front().path, second);

    extractor->gate->release();
    Async::syncWait(std::move(first));
    // The same mapping pass took up what was read meanwhile, and never the deleted document.
    QStringList sent;
    for (const auto &call : extractor->calls)
        for (const QString &text : call)
            sent << text;
    // "second" goes out once, with its edited text, and "added" joins at the end. The pass
    // therefore cannot rely on a list of documents and texts fixed at its start.
    EXPECT_EQ(sent, (QStringList{"first.\n\nFirst notes about otters.", "second.\n\nSecond notes about herons, edited later.",
                                 "added.\n\nFlibbertigibbet arrived while the graph was mapped."}));
    EXPECT_EQ(pond->pendingGraphCount(), 0);
    EXPECT_EQ(pond->graphProgress().done, 3);
    // Counts first, second and added; the deleted file is no longer part of the total.
    EXPECT_EQ(pond->graphProgress().total, 3);
    EXPECT_FALSE(pond->mapping());
    EXPECT_FALSE(pond->running());
}

// A document read again while it is being mapped is mapped again with its new text: the mapping of
// the old text marks only that version as mapped.
TEST_F(GraphMappingTest, ADocumentEditedWhileItIsMappedIsMappedAgainWithItsNewText)
{
    write("Docs/first.txt", "First notes about otters.");
    auto pond = ingestor(nullptr, extractor);
    extractor->gate->close();
    QCoro::Task<void> first = pond->ingest({folderUrl()});
    ASSERT_TRUE(waitFor([&] { return extractor->gate->waiting == 1; }));
    // Same path, new text, written while the call with the old text is parked. The edit must be
    // read before the gate opens, so that the old answer arrives for a version that has been
    // replaced.
    write("Docs/first.txt", "First notes about otters, edited while they were mapped.");
    QCoro::Task<void> edit = pond->ingest({folderUrl()});
    ASSERT_TRUE(waitFor([&] { return edit.isReady(); }));
    extractor->gate->release();
    Async::syncWait(std::move(first));
    // Waits for the pond to fall idle as well, so that the repeated mapping is over before the
    // calls are read, whichever task carries it.
    ASSERT_TRUE(waitFor([&] { return !pond->mapping() && !pond->running(); }));
    QStringList sent;
    for (const auto &call : extractor->calls)
        for (const QString &text : call)
            sent << text;
    // Both versions were sent, old then new. Had the late answer marked the document as mapped,
    // the second text would be missing here.
    EXPECT_EQ(sent, (QStringList{"first.\n\nFirst notes about otters.",
                                 "first.\n\nFirst notes about otters, edited while they were mapped."}));
    EXPECT_EQ(pond->pendingGraphCount(), 0);
}

} // namespace
