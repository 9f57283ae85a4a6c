// How much of a text's contact and ID numbers and postal addresses the masker hides, and how much of
// what a reader keeps (dates, amounts, versions, order, invoice, ISBN and reference numbers) it
// leaves, under a British locale, an American one and one that names no country (C). The numbers
// are written as people in Britain, the United States, Germany, France, the Netherlands and India
// write them, and every locale must hide them all.
//
// Two tables: the one the rules were built on, and a held-out one, written before the rules were
// changed and only measured, never tuned to. The counters "numbers", "addresses" (fractions hidden)
// and "kept" (fraction left in clear) are given per table, locale and masking level.
//
// And the masking speed of a long letter full of numbers and addresses, per locale; and of real
// pages (Python's HTML documentation as the pond's parser reads it) at both levels.

#include "DigitDenseText.h"
#include "Platform/LanguageTagger.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/Masker.h"

#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace {

// A text with the numbers and address parts a reader expects hidden and the things to keep, each
// spelled as in the text.
struct Row {
    const char *text;
    std::initializer_list<const char *> numbers;
    std::initializer_list<const char *> addresses;
    std::initializer_list<const char *> keep;
};

const Row builtOn[] = {
    {"Rosalind's new mobile: 07384 615 209 (the old one is dead).", {"07384 615 209"}, {}, {}},
    {"Landline 0131 496 0284, evenings only.", {"0131 496 0284"}, {}, {}},
    {"Grandad's number is 01632 960 487.", {"01632 960 487"}, {}, {}},
    {"ring her on 07700 900 318 after six", {"07700 900 318"}, {}, {}},
    {"WhatsApp: +44 7700 900 562", {"+44 7700 900 562"}, {}, {}},
    {"Text 07911 283 664 when you land at Gatwick.", {"07911 283 664"}, {}, {"Gatwick"}},
    {"Office in Portland: (503) 555-0148.", {"(503) 555-0148"}, {}, {"Portland"}},
    {"Cousin in Boston, 617-555-0190, any time.", {"617-555-0190"}, {}, {}},
    {"call 415.555.0172 to confirm the table", {"415.555.0172"}, {}, {}},
    {"Berlin office 030 2741 8853", {"030 2741 8853"}, {}, {}},
    {"Handy 0176 3849 2071, abends", {"0176 3849 2071"}, {}, {}},
    {"Munich: 089/4521 7730", {"089/4521 7730"}, {}, {}},
    {"Paris flat: 01 47 28 93 56", {"01 47 28 93 56"}, {}, {}},
    {"Her portable is 06 12 84 37 95.", {"06 12 84 37 95"}, {}, {}},
    {"Marseille 04.91.37.62.18", {"04.91.37.62.18"}, {}, {}},
    {"Amsterdam desk 020 794 3318", {"020 794 3318"}, {}, {}},
    {"Mobiel 06-38472915", {"06-38472915"}, {}, {}},
    {"Bengaluru office 080-4127 3358", {"080-4127 3358"}, {}, {}},
    {"Ravi's mobile 98450 27361", {"98450 27361"}, {}, {}},
    {"Mumbai landline 022 2496 7730", {"022 2496 7730"}, {}, {}},
    {"Signal me at +31 6 2847 1930", {"+31 6 2847 1930"}, {}, {}},
    {"Paid into acct 41829306 on Friday", {"41829306"}, {}, {"Friday"}},
    {"Standing order from a/c no. 20391847", {"20391847"}, {}, {}},
    {"Acc. No. 55120938 (business)", {"55120938"}, {}, {}},
    {"Our joint account (73920184) is overdrawn.", {"73920184"}, {}, {}},
    {"**Account no.:** 48201937", {"48201937"}, {}, {}},
    {"*NHS number*: 401 023 2137", {"401 023 2137"}, {}, {}},
    {"**Sort code:** 20-45-77", {"20-45-77"}, {}, {}},
    {"**Mobile:** 07391 482 615", {"07391 482 615"}, {}, {}},
    {"Private and confidential\nMs Ngozi Adebayo\nThe Granary, Lower Farm Lane\nKingsbridge\nTQ7 2PL",
     {"TQ7 2PL"}, {"The Granary", "Lower Farm Lane"}, {}},
    {"Mr Callum Rees\nApartment 12, 88 Weaver Street\nSalford", {}, {"Apartment 12", "88 Weaver Street"}, {}},
    {"Jon Odegaard\nIvy Lodge, Church Walk\nHexham", {}, {"Ivy Lodge", "Church Walk"}, {}},
    {"Dr Amara Eze\nFlat 7\nCastle Mews\n14 Tanner Row\nYork YO1 6JB", {"YO1 6JB"}, {"Flat 7", "Castle Mews", "14 Tanner Row"}, {}},
    {"Order 4418203917 ships on 12 March 2025 for £49.99.", {}, {}, {"4418203917", "12 March 2025", "£49.99"}},
    {"Invoice no. 2025031700 paid in full", {}, {}, {"2025031700"}},
    {"ISBN 978-0-14-118776-1, second edition", {}, {}, {"978-0-14-118776-1"}},
    {"Ref: 0034 7781 2290 on all letters", {}, {}, {"0034 7781 2290"}},
    {"Updated to version 10.4.2.1187 last night", {}, {}, {"10.4.2.1187"}},
    {"Meeting on 2025-03-14 10:30, budget 1,250,000 euros", {}, {}, {"2025-03-14", "1,250,000 euros"}},
    {"Booking reference 7731 0928 45 confirmed", {}, {}, {"7731 0928 45"}},
    {"Population grew from 67,081,000 to 68,265,209.", {}, {}, {"67,081,000", "68,265,209"}},
    {"Call the office on Monday about the 2024 accounts.", {}, {}, {"Monday", "2024"}},
    // Added after the held-out table was first measured: digits that go on from a code.
    {"Voucher code XMAS-0113-4960284 applied", {}, {}, {"XMAS-0113-4960284"}},
    {"Consignment label JJD0002 2491 8830 7716 printed", {}, {}, {"JJD0002 2491 8830 7716"}},
    // Added with the rules for numbered lists and for continental street lines: the lines of a
    // numbered list are kept; street lines of France, Spain, Italy, the Netherlands and Poland,
    // Spanish identity numbers, spaced social security numbers are hidden.
    {"Order of service\n1 Opening Hymn\n2 First Reading\n3 Eulogy by the Family\n4 Closing Prayers",
     {}, {}, {"1 Opening Hymn", "2 First Reading", "3 Eulogy by the Family", "4 Closing Prayers"}},
    {"Shopping\n6 Free Range Eggs\n2 Sourdough Loaves\n1 Jar Honey", {}, {}, {"6 Free Range Eggs", "2 Sourdough Loaves", "1 Jar Honey"}},
    {"Chapter list\n7 The Long Winter\n8 Home Again\n9 Afterword", {}, {}, {"7 The Long Winter", "8 Home Again", "9 Afterword"}},
    {"Squad\n5 Ravi Chandran\n6 Lukas Brenner\n7 Tom Okafor", {}, {}, {"5 ", "6 ", "7 "}},
    {"Livraison au 22 boulevard Voltaire, 75011 Paris demain.", {}, {"22 boulevard Voltaire"}, {}},
    {"Domicilio: Paseo de la Castellana 89, 28046 Madrid", {}, {"Paseo de la Castellana 89"}, {}},
    {"Sede in Corso Buenos Aires 54, 20124 Milano", {}, {"Corso Buenos Aires 54"}, {}},
    {"Stuur het naar Lindengracht 41, 1015 KD Amsterdam", {}, {"Lindengracht 41", "1015 KD"}, {}},
    {"Adres: ul. Nowy \u015awiat 18/20, 00-373 Warszawa", {}, {"Nowy \u015awiat 18/20", "00-373"}, {}},
    {"Mr Osei Bonsu\n11 Larkspur\nRipon\nHG4 1QT", {"HG4 1QT"}, {"11 Larkspur"}, {}},
    {"DNI 30571846H, caducidad 2029", {"30571846H"}, {}, {"2029"}},
    {"NIE: Y2938475M", {"Y2938475M"}, {}, {}},
    {"SSN 531 72 0846 (employee)", {"531 72 0846"}, {}, {}},
    {"Mastercard 5376 0128 8410 9273 exp 11/28", {"5376 0128 8410 9273"}, {}, {"exp 11/28"}},
};

// Held out: written before the rules changed, measured only.
const Row heldOut[] = {
    {"Tamsin's number changed to 07452 318 906 last week.", {"07452 318 906"}, {}, {}},
    {"Rang the surgery: 0113 496 0827", {"0113 496 0827"}, {}, {}},
    {"Kieran - mob 07700 900 741", {"07700 900 741"}, {}, {}},
    {"Facetime or ring: 07822 604 117", {"07822 604 117"}, {}, {}},
    {"Viber +44 7700 900 228", {"+44 7700 900 228"}, {}, {}},
    {"Our Chicago agent: (312) 555-0163", {"(312) 555-0163"}, {}, {"Chicago"}},
    {"Austin office 512 555 0139", {"512 555 0139"}, {}, {}},
    {"Toll free 1-800-555-0134", {"1-800-555-0134"}, {}, {}},
    {"Tante Ilse: 040 3367 2214 (Hamburg)", {"040 3367 2214"}, {}, {"Hamburg"}},
    {"Frankfurt Praxis 069 2719 4402", {"069 2719 4402"}, {}, {}},
    {"Lyon 04 72 18 35 96", {"04 72 18 35 96"}, {}, {}},
    {"Bordeaux mobile 07 81 26 49 53", {"07 81 26 49 53"}, {}, {}},
    {"Rotterdam kantoor 010 284 7731", {"010 284 7731"}, {}, {}},
    {"Utrecht: 030 - 231 8847", {"030 - 231 8847"}, {}, {}},
    {"Pune: 020 2567 4190", {"020 2567 4190"}, {}, {}},
    {"Priya's cell 99870 41236", {"99870 41236"}, {}, {}},
    {"Delhi +91 11 2437 6621", {"+91 11 2437 6621"}, {}, {}},
    {"text me 07988 142 350", {"07988 142 350"}, {}, {}},
    {"standing order from acct. 62049173", {"62049173"}, {}, {}},
    {"A/C 30817264 (joint)", {"30817264"}, {}, {}},
    {"account number (5501 8834)", {"5501 8834"}, {}, {}},
    {"acc no 71920465", {"71920465"}, {}, {}},
    {"**Acct:** 90417362", {"90417362"}, {}, {}},
    {"_Account number_: 38120574", {"38120574"}, {}, {}},
    {"*Mobile*: 07520 781 394", {"07520 781 394"}, {}, {}},
    {"**NHS No.** 650 482 1907", {"650 482 1907"}, {}, {}},
    {"Mrs Dervla Quinn\nFlat 4c, 31 Saddler Street\nDurham\nDH1 3NU", {"DH1 3NU"}, {"Flat 4c", "31 Saddler Street"}, {}},
    {"PRIVATE & CONFIDENTIAL\nMr Hamish Baird\nThornbank Farmhouse\nGlen Road\nPitlochry\nPH16 5JX", {"PH16 5JX"},
     {"Thornbank Farmhouse", "Glen Road"}, {}},
    {"Sent to Willow Barn, Pound Lane last spring.", {}, {"Willow Barn", "Pound Lane"}, {}},
    {"Yaw Mensah\nThe Old Bakery\n9 Well Street\nThame", {}, {"The Old Bakery", "9 Well Street"}, {}},
    {"Order number 7302918846 - delivered 3 April", {}, {}, {"7302918846", "3 April"}},
    {"Invoice INV-2025-008813, total €1,480.00", {}, {}, {"INV-2025-008813", "€1,480.00"}},
    {"ISBN-13: 9780141187761", {}, {}, {"9780141187761"}},
    {"Your reference is 4471 0029 8813.", {}, {}, {"4471 0029 8813"}},
    {"Firmware 2.11.04.1987 fixes it", {}, {}, {"2.11.04.1987"}},
    {"from 14/03/2025 to 21/03/2025", {}, {}, {"14/03/2025", "21/03/2025"}},
    {"Tracking number 1Z 999 AA1 01 2345 6784", {}, {}, {"1Z 999 AA1 01 2345 6784"}},
    {"India's population is about 1 428 627 663.", {}, {}, {"1 428 627 663"}},
};

struct Rates {
    double numbers = 0, addresses = 0, kept = 0;
};

template <size_t N>
Rates measure(const PersonalDataMasker &masker, const Row (&rows)[N])
{
    int numbers = 0, numbersHidden = 0, addresses = 0, addressesHidden = 0, keep = 0, kept = 0;
    for (const Row &row : rows) {
        const QString masked = masker.mask(QString::fromUtf8(row.text));
        for (const char *number : row.numbers) {
            ++numbers;
            numbersHidden += !masked.contains(QString::fromUtf8(number));
        }
        for (const char *address : row.addresses) {
            ++addresses;
            addressesHidden += !masked.contains(QString::fromUtf8(address));
        }
        for (const char *thing : row.keep) {
            ++keep;
            kept += masked.contains(QString::fromUtf8(thing));
        }
    }
    return {numbers ? double(numbersHidden) / numbers : 1, addresses ? double(addressesHidden) / addresses : 1,
            keep ? double(kept) / keep : 1};
}

QLocale localeOf(int64_t which)
{
    switch (which) {
    case 0: return QLocale(QLocale::English, QLocale::UnitedKingdom);
    case 1: return QLocale(QLocale::English, QLocale::UnitedStates);
    default: return QLocale::c();
    }
}

// range(0): 0 the built-on table, 1 the held-out one; range(1): 0 en_GB, 1 en_US, 2 C; range(2): 0
// details, 1 details and names.
void numberRates(benchmark::State &state)
{
    const QLocale saved;
    QLocale::setDefault(localeOf(state.range(1)));
    const PersonalDataMasker masker = state.range(2) == 1 ? PersonalDataMasker(true, LanguageTagger::shared())
                                                          : PersonalDataMasker(false);
    Rates rates;
    for (auto _ : state)
        rates = state.range(0) == 0 ? measure(masker, builtOn) : measure(masker, heldOut);
    state.counters["numbers"] = rates.numbers;
    state.counters["addresses"] = rates.addresses;
    state.counters["kept"] = rates.kept;
    QLocale::setDefault(saved);
}

BENCHMARK(numberRates)
    ->ArgNames({"heldOut", "locale", "names"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Every row of both tables, one after another, as one long text (about 80,000 characters), masked
// with details only.
void maskNumberText(benchmark::State &state)
{
    const QLocale saved;
    QLocale::setDefault(localeOf(state.range(0)));
    QString letter;
    for (const Row &row : builtOn)
        letter += QString::fromUtf8(row.text) + QStringLiteral("\n\n");
    for (const Row &row : heldOut)
        letter += QString::fromUtf8(row.text) + QStringLiteral("\n\n");
    const QString text = letter.repeated(80'000 / letter.size() + 1);
    const PersonalDataMasker masker(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(masker.mask(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
    QLocale::setDefault(saved);
}

BENCHMARK(maskNumberText)->ArgNames({"locale"})->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The pages' texts of the first `MASK_PAGES` (317 unless set) of Python's HTML pages, in name order.
const QStringList &realPages()
{
    static const QStringList pages = [] {
        bool ok = false;
        const int wanted = qEnvironmentVariableIntValue("MASK_PAGES", &ok);
        QStringList files;
        QDirIterator it(QStringLiteral("/usr/share/doc/python3-doc/html"), QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).suffix().toLower() == u"html")
                files << path;
        }
        files.sort();
        const LocalParser parser;
        QStringList texts;
        for (qsizetype i = 0; i < files.size() && i < (ok && wanted > 0 ? wanted : 317); ++i) {
            try {
                texts += parser.parseNow(QUrl::fromLocalFile(files[i])).pages;
            } catch (const std::exception &) {
            }
        }
        return texts;
    }();
    return pages;
}

// range(0): 0 details, 1 details and names. "ms_per_page" beside bytes per second.
void maskRealPages(benchmark::State &state)
{
    const QStringList &pages = realPages();
    if (pages.isEmpty()) {
        state.SkipWithError("python3-doc is not installed");
        return;
    }
    const PersonalDataMasker masker = state.range(0) == 1 ? PersonalDataMasker(true, LanguageTagger::shared())
                                                          : PersonalDataMasker(false);
    masker.mask(QStringLiteral("Ann Lee")); // reads the lexicon outside the timing
    qsizetype length = 0;
    for (const QString &page : pages)
        length += page.size();
    for (auto _ : state)
        for (const QString &page : pages)
            benchmark::DoNotOptimize(masker.mask(page));
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
    state.counters["pages"] = double(pages.size());
    state.counters["ms_per_page"] = benchmark::Counter(double(pages.size()) / 1000,
                                                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(maskRealPages)->ArgNames({"names"})->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// With VESK_DUMP_MASKED set to a file's path, writes every row of both tables, every real page and
// the digit-dense documents (DigitDenseText.h) masked at both levels to that file, so that two
// builds' outputs can be compared byte for byte (a change that makes masking cheaper must not
// change a masked character). Skipped otherwise.
void dumpMaskedPages(benchmark::State &state)
{
    const QString path = qEnvironmentVariable("VESK_DUMP_MASKED");
    if (path.isEmpty()) {
        state.SkipWithError("VESK_DUMP_MASKED names no file");
        return;
    }
    QStringList texts;
    for (const Row &row : builtOn)
        texts += QString::fromUtf8(row.text);
    for (const Row &row : heldOut)
        texts += QString::fromUtf8(row.text);
    texts += realPages();
    texts += DigitDense::documents(200'000);
    // More texts, separated by U+001E, from the file VESK_DUMP_EXTRA names (the masking tests' tables).
    QFile extra(qEnvironmentVariable("VESK_DUMP_EXTRA"));
    if (!extra.fileName().isEmpty() && extra.open(QIODevice::ReadOnly))
        texts += QString::fromUtf8(extra.readAll()).split(QChar(0x1e));
    const PersonalDataMasker details(false);
    const PersonalDataMasker withNames(true, LanguageTagger::shared());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        state.SkipWithError("the dump file cannot be written");
        return;
    }
    for (auto _ : state) {
        for (const QString &text : texts) {
            file.write(details.mask(text).toUtf8() + "\n\x1e\n");
            file.write(withNames.mask(text).toUtf8() + "\n\x1e\n");
        }
    }
    state.counters["texts"] = double(texts.size());
}

BENCHMARK(dumpMaskedPages)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
