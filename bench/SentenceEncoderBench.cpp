// The sentence encoder at the real model's shape (6 layers, width 384, 12 heads, feed-forward
// 1536, 30,522 pieces) with random weights: passages per second on one core and on all the cores
// this process may use (run it under `taskset -c 2` for one core), and the encoder's rate of
// floating-point work beside the machine's: a 1024³ single-precision product through OpenBLAS,
// which picks the processor's widest kernels at run time, one product per thread on the same
// cores in the same run. The same product through Eigen (built for plain x86-64) stays for
// comparison. Batches of 8 passages of 128 or 256 pieces. At the end, the encoder's rate ÷ the
// OpenBLAS product's for each case. On a busy machine, repeat and interleave the runs:
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.

#include "../tests/support/EncoderModelFiles.h"
#include "Platform/SentenceEncoder.h"

#include <Eigen/Core>
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int encoderBenchBatch = 8;

const SentenceEncoder &encoderBenchModel()
{
    static QTemporaryDir dir;
    static std::unique_ptr<SentenceEncoder> encoder = [] {
        if (!EncoderModelFiles::writeRealShape(dir.path()))
            std::abort();
        return SentenceEncoder::load(dir.path());
    }();
    return *encoder;
}

std::vector<std::vector<int>> encoderBenchPassages(int length, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> piece(5, 30521);
    std::vector<std::vector<int>> passages(encoderBenchBatch);
    for (std::vector<int> &passage : passages) {
        passage.push_back(2);
        while (int(passage.size()) < length - 1)
            passage.push_back(piece(random));
        passage.push_back(3);
    }
    return passages;
}

void BM_EncodePassages(benchmark::State &state)
{
    const SentenceEncoder &encoder = encoderBenchModel();
    const int length = int(state.range(0));
    const auto passages = encoderBenchPassages(length, unsigned(state.thread_index()) + 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(encoder.meanVectors(passages));
    const double done = double(state.iterations()) * encoderBenchBatch;
    state.counters["passages/s"] = benchmark::Counter(done, benchmark::Counter::kIsRate);
    state.counters["GFLOP/s"] = benchmark::Counter(done * encoder.flops(length) / 1e9, benchmark::Counter::kIsRate);
}

constexpr int encoderBenchSide = 1024;
using EncoderBenchMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// The machine's yardstick: one 1024 × 1024 × 1024 single-precision product per thread through
// OpenBLAS, each on one thread, as the encoder runs its products.
void BM_OpenBlasSgemm(benchmark::State &state)
{
    constexpr int n = encoderBenchSide;
    const EncoderBenchMatrix a = EncoderBenchMatrix::Random(n, n);
    const EncoderBenchMatrix b = EncoderBenchMatrix::Random(n, n);
    EncoderBenchMatrix c(n, n);
    for (auto _ : state) {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0f, a.data(), n, b.data(), n, 0.0f, c.data(), n);
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["GFLOP/s"] = benchmark::Counter(double(state.iterations()) * 2.0 * n * n * n / 1e9, benchmark::Counter::kIsRate);
}

// The same product through Eigen with this build's flags, for comparison.
void BM_EigenSgemm(benchmark::State &state)
{
    constexpr int n = encoderBenchSide;
    const EncoderBenchMatrix a = EncoderBenchMatrix::Random(n, n);
    const EncoderBenchMatrix b = EncoderBenchMatrix::Random(n, n);
    EncoderBenchMatrix c(n, n);
    for (auto _ : state) {
        c.noalias() = a * b;
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["GFLOP/s"] = benchmark::Counter(double(state.iterations()) * 2.0 * n * n * n / 1e9, benchmark::Counter::kIsRate);
}

// The cores this process may run on (taskset narrows them).
int encoderBenchCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

// One thread, and one per core.
void encoderBenchThreads(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Threads(1);
    if (encoderBenchCores() > 1)
        benchmark->Threads(encoderBenchCores());
}

// Prints as the console does and keeps each case's GFLOP/s for the ratios at the end: the median
// when the runs are repeated, else the one run.
class EncoderBenchReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto rate = run.counters.find("GFLOP/s");
            if (rate == run.counters.end())
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            Rate &kept = rates[{run.run_name.function_name, run.run_name.args}][int(run.threads)];
            if (median || (run.run_type == Run::RT_Iteration && !kept.median))
                kept = {double(rate->second), median};
        }
    }
    struct Rate {
        double value = 0;
        bool median = false;
    };
    std::map<std::pair<std::string, std::string>, std::map<int, Rate>> rates;
};

} // namespace

int main(int argc, char **argv)
{
    // The encoder and the yardstick each run their products on the calling thread.
    openblas_set_num_threads(1);
    auto onTheCores = [](benchmark::internal::Benchmark *b) {
        b->Apply(encoderBenchThreads)->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    onTheCores(benchmark::RegisterBenchmark("BM_EncodePassages", BM_EncodePassages)->Arg(128)->Arg(256));
    onTheCores(benchmark::RegisterBenchmark("BM_OpenBlasSgemm", BM_OpenBlasSgemm));
    onTheCores(benchmark::RegisterBenchmark("BM_EigenSgemm", BM_EigenSgemm));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    EncoderBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto yardstick = reporter.rates.find({"BM_OpenBlasSgemm", ""});
    std::printf("\nOpenBLAS config: %s; core type: %s; cores: %d\n", openblas_get_config(), openblas_get_corename(),
                encoderBenchCores());
    for (const auto &[name, byThreads] : reporter.rates) {
        if (name.first != "BM_EncodePassages" || yardstick == reporter.rates.end())
            continue;
        for (const auto &[count, rate] : byThreads) {
            const auto reference = yardstick->second.find(count);
            if (reference != yardstick->second.end() && reference->second.value > 0)
                std::printf("encoder %s pieces, %d thread(s): %.1f GFLOP/s ÷ OpenBLAS 1024³ %.1f GFLOP/s = %.2f%s\n",
                            name.second.c_str(), count, rate.value, reference->second.value,
                            rate.value / reference->second.value, rate.median ? " (medians)" : "");
        }
    }
    return 0;
}
