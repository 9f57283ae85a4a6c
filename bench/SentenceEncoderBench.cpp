// The sentence encoder at the real model's shape (6 layers, width 384, 12 heads, feed-forward
// 1536, 30,522 pieces) with random weights: passages per second on one core and on all cores,
// and the encoder's rate of floating-point work beside that of a large single-precision matrix
// product on the same cores, in the same run. Batches of 8 passages of 128 or 256 pieces.

#include "../tests/support/EncoderModelFiles.h"
#include "Platform/SentenceEncoder.h"

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <random>
#include <thread>

namespace {

constexpr int encoderBenchBatch = 8;

const SentenceEncoder &encoderBenchModel()
{
    static QTemporaryDir dir;
    static std::unique_ptr<SentenceEncoder> encoder = [] {
        EncoderModelFiles::Shape shape;
        shape.layers = 6;
        shape.hidden = 384;
        shape.heads = 12;
        shape.feedForward = 1536;
        shape.positions = 512;
        QStringList vocabulary = {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "[MASK]"};
        while (vocabulary.size() < 30522)
            vocabulary << QStringLiteral("w%1").arg(vocabulary.size());
        if (!EncoderModelFiles::write(dir.path(), shape, vocabulary))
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

// The yardstick: one 1024 × 1024 × 1024 single-precision product per thread, through the same
// library and build as the encoder's products.
void BM_LargeSgemm(benchmark::State &state)
{
    constexpr int n = 1024;
    using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const Matrix a = Matrix::Random(n, n);
    const Matrix b = Matrix::Random(n, n);
    Matrix c(n, n);
    for (auto _ : state) {
        c.noalias() = a * b;
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["GFLOP/s"] = benchmark::Counter(double(state.iterations()) * 2.0 * n * n * n / 1e9, benchmark::Counter::kIsRate);
}

const int encoderBenchCores = int(std::max(1u, std::thread::hardware_concurrency()));

} // namespace

BENCHMARK(BM_EncodePassages)->Arg(128)->Arg(256)->Threads(1)->Threads(encoderBenchCores)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeSgemm)->Threads(1)->Threads(encoderBenchCores)->UseRealTime()->Unit(benchmark::kMillisecond);
