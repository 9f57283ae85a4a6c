// Masking speed on text built to make patterns backtrack (a run of address characters around
// "@", hyphenated capitals, long digit runs) against ordinary prose of the same length. All
// should grow linearly with the length.

#include "VeskGraph/Masker.h"

#include <benchmark/benchmark.h>

namespace {

QString hostile(int kind, qsizetype length)
{
    switch (kind) {
    case 0: return QString(length / 2, QLatin1Char('a')) + u'@' + QString(length / 2, QLatin1Char('a'));
    case 1: return QStringLiteral("A-").repeated(length / 2);
    case 2: return QString(length, QLatin1Char('1'));
    default: return QStringLiteral("The meeting moved to Thursday; bring the report and the slides. ").repeated(length / 64);
    }
}

void maskText(benchmark::State &state)
{
    const QString text = hostile(int(state.range(0)), qsizetype(state.range(1)));
    const PersonalDataMasker masker(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(masker.mask(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

BENCHMARK(maskText)
    ->ArgNames({"kind", "length"})
    ->ArgsProduct({{0, 1, 2, 3}, {20'000, 80'000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
