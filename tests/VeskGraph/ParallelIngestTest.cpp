// A pass that reads many files at once stores exactly what a pass reading one file at a time
// stores: the same documents, passages, vectors and failures.

#include "IngestFixture.h"

#include "VeskGraph/DeviceEmbedder.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/ReaderPool.h"
#include "QtPrinters.h"
#include "TextPdf.h"

#include <QCryptographicHash>
#include <QScopeGuard>

#include <atomic>
#include <thread>

using namespace IngestTesting;

namespace {

// Everything stored of a pond that does not depend on when it was read, as text lines.
QStringList contents(PondStore &store)
{
    return store.db->read([](Db::Connection &db) {
        QStringList lines;
        Db::Statement documents = db.prepare(
            "SELECT path, folder, title, content_hash, size, pages, summary, status, error FROM documents ORDER BY path");
        while (documents.step()) {
            QStringList fields;
            for (int column = 0; column < 9; ++column)
                fields << documents.value<std::optional<QString>>(column).value_or(QStringLiteral("<null>"));
            lines << fields.join(QLatin1Char('|'));
        }
        Db::Statement passages = db.prepare(
            "SELECT d.path, c.ord, c.page, c.text, c.token_count, hex(c.embedding) FROM chunks c "
            "JOIN documents d ON d.id = c.document_id ORDER BY d.path, c.ord");
        while (passages.step()) {
            QStringList fields;
            for (int column = 0; column < 6; ++column)
                fields << passages.value<std::optional<QString>>(column).value_or(QStringLiteral("<null>"));
            lines << fields.join(QLatin1Char('|'));
        }
        return lines;
    });
}

// Every passage is in the full-text index, with its text, once a pass has ended.
void expectFullTextComplete(PondStore &store)
{
    store.db->write([](Db::Connection &db) {
        Db::Statement counts = db.prepare("SELECT (SELECT COUNT(*) FROM chunks_fts_docsize), (SELECT COUNT(*) FROM chunks)");
        ASSERT_TRUE(counts.step());
        EXPECT_EQ(counts.value<qint64>(0), counts.value<qint64>(1));
        counts.reset();
        EXPECT_NO_THROW(db.executeScript("INSERT INTO chunks_fts(chunks_fts, rank) VALUES ('integrity-check', 1)"));
    });
}

class ParallelIngestTest : public IngestFixture {
protected:
    std::shared_ptr<PondStore> second = PondStore::open(dir.filePath(QStringLiteral("second.vesk")));
    std::shared_ptr<DeviceEmbedder> embedder = DeviceEmbedder::create();

    std::unique_ptr<PondIngestor> ingestorOn(std::shared_ptr<PondStore> target, int readers)
    {
        auto pond = std::make_unique<PondIngestor>(std::move(target), parser, nullptr, embedder, nullptr, nullptr, Chunker{});
        pond->setReaders(readers);
        return pond;
    }

    // Files of very different lengths, so that reads finish out of order; some fail.
    void writeFiles(int count, const QString &variant)
    {
        for (int i = 0; i < count; ++i) {
            QByteArray text;
            if (i % 11 == 5) {
                text = "FAIL File " + QByteArray::number(i) + " is broken.";
            } else {
                const int sentences = 1 + (i * 37) % 90;
                for (int s = 0; s < sentences; ++s)
                    text += "Sentence " + QByteArray::number(s) + " of file " + QByteArray::number(i) + " "
                        + variant.toUtf8() + " talks about rivers, ledgers and weather.\n\n";
            }
            write(QStringLiteral("Docs/%1/file%2.txt").arg(i % 3).arg(i, 3, 10, QLatin1Char('0')), text);
        }
    }
};

} // namespace

TEST_F(ParallelIngestTest, StoresTheSameDocumentsAndPassagesAsOneReader)
{
    writeFiles(60, QStringLiteral("first"));
    auto one = ingestorOn(store, 1);
    auto many = ingestorOn(second, 6);
    ingest(*one, {folderUrl()});
    ingest(*many, {folderUrl()});
    const QStringList sequential = contents(*store);
    ASSERT_GT(sequential.size(), 60 * 2);
    EXPECT_EQ(contents(*second), sequential);
    EXPECT_EQ(many->progress().failed, one->progress().failed);
    EXPECT_EQ(many->progress().done, 60);
    EXPECT_EQ(many->progress().failed.size(), 5u);
    EXPECT_EQ(second->vectorCount(), store->vectorCount());
    expectFullTextComplete(*store);
    expectFullTextComplete(*second);

    // Changed, new and vanished files on a second pass.
    writeFiles(45, QStringLiteral("second"));
    write("Docs/extra.txt", "A new file about ledgers.");
    for (int i = 45; i < 60; i += 2)
        QFile::remove(dir.filePath(QStringLiteral("Docs/%1/file%2.txt").arg(i % 3).arg(i, 3, 10, QLatin1Char('0'))));
    ingest(*one, {folderUrl()});
    ingest(*many, {folderUrl()});
    EXPECT_EQ(contents(*second), contents(*store));
    EXPECT_EQ(many->progress(), one->progress());
    expectFullTextComplete(*store);
    expectFullTextComplete(*second);

    // The vector searches agree too.
    const std::vector<float> query = embedder->embedOne(QStringLiteral("weather of the rivers"));
    const auto search = [&query](PondStore &pond) {
        const std::vector<SearchHit> hits = pond.hybridSearch(QStringLiteral("weather rivers"), query, 20);
        QStringList found;
        for (const SearchHit &hit : hits)
            found << hit.path + QLatin1Char('#') + hit.text.left(40) + QString::number(hit.score);
        return found;
    };
    EXPECT_EQ(search(*second), search(*store));
}

TEST_F(ParallelIngestTest, DocumentsAreStoredInTheOrderOfTheirFilesWhateverFinishesFirst)
{
    writeFiles(40, QStringLiteral("order"));
    auto many = ingestorOn(store, 8);
    ingest(*many, {folderUrl()});
    const QStringList byId = store->db->read([](Db::Connection &db) {
        QStringList paths;
        // (A failed file's document is written after the ready ones of its batch.)
        Db::Statement rows = db.prepare("SELECT path FROM documents WHERE status = 'ready' ORDER BY id");
        while (rows.step())
            paths << rows.value<QString>(0);
        return paths;
    });
    QStringList byPath = byId;
    byPath.sort();
    ASSERT_EQ(byId.size(), 36);
    EXPECT_EQ(byId, byPath);
}

TEST_F(ParallelIngestTest, ALongFilesPassagesAreEmbeddedInSlicesAndKeptInOrder)
{
    QByteArray text;
    for (int p = 0; p < 100; ++p)
        text += "Paragraph " + QByteArray::number(p) + " " + QByteArray(40 * (p % 7 + 1), 'x') + ".\n\n";
    write("Docs/long.txt", text);
    Chunker small;
    small.targetTokens = 20;
    const auto readWith = [&](std::shared_ptr<PondStore> target, std::shared_ptr<Embedder> with) {
        auto pond = std::make_unique<PondIngestor>(std::move(target), parser, nullptr, std::move(with), nullptr, nullptr, small);
        ingest(*pond, {folderUrl()});
    };
    auto sliced = std::make_shared<FakeEmbedder>();
    readWith(store, sliced);
    ASSERT_GT(sliced->texts.size(), 60u);
    EXPECT_GT(sliced->batches.size(), 1u) << "one call for all passages";
    // Every passage once, in passage order, each with the vector of its own text.
    const auto stored = store->db->read([](Db::Connection &db) {
        std::vector<std::pair<QString, QByteArray>> rows;
        Db::Statement row = db.prepare("SELECT text, embedding FROM chunks ORDER BY ord");
        while (row.step())
            rows.emplace_back(row.value<QString>(0), row.value<QByteArray>(1));
        return rows;
    });
    ASSERT_EQ(stored.size(), sliced->texts.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].first, sliced->texts[i]);
        const float expected[] = {1.0f, float(stored[i].first.size()), 0.5f, 0.25f};
        EXPECT_EQ(stored[i].second, QByteArray(reinterpret_cast<const char *>(expected), sizeof expected)) << i;
    }

    // One slice answering short leaves the whole file to the backfill, as one short call would.
    auto shortOne = std::make_shared<FakeEmbedder>("fake-short");
    shortOne->shortBy = 1;
    readWith(second, shortOne);
    EXPECT_EQ(second->vectorCount(), 0);
    EXPECT_EQ(second->documents().front().status, "ready");
}

// Readings on many workers hold no more of the process's reading budget together than it has:
// with room for one reading at a time, each waits for the one before, and every file is read.
TEST_F(ParallelIngestTest, ReadingsWaitForAFreeReaderRatherThanAddUp)
{
    for (int i = 0; i < 12; ++i) {
        const QByteArray number = QByteArray::number(i);
        write(QStringLiteral("Docs/page%1.html").arg(i), "<html><body><p>Page " + number + " is about rivers and ledgers.</p></body></html>");
        write(QStringLiteral("Docs/note%1.rtf").arg(i), "{\\rtf1\\ansi Note " + number + " is about the weather.}");
    }
    // Six files read at once share two reader processes: the memory of the pass is theirs.
    ReaderPool::Limits limits = ReaderPool::defaultLimits();
    limits.readers = 2;
    const auto readers = std::make_shared<ReaderPool>(QString(), limits);
    PondIngestor pond(store, std::make_shared<LocalParser>(readers), nullptr, embedder, nullptr, nullptr, Chunker{});
    pond.setReaders(6);
    ingest(pond, {folderUrl()});
    EXPECT_EQ(pond.progress().done, 24);
    EXPECT_TRUE(pond.progress().failed.empty());
    EXPECT_EQ(store->documents().size(), 24u);
    EXPECT_EQ(readers->mostReaders(), 2);
}

TEST(ParallelPdfReading, ALongPdfReadOnSeveralWorkersKeepsItsPagesInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("manual.pdf"));
    QList<QStringList> pages;
    for (int page = 1; page <= 100; ++page)
        pages.append({QStringLiteral("Chapter text of page number %1 of the manual.").arg(page)});
    ASSERT_TRUE(Fixtures::writeTextPdf(path, pages, {.points = QSizeF(500, 100)}));
    const ParsedDocument parsed = LocalParser().parseNow(QUrl::fromLocalFile(path));
    ASSERT_EQ(parsed.pages.size(), 100);
    for (int page = 1; page <= 100; ++page)
        EXPECT_EQ(parsed.pages[page - 1].trimmed(), QStringLiteral("Chapter text of page number %1 of the manual.").arg(page));
}

// ---- The embedder's token cache -------------------------------------------------------------
// The device embedder keeps what each token adds to a vector. The vectors must stay the same bit
// for bit, whether a token comes from the cache or not and on any thread: the model's name
// promises it (a change of vectors needs a new name, so that ponds embed again).

namespace {


QStringList embeddingCacheTexts()
{
    QStringList texts{
        QStringLiteral("The lease ends in March; the tenants ran to the duplicates of their contracts."),
        QStringLiteral("Otters were swimming happily while herons watched the running river."),
        QStringLiteral("Ünïcödé wörds, Straße and 2024-01-05 with numbers 42 and 3.14 — ok?"),
        QStringLiteral("How do I turn a string like 2024-01-05 into a date object?"),
        QStringLiteral(""),
        QStringLiteral("the of and a to in is"),
    };
    QString longText;
    for (int i = 0; i < 300; ++i)
        longText += QStringLiteral("Sentence %1 talks about geese, mice, better budgets and the analyses of policies. ").arg(i);
    texts << longText;
    return texts;
}

QString vectorDigest(const std::vector<float> &vector)
{
    const QByteArray bytes(reinterpret_cast<const char *>(vector.data()), qsizetype(vector.size() * sizeof(float)));
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST(EmbeddingCache, VectorsAreTheModelsOwnBitForBitColdWarmAndOnManyThreads)
{
    auto embedder = DeviceEmbedder::create();
    ASSERT_EQ(embedder->identifier(), "device-hashed-senses-384-v2"); // WordNet is installed here
    // The vectors this model gave before it had a cache (SHA-256 of the floats' bytes).
    const QStringList expected{
        "f6351772da9f9fd95cae784b22b435304160093619ef5201cced63ac1dcbb889",
        "0402cb05da7ac74b85a12eadbf4b26ccfca20b4a9624334cc5745e3c7f2bf2c3",
        "ea7e39f08dfe7aa938c588db9a8dc7f15ee067d7b7f4d95bb41e72975bdae180",
        "acede76ae51882184d560cb214196a0c6956a2598233a323b98458d0445fadce",
        "80422bc3d307b4a25bdafcc84ac7fb01cb55a09810e8b0f37bb12e0edb5c48ca",
        "f91e807a42336deee47f9b118a3cd246fad74e590a42a3e5ff266cbb83abf64b",
        "d5450b038db6b8a4af16a3dda0d1c7f7fe858e06bf579eea485c4c6053ce6261",
    };
    const QStringList texts = embeddingCacheTexts();
    QStringList cold, warm;
    for (const QString &text : texts)
        cold << vectorDigest(embedder->embedOne(text));
    for (const QString &text : texts)
        warm << vectorDigest(embedder->embedOne(text));
    EXPECT_EQ(cold, expected);
    EXPECT_EQ(warm, expected);

    // A fresh embedder on eight threads at once, every thread embedding every text.
    auto shared = DeviceEmbedder::create();
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (qsizetype i = 0; i < texts.size(); ++i) {
                    const qsizetype at = (i + t) % texts.size();
                    if (vectorDigest(shared->embedOne(texts[at])) != expected[at])
                        ++wrong;
                }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);

    // Through the asynchronous call as the ingest makes it.
    const std::vector<std::vector<float>> vectors = Async::syncWait(shared->embed({texts[0], texts[1]}));
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectorDigest(vectors[0]), expected[0]);
    EXPECT_EQ(vectorDigest(vectors[1]), expected[1]);
}

} // namespace
