#include "VeskGraph/VectorIndex.h"
#include "VeskGraph/VectorMath.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

// A search compares the query with every stored vector, so it can be no faster than one pass
// over the matrix. Each run reports the search time beside the time of one plain streaming read
// of the same matrix ("read_ms"), and their ratio.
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

// One plain streaming read: every float of the matrix is loaded once and summed.
float streamingRead(const std::vector<float> &matrix)
{
    Lanes s0 = {}, s1 = {}, s2 = {}, s3 = {};
    const float *p = matrix.data();
    std::size_t i = 0;
    const std::size_t count = matrix.size();
    for (; i + 16 <= count; i += 16) {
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
    for (; i < count; ++i)
        total += p[i];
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

    const double read = bestSeconds(3, [&] { benchmark::DoNotOptimize(streamingRead(index.matrix)); });

    double searchTotal = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto hits = index.search(query, 50);
        benchmark::DoNotOptimize(hits);
        searchTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double search = searchTotal / double(state.iterations());
    state.counters["search_ms"] = search * 1000;
    state.counters["read_ms"] = read * 1000;
    state.counters["search/read"] = search / read;
}
BENCHMARK(BM_VectorSearch)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
