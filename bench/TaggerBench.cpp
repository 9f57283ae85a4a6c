// Tagging speed of the language tagger and the on-device graph extractor over 1 MB of English
// text, reported as characters per second.

#include "Platform/LanguageTagger.h"
#include "VeskGraph/Extraction.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>

namespace {

// About 1 MB of business English: sentences of a small corpus in a fixed pseudo-random order,
// with paragraphs and headings.
const QString &megabyteOfText()
{
    // The text is built on the first call and kept until the program ends, so the benchmarks can
    // hold a reference to it. They ask for it before their timed loops, which keeps the building
    // out of the figures.
    static const QString text = [] {
        const QStringList sentences = {
            QStringLiteral("Dr. Jane Smith met Bob Jones at the offices of Acme Holdings Ltd in Leeds on 3 May 2024."),
            QStringLiteral("The tenant shall pay the annual rent of £24,500 in four equal instalments."),
            QStringLiteral("Contracts were signed by both parties after a long review of the maintenance schedule."),
            QStringLiteral("The University of Leeds and the City Council agreed a three-year research partnership."),
            QStringLiteral("Our quarterly report shows that operating costs rose by $3 million while revenue fell."),
            QStringLiteral("Children from the local school visited the museum pavilion near Lake Geneva."),
            QStringLiteral("Please send the signed copies to 221 Baker Street before the end of the month."),
            QStringLiteral("The board approved the well-known architect's plans for the new riverside gardens."),
            QStringLiteral("In Paris, the delegation discussed energy prices, supply chains and shipping routes."),
            QStringLiteral("Mrs Patel asked whether the insurance policy covers flood damage to the basement."),
        };
        // The fixed seed gives the same order of sentences in each run, so rates from different
        // runs describe the same input.
        QRandomGenerator random(17);
        QString out;
        out.reserve(1 << 20);
        int paragraph = 0;
        // The size is checked only between paragraphs, so the text ends slightly past 1,048,576
        // UTF-16 units, with its last paragraph whole.
        while (out.size() < (1 << 20)) {
            // Paragraphs 0, 12, 24 and so on get a heading.
            if (paragraph % 12 == 0)
                out += QStringLiteral("## Scope of works %1\n").arg(paragraph);
            for (int k = 0; k < 5; ++k)
                out += sentences[int(random.bounded(sentences.size()))] + QLatin1Char(' ');
            out += QStringLiteral("\n\n");
            ++paragraph;
        }
        return out;
    }();
    return text;
}

// Call this after the timed loop, when the iteration count is final. The counter divides all
// characters handled by the measured time: 10 passes over 1,000,000 characters in 2 s give
// 5,000,000 per second.
void reportRate(benchmark::State &state, qsizetype characters)
{
    state.counters["characters/s"] =
        benchmark::Counter(double(characters) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_NameTokens(benchmark::State &state)
{
    const auto tagger = LanguageTagger::shared();
    const QString &text = megabyteOfText();
    for (auto _ : state)
        benchmark::DoNotOptimize(tagger->nameTokens(text));
    reportRate(state, text.size());
}
BENCHMARK(BM_NameTokens)->Unit(benchmark::kMillisecond);

void BM_LexicalTokens(benchmark::State &state)
{
    const auto tagger = LanguageTagger::shared();
    const QString &text = megabyteOfText();
    for (auto _ : state)
        benchmark::DoNotOptimize(tagger->lexicalTokens(text));
    reportRate(state, text.size());
}
BENCHMARK(BM_LexicalTokens)->Unit(benchmark::kMillisecond);

// The extractor's work on passages of about 2000 characters, as the graph pass sends them.
void BM_DeviceExtractorFindings(benchmark::State &state)
{
    const DeviceExtractor extractor(LanguageTagger::shared());
    const Ontology &ontology = Ontology::templateNamed(QStringLiteral("general"));
    const QString &text = megabyteOfText();
    QStringList passages;
    // Cuts fall at fixed offsets, even inside a word, and mid() shortens the last passage. Slicing
    // here, ahead of the loop, leaves the copying untimed.
    for (qsizetype at = 0; at < text.size(); at += 2000)
        passages.append(text.mid(at, 2000));
    // One iteration covers all the passages, which together make up the text once, so the rate
    // below can use the size of the whole text.
    for (auto _ : state)
        for (const QString &passage : passages)
            benchmark::DoNotOptimize(extractor.findings(passage, ontology));
    reportRate(state, text.size());
}
BENCHMARK(BM_DeviceExtractorFindings)->Unit(benchmark::kMillisecond);

// Each iteration constructs and destroys its own tagger instead of using shared(), so both costs
// are timed.
void BM_LoadLexicon(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LanguageTagger().hasLexicon());
}
// The fixed count of 3 replaces the library's own search for a long enough run.
BENCHMARK(BM_LoadLexicon)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
