// The refill of a pond when a new search model arrives: every passage of a pond of 100,000
// passages (`REFILL_PASSAGES` sets another number) embedded again with the WordNet model beside
// the stored vectors of another model, and the switch to the new vectors. Reports the time and
// passages per second.

#include "Base/Async.h"
#include "VeskGraph/DeviceEmbedder.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

// The WordNet model as the new one; it also answers for the model of the stored vectors, so that
// the pond keeps them while the refill runs.
class RefillBenchEmbedder : public Embedder {
public:
    std::shared_ptr<DeviceEmbedder> inner = DeviceEmbedder::create();
    static QString oldModel() { return QStringLiteral("bench-old-model"); }

    QString identifier() const override { return inner->identifier(); }
    bool serves(const QString &model) const override { return model == oldModel() || inner->serves(model); }
    QCoro::Task<std::vector<std::vector<float>>> embed(std::vector<QString> texts) override
    {
        return inner->embed(std::move(texts));
    }
    QCoro::Task<std::vector<std::vector<float>>> embedWith(const QString &model, std::vector<QString> texts) override
    {
        if (model == oldModel())
            return oldVectors(texts.size());
        return inner->embedWith(model, std::move(texts));
    }

private:
    static QCoro::Task<std::vector<std::vector<float>>> oldVectors(std::size_t count)
    {
        co_return std::vector<std::vector<float>>(count, std::vector<float>{1, 0, 0, 0});
    }
};

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "EmbeddingRefillBench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        static QCoreApplication app(argc, argv);
}

// Passages of about 1,500 characters of made-up and real words.
QString passageText(std::uint32_t &state)
{
    static const QStringList words = {"pond", "otter", "contract", "invoice", "meeting", "river", "budget", "report",
                                      "quarter", "growth", "risk", "policy", "water", "heron", "survey", "review",
                                      "the", "of", "and", "a", "to", "in", "is", "for", "module", "function",
                                      "string", "value", "return", "object", "file", "date", "format", "package"};
    QStringList out;
    for (int i = 0; i < 220; ++i) {
        state = state * 1664525u + 1013904223u;
        out << words[int((state >> 8) % std::uint32_t(words.size()))];
    }
    return out.join(QLatin1Char(' '));
}

void BM_RefillWithANewModel(benchmark::State &state)
{
    ensureApplication();
    const int asked = qEnvironmentVariableIntValue("REFILL_PASSAGES");
    const int passages = asked > 0 ? asked : 100000;
    const QString folder = QStringLiteral("/nonexistent-refill-bench-folder");
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto store = PondStore::open(dir.filePath(QStringLiteral("pond.vesk")));
        std::uint32_t seed = 11;
        store->db->write([&](Db::Connection &c) {
            Db::Statement document = c.prepare(
                "INSERT INTO documents(path, folder, title, content_hash, size, modified_at, ingested_at) "
                "VALUES (?, ?, ?, 'hash', 1, '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')");
            Db::Statement chunk = c.prepare(
                "INSERT INTO chunks(document_id, ord, page, text, token_count, embedding) VALUES (?, ?, NULL, ?, 300, ?)");
            const QByteArray old = PondStore::encodeEmbedding({1, 0, 0, 0});
            qint64 documentId = 0;
            for (int p = 0; p < passages; ++p) {
                if (p % 20 == 0) {
                    const QString title = QStringLiteral("doc-%1").arg(p / 20);
                    document.bindAll(folder + QLatin1Char('/') + title + QStringLiteral(".txt"), folder, title);
                    document.run();
                    documentId = c.lastInsertRowId();
                }
                chunk.bindAll(documentId, p % 20, passageText(seed), old);
                chunk.run();
            }
        });
        store->fillFullText();
        store->setMeta(QStringLiteral("embedder"), RefillBenchEmbedder::oldModel());
        store->reloadVectors();
        auto embedder = std::make_shared<RefillBenchEmbedder>();
        Async::syncWait(embedder->inner->embed({QStringLiteral("warm up")}));
        PondIngestor ingestor(store, std::make_shared<LocalParser>(), nullptr, embedder, nullptr, nullptr, Chunker{});
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        // The folder cannot be listed: its documents stay, and the pass goes on to the refill.
        Async::syncWait(ingestor.ingest({QUrl::fromLocalFile(folder)}));
        const double seconds = double(timer.nsecsElapsed()) / 1e9;

        state.PauseTiming();
        if (store->metaValue(QStringLiteral("embedder")) != embedder->identifier() || ingestor.vectorModel() != embedder->identifier())
            state.SkipWithError("the refill did not finish");
        state.counters["passages"] = passages;
        state.counters["refill_s"] = seconds;
        state.counters["passages_per_s"] = double(passages) / seconds;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RefillWithANewModel)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
