#include "Platform/Masking/NameMaskingPipeline.h"

#include "Platform/LanguageTagger.h"
#include "Platform/Masking/MaskingText.h"
#include "Platform/Masking/NameRuns.h"
#include "Platform/Masking/NameWords.h"
#include "Platform/Masking/OneReading.h"
#include "Platform/Masking/RecordReaders.h"
#include "Platform/Masking/RunReadings.h"
#include "Platform/Masking/StructureReaders.h"

#include <algorithm>

namespace NameMasking {

namespace {

using NameType = NameTagger::NameType;

// The tagger's own people, less a title it took into the name ("Pani [Person]" as "Mrs [Person]").
QList<Range> taggerPeople(const MaskingText &text, const QList<NameTagger::Token> &tagged)
{
    QList<Range> people;
    for (const NameTagger::Token &token : tagged) {
        if (token.tag != NameType::personalName)
            continue;
        qsizetype start = token.start;
        const qsizetype end = token.start + token.length;
        const qsizetype k = text.unitStartingAt(start);
        if (k >= 0 && k + 1 < text.units().size() && NameWords::title(text.units()[k].lower)
            && text.units()[k + 1].start < end)
            start = text.units()[k + 1].start;
        people.append({start, end});
    }
    return people;
}

// Ranges merged where they overlap or only a space parts them ("ROSAMUND" "PELLEW"), in text order.
QList<Range> merged(const QString &text, QList<Range> ranges)
{
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    QList<Range> out;
    for (const Range &r : ranges) {
        const bool spaced = !out.isEmpty() && r.start == out.last().end + 1 && text[out.last().end] == u' ';
        if (!out.isEmpty() && (r.start < out.last().end || spaced)) {
            out.last().end = std::max(out.last().end, r.end);
            continue;
        }
        out.append(r);
    }
    return out;
}

} // namespace

QList<NameTagger::Token> maskedPeople(const LanguageTagger &tagger, const QString &text)
{
    const MaskingText reading(text);
    const NameWords words(tagger);
    const QList<NameTagger::Token> tagged = tagger.nameTokens(text);

    const QList<NameRun> runs = nameRuns(reading, words);
    const QList<Reading> readings = readRuns(reading, words, runs, tagged);
    QList<Range> people;
    QList<Range> safe; // runs read as firms, places, products or dates
    for (qsizetype k = 0; k < runs.size(); ++k) {
        const Range range{reading.units()[runs[k].from].start, reading.units()[runs[k].to - 1].end};
        if (readings[k] == Reading::person)
            people.append(range);
        else if (readings[k] != Reading::word)
            safe.append(range);
    }
    std::sort(safe.begin(), safe.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    for (const Range &person : taggerPeople(reading, tagged)) {
        auto it = std::partition_point(safe.begin(), safe.end(), [&](const Range &r) { return r.end <= person.start; });
        if (it == safe.end() || it->start >= person.end)
            people.append(person);
    }
    QList<Range> labels; // the labels and keys of people's fields, which stay in clear
    people += structuredPeople(reading, words, &labels);
    people = merged(text, people);
    people = merged(text, outsideLabels(text, people + otherMentions(reading, words, people), labels));

    QList<NameTagger::Token> tokens;
    tokens.reserve(people.size());
    for (const Range &r : people)
        tokens.append({r.start, r.end - r.start, NameType::personalName});
    return tokens;
}

} // namespace NameMasking
