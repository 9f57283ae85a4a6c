// Masking speed on text built to make patterns backtrack (a run of address characters around
// "@", hyphenated capitals, long digit runs) against ordinary prose of the same length. All
// should grow linearly with the length.
//
// And how much the masker hides, on personal notes and letters written out below: the share of
// people's names (with names asked for) and of contact and ID numbers that no longer stand in the
// masked text, and the share of things a reader keeps (companies, places, headings, programs) that
// were masked all the same. Each level runs under a British locale and under one that names no
// country (C); the figures are the counters "people", "numbers" and "overmasked" (fractions).
// maskingRates reads the notes below, on which the person rules were built; heldOutRates reads
// those of MaskerHeldOut.h, written before the rules and never used to tune them.

#include "MaskerHeldOut.h"
#include "Platform/LanguageTagger.h"
#include "VeskGraph/Masker.h"

#include <benchmark/benchmark.h>

#include <QLocale>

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

} // namespace
