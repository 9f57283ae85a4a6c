#include "VeskGraph/PondStore.h"
#include "VeskGraph/VectorMath.h"

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

// The hybrid search of a generated pond, with and without a query vector. Each run reports the
// search time beside the time of the full-text statement alone ("fts_ms"), measured in the same
// run on the same queries, and their ratio.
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
Pond &pondOf(int passages)
{
    static std::unique_ptr<Pond> pond;
    static int size = 0;
    if (pond && size == passages)
        return *pond;
    pond.reset();
    pond = std::make_unique<Pond>();
    size = passages;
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
            const int ord = p % passagesPerDocument;
            if (ord == 0) {
                const QString title = QStringLiteral("Document %1").arg(p / passagesPerDocument);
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

// Latency of the hybrid search as a user meets it, in ponds of 300 and 3,000 documents of 20
// passages each, written like running text: stop-words are a third of the words, the rest follow
// a skewed (Zipf-like) use of a large vocabulary. Questions, keyword searches and a search typed
// half-way are asked in turn, each with a query vector; reports the median and the 95th percentile
// of the single searches.
namespace {

constexpr int latencyPassagesPerDocument = 20;
constexpr int latencyWordsPerPassage = 220;

const QStringList &latencyStopWords()
{
    static const QStringList words = {"the", "a", "of", "to", "and", "in", "is", "it", "that", "for", "on", "as",
                                      "with", "be", "by", "this", "are", "or", "an", "from", "at", "which", "can",
                                      "not", "if", "you", "when", "into", "like", "how", "do", "i", "its", "will"};
    return words;
}

QStringList latencyVocabulary()
{
    // Real words the queries use, spread from common to rare ranks, among generated ones.
    const std::vector<std::pair<int, QString>> placed = {
        {3, "file"}, {8, "string"}, {15, "object"}, {25, "date"}, {40, "value"}, {60, "turn"},
        {90, "format"}, {150, "folder"}, {300, "copy"}, {600, "recursive"}, {1200, "timezone"},
        {2500, "strptime"}, {9000, "hmrc"}, {19000, "flibbertigibbet"},
    };
    QStringList words = vocabulary(); // the generated words of the pond above, 5,000 of them
    static const char *const syllables[] = {"pa", "en", "tor", "si", "mel", "du", "gra", "vi", "on", "ret"};
    Random random{99};
    while (words.size() < 20000) {
        QString word;
        const int length = 2 + random.below(3);
        for (int i = 0; i < length; ++i)
            word += QLatin1String(syllables[random.below(10)]);
        words.append(word + QString::number(random.below(10)));
    }
    for (const auto &[rank, word] : placed)
        words[rank] = word;
    return words;
}

Pond &latencyPondOf(int documents)
{
    static std::unique_ptr<Pond> pond;
    static int size = 0;
    if (pond && size == documents)
        return *pond;
    pond.reset();
    pond = std::make_unique<Pond>();
    size = documents;
    pond->store = PondStore::open(pond->dir.filePath(QStringLiteral("latency.sqlite")));
    const QStringList words = latencyVocabulary();
    const QStringList &stopWords = latencyStopWords();
    Random random{4242};
    for (int t = 0; t < topics; ++t)
        pond->topicVectors.push_back(unitVector(random));
    pond->store->db->write([&](Db::Connection &c) {
        Db::Statement document = c.prepare(
            "INSERT INTO documents(path, folder, title, content_hash, size, modified_at, ingested_at) "
            "VALUES (?, '/bench', ?, 'hash', 1, '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')");
        Db::Statement chunk = c.prepare(
            "INSERT INTO chunks(document_id, ord, page, text, token_count, embedding) VALUES (?, ?, NULL, ?, ?, ?)");
        for (int d = 0; d < documents; ++d) {
            const QString title = QStringLiteral("Page %1").arg(d);
            document.bindAll(QStringLiteral("/bench/") + title + QStringLiteral(".html"), title);
            document.run();
            const qint64 documentId = c.lastInsertRowId();
            for (int ord = 0; ord < latencyPassagesPerDocument; ++ord) {
                QStringList text;
                for (int w = 0; w < latencyWordsPerPassage; ++w) {
                    if (random.below(3) == 0) {
                        text.append(stopWords[random.below(int(stopWords.size()))]);
                    } else {
                        const float u = random.unit();
                        text.append(words[int(float(words.size()) * u * u * u * u)]);
                    }
                }
                const auto vector = unitVector(random, &pond->topicVectors[random.below(topics)]);
                chunk.bindAll(documentId, ord, text.join(QLatin1Char(' ')), latencyWordsPerPassage,
                              PondStore::encodeEmbedding(vector));
                chunk.run();
            }
        }
    });
    pond->store->reloadVectors();
    return *pond;
}

const QStringList &latencyQueries()
{
    static const QStringList texts = {
        QStringLiteral("How do I turn a string like 2024-01-05 into a date object?"),
        QStringLiteral("copy a folder and everything in it"),
        QStringLiteral("strptime format"),
        QStringLiteral("HMRC"),
        QStringLiteral("what is the value of the file"),
        QStringLiteral("recursive fol"), // typed half-way
        QStringLiteral("date timezone"),
        QStringLiteral("Flibbertigibbet"),
    };
    return texts;
}

} // namespace

// Argument: the number of documents.
static void BM_HybridSearchLatency(benchmark::State &state)
{
    Pond &pond = latencyPondOf(int(state.range(0)));
    // Wall-clock times, and the thread's own processor time beside them: on a busy machine the
    // wall clock also counts the time the search waited for a processor.
    std::vector<double> times, processorTimes;
    const auto threadSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    std::size_t round = 0, hits = 0;
    for (auto _ : state) {
        const QString &text = latencyQueries()[round % latencyQueries().size()];
        const std::vector<float> &vector = pond.topicVectors[round % pond.topicVectors.size()];
        ++round;
        const double processorStart = threadSeconds();
        const auto start = std::chrono::steady_clock::now();
        const auto found = pond.store->hybridSearch(text, vector, 10);
        times.push_back(seconds(start));
        processorTimes.push_back(threadSeconds() - processorStart);
        hits += found.size();
    }
    const auto percentile = [](std::vector<double> values, double p) {
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))] * 1000;
    };
    state.counters["p50_ms"] = percentile(times, 0.50);
    state.counters["p95_ms"] = percentile(times, 0.95);
    state.counters["max_ms"] = percentile(times, 1.0);
    state.counters["cpu_p50_ms"] = percentile(processorTimes, 0.50);
    state.counters["cpu_p95_ms"] = percentile(processorTimes, 0.95);
    state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_HybridSearchLatency)
    ->ArgName("documents")
    ->Arg(300)
    ->Arg(3000)
    ->Iterations(160)
    ->Unit(benchmark::kMillisecond);
