// The word lists of the masker's languages: the time of a table's first look-up, which finds its
// block heads in the built-in text, per language; a look-up afterwards, found or not, with and
// without accents; and the language vote of one paragraph. The heap a table keeps is its heads,
// counted as "heads" (16 bytes each); the words themselves stay in the program's read-only data.

#include "Platform/WordLists.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <chrono>

namespace {

using WordLists::Language;

// Runs first, once per language: the table is read on its first look-up in the process.
void firstLookup(benchmark::State &state)
{
    const Language language = Language(state.range(0));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(WordLists::smallWord(language, u"a"));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(firstLookup)->DenseRange(0, WordLists::languageCount - 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void lookup(benchmark::State &state)
{
    struct Probe {
        Language language;
        QString word;
    };
    const QList<Probe> probes{{Language::english, QStringLiteral("thanks")},
                              {Language::german, QString::fromUtf8("geschlossen")},
                              {Language::french, QString::fromUtf8("l'équipe")},
                              {Language::spanish, QStringLiteral("vecinos")},
                              {Language::italian, QStringLiteral("contratto")},
                              {Language::dutch, QStringLiteral("vergadering")},
                              {Language::polish, QString::fromUtf8("grzędowicz")},
                              {Language::portuguese, QString::fromUtf8("orçamento")}};
    qsizetype found = 0;
    for (auto _ : state)
        for (const Probe &p : probes)
            found += WordLists::smallWord(p.language, p.word);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * probes.size());
}
BENCHMARK(lookup);

void vote(benchmark::State &state)
{
    const QStringList words = QString::fromUtf8("wir haben die unterlagen geprüft und senden ihnen die rechnung im "
                                                "mai zu bitte beachten sie dass unser büro am freitag geschlossen ist")
                                  .split(u' ');
    for (auto _ : state)
        benchmark::DoNotOptimize(WordLists::vote(words));
    state.SetItemsProcessed(int64_t(state.iterations()) * words.size());
}
BENCHMARK(vote);

} // namespace
