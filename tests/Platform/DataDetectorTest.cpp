/*
 * Checks that phone numbers, addresses, dates and links are found in running text at the right
 * offsets, and that the text of a date is turned into a day. Tables of sentences go through find,
 * which runs a detector, checks the offsets of its matches and reduces them to Found pairs. The
 * tests of dateOf pass a fixed today and set the process-wide default locale, which decides
 * whether day or month comes first in 05/03/2024. The last test builds pseudo-random text and
 * compares two ways of reading phone numbers.
 */
#include "Platform/DataDetector.h"

#include <gtest/gtest.h>

namespace {

// Holds no offset, so that expected results can be written as kind and text alone; find checks the
// offsets before it drops them.
struct Found {
    DataDetector::Type type;
    QString text;
    bool operator==(const Found &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Found;
// without it a failed comparison would not show the text readably.
void PrintTo(const Found &f, std::ostream *os)
{
    *os << int(f.type) << ":" << f.text.toStdString();
}

QList<Found> find(DataDetector::Types types, const QString &text, const QString &region = QStringLiteral("GB"))
{
    QList<Found> result;
    for (const DataDetector::Match &m : DataDetector(types, region).matches(text)) {
        // Offsets count UTF-16 units, as QString does. In "été", a telephone sign and a number,
        // the number starts at unit 7, though at byte 11 in UTF-8; an offset counted in bytes
        // would cut out the wrong text here.
        EXPECT_EQ(text.mid(m.start, m.length), m.text);
        result.append({m.type, m.text});
    }
    return result;
}

TEST(DataDetector, FindsEachKindInText)
{
    using D = DataDetector;
    struct Case {
        D::Types types;
        QString text;
        QList<Found> found;
    };
    // The lists are compared whole and in order, so a surplus match fails a case as much as a
    // missing one, and an empty list means that nothing may be found.
    const Case cases[] = {
        // Phone numbers, national for the region or international.
        {D::PhoneNumber, QStringLiteral("Call 020 7946 0958 or +1 201-555-0123."),
         {{D::PhoneNumber, "020 7946 0958"}, {D::PhoneNumber, "+1 201-555-0123"}}},
        // Offsets stay right after characters that take several UTF-8 bytes or two UTF-16 units.
        {D::PhoneNumber, QStringLiteral("\u00e9t\u00e9 \U0001F4DE 020 7946 0958"), {{D::PhoneNumber, "020 7946 0958"}}},
        // Addresses.
        {D::Address, QStringLiteral("She lives at 10 Downing Street, London SW1A 2AA today."),
         {{D::Address, "10 Downing Street, London SW1A 2AA"}}},
        {D::Address, QStringLiteral("Send it to 1600 Pennsylvania Avenue NW, Washington, DC 20500 please"),
         {{D::Address, "1600 Pennsylvania Avenue NW, Washington, DC 20500"}}},
        {D::Address, QStringLiteral("Flat 3, 221B Baker Street"), {{D::Address, "Flat 3, 221B Baker Street"}}},
        {D::Address, QStringLiteral("Wir wohnen in der Hauptstra\u00dfe 5, 10115 Berlin."),
         {{D::Address, QStringLiteral("Hauptstra\u00dfe 5, 10115 Berlin")}}},
        {D::Address, QStringLiteral("Baker Street is long; 10 apples; 3 Main things"), {}},
        // Dates written in words or digits.
        {D::Date, QStringLiteral("Signed on 3 May 2024, due from the 3rd of May, paid 2024-05-03."),
         {{D::Date, "3 May 2024"}, {D::Date, "3rd of May"}, {D::Date, "2024-05-03"}}},
        {D::Date, QStringLiteral("Since Tuesday, May 3, 2024 and 03/05/24; not 2024 alone; yesterday"),
         {{D::Date, "Tuesday, May 3, 2024"}, {D::Date, "03/05/24"}, {D::Date, "yesterday"}}},
        {D::Date, QStringLiteral("In March 2023 we met"), {{D::Date, "March 2023"}}},
        // Links without the sentence's closing punctuation.
        {D::Link, QStringLiteral("See https://example.com/a?b=1. Or (www.example.org)!"),
         {{D::Link, "https://example.com/a?b=1"}, {D::Link, "www.example.org"}}},
        // Only the kinds asked for; where kinds overlap the earlier, longer one stands.
        {D::Date, QStringLiteral("Call 020 7946 0958"), {}},
        {D::Address | D::PhoneNumber, QStringLiteral("12 High Street, Leeds LS1 4AP and 0113 496 0000"),
         {{D::Address, "12 High Street, Leeds LS1 4AP"}, {D::PhoneNumber, "0113 496 0000"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(find(c.types, c.text), c.found) << c.text.toStdString();
}

// Numbers written like numeric days in software texts: versions, addresses and netmasks are no
// dates; the days beside them still are.
TEST(DataDetector, VersionsAndNetmasksAreNoDates)
{
    struct Case {
        QString text;
        QStringList dates;
    };
    // The words and characters around the digits matter as well as their shape: "04.02.13" is a
    // date after "Signed" but not after "kernel", and "1/2/3/2024" has one part too many to hold a
    // date.
    const Case cases[] = {
        {"Samba 4.2.13 is in Jessie", {}},
        {"upgrade dpkg to 1.4.2.13 first", {}},
        {"the network 192.168.0.0/16 or 10.0.0.0/24", {}},
        {"mask 0.0/16 and 0.0/24", {}},
        {"hosts 10.11.12.13 and 255.255.255.0", {}},
        {"kernel 04.02.13 and version 10.11.2012", {}},
        {"paths 1/2/3/2024", {}},
        {"Signed 04.02.13, paid 4.2.2013 and 04/02/13", {"04.02.13", "4.2.2013", "04/02/13"}},
        {"due 4/2/13, renewed 25.12.2024.", {"4/2/13", "25.12.2024"}},
        {"mixed 04.02/13 is neither", {}},
    };
    for (const Case &c : cases) {
        QStringList dates;
        for (const Found &f : find(DataDetector::Date, c.text))
            dates.append(f.text);
        EXPECT_EQ(dates, c.dates) << c.text.toStdString();
    }
}

TEST(DataDetector, RegionDecidesNationalNumbers)
{
    const QString text = QStringLiteral("Ring 020 7946 0958");
    EXPECT_EQ(find(DataDetector::PhoneNumber, text, QStringLiteral("GB")).size(), 1);
    EXPECT_TRUE(find(DataDetector::PhoneNumber, text, QStringLiteral("US")).isEmpty());
    // A region given in small letters is kept in capitals, and one left out is filled in with a
    // code of two letters.
    EXPECT_EQ(DataDetector(DataDetector::PhoneNumber, QStringLiteral("gb")).region(), QStringLiteral("GB"));
    EXPECT_EQ(DataDetector(DataDetector::PhoneNumber).region().size(), 2);
    EXPECT_TRUE(DataDetector(DataDetector::PhoneNumber).matches(QString()).isEmpty());
}

TEST(DataDetector, LongTextsKeepEveryNumber)
{
    // Long texts reach the phone matcher in pieces; no number may be lost or shifted at a cut.
    const QString sentence = QStringLiteral("Please ring the office on 020 7946 0958 tomorrow morning. ");
    // The sentence has 58 characters with its closing space and its number begins at 26, so match
    // i starts at 58 * i + 26: the third one at 142. The whole text is 4,640 characters.
    const QString text = sentence.repeated(80);
    const QList<DataDetector::Match> found = DataDetector(DataDetector::PhoneNumber, QStringLiteral("GB")).matches(text);
    ASSERT_EQ(found.size(), 80);
    for (qsizetype i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].start, i * sentence.size() + 26);
        EXPECT_EQ(found[i].text, QStringLiteral("020 7946 0958"));
    }
}

} // namespace

namespace {

TEST(DataDetectorDates, TheDayADateNames)
{
    // With the United Kingdom as default, 05/03/2024 is 5 March; the same text is read again
    // further down under the United States, where it is May 3.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Fixed so that "tomorrow" has one right answer, 17 December 2026, whatever day the test runs.
    const QDate today(2026, 12, 16);
    const std::pair<const char *, QDate> cases[] = {
        {"2024-03-05", QDate(2024, 3, 5)},
        {"2024-03-05T10:20", QDate(2024, 3, 5)},
        {"5 March 2024", QDate(2024, 3, 5)},
        {"5th of March, 2024", QDate(2024, 3, 5)},
        {"Tuesday, 5 March 2024", QDate(2024, 3, 5)},
        {"March 5, 2024", QDate(2024, 3, 5)},
        {"Mar. 5", QDate()},
        {"March 2024", QDate(2024, 3, 1)},
        {"05/03/2024", QDate(2024, 3, 5)},
        {"25/12/24", QDate(2024, 12, 25)},
        {"tomorrow", QDate(2026, 12, 17)},
        {"2024-02-30", QDate()},
    };
    for (const auto &[text, expected] : cases) {
        const auto date = DataDetector::dateOf(text, today);
        // An empty result becomes a null QDate here, so QDate() in the table stands for "no day":
        // "Mar. 5" lacks a year and 30 February does not exist.
        EXPECT_EQ(date.value_or(QDate()), expected) << text;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DataDetector::dateOf("05/03/2024", today), QDate(2024, 5, 3));
    // The default locale outlives the test, so leaving the United States in place would change how
    // later tests in the same process read dates.
    QLocale::setDefault(QLocale::c());
}

// A day and month without a year is no day until a year is given; a build number is no date; a
// year of two digits is the nearest one that is not far in the future.
TEST(DataDetectorDates, YearsThatAreMissingShortOrNoYears)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDate today(2026, 12, 16);
    struct Case {
        const char *text;
        // Used only when the text names no year: "2nd of January" with 2024 gives 2024, while "2nd
        // of January 2020" stays in 2020.
        std::optional<int> yearIfMissing;
        QDate expected;
    };
    // Seen from 2026, the short year 45 lies 19 years ahead and stays 2045, while 47 would lie 21
    // years ahead and becomes 1947. A change to that limit has to keep both rows true.
    const Case cases[] = {
        {"January 1", std::nullopt, QDate()},
        {"Mon Feb 28", std::nullopt, QDate()},
        {"2nd of January", std::nullopt, QDate()},
        {"Mon Feb 28", 2022, QDate(2022, 2, 28)},
        {"2nd of January", 2024, QDate(2024, 1, 2)},
        {"2nd of January 2020", 2024, QDate(2020, 1, 2)},
        {"08/16/88", std::nullopt, QDate(1988, 8, 16)},
        {"12/25/24", std::nullopt, QDate(2024, 12, 25)},
        {"1/2/45", std::nullopt, QDate(2045, 1, 2)},
        {"1/2/47", std::nullopt, QDate(1947, 1, 2)},
        {"1.1.4322", std::nullopt, QDate()},
        {"1/1/4322", std::nullopt, QDate()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DataDetector::dateOf(c.text, today, c.yearIfMissing).value_or(QDate()), c.expected) << c.text;

    // Finding dates must keep to the same bounds as reading them: the years 4322 and 9999 give no
    // match, while 2199 still gives one.
    const DataDetector detector(DataDetector::Date);
    for (const char *text : {"the .NET Framework 1.1.4322 runtime", "build 2.3.9999 of the tool", "due 1/1/4322"})
        EXPECT_TRUE(detector.matches(text).isEmpty()) << text;
    for (const char *text : {"signed 04.02.2013 in Bonn", "born 08/16/88", "on 1/1/2199"})
        EXPECT_EQ(detector.matches(text).size(), 1) << text;
    QLocale::setDefault(QLocale::c());
}

} // namespace

// Phone numbers are read stretch by stretch, between characters that no number holds; the
// readings must be those of each piece read whole, on text made to put such characters right
// beside numbers, extensions, times and dates.
TEST(DataDetector, PhoneNumbersReadByStretchAreThoseReadWhole)
{
    static const char16_t *const tokens[] = {
        u" ", u"  ", u"-", u".", u"/", u"(", u")", u"+", u"x", u",", u", ", u":", u";", u"=", u"#", u"~", u"\t",
        u"\n", u"ext", u"ext. ", u"extension ", u"anexo ", u"int ", u" x ", u";ext=", u"T", u"Z", u"Q", u"q",
        u"\u00a3", u"REF-", u"\u00a0", u"\u2013", u"tel ", u"Ext: ", u"#", u",,", u"@", u"%", u"\u00e9", u"\u00f3",
        u"\uff10\uff17\uff17", u"\u2019", u"=", u"_"};
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    quint32 state = 2024;
    auto next = [&state](int n) {
        // Unsigned arithmetic wraps at 32 bits, which this linear congruential generator relies
        // on; a signed state would overflow with undefined behaviour.
        state = state * 1664525u + 1013904223u;
        // The low eight bits are dropped because they repeat after short periods, the lowest one
        // simply alternating. The result lies between 0 and n - 1, so n must be above zero.
        return int((state >> 8) % quint32(n));
    };
    for (const QString region : {QStringLiteral("GB"), QStringLiteral("US"), QStringLiteral("DE")}) {
        for (int round = 0; round < 120; ++round) {
            QString text;
            // Texts grow from at least 200 characters in the first round to at least 1,152 in the
            // last, so that both short and longer inputs are compared.
            while (text.size() < 200 + 8 * round) {
                // Two pieces in three are digits, which keeps the separators close to numbers.
                if (next(3) > 0) {
                    // Three times in four a run has 1 to 5 digits, otherwise 1 to 11, so numbers
                    // come both in groups and in one piece.
                    const int digits = 1 + next(next(4) == 0 ? 11 : 5);
                    // The first digit is forced to 0 one time in three, on top of the zeros drawn
                    // by chance, to give many runs the look of a national number.
                    for (int d = 0; d < digits; ++d)
                        text += QChar(u'0' + (d == 0 && next(3) == 0 ? 0 : next(10)));
                } else {
                    text += QString::fromUtf16(tokens[next(int(std::size(tokens)))]);
                }
            }
            // The fewest digits a match must have: 0 keeps every match, 9 drops the short ones.
            for (const int fewest : {0, 9}) {
                // The start is written in front of the text, as in "26:020 7946 0958", because
                // Found has no offset and a shifted match would otherwise pass as equal.
                QList<Found> whole, stretched;
                // The whole reading takes no minimum, so short matches are filtered out here; the
                // detector's own minimum must give the same list. isDigit also accepts the
                // full-width digits among the tokens, so they count too.
                for (const DataDetector::Match &m : DataDetector::phoneNumbersReadWhole(text, region))
                    if (std::count_if(m.text.begin(), m.text.end(), [](QChar c) { return c.isDigit(); }) >= fewest)
                        whole.append({m.type, QString::number(m.start) + u':' + m.text});
                for (const DataDetector::Match &m : DataDetector(DataDetector::PhoneNumber, region, fewest).matches(text))
                    stretched.append({m.type, QString::number(m.start) + u':' + m.text});
                // Stops at the first difference and prints region, minimum and text, which is all
                // that is needed to repeat the case alone.
                ASSERT_EQ(stretched, whole) << region.toStdString() << " " << fewest << " in " << text.toStdString();
            }
        }
    }
}
