#include "Platform/Masking/NameMaskingPipeline.h"

#include "Platform/LanguageTagger.h"
#include "Platform/LanguageTaggerWords.h"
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

// A word the tagger may take into a name that is none of it: a title, a greeting, a pronoun and
// its contraction ("I'm", "She'll"), a function word, a post-nominal; at its ends, a particle in
// small letters ("von" before a given name).
bool aroundName(const NameWords &words, const Unit &x)
{
    return NameWords::title(x.lower) || NameWords::greeting(x.lower) || (words.function(x.lower) && !(x.shape != Shape::small && words.given(x.lower)))
           || (x.shape == Shape::small && NameWords::particle(x.text))
           || x.lower == u"good" || words.contraction(x.lower)
           || x.lower.startsWith(u'\'') || x.lower.startsWith(u'\u2019') || postNominal(x.text);
}

// The tagger's own people, less the words around the name it took into it ("Pani [Person]" as
// "Mrs [Person]", "I'm [Person]", "[Person] MBE"); a token of such words alone is no one ("I've").
QList<Range> taggerPeople(const MaskingText &text, const NameWords &words, const QList<NameTagger::Token> &tagged)
{
    const QList<Unit> &u = text.units();
    QList<Range> people;
    for (const NameTagger::Token &token : tagged) {
        if (token.tag != NameType::personalName)
            continue;
        const qsizetype end = token.start + token.length;
        qsizetype first = text.unitStartingAt(token.start);
        if (first < 0) {
            people.append({token.start, end});
            continue;
        }
        qsizetype last = first;
        while (last + 1 < u.size() && u[last + 1].end <= end)
            ++last;
        while (first <= last && aroundName(words, u[first]))
            ++first;
        while (last >= first && aroundName(words, u[last]))
            --last;
        if (first <= last)
            people.append({u[first].start, u[last].end});
    }
    return people;
}

// A street called after someone keeps its name where the person's is masked elsewhere ("Penhallow
// Road" beside "Ysolde Penhallow").
bool beforeStreetWord(const MaskingText &text, const Range &mention)
{
    static const QSet<QString> streets = utf8Set({"road", "street", "lane", "avenue", "close", "drive", "way", "crescent",
                                                  "gardens", "place", "terrace", "grove", "square", "mews", "row",
                                                  "walk", "rise", "hill", "park", "green", "court", "rd", "st", "ave"});
    const qsizetype k = text.unitStartingAt(mention.start);
    const QList<Unit> &u = text.units();
    return k >= 0 && k + 1 < u.size() && u[k + 1].shape == Shape::capitalised && text.gapBefore(k + 1) == Gap::space
           && streets.contains(u[k + 1].lower);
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

// Words of the paragraph's language that are no names of the lexicon ("Szanowni Państwo"): the
// tagger's guess of a person there does not stand.
bool wordsOfTheLanguage(const MaskingText &text, const NameWords &words, const NameRun &run)
{
    for (qsizetype k = run.from; k < run.to; ++k)
        if (!words.languageWord(text, k) || words.lexiconName(text.units()[k].lower))
            return false;
    return true;
}

// A person's name less the words of the language before it: a role or a kinship noun ("Head
// Groundsman", "Collega", "Mein Schwiegersohn"), a sentence's first word ("Ieri"). Only a name
// after them takes them off: a range of such words alone stays whole, for the callers' own
// reading of it.
Range nameOnly(const MaskingText &text, const NameWords &words, Range range)
{
    const QList<Unit> &u = text.units();
    qsizetype first = text.unitStartingAt(range.start);
    if (first < 0)
        return range;
    qsizetype last = first;
    while (last + 1 < u.size() && u[last + 1].end <= range.end)
        ++last;
    // A word of the paragraph's language that is no given name (in German, no name of the lexicon
    // at all: its dictionary holds given names with capitals too, "Waltraud").
    auto word = [&](qsizetype k) {
        const Unit &x = u[k];
        return x.text.size() > 1 && !words.given(x.lower) && !NameWords::particle(x.text) && words.languageWord(text, k);
    };
    auto givenName = [&](qsizetype k) {
        return k <= last && words.given(u[k].lower) && !words.plainWord(u[k].lower);
    };
    auto name = [&](qsizetype k) { return givenName(k) || (!words.ordinary(u[k].lower) && !word(k)); };
    auto nameFrom = [&](qsizetype k) {
        for (; k <= last; ++k)
            if (name(k))
                return true;
        return false;
    };
    // Surnames are often words of the language ("Palomares", "Cerezo"), and given names too
    // ("Saffron"): a word before a name leaves it where German writes it as a noun ("Schwiegersohn"),
    // where it is in common use ("Head", "Foto"), or where no one is called so and, in English, a
    // given name follows ("Groundsman Tobias", "Ferretería Marisol").
    auto leads = [&](qsizetype k) {
        return word(k)
               && (text.language(k) == WordLists::Language::german || words.commonWord(u[k].lower)
                   || (!words.lexiconName(u[k].lower) && (text.language(k) != WordLists::Language::english || givenName(k + 1))));
    };
    qsizetype from = first;
    const qsizetype to = last;
    while (from < to && leads(from) && nameFrom(from + 1))
        ++from;
    return {u[from].start, u[to].end};
}

} // namespace

QList<NameTagger::Token> maskedPeople(const LanguageTagger &tagger, const QString &text)
{
    // The tagger and the stages read the same words: they are split once.
    const QList<TaggerWords::Word> pieces = TaggerWords::words(text);
    const MaskingText reading(text, pieces);
    const NameWords words(tagger, reading.languages());
    const QList<NameTagger::Token> tagged = tagger.nameTokens(text, pieces);

    const QList<NameRun> runs = nameRuns(reading, words);
    const QList<Reading> readings = readRuns(reading, words, runs, tagged);
    QList<Range> people;
    QList<Range> safe; // runs read as firms, places, products or dates
    for (qsizetype k = 0; k < runs.size(); ++k) {
        const Range range{reading.units()[runs[k].from].start, reading.units()[runs[k].to - 1].end};
        if (readings[k] == Reading::person)
            people.append(range);
        else if (readings[k] != Reading::word || wordsOfTheLanguage(reading, words, runs[k]))
            safe.append(range);
    }
    std::sort(safe.begin(), safe.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    // The runs' readings weighed the tagger's verdict already: a run read as safe stays so.
    for (const Range &person : taggerPeople(reading, words, tagged)) {
        auto it = std::partition_point(safe.begin(), safe.end(), [&](const Range &r) { return r.end <= person.start; });
        if (it == safe.end() || it->start >= person.end)
            people.append(person);
    }
    for (Range &person : people)
        person = nameOnly(reading, words, person);
    QList<Range> labels; // the labels and keys of people's fields, which stay in clear
    people += structuredPeople(reading, words, &labels);
    people = merged(text, people);
    QList<Range> mentions = otherMentions(reading, words, people);
    mentions.removeIf([&](const Range &r) { return beforeStreetWord(reading, r); });
    people = merged(text, outsideLabels(text, people + mentions, labels));

    // A particle in small letters opens no one's name ("Abschied von Hildrun Weissgerber"); within
    // one it stays ("Pieter van den Hoogeband").
    const QList<Unit> &u = reading.units();
    for (Range &person : people) {
        qsizetype k = reading.unitStartingAt(person.start);
        while (k >= 0 && k + 1 < u.size() && u[k + 1].end <= person.end && u[k].shape == Shape::small
               && NameWords::particle(u[k].text) && u[k + 1].shape != Shape::small)
            person.start = u[++k].start;
    }

    QList<NameTagger::Token> tokens;
    tokens.reserve(people.size());
    for (const Range &r : people)
        tokens.append({r.start, r.end - r.start, NameType::personalName});
    return tokens;
}

} // namespace NameMasking
