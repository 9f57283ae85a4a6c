#include "VeskGraph/VectorIndex.h"
#include "VeskGraph/VectorMath.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

// A search compares the query with every stored vector, so it can be no faster than one pass
// over the matrix. Each run reports the search time beside the time of one plain streaming read
// of the same matrix on one thread ("read_ms") and on every core ("mt_read_ms"), and the ratios
// (best against best).
// BM_VectorSearchOneThread gives the single-thread search, to find where splitting pays.
namespace {

constexpr int dimension = 384;

// The index of the last size asked for; a bigger one replaces it, so only one is in memory.
const VectorIndex &indexOf(std::size_t rows)
{
    static std::unique_ptr<VectorIndex> index;
    if (!index || index->ids.size() != rows) {
        index.reset();
        index = std::make_unique<VectorIndex>();
        index->dimension = dimension;
        index->ids.resize(rows);
        index->matrix.resize(rows * dimension);
        std::uint32_t state = 12345;
        for (std::size_t i = 0; i < rows; ++i)
            index->ids[i] = qint64(i + 1);
        for (float &value : index->matrix) {
            state = state * 1664525u + 1013904223u;
            value = float(state >> 8) / float(1 << 24) - 0.5f;
        }
    }
    return *index;
}

typedef float Lanes __attribute__((vector_size(16)));

// The sum of the floats [begin, end) of `p`, each loaded once: a plain streaming read.
float sumRange(const float *p, std::size_t begin, std::size_t end)
{
    Lanes s0 = {}, s1 = {}, s2 = {}, s3 = {};
    std::size_t i = begin;
    for (; i + 16 <= end; i += 16) {
        Lanes a, b, c, d;
        std::memcpy(&a, p + i, 16);
        std::memcpy(&b, p + i + 4, 16);
        std::memcpy(&c, p + i + 8, 16);
        std::memcpy(&d, p + i + 12, 16);
        s0 += a;
        s1 += b;
        s2 += c;
        s3 += d;
    }
    Lanes s = (s0 + s1) + (s2 + s3);
    float total = s[0] + s[1] + s[2] + s[3];
    for (; i < end; ++i)
        total += p[i];
    return total;
}

// One plain streaming read of the whole matrix on one thread.
float streamingRead(const std::vector<float> &matrix) { return sumRange(matrix.data(), 0, matrix.size()); }

// The same read split over every core, each thread summing its own slice.
float parallelRead(const std::vector<float> &matrix)
{
    const std::size_t parts = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t slice = (matrix.size() / parts + 15) / 16 * 16;
    std::vector<float> sums(parts);
    std::vector<std::thread> threads;
    for (std::size_t p = 0; p < parts; ++p) {
        threads.emplace_back([&, p] {
            const std::size_t begin = std::min(matrix.size(), p * slice);
            const std::size_t end = p + 1 == parts ? matrix.size() : std::min(matrix.size(), begin + slice);
            sums[p] = sumRange(matrix.data(), begin, end);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    float total = 0;
    for (float sum : sums)
        total += sum;
    return total;
}

template <typename Work>
double bestSeconds(int repeats, Work work)
{
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

static void BM_VectorSearch(benchmark::State &state)
{
    const VectorIndex &index = indexOf(std::size_t(state.range(0)));
    std::vector<float> query(dimension);
    std::uint32_t seed = 99;
    for (float &q : query) {
        seed = seed * 1664525u + 1013904223u;
        q = float(seed >> 8) / float(1 << 24) - 0.5f;
    }
    query = VectorMath::normalise(query);

    const auto searchOnce = [&] {
        auto hits = state.range(1) ? index.searchOnOneThread(query, 50) : index.search(query, 50);
        benchmark::DoNotOptimize(hits);
    };
    // The reads and the searches take turns, so that whatever else the machine does weighs on
    // both alike; each figure is the best of its runs.
    double read = 1e300, parallel = 1e300, search = 1e300, searchTotal = 0;
    std::int64_t searches = 0;
    for (auto _ : state) {
        read = std::min(read, bestSeconds(1, [&] { benchmark::DoNotOptimize(streamingRead(index.matrix)); }));
        parallel = std::min(parallel, bestSeconds(1, [&] { benchmark::DoNotOptimize(parallelRead(index.matrix)); }));
        const double once = bestSeconds(1, searchOnce);
        search = std::min(search, once);
        searchTotal += once;
        ++searches;
    }
    state.counters["search_ms"] = search * 1000;
    state.counters["search_mean_ms"] = searchTotal / double(std::max<std::int64_t>(1, searches)) * 1000;
    state.counters["read_ms"] = read * 1000;
    state.counters["search/read"] = search / read;
    state.counters["mt_read_ms"] = parallel * 1000;
    state.counters["search/mt_read"] = search / parallel;
}
// Second argument: 1 for the search on one thread.
BENCHMARK(BM_VectorSearch)
    ->ArgNames({"rows", "one_thread"})
    ->Args({8'000, 0})->Args({8'000, 1})
    ->Args({16'000, 0})->Args({16'000, 1})
    ->Args({32'000, 0})->Args({32'000, 1})
    ->Args({100'000, 0})->Args({100'000, 1})
    ->Args({1'000'000, 0})->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond);
