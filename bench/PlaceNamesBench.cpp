// The place gazetteer: the time of its first lookup, which reads the built-in table, and of a
// lookup afterwards, for one-word and several-word names, with and without accents, found or not.

#include "Platform/PlaceNames.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <chrono>

namespace {

const QStringList names{QStringLiteral("Zürich"),    QStringLiteral("saint etienne"), QStringLiteral("Stratford-upon-Avon"),
                        QStringLiteral("kitchen"),   QStringLiteral("Chester"),       QStringLiteral("Łódź"),
                        QStringLiteral("Oluwaseun"), QStringLiteral("São Paulo")};

// Runs first, once: the table is read on the first lookup of the process.
void firstLookup(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlaceNames::contains(u"Kraków"));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(firstLookup)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void lookup(benchmark::State &state)
{
    qsizetype found = 0;
    for (auto _ : state)
        for (const QString &name : names)
            found += PlaceNames::containsAny(name);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * names.size());
}
BENCHMARK(lookup);

} // namespace
