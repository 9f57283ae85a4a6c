#include "VeskGraph/PondStore.h"
#include "VeskGraph/VectorMath.h"

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

// The hybrid search of a generated pond, with and without a query vector. Each run reports the
// search time beside the time of the full-text statement alone ("fts_ms"), measured in the same
// run on the same queries, and their ratio. The latency benchmark searches ponds of 300 and 3,000
// documents of 20 passages, as the pond's search does (with a query vector), with typed questions
// and single words, and reports the median and the 95th percentile of one search ("p50_ms",
// "p95_ms"; the goal for the 95th at 3,000 documents is 50 ms).
namespace {

constexpr int passagesPerDocument = 100;
constexpr int wordsPerPassage = 40;
constexpr int vocabularySize = 5000;
constexpr int dimension = 384;
constexpr int topics = 200; // stored vectors gather around this many directions

struct Random {
    std::uint32_t state;
    std::uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float unit() { return float(next()) / float(1 << 24); } // [0, 1)
    int below(int n) { return int(next() % std::uint32_t(n)); }
};

QStringList vocabulary()
{
    static const char *const syllables[] = {"ka", "ro", "mi", "ten", "sul", "ba", "vor", "li", "que", "dra",
                                            "ne", "pos", "hu", "gar", "te", "zim", "lo", "fa", "rin", "cho"};
    // A few real words that the queries use, spread over common and rare ranks.
    QStringList words = {"the", "rates", "tax", "contract", "free", "2024", "invoice", "law"};
    Random random{7};
    while (words.size() < vocabularySize) {
        QString word;
        const int length = 2 + random.below(3);
        for (int i = 0; i < length; ++i)
            word += QLatin1String(syllables[random.below(20)]);
        words.append(word);
    }
    return words;
}

std::vector<float> unitVector(Random &random, const std::vector<float> *around = nullptr)
{
    std::vector<float> v(dimension);
    for (int i = 0; i < dimension; ++i)
        v[i] = (random.unit() - 0.5f) * (around ? 0.08f : 1.0f) + (around ? (*around)[i] : 0.0f);
    return VectorMath::normalise(v);
}

struct Pond {
    QTemporaryDir dir;
    std::shared_ptr<PondStore> store;
    std::vector<std::vector<float>> topicVectors;
};

// The pond of the last size asked for; a different size replaces it.
Pond &pondOf(int passages, int perDocument = passagesPerDocument)
{
    static std::unique_ptr<Pond> pond;
    static std::pair<int, int> size;
    if (pond && size == std::pair(passages, perDocument))
        return *pond;
    pond.reset();
    pond = std::make_unique<Pond>();
    size = {passages, perDocument};
    pond->store = PondStore::open(pond->dir.filePath(QStringLiteral("bench.sqlite")));

    const QStringList words = vocabulary();
    Random random{12345};
    for (int t = 0; t < topics; ++t)
        pond->topicVectors.push_back(unitVector(random));

    pond->store->db->write([&](Db::Connection &c) {
        Db::Statement document = c.prepare(
            "INSERT INTO documents(path, folder, title, content_hash, size, modified_at, ingested_at) "
            "VALUES (?, '/bench', ?, 'hash', 1, '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')");
        Db::Statement chunk = c.prepare(
            "INSERT INTO chunks(document_id, ord, page, text, token_count, embedding) VALUES (?, ?, ?, ?, ?, ?)");
        qint64 documentId = 0;
        for (int p = 0; p < passages; ++p) {
            const int ord = p % perDocument;
            if (ord == 0) {
                const QString title = QStringLiteral("Document %1").arg(p / perDocument);
                document.bindAll(QStringLiteral("/bench/") + title + QStringLiteral(".pdf"), title);
                document.run();
                documentId = c.lastInsertRowId();
            }
            QStringList text;
            for (int w = 0; w < wordsPerPassage; ++w) {
                // Skewed towards the first words, as word use is.
                const float u = random.unit();
                text.append(words[int(float(vocabularySize) * u * u * u)]);
            }
            const auto vector = unitVector(random, &pond->topicVectors[random.below(topics)]);
            chunk.bindAll(documentId, ord, ord / 4 + 1, text.join(QLatin1Char(' ')), 60,
                          PondStore::encodeEmbedding(vector));
            chunk.run();
        }
    });
    pond->store->reloadVectors();
    return *pond;
}

// Queries of common words (many matches for bm25 to rank) down to one rare word.
const QStringList &queries()
{
    static const QStringList texts = {
        QStringLiteral("tax-free rates (2024)"),
        QStringLiteral("contract law"),
        QStringLiteral("invoice"),
        vocabulary().at(vocabularySize - 7),
    };
    return texts;
}

// The full-text statement of the search alone, every row stepped through and read.
std::size_t fullTextAlone(PondStore &store, const QString &text)
{
    const QString query = PondStore::ftsQuery(text);
    return store.db->read([&query](Db::Connection &c) {
        Db::Statement rows = c.prepare("SELECT rowid, snippet(chunks_fts, 0, '«', '»', '…', 24) AS snippet\n"
                                       "FROM chunks_fts WHERE chunks_fts MATCH ? ORDER BY bm25(chunks_fts) LIMIT ?");
        rows.bindAll(query, 50);
        std::size_t count = 0;
        while (rows.step()) {
            benchmark::DoNotOptimize(rows.value<qint64>(0));
            count += std::size_t(rows.value<QString>(1).size());
        }
        return count;
    });
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Argument 0: the number of passages; argument 1: 1 with a query vector, 0 without.
static void BM_HybridSearch(benchmark::State &state)
{
    Pond &pond = pondOf(int(state.range(0)));
    const bool withVector = state.range(1) != 0;

    double searchTotal = 0, fullTextTotal = 0;
    std::size_t round = 0, hits = 0;
    for (auto _ : state) {
        const QString &text = queries()[round % queries().size()];
        std::optional<std::vector<float>> vector;
        if (withVector)
            vector = pond.topicVectors[round % pond.topicVectors.size()];
        ++round;

        auto start = std::chrono::steady_clock::now();
        const auto found = pond.store->hybridSearch(text, vector, 10);
        searchTotal += seconds(start);
        hits += found.size();

        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fullTextAlone(*pond.store, text));
        fullTextTotal += seconds(start);
        state.ResumeTiming();
    }
    const double search = searchTotal / double(state.iterations());
    const double fullText = fullTextTotal / double(state.iterations());
    state.counters["search_ms"] = search * 1000;
    state.counters["fts_ms"] = fullText * 1000;
    state.counters["search/fts"] = search / fullText;
    state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_HybridSearch)
    ->ArgNames({"passages", "vector"})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond);

namespace {

// Questions as people type them, function words and all, and single words as the search-as-you-type
// field sends them.
const QStringList &typedQueries()
{
    static const QStringList texts = {
        QStringLiteral("what is the tax rate on a free contract"),
        QStringLiteral("the invoice for 2024"),
        QStringLiteral("how does the law treat rates"),
        QStringLiteral("contract"),
        QStringLiteral("tax-free rates (2024)"),
        QStringLiteral("the"),
        vocabulary().at(vocabularySize - 7),
        vocabulary().at(40) + QLatin1Char(' ') + vocabulary().at(41),
    };
    return texts;
}

constexpr int latencyPassagesPerDocument = 20;

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

} // namespace

// Argument: the number of documents.
static void BM_HybridSearchLatency(benchmark::State &state)
{
    const int documents = int(state.range(0));
    Pond &pond = pondOf(documents * latencyPassagesPerDocument, latencyPassagesPerDocument);
    std::vector<double> times;
    std::size_t round = 0;
    for (auto _ : state) {
        const QString &text = typedQueries()[round % typedQueries().size()];
        const std::vector<float> &vector = pond.topicVectors[round % pond.topicVectors.size()];
        ++round;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pond.store->hybridSearch(text, vector, 10));
        times.push_back(seconds(start) * 1000);
    }
    state.counters["p50_ms"] = percentile(times, 0.50);
    state.counters["p95_ms"] = percentile(times, 0.95);
    state.counters["max_ms"] = percentile(times, 1.0);
}
BENCHMARK(BM_HybridSearchLatency)->ArgNames({"documents"})->Arg(300)->Arg(3000)->Iterations(400)->Unit(benchmark::kMillisecond);
