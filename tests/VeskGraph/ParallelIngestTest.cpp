// A pass that reads many files at once stores exactly what a pass reading one file at a time
// stores: the same documents, passages, vectors and failures.

#include "IngestFixture.h"

#include "VeskGraph/DeviceEmbedder.h"
#include "VeskGraph/LocalParser.h"
#include "QtPrinters.h"
#include "TextPdf.h"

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

    // Changed, new and vanished files on a second pass.
    writeFiles(45, QStringLiteral("second"));
    write("Docs/extra.txt", "A new file about ledgers.");
    for (int i = 45; i < 60; i += 2)
        QFile::remove(dir.filePath(QStringLiteral("Docs/%1/file%2.txt").arg(i % 3).arg(i, 3, 10, QLatin1Char('0'))));
    ingest(*one, {folderUrl()});
    ingest(*many, {folderUrl()});
    EXPECT_EQ(contents(*second), contents(*store));
    EXPECT_EQ(many->progress(), one->progress());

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
