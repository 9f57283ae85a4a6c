// Masking speed on text built to make patterns backtrack (a run of address characters around
// "@", hyphenated capitals, long digit runs) against ordinary prose of the same length. All
// should grow linearly with the length. maskDigitDense times text dense in digits (DigitDenseText.h)
// beside prose, at both levels, in ms per MB.
//
// And how much the masker hides, on personal notes and letters written out below: the share of
// people's names (with names asked for) and of contact and ID numbers that no longer stand in the
// masked text, and the share of things a reader keeps (companies, places, headings, programs) that
// were masked all the same. Each level runs under a British locale and under one that names no
// country (C); the figures are the counters "people", "numbers" and "overmasked" (fractions).
// maskingRates reads the notes below, on which the person rules were built; heldOutRates reads
// those of MaskerHeldOut.h, written before the rules and never used to tune them.
//
// freshSetRates reads MaskerFreshSet.h, written before the present person rules were changed and
// measured once when they are done. It runs only with VESK_MEASURE_FRESH_SET=1 in the
// environment; otherwise it is not registered and prints nothing. It prints figures only.
//
// unseenSetRates reads MaskerUnseenSet.h, texts in eight languages written before the present
// rules were changed, measured once when they are done. It runs only with
// VESK_MEASURE_UNSEEN_SET=1 (otherwise it skips); it also counts the texts that lose an ordinary
// word. With VESK_CHECK_UNSEEN_SET=1, unseenSetCheck checks the set itself without masking it.
// Both print figures only, never a text or a name.
//
// sealedSetRates and sealedSetCheck do the same for the sealed set (MaskerSealedSetA.h and
// MaskerSealedSetB.h), texts in genres the rules were not written from, written by people who
// wrote no rule, before this round's rules were changed: VESK_MEASURE_SEALED_SET=1 and
// VESK_CHECK_SEALED_SET=1.

#include "DigitDenseText.h"
#include "MaskerFreshSet.h"
#include "MaskerHeldOut.h"
#include "MaskerSealedSetA.h"
#include "MaskerSealedSetB.h"
#include "MaskerUnseenSet.h"
#include "Platform/LanguageTagger.h"
#include "VeskGraph/Masker.h"

#include <benchmark/benchmark.h>

#include <QLocale>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <span>
#include <string>
#include <vector>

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

// With names: one long line full of people, and the same on lines of their own (signatures).
void maskNames(benchmark::State &state)
{
    const QString sentence = state.range(0) == 0 ? QStringLiteral("Anjali Deshmukh met Mark Pemberton in Leeds. ")
                                                 : QStringLiteral("Kind regards,\nAnjali Deshmukh\n");
    const QString text = sentence.repeated(qsizetype(state.range(1)) / sentence.size());
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    masker.mask(sentence); // reads the lexicon outside the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(masker.mask(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

BENCHMARK(maskNames)->ArgNames({"lines", "length"})->ArgsProduct({{0, 1}, {20'000, 80'000}})->Unit(benchmark::kMillisecond);

// One long line (a JSON export, a paragraph without breaks) at both levels: range(0) 0 details,
// 1 details and names. The cost per MB should not depend on the length, and the names level
// should cost at most twice the details level.
void maskLongLine(benchmark::State &state)
{
    const QString sentence = QStringLiteral("{\"from\": \"Anjali Deshmukh\", \"text\": \"Met Mark Pemberton and the "
                                            "Riverside Surgery in Leeds; call 0161 496 0732.\"}, ");
    const QString text = sentence.repeated(qsizetype(state.range(1)) / sentence.size());
    const PersonalDataMasker masker = state.range(0) == 1 ? PersonalDataMasker(true, LanguageTagger::shared())
                                                          : PersonalDataMasker(false);
    masker.mask(sentence); // reads the lexicon outside the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(masker.mask(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}

BENCHMARK(maskLongLine)
    ->ArgNames({"names", "length"})
    ->ArgsProduct({{0, 1}, {100'000, 400'000, 1'600'000}})
    ->Unit(benchmark::kMillisecond);

// A passage with what a reader expects to be hidden and what to be kept, each spelled as in the text.
struct Labelled {
    const char *text;
    std::initializer_list<const char *> people;
    std::initializer_list<const char *> numbers;
    std::initializer_list<const char *> keep;
};

const Labelled notes[] = {
    {"Hi Priyanka,\nThanks for the lift on Sunday. Rohan says the boiler man is coming on the 4th.\nLove,\nMeera",
     {"Priyanka", "Rohan", "Meera"}, {}, {}},
    {"Minutes of the residents' meeting\nPresent: Tomasz Wróbel, Agnes Fairweather, Kwabena Asante\nApologies: "
     "Delphine Marchetti\nThe chair thanked Agnes for the new noticeboard.",
     {"Tomasz Wróbel", "Agnes Fairweather", "Kwabena Asante", "Delphine Marchetti", "Agnes"}, {}, {}},
    {"Dear Mr Okafor,\nPlease find the signed lease attached. My mobile is 07700 900123 if anything is missing.\n"
     "Yours faithfully,\nIsobel Cartwright",
     {"Okafor", "Isobel Cartwright"}, {"07700 900123"}, {}},
    {"To:\nHarriet Lindgren\n14 Orchard Close\nHarrogate\n\nRe: deposit refund",
     {"Harriet Lindgren"}, {}, {"Harrogate"}},
    {"From: Bongani Dlamini\nSent: Monday\nSubject: Annual Report draft\nCan you check the figures before Friday?",
     {"Bongani Dlamini"}, {}, {"Annual Report"}},
    {"Grace Whitfield and Will Ashby are taking the kids to the zoo; Hope Adeyemi joins them later.",
     {"Grace Whitfield", "Will Ashby", "Hope Adeyemi"}, {}, {}},
    {"Spoke to Aunt Rosalind about the will. Uncle Ferdinand wants the clock, Cousin Imelda the piano.",
     {"Rosalind", "Ferdinand", "Imelda"}, {}, {}},
    {"Ms Ilunga from Lambeth Council rang back. Her direct line is 020 7926 1000, extension 5.",
     {"Ilunga"}, {"020 7926 1000"}, {"Lambeth Council"}},
    {"Prof Haverkamp signed the reference; Dr Mbeki will send hers next week.", {"Haverkamp", "Mbeki"}, {}, {}},
    {"Kenji Watanabe paid the invoice from Brightside Plumbing Ltd on Tuesday.", {"Kenji Watanabe"}, {},
     {"Brightside Plumbing Ltd"}},
    {"We met Ruby at the café in Whitby and she told us about the flat in Leeds.", {"Ruby"}, {}, {"Whitby", "Leeds"}},
    {"Our GP is Dr Siobhan Gallagher at the Riverside Surgery. NHS number 485 777 3456.",
     {"Siobhan Gallagher"}, {"485 777 3456"}, {"Riverside Surgery"}},
    {"Bank details for the rent: sort code 30-94-57, Account: 4411 2093. Tel 01632 960961.",
     {}, {"30-94-57", "4411 2093", "01632 960961"}, {}},
    {"HMRC letter: Unique Taxpayer Reference (UTR) 7431902865, due 31 January.", {}, {"7431902865"}, {"HMRC"}},
    {"Call me on 0161 496 0732 or email me. Fax 0161 496 0999.", {}, {"0161 496 0732", "0161 496 0999"}, {}},
    {"Phone +31 20 794 5531 for the Amsterdam office; BSN 111222333 on the form.", {}, {"+31 20 794 5531", "111222333"},
     {"Amsterdam"}},
    {"Table of Contents\n1. Introduction\n2. Annual Report\n3. Budget Summary", {}, {}, {"Table of Contents", "Annual Report", "Budget Summary"}},
    {"Install Python and Ruby on the Mac, then back up the laptop with Amanda.", {}, {}, {"Python", "Ruby", "Mac", "Amanda"}},
    {"The mortgage moved from Nationwide Building Society to Barclays Bank in March.", {}, {},
     {"Nationwide Building Society", "Barclays Bank"}},
    {"Flights to Lisbon are cheaper from Manchester Airport than from Leeds Bradford.", {}, {},
     {"Lisbon", "Manchester Airport"}},
    {"Meeting Notes\nProject Phoenix kicked off with Octopus Energy and Network Rail.", {}, {},
     {"Meeting Notes", "Octopus Energy", "Network Rail"}},
    {"Mark Oyelaran lent us the ladder. Faith Kowalczyk and Pearl Hendricks brought food.",
     {"Mark Oyelaran", "Faith Kowalczyk", "Pearl Hendricks"}, {}, {}},
    {"Lucy College witnessed the will and Mary Anne Bank countersigned it.", {"Lucy College", "Mary Anne Bank"}, {}, {}},
    {"Best wishes,\nTeodora\n\nP.S. Arturo Benedetti says hello.", {"Teodora", "Arturo Benedetti"}, {}, {}},
    {"Rang Nationwide about the ISA. Spoke to Gemma, who said Craig Dunmore would call back on 0345 266 0004.",
     {"Gemma", "Craig Dunmore"}, {"0345 266 0004"}, {"Nationwide"}},
    {"Birthday list: Granny Pat, Uncle Desmond, little Oisín and Saoirse Ní Bhriain.",
     {"Pat", "Desmond", "Oisín", "Saoirse Ní Bhriain"}, {}, {}},
    {"Notes from the parents' evening\nMrs Achebe (maths) says Tobiah is doing well; Mr Lund wants more reading.",
     {"Achebe", "Tobiah", "Lund"}, {}, {}},
    {"The Google Drive folder and the Microsoft Teams link are in the Trello card for Sunrise Dental.", {}, {},
     {"Google Drive", "Microsoft Teams", "Trello", "Sunrise Dental"}},
    {"Monthly Budget\nCouncil Tax, Water Rates, Car Insurance, Netflix and Spotify.", {}, {},
     {"Monthly Budget", "Council Tax", "Water Rates", "Car Insurance", "Netflix", "Spotify"}},
    {"We walked from Hebden Bridge to Haworth, past Top Withens and back along the Calder.", {}, {},
     {"Hebden Bridge", "Haworth", "Top Withens", "Calder"}},
    {"Sent the form to Jacqueline Oduya-Brown at Harbour Lettings (mob. 07700 900461).",
     {"Jacqueline Oduya-Brown"}, {"07700 900461"}, {"Harbour Lettings"}},
    {"Action Items\n- Chase Anand about the quote\n- Renew the Windows licence\n- Book the Premier Inn", {"Anand"}, {},
     {"Action Items", "Windows", "Premier Inn"}},
    // The forms of people that the lexicon and the person rules were built on.
    {"Temperance Halloran, Storm Brandvold and Patience Wairimu signed; Heath Fenwick witnessed.",
     {"Temperance Halloran", "Storm Brandvold", "Patience Wairimu", "Heath Fenwick"}, {}, {}},
    {"Went climbing with Tendai, bought a present for Kofi and had a letter from Yusra.", {"Tendai", "Kofi", "Yusra"}, {},
     {}},
    {"Ondine's bike is in Tiago's flat. Maelle said Oskar rang and Sunniva emailed.",
     {"Ondine", "Tiago", "Maelle", "Oskar", "Sunniva"}, {}, {}},
    {"Thanks so much,\nMarisol & Zdzisław", {"Marisol", "Zdzisław"}, {}, {}},
    {"Ask Savannah whether the hall is free; Adelaide said it was.", {"Savannah", "Adelaide"}, {}, {}},
    {"Bcc: Ifeanyi Obiora\nGuests: Ulla Brekke, Dorcas Mensah\nCarer: Nnamdi\nNext of kin: Rosalba Cifuentes\nSubject: "
     "Summer Fete",
     {"Ifeanyi Obiora", "Ulla Brekke", "Dorcas Mensah", "Nnamdi", "Rosalba Cifuentes"}, {}, {"Summer Fete"}},
    {"Señora Albornoz, Signora Pellegatti, Dona Conceição, Pani Wrzesińska, Mevrouw Hoogeveen and Fru Lindqvist came.",
     {"Albornoz", "Pellegatti", "Conceição", "Wrzesińska", "Hoogeveen", "Lindqvist"}, {}, {}},
    {"Rota\n- Chiamaka Eze\n- Anneliese\n3. Tahu Rangihau, 4 May\nLeilani – Friday", {"Chiamaka Eze", "Anneliese",
     "Tahu Rangihau", "Leilani"}, {}, {}},
    {"rang tendai moyo about the van and told aunt hazel.", {"tendai moyo", "hazel"}, {}, {}},
    {"PATIENT: ODALYS FERREIRA\nFROM: KOJO ANSAH", {"ODALYS FERREIRA", "KOJO ANSAH"}, {}, {}},
    {"Refunds came from Deutsche Bahn, Crédit Agricole, Siemens AG and Carrefour SA; Die Wohnungs Verwaltung schreibt "
     "bald.",
     {}, {}, {"Deutsche Bahn", "Crédit Agricole", "Siemens AG", "Carrefour SA", "Wohnungs Verwaltung"}},
};

// Text dense in digits (a CSV export, a log, a table of measurements, an invoice list) beside
// prose (the notes above, one after another) of the same length, at both levels. range(0): 0 prose,
// 1 digits; range(1): 0 details, 1 details and names. "ms_per_MB" per megabyte of UTF-8.
void maskDigitDense(benchmark::State &state)
{
    constexpr qsizetype length = 100'000;
    QString text;
    if (state.range(0) == 1) {
        text = DigitDense::text(length);
    } else {
        QString prose;
        for (const Labelled &note : notes)
            prose += QString::fromUtf8(note.text) + QStringLiteral("\n\n");
        text = prose.repeated(length / prose.size() + 1).first(length);
    }
    const PersonalDataMasker masker = state.range(1) == 1 ? PersonalDataMasker(true, LanguageTagger::shared())
                                                          : PersonalDataMasker(false);
    masker.mask(QStringLiteral("Ann Lee")); // reads the lexicon outside the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(masker.mask(text));
    const double megabytes = double(text.toUtf8().size()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.toUtf8().size()));
    state.counters["ms_per_MB"] = benchmark::Counter(megabytes / 1000, benchmark::Counter::kIsIterationInvariantRate
                                                                           | benchmark::Counter::kInvert);
}

struct Rates {
    double people = 0, numbers = 0, overmasked = 0;
};

Rates measure(const PersonalDataMasker &masker)
{
    int people = 0, peopleHidden = 0, numbers = 0, numbersHidden = 0, keep = 0, keepLost = 0;
    for (const Labelled &note : notes) {
        const QString masked = masker.mask(QString::fromUtf8(note.text));
        for (const char *name : note.people) {
            ++people;
            peopleHidden += !masked.contains(QString::fromUtf8(name));
        }
        for (const char *number : note.numbers) {
            ++numbers;
            numbersHidden += !masked.contains(QString::fromUtf8(number));
        }
        for (const char *kept : note.keep) {
            ++keep;
            keepLost += !masked.contains(QString::fromUtf8(kept));
        }
    }
    return {people ? double(peopleHidden) / people : 0, numbers ? double(numbersHidden) / numbers : 0,
            keep ? double(keepLost) / keep : 0};
}

// range(0): 0 details, 1 details and names; range(1): 0 British locale, 1 a locale without a country.
void maskingRates(benchmark::State &state)
{
    const QLocale saved;
    QLocale::setDefault(state.range(1) == 0 ? QLocale(QLocale::English, QLocale::UnitedKingdom) : QLocale::c());
    const PersonalDataMasker masker = state.range(0) == 1 ? PersonalDataMasker(true, LanguageTagger::shared())
                                                          : PersonalDataMasker(false);
    Rates rates;
    for (auto _ : state)
        rates = measure(masker);
    state.counters["people"] = rates.people;
    state.counters["numbers"] = rates.numbers;
    state.counters["overmasked"] = rates.overmasked;
    QLocale::setDefault(saved);
}

BENCHMARK(maskDigitDense)
    ->ArgNames({"digits", "names"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(maskingRates)->ArgNames({"names", "noRegion"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same rates for people and things to keep on the held-out notes (MaskerHeldOut.h), which no
// rule was tuned on; range(0): 0 British locale, 1 a locale without a country.
void heldOutRates(benchmark::State &state)
{
    const QLocale saved;
    QLocale::setDefault(state.range(0) == 0 ? QLocale(QLocale::English, QLocale::UnitedKingdom) : QLocale::c());
    const PersonalDataMasker masker(true, LanguageTagger::shared());
    int people = 0, peopleHidden = 0, keep = 0, keepLost = 0;
    for (auto _ : state) {
        people = peopleHidden = keep = keepLost = 0;
        for (const MaskerHeldOut::Note &note : MaskerHeldOut::notes) {
            const QString masked = masker.mask(QString::fromUtf8(note.text));
            for (const char *name : note.people) {
                ++people;
                peopleHidden += !masked.contains(QString::fromUtf8(name));
            }
            for (const char *kept : note.keep) {
                ++keep;
                keepLost += !masked.contains(QString::fromUtf8(kept));
            }
        }
    }
    state.counters["people"] = people ? double(peopleHidden) / people : 0;
    state.counters["overmasked"] = keep ? double(keepLost) / keep : 0;
    QLocale::setDefault(saved);
}

BENCHMARK(heldOutRates)->ArgNames({"noRegion"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The fresh set: each string of a case counted at each of its occurrences as a whole word, in the
// original and in the masked text.

bool wordCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

// How often each of `strings` stands in `text` as a whole word (a string that opens or closes on a
// letter or digit does not continue a word there). The longest string claims its occurrences
// first, so a given name inside a full name is counted once, with the full name. The occurrences
// found are marked in `claimed` (as long as `text`), and characters already marked are not counted.
std::vector<int> claimWholeWords(const QString &text, const std::vector<QString> &strings, QVector<bool> &claimed)
{
    std::vector<size_t> order(strings.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return strings[a].size() > strings[b].size(); });
    std::vector<int> counts(strings.size(), 0);
    for (const size_t which : order) {
        const QString &needle = strings[which];
        if (needle.isEmpty())
            continue;
        for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
            const qsizetype end = at + needle.size();
            if (wordCharacter(needle.front()) && at > 0 && wordCharacter(text[at - 1]))
                continue;
            if (wordCharacter(needle.back()) && end < text.size() && wordCharacter(text[end]))
                continue;
            if (std::any_of(claimed.begin() + at, claimed.begin() + end, [](bool c) { return c; }))
                continue;
            std::fill(claimed.begin() + at, claimed.begin() + end, true);
            ++counts[which];
        }
    }
    return counts;
}

std::vector<int> wholeWordCounts(const QString &text, const std::vector<QString> &strings)
{
    QVector<bool> claimed(text.size(), false);
    return claimWholeWords(text, strings, claimed);
}

int wholeWordCount(const QString &text, const QString &word)
{
    return wholeWordCounts(text, {word}).front();
}

std::vector<QString> utf8(std::initializer_list<const char *> strings)
{
    std::vector<QString> out;
    for (const char *s : strings)
        out.push_back(QString::fromUtf8(s));
    return out;
}

struct Tally {
    int total = 0, hit = 0;
    void add(int t, int h)
    {
        total += t;
        hit += h;
    }
};

// Occurrences of `strings` in the original (total) and how many of them no longer stand in the
// masked text (hit) or still do (when `kept`).
Tally tally(const QString &original, const QString &masked, std::initializer_list<const char *> strings, bool kept)
{
    const std::vector<QString> list = utf8(strings);
    const std::vector<int> before = wholeWordCounts(original, list);
    const std::vector<int> after = wholeWordCounts(masked, list);
    Tally t;
    for (size_t i = 0; i < list.size(); ++i) {
        const int standing = std::min(before[i], after[i]);
        t.add(before[i], kept ? standing : before[i] - standing);
    }
    return t;
}

// The words of a case's people (no particles, initials, "@" or possessive "'s"), and how many of
// their occurrences inside the people's mentions still stand in the masked text: a mention half
// masked ("[Person] Surname") leaves a word here though its full spelling is gone.
Tally nameWordsLeft(const QString &original, const QString &masked, std::initializer_list<const char *> people)
{
    static const QSet<QString> particles = {"van", "der", "den", "de", "la", "las", "los", "del", "da", "dos", "du",
                                            "le", "von", "bin", "binti", "bint", "ibn", "ap", "al", "nic", "mac",
                                            "ua", "ó", "ní", "y", "e"};
    const std::vector<QString> list = utf8(people);
    const std::vector<int> mentions = wholeWordCounts(original, list);
    std::map<QString, int> inMentions;
    for (size_t i = 0; i < list.size(); ++i) {
        QSet<QString> seen;
        for (QString word : list[i].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            while (!word.isEmpty() && !wordCharacter(word.front()))
                word.remove(0, 1);
            if (word.endsWith(QStringLiteral("'s")) || word.endsWith(QStringLiteral("’s")))
                word.chop(2);
            while (!word.isEmpty() && !wordCharacter(word.back()))
                word.chop(1);
            if (word.size() < 2 || particles.contains(word.toLower()) || seen.contains(word))
                continue;
            seen.insert(word);
            inMentions[word] += mentions[i];
        }
    }
    Tally t;
    for (const auto &[word, count] : inMentions) {
        const int outside = std::max(0, wholeWordCount(original, word) - count);
        const int left = std::clamp(wholeWordCount(masked, word) - outside, 0, count);
        t.add(count, left);
    }
    return t;
}

// The figures both sets count alike: people, their words, things kept, lines and numbers kept.
// Returns the case's people tally, for the caller's own breakdown.
template <class Figures, class Case>
Tally tallyShared(Figures &f, const QString &original, const QString &masked, const Case &c)
{
    const Tally people = tally(original, masked, c.people, false);
    f.people.add(people.total, people.hit);
    const Tally words = nameWordsLeft(original, masked, c.people);
    f.nameWords.add(words.total, words.hit);
    const Tally keep = tally(original, masked, c.keep, true);
    f.keep.add(keep.total, keep.hit);
    const Tally lines = tally(original, masked, c.lines, true);
    f.lines.add(lines.total, lines.hit);
    const Tally clear = tally(original, masked, c.numbersKept, true);
    f.numbersKept.add(clear.total, clear.hit);
    return people;
}

struct FreshFigures {
    Tally people, nameWords, keep, lines, numbersMasked, numbersKept;
    std::map<std::string, Tally> peopleByGenre;
};

FreshFigures measureFreshSet(const PersonalDataMasker &masker)
{
    FreshFigures f;
    for (const MaskerFreshSet::Case &c : MaskerFreshSet::cases) {
        const QString original = QString::fromUtf8(c.text);
        const QString masked = masker.mask(original);
        const Tally people = tallyShared(f, original, masked, c);
        f.peopleByGenre[c.genre].add(people.total, people.hit);
        const Tally hidden = tally(original, masked, c.numbersMasked, false);
        f.numbersMasked.add(hidden.total, hidden.hit);
    }
    return f;
}

std::string share(const Tally &t)
{
    char line[64];
    std::snprintf(line, sizeof line, "%d/%d (%.3f)", t.hit, t.total, t.total ? double(t.hit) / t.total : 1.0);
    return line;
}

const char *localeName(int64_t which)
{
    switch (which) {
    case 0: return "en_GB";
    case 1: return "en_US";
    default: return "C";
    }
}

QLocale freshLocale(int64_t which)
{
    switch (which) {
    case 0: return QLocale(QLocale::English, QLocale::UnitedKingdom);
    case 1: return QLocale(QLocale::English, QLocale::UnitedStates);
    default: return QLocale::c();
    }
}

void printFreshFigures(int64_t locale, bool names, const FreshFigures &f)
{
    const char *level = names ? "names" : "details";
    if (names) {
        std::printf("fresh set %s %s: people masked %s, name words left %s, things kept %s\n", localeName(locale),
                    level, share(f.people).c_str(), share(f.nameWords).c_str(), share(f.keep).c_str());
    }
    std::printf("fresh set %s %s: numbered lines kept %s, numbers masked %s, numbers kept %s\n", localeName(locale),
                level, share(f.lines).c_str(), share(f.numbersMasked).c_str(), share(f.numbersKept).c_str());
    if (names) {
        for (const auto &[genre, t] : f.peopleByGenre)
            std::printf("fresh set %s %s: people masked in %s %s\n", localeName(locale), level, genre.c_str(),
                        share(t).c_str());
    }
    std::fflush(stdout);
}

// range(0): 0 en_GB, 1 en_US, 2 C; range(1): 0 details, 1 details and names.
void freshSetRates(benchmark::State &state)
{
    const QLocale saved;
    QLocale::setDefault(freshLocale(state.range(0)));
    const bool names = state.range(1) == 1;
    const PersonalDataMasker masker = names ? PersonalDataMasker(true, LanguageTagger::shared()) : PersonalDataMasker(false);
    FreshFigures figures;
    for (auto _ : state)
        figures = measureFreshSet(masker);
    auto rate = [](const Tally &t) { return t.total ? double(t.hit) / t.total : 1.0; };
    if (names) {
        state.counters["people"] = rate(figures.people);
        state.counters["kept"] = rate(figures.keep);
    }
    state.counters["lines"] = rate(figures.lines);
    state.counters["numbers"] = rate(figures.numbersMasked);
    state.counters["numbersKept"] = rate(figures.numbersKept);
    printFreshFigures(state.range(0), names, figures);
    QLocale::setDefault(saved);
}

// Registered only when asked for, so that nobody running the other cases sees the set's figures.
const bool freshSetRegistered = [] {
    const char *asked = std::getenv("VESK_MEASURE_FRESH_SET");
    if (!asked || std::strcmp(asked, "1") != 0)
        return false;
    std::printf("fresh set: %zu cases\n", std::size(MaskerFreshSet::cases));
    benchmark::RegisterBenchmark("freshSetRates", freshSetRates)
        ->ArgNames({"locale", "names"})
        ->ArgsProduct({{0, 1, 2}, {1, 0}})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

// The unseen set. Besides the shares of the fresh set, a text loses a word when a word of it that
// lies outside every listed person mention and detail is missing from the masked text, the two
// compared as multisets of words (runs of letters and digits).

// The words of `text` outside the claimed characters, with how often each stands.
std::map<QString, int> wordsOutside(const QString &text, const QVector<bool> &claimed)
{
    std::map<QString, int> words;
    QString word;
    bool touchesClaimed = false;
    auto flush = [&] {
        if (!word.isEmpty() && !touchesClaimed)
            ++words[word];
        word.clear();
        touchesClaimed = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!wordCharacter(text[i])) {
            flush();
            continue;
        }
        word += text[i];
        touchesClaimed = touchesClaimed || (i < claimed.size() && claimed[i]);
    }
    flush();
    return words;
}

bool losesOrdinaryWord(const QString &original, const QString &masked, const HeldOut::Case &c)
{
    QVector<bool> claimed(original.size(), false);
    std::vector<QString> excluded = utf8(c.people);
    const std::vector<QString> details = utf8(c.detailsMasked);
    excluded.insert(excluded.end(), details.begin(), details.end());
    claimWholeWords(original, excluded, claimed);
    const std::map<QString, int> before = wordsOutside(original, claimed);
    const std::map<QString, int> after = wordsOutside(masked, QVector<bool>(masked.size(), false));
    return std::any_of(before.begin(), before.end(), [&](const auto &entry) {
        const auto found = after.find(entry.first);
        return found == after.end() || found->second < entry.second;
    });
}

struct UnseenFigures {
    Tally people, nameWords, keep, lines, details, numbersKept, textsLosing;
    std::map<std::string, Tally> peopleByLanguage, losingByLanguage;
};

using HeldOutSet = std::vector<std::span<const HeldOut::Case>>;

const HeldOutSet unseenSet = {MaskerUnseenSet::cases};
const HeldOutSet sealedSet = {MaskerSealedSet::partA, MaskerSealedSet::partB};

UnseenFigures measureSet(const HeldOutSet &set, const PersonalDataMasker &masker)
{
    UnseenFigures f;
    for (std::span<const HeldOut::Case> part : set)
    for (const HeldOut::Case &c : part) {
        const QString original = QString::fromUtf8(c.text);
        const QString masked = masker.mask(original);
        const Tally people = tallyShared(f, original, masked, c);
        f.peopleByLanguage[c.language].add(people.total, people.hit);
        const Tally details = tally(original, masked, c.detailsMasked, false);
        f.details.add(details.total, details.hit);
        const int losing = losesOrdinaryWord(original, masked, c) ? 1 : 0;
        f.textsLosing.add(1, losing);
        f.losingByLanguage[c.language].add(1, losing);
    }
    return f;
}

void printSetFigures(const char *setName, bool names, const UnseenFigures &f)
{
    const std::string label = std::string(setName) + (names ? " names" : " details");
    const char *level = label.c_str();
    std::printf("%s: people masked %s, name words left %s, things kept %s\n", level,
                share(f.people).c_str(), share(f.nameWords).c_str(), share(f.keep).c_str());
    std::printf("%s: numbered lines kept whole %s, details masked %s, numbers kept %s\n", level,
                share(f.lines).c_str(), share(f.details).c_str(), share(f.numbersKept).c_str());
    std::printf("%s: texts losing an ordinary word %s\n", level, share(f.textsLosing).c_str());
    for (const auto &[language, t] : f.peopleByLanguage) {
        std::printf("%s: %s people masked %s, texts losing a word %s\n", level, language.c_str(),
                    share(t).c_str(), share(f.losingByLanguage.at(language)).c_str());
    }
    std::fflush(stdout);
}

bool environmentAsks(const char *variable)
{
    const char *value = std::getenv(variable);
    return value && std::strcmp(value, "1") == 0;
}

// range(0): 0 details, 1 details and names; under a British locale. Skips unless `variable` is 1.
void setRates(benchmark::State &state, const HeldOutSet &set, const char *setName, const char *variable)
{
    if (!environmentAsks(variable)) {
        for (auto _ : state) {
        }
        state.SkipWithError((std::string("the ") + setName + " is measured only with " + variable + "=1").c_str());
        return;
    }
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const bool names = state.range(0) == 1;
    const PersonalDataMasker masker = names ? PersonalDataMasker(true, LanguageTagger::shared()) : PersonalDataMasker(false);
    UnseenFigures figures;
    for (auto _ : state)
        figures = measureSet(set, masker);
    auto rate = [](const Tally &t) { return t.total ? double(t.hit) / t.total : 1.0; };
    state.counters["people"] = rate(figures.people);
    state.counters["kept"] = rate(figures.keep);
    state.counters["details"] = rate(figures.details);
    state.counters["textsLosing"] = rate(figures.textsLosing);
    printSetFigures(setName, names, figures);
    QLocale::setDefault(saved);
}

void unseenSetRates(benchmark::State &state)
{
    setRates(state, unseenSet, "unseen set", "VESK_MEASURE_UNSEEN_SET");
}

void sealedSetRates(benchmark::State &state)
{
    setRates(state, sealedSet, "sealed set", "VESK_MEASURE_SEALED_SET");
}

BENCHMARK(unseenSetRates)->ArgNames({"names"})->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(sealedSetRates)->ArgNames({"names"})->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// A set's own faults, found without masking it: a listed string that does not stand in its text
// as a whole word, a string in two lists, people without a count, an unknown language.
std::vector<std::string> caseFaults(const HeldOut::Case &c, const std::string &where)
{
    static const std::set<std::string> languages = {"en", "de", "fr", "es", "nl", "it", "pl", "pt"};
    std::vector<std::string> faults;
    const QString text = QString::fromUtf8(c.text);
    if (!languages.count(c.language))
        faults.push_back(where + ": unknown language");
    if (c.people.size() > 0 && c.persons < 1)
        faults.push_back(where + ": people listed but no persons counted");
    if (c.people.size() == 0 && c.persons != 0)
        faults.push_back(where + ": persons counted but none listed");
    const std::initializer_list<const char *> lists[] = {c.people, c.keep, c.lines, c.detailsMasked, c.numbersKept};
    std::map<std::string, int> seen;
    int which = 0;
    for (const auto &list : lists) {
        const std::vector<QString> strings = utf8(list);
        const std::vector<int> counts = wholeWordCounts(text, strings);
        for (size_t i = 0; i < strings.size(); ++i) {
            if (counts[i] == 0)
                faults.push_back(where + ": list " + std::to_string(which) + " item " + std::to_string(i) +
                                 " does not stand as a whole word");
            if (!seen.emplace(strings[i].toStdString(), which).second)
                faults.push_back(where + ": list " + std::to_string(which) + " item " + std::to_string(i) +
                                 " is listed twice");
        }
        ++which;
    }
    // A person's spelling inside a kept thing, a line or a detail would be counted as a mention.
    for (const auto &list : {c.keep, c.lines, c.detailsMasked}) {
        for (const QString &other : utf8(list)) {
            const std::vector<int> inside = wholeWordCounts(other, utf8(c.people));
            if (std::accumulate(inside.begin(), inside.end(), 0) > 0)
                faults.push_back(where + ": a person mention stands inside another list's string");
        }
    }
    const std::map<QString, int> words = wordsOutside(text, QVector<bool>(text.size(), false));
    const int wordCount = std::accumulate(words.begin(), words.end(), 0,
                                          [](int sum, const auto &entry) { return sum + entry.second; });
    if (wordCount < 40 || wordCount > 400)
        faults.push_back(where + ": " + std::to_string(wordCount) + " words, not 40 to 400");
    return faults;
}

std::vector<std::string> setFaults(const HeldOutSet &set)
{
    std::vector<std::string> faults;
    int partIndex = 0;
    for (std::span<const HeldOut::Case> part : set) {
        int index = 0;
        for (const HeldOut::Case &c : part) {
            const std::string where = "part " + std::to_string(partIndex) + " case " + std::to_string(index++);
            const std::vector<std::string> found = caseFaults(c, where);
            faults.insert(faults.end(), found.begin(), found.end());
        }
        ++partIndex;
    }
    return faults;
}

void printSetCounts(const HeldOutSet &set, const char *setName)
{
    std::set<std::string> genres;
    std::map<std::string, int> texts, mentions;
    Tally all;
    int kept = 0, lines = 0, details = 0, numbers = 0, persons = 0;
    for (std::span<const HeldOut::Case> part : set)
    for (const HeldOut::Case &c : part) {
        const QString text = QString::fromUtf8(c.text);
        genres.insert(c.genre);
        ++texts[c.language];
        auto occurrences = [&](std::initializer_list<const char *> list) {
            const std::vector<int> counts = wholeWordCounts(text, utf8(list));
            return std::accumulate(counts.begin(), counts.end(), 0);
        };
        const int people = occurrences(c.people);
        mentions[c.language] += people;
        all.add(1, people);
        persons += c.persons;
        kept += occurrences(c.keep);
        lines += occurrences(c.lines);
        details += occurrences(c.detailsMasked);
        numbers += occurrences(c.numbersKept);
    }
    std::printf("%s check: %d texts, %zu genres, %zu languages, %d persons, %d person mentions, %d kept, "
                "%d details, %d lines, %d numbers kept\n",
                setName, all.total, genres.size(), texts.size(), persons, all.hit, kept, details, lines, numbers);
    for (const auto &[language, count] : texts)
        std::printf("%s check: %s %d texts, %d person mentions\n", setName, language.c_str(), count,
                    mentions[language]);
    std::fflush(stdout);
}

void setCheck(benchmark::State &state, const HeldOutSet &set, const char *setName)
{
    std::vector<std::string> faults;
    for (auto _ : state)
        faults = setFaults(set);
    printSetCounts(set, setName);
    for (const std::string &fault : faults)
        std::printf("%s check: %s\n", setName, fault.c_str());
    std::fflush(stdout);
    if (!faults.empty())
        state.SkipWithError("the set has faults");
    state.counters["faults"] = double(faults.size());
}

// Registered only when asked for; they never run the masker.
const bool setChecksRegistered = [] {
    if (environmentAsks("VESK_CHECK_UNSEEN_SET")) {
        benchmark::RegisterBenchmark("unseenSetCheck", [](benchmark::State &state) {
            setCheck(state, unseenSet, "unseen set");
        })->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    if (environmentAsks("VESK_CHECK_SEALED_SET")) {
        benchmark::RegisterBenchmark("sealedSetCheck", [](benchmark::State &state) {
            setCheck(state, sealedSet, "sealed set");
        })->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
