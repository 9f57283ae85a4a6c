#include "IngestFixture.h"

using namespace IngestTesting;

namespace {

// Serves the models named in `served`: vectors of "old" lie on the first two axes, those of any
// other model on the last two. Records the model and size of every call; `failAfter` lets that
// many calls of a model other than "old" answer, the later ones fail.
class TwoModelEmbedder : public Embedder {
public:
    explicit TwoModelEmbedder(QString model, QSet<QString> models) : current(std::move(model)), served(std::move(models)) {}

    QString current;
    QSet<QString> served;
    std::vector<std::pair<QString, int>> calls;
    int failAfter = -1;

    QString identifier() const override { return current; }
    bool serves(const QString &model) const override { return served.contains(model); }
    QCoro::Task<std::vector<std::vector<float>>> embed(std::vector<QString> texts) override
    {
        return embedWith(current, std::move(texts));
    }
    QCoro::Task<std::vector<std::vector<float>>> embedWith(const QString &model, std::vector<QString> texts) override
    {
        if (!served.contains(model))
            throw EmbeddingError();
        calls.emplace_back(model, int(texts.size()));
        if (model != QLatin1String("old") && failAfter >= 0 && newCalls++ >= failAfter)
            throw EmbeddingError();
        std::vector<std::vector<float>> out;
        for (const QString &text : texts) {
            if (model == QLatin1String("old"))
                out.push_back({1.0f, float(text.size()), 0.0f, 0.0f});
            else
                out.push_back({0.0f, 0.0f, 1.0f, float(text.size())});
        }
        co_return out;
    }

private:
    int newCalls = 0;
};

class EmbeddingRefillTest : public IngestFixture {
protected:
    // How many stored vectors, and how many rows of the index, are of the model "old".
    std::pair<qint64, qint64> oldVectors()
    {
        const qint64 stored = store->db->read([](Db::Connection &db) {
            Db::Statement rows = db.prepare("SELECT embedding FROM chunks WHERE embedding IS NOT NULL");
            qint64 old = 0;
            while (rows.step())
                old += PondStore::decodeEmbedding(rows.value<QByteArray>(0)).at(0) == 1.0f;
            return old;
        });
        const qint64 indexed = store->vectors.withLock([](const VectorIndex &index) {
            qint64 old = 0;
            for (std::size_t row = 0; row < index.ids.size(); ++row)
                old += index.matrix[row * std::size_t(index.dimension)] == 1.0f;
            return old;
        });
        return {stored, indexed};
    }
    static std::vector<int> sizesOf(const TwoModelEmbedder &embedder, const QString &model)
    {
        std::vector<int> sizes;
        for (const auto &[name, size] : embedder.calls)
            if (name == model)
                sizes.push_back(size);
        return sizes;
    }
};

TEST_F(EmbeddingRefillTest, TheOldVectorsServeUntilTheNewModelHasEveryPassageAndARestartGoesOnWhereItStopped)
{
    // One document of more than two batches of passages.
    QStringList words;
    for (int i = 0; i < 40000; ++i)
        words << QStringLiteral("otter%1").arg(i % 997);
    write("Docs/long.txt", words.join(QLatin1Char(' ')).toUtf8());
    auto first = std::make_shared<TwoModelEmbedder>("old", QSet<QString>{"old"});
    ingest(*ingestor(first), {folderUrl()});
    const qint64 passages = scalar("SELECT COUNT(*) FROM chunks");
    ASSERT_GT(passages, 2 * PondIngestor::backfillBatch);
    ASSERT_EQ(oldVectors(), std::make_pair(passages, passages));

    // The new model arrives; its second call fails, as a quit in the middle would stop it.
    auto second = std::make_shared<TwoModelEmbedder>("new", QSet<QString>{"old", "new"});
    second->failAfter = 1;
    auto pond = ingestor(second);
    std::vector<IngestProgress> shown;
    QObject::connect(pond.get(), &PondIngestor::refillProgressChanged, [&] { shown.push_back(pond->refillProgress()); });
    ingest(*pond, {folderUrl()});
    EXPECT_EQ(sizesOf(*second, "new"), (std::vector<int>{64, 64}));
    EXPECT_EQ(store->refillCount(), 64);
    EXPECT_EQ(store->metaValue("embedder"), "old");
    EXPECT_EQ(store->metaValue("embedder_refill"), "new");
    EXPECT_EQ(pond->vectorModel(), "old");
    // Searches and the index stay with the old vectors alone.
    EXPECT_EQ(oldVectors(), std::make_pair(passages, passages));
    second->calls.clear();
    EXPECT_FALSE(Async::syncWait(pond->search(QStringLiteral("otter5"), 5)).empty());
    EXPECT_EQ(second->calls, (std::vector<std::pair<QString, int>>{{"old", 1}}));
    // The header's progress: started from nothing, counted the batch stored, ended.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front().current, "new");
    EXPECT_EQ(shown.front().done, 0);
    EXPECT_EQ(shown.front().total, passages);
    EXPECT_EQ(pond->refillProgress().done, 64);
    EXPECT_EQ(pond->refillProgress().current, std::nullopt);
    pond.reset();

    // After a restart the refill takes only the passages still without a new vector.
    auto third = std::make_shared<TwoModelEmbedder>("new", QSet<QString>{"old", "new"});
    auto restarted = ingestor(third);
    ingest(*restarted, {folderUrl()});
    std::vector<int> expected;
    for (qint64 left = passages - 64; left > 0; left -= 64)
        expected.push_back(int(std::min<qint64>(left, 64)));
    EXPECT_EQ(sizesOf(*third, "new"), expected);
    EXPECT_EQ(store->metaValue("embedder"), "new");
    EXPECT_EQ(store->refillCount(), 0);
    EXPECT_EQ(oldVectors(), std::make_pair(qint64(0), qint64(0)));
    EXPECT_EQ(store->vectorCount(), passages);
    EXPECT_EQ(restarted->vectorModel(), "new");
    EXPECT_EQ(restarted->refillProgress().done, passages);
    third->calls.clear();
    EXPECT_FALSE(Async::syncWait(restarted->search(QStringLiteral("otter5"), 5)).empty());
    EXPECT_EQ(third->calls, (std::vector<std::pair<QString, int>>{{"new", 1}}));
}

TEST_F(EmbeddingRefillTest, ARefillTowardAModelNoLongerWantedStartsAfresh)
{
    write("Docs/a.txt", "Otters swim in the pond.");
    ingest(*ingestor(std::make_shared<TwoModelEmbedder>("old", QSet<QString>{"old"})), {folderUrl()});
    auto failing = std::make_shared<TwoModelEmbedder>("new", QSet<QString>{"old", "new"});
    failing->failAfter = 0;
    ingest(*ingestor(failing), {folderUrl()});
    store->putRefillVectors({{scalar("SELECT MIN(id) FROM chunks"), {0.0f, 0.0f, 1.0f, 9.0f}}});
    ASSERT_EQ(store->refillCount(), 1);

    // Another model took over before the refill ended: the vectors of "new" are dropped.
    auto newer = std::make_shared<TwoModelEmbedder>("newer", QSet<QString>{"old", "newer"});
    newer->failAfter = 0;
    ingest(*ingestor(newer), {folderUrl()});
    EXPECT_EQ(store->refillCount(), 0);
    EXPECT_EQ(store->metaValue("embedder_refill"), "newer");
    EXPECT_EQ(store->metaValue("embedder"), "old");

    // A model that no longer serves the stored vectors' model cannot keep them: they are cleared
    // and made again at once, and no refill is left behind.
    auto alone = std::make_shared<TwoModelEmbedder>("other", QSet<QString>{"other"});
    ingest(*ingestor(alone), {folderUrl()});
    EXPECT_EQ(store->metaValue("embedder"), "other");
    EXPECT_EQ(store->refillCount(), 0);
    EXPECT_EQ(oldVectors(), std::make_pair(qint64(0), qint64(0)));
    EXPECT_EQ(store->vectorCount(), 1);
}

} // namespace
