// The vector index follows every change of the stored vectors row by row; after each change it
// must answer exactly as an index read whole from the database would.

#include "VeskGraph/PondStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <random>
#include <thread>

namespace {

using Hits = std::vector<std::pair<qint64, float>>;

class VectorIndexUpdatesTest : public ::testing::Test {
public: // the steps of a table reach the fixture
    QTemporaryDir dir;
    std::shared_ptr<PondStore> store = PondStore::open(dir.filePath("pond.sqlite"));
    std::mt19937 random{11};

    // Vectors of few distinct values, so that many scores tie and the tie order is tested too.
    std::vector<float> vector(int dimension)
    {
        std::uniform_int_distribution<int> level(-2, 2);
        std::vector<float> v(static_cast<std::size_t>(dimension));
        for (float &x : v)
            x = float(level(random)) / 2;
        return v;
    }

    static PondDocument doc(const QString &path)
    {
        PondDocument d;
        d.path = path;
        d.folder = QStringLiteral("/p");
        d.title = path;
        d.contentHash = QStringLiteral("h");
        d.modifiedAt = d.ingestedAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        return d;
    }

    // `count` passages, every `withoutEvery`-th one without a vector.
    std::vector<PondChunk> passages(int count, int dimension, int withoutEvery = 3)
    {
        std::vector<PondChunk> chunks;
        for (int i = 0; i < count; ++i) {
            std::optional<std::vector<float>> embedding;
            if (i % withoutEvery != withoutEvery - 1)
                embedding = vector(dimension);
            chunks.push_back(PondChunk{i, std::nullopt, QStringLiteral("passage %1").arg(i), 2, embedding});
        }
        return chunks;
    }

    // Every search of the live index against the same search of an index read whole.
    void expectSameAsReload(const char *step)
    {
        SCOPED_TRACE(step);
        auto reloaded = PondStore::openReadOnly(dir.filePath("pond.sqlite"));
        const int dimension = reloaded->vectors.withLock([](VectorIndex &index) { return index.dimension; });
        EXPECT_EQ(store->vectors.withLock([](VectorIndex &index) { return index.dimension; }), dimension);
        EXPECT_EQ(store->vectorCount(), reloaded->vectorCount());
        for (int query = 0; query < 6; ++query) {
            const std::vector<float> q = vector(std::max(dimension, 1));
            for (int k : {1, 5, 50, 100000}) {
                const Hits live = store->vectors.withLock([&](VectorIndex &index) { return index.search(q, k); });
                const Hits whole = reloaded->vectors.withLock([&](VectorIndex &index) { return index.search(q, k); });
                EXPECT_EQ(live, whole) << "k = " << k;
            }
        }
    }
};

} // namespace

TEST_F(VectorIndexUpdatesTest, SaveReplaceDeleteBackfillAndEmbedderChange)
{
    for (int i = 0; i < 12; ++i)
        store->saveDocument(doc(QStringLiteral("/p/%1.txt").arg(i)), passages(5 + i % 4, 8));
    expectSameAsReload("save");

    // Replaced with more, fewer, and no vectors; a replaced document's freed ids come back.
    store->saveDocument(doc("/p/3.txt"), passages(9, 8, 2));
    store->saveDocument(doc("/p/11.txt"), passages(2, 8));
    store->saveDocument(doc("/p/5.txt"), passages(4, 8, 1));
    store->saveDocument(doc("/p/new.txt"), passages(6, 8));
    expectSameAsReload("replace");

    store->removeDocuments({"/p/0.txt", "/p/new.txt", "/p/missing.txt"});
    store->saveDocument(doc("/p/after.txt"), passages(3, 8));
    expectSameAsReload("delete");

    // The backfill fills the passages left without a vector.
    for (auto batch = store->unembeddedChunks(7); !batch.empty(); batch = store->unembeddedChunks(7)) {
        std::vector<std::pair<qint64, std::vector<float>>> filled;
        for (const auto &[id, text] : batch)
            filled.emplace_back(id, vector(8));
        store->setEmbeddings(filled);
    }
    expectSameAsReload("backfill");

    // Another model: every vector goes, then comes back with another length.
    store->clearEmbeddings();
    expectSameAsReload("clear");
    for (auto batch = store->unembeddedChunks(10); !batch.empty(); batch = store->unembeddedChunks(10)) {
        std::vector<std::pair<qint64, std::vector<float>>> filled;
        for (const auto &[id, text] : batch)
            filled.emplace_back(id, vector(12));
        store->setEmbeddings(filled);
    }
    expectSameAsReload("embedder change");
    store->removeDocuments({"/p/1.txt"});
    store->saveDocument(doc("/p/2.txt"), passages(3, 12));
    expectSameAsReload("after the change");
}

TEST_F(VectorIndexUpdatesTest, VectorsOfAnotherLengthFollowTheWholeReadRule)
{
    // The first stored vector sets the length; vectors of another length are left out, and come
    // in once the vectors ahead of them are gone.
    const struct {
        const char *step;
        std::function<void(VectorIndexUpdatesTest &)> change;
    } steps[] = {
        {"first length wins", [](auto &t) { t.store->saveDocument(doc("/a"), t.passages(3, 4, 9)); }},
        {"another length is left out", [](auto &t) { t.store->saveDocument(doc("/b"), t.passages(3, 2, 9)); }},
        {"the first length goes", [](auto &t) { t.store->removeDocuments({"/a"}); }},
        {"a mixed backfill", [](auto &t) {
             t.store->saveDocument(doc("/c"), t.passages(4, 2, 1));
             auto batch = t.store->unembeddedChunks(10);
             std::vector<std::pair<qint64, std::vector<float>>> filled;
             for (std::size_t i = 0; i < batch.size(); ++i)
                 filled.emplace_back(batch[i].first, i % 2 ? t.vector(2) : (i == 0 ? std::vector<float>{} : t.vector(5)));
             t.store->setEmbeddings(filled);
         }},
        {"everything goes", [](auto &t) { t.store->removeDocuments({"/b", "/c"}); }},
        {"a new length", [](auto &t) { t.store->saveDocument(doc("/d"), t.passages(3, 6, 9)); }},
    };
    for (const auto &step : steps) {
        step.change(*this);
        expectSameAsReload(step.step);
    }
}

TEST_F(VectorIndexUpdatesTest, ChangesFromSeveralThreadsReachTheIndexInTheirOrder)
{
    // Two writers replace overlapping documents while a reader searches; in the end the index is
    // the one the database holds.
    std::vector<std::vector<PondChunk>> prepared[2];
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 60; ++i)
            prepared[w].push_back(passages(1 + i % 5, 8));
    std::atomic<bool> done = false;
    std::thread reader([&] {
        const std::vector<float> q(8, 0.5f);
        while (!done)
            store->vectors.withLock([&](VectorIndex &index) { return index.search(q, 10); });
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < 60; ++i) {
                const QString path = QStringLiteral("/p/%1.txt").arg((i * (w + 1)) % 17);
                if (i % 13 == 12)
                    store->removeDocuments({path});
                else
                    store->saveDocument(doc(path), prepared[w][std::size_t(i)]);
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    done = true;
    reader.join();
    expectSameAsReload("after the writers");
}

TEST_F(VectorIndexUpdatesTest, AReloadOfAnOpenIndexAnswersAsAWholeRead)
{
    // Changes made behind the store's back (another process's writes), then a reload of the open
    // index; more rows than one piece of the reload, so that pieces meet.
    store->saveDocument(doc("/p/base.txt"), passages(9'000, 4, 50));
    const auto outside = [this](const char *sql, const std::optional<std::vector<float>> &vector = std::nullopt) {
        store->db->write([&](Db::Connection &c) {
            if (vector)
                c.execute(sql, PondStore::encodeEmbedding(*vector));
            else
                c.execute(sql);
        });
    };
    const struct {
        const char *step;
        std::function<void()> change;
    } steps[] = {
        {"vectors rewritten", [&] { outside("UPDATE chunks SET embedding = ? WHERE id % 7 = 0", vector(4)); }},
        {"passages deleted", [&] { outside("DELETE FROM chunks WHERE id % 5 = 1"); }},
        {"passages added", [&] {
             for (int i = 0; i < 30; ++i)
                 outside("INSERT INTO chunks(document_id, ord, text, token_count, embedding) "
                         "SELECT id, 100000, 'added', 1, ? FROM documents LIMIT 1", vector(4));
         }},
        {"a vector of another length and an empty one",
         [&] {
             outside("UPDATE chunks SET embedding = ? WHERE id = (SELECT max(id) FROM chunks)", vector(3));
             outside("UPDATE chunks SET embedding = ? WHERE id = 13", std::vector<float>{});
         }},
        {"the first vector gets another length", [&] {
             outside("UPDATE chunks SET embedding = ? WHERE id = (SELECT min(id) FROM chunks WHERE length(embedding) > 0)",
                     vector(6));
         }},
        {"every vector goes", [&] { outside("UPDATE chunks SET embedding = NULL"); }},
        {"vectors come back", [&] { outside("UPDATE chunks SET embedding = ? WHERE id % 3 = 0", vector(4)); }},
    };
    std::atomic<bool> done = false;
    std::thread searcher([&] {
        const std::vector<float> q(4, 0.5f);
        while (!done)
            store->vectors.withLock([&](VectorIndex &index) { return index.search(q, 10); });
    });
    for (const auto &step : steps) {
        step.change();
        store->reloadVectors();
        expectSameAsReload(step.step);
    }
    done = true;
    searcher.join();
}
