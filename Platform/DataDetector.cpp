#include "Platform/DataDetector.h"

#include "Base/Text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

// Dates written in words or digits: ISO days, numeric days, day-month and month-day forms with an
// optional weekday and year, month and year, and the three relative day words.
const QString datePattern = [] {
    const QString month = QStringLiteral(
        "(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?"
        "|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\\b\\.?");
    const QString weekday = QStringLiteral("(?:(?:mon|tues?|wed(?:nes)?|thu(?:rs?)?|fri|sat(?:ur)?|sun)(?:day)?\\b,?\\s+)?");
    const QString day = QStringLiteral("\\d{1,2}(?:st|nd|rd|th)?");
    const QString year = QStringLiteral("(?:,?\\s+\\d{4}\\b)?");
    return QStringLiteral("\\b\\d{4}-\\d{2}-\\d{2}(?:[T ]\\d{2}:\\d{2}(?::\\d{2})?)?\\b")
        // Numeric days keep one separator throughout and stand alone: a run of more dotted numbers
        // ("1.4.2.13", "10.11.12.13") is a version or an address, "0.0/16" a netmask. With dots
        // and a year of two digits the day and month are written with two digits ("04.02.13"):
        // "4.2.13" is how versions are written.
        // A year of four digits is one of the years 1000 to 2199: "1.1.4322" is a build number.
        + QStringLiteral("|\\b(?<!\\d[./])(?:\\d{1,2}/\\d{1,2}/(?:(?:1\\d|2[01])\\d{2}|\\d{2})"
                         "|\\d{1,2}\\.\\d{1,2}\\.(?:1\\d|2[01])\\d{2}"
                         "|\\d{2}\\.\\d{2}\\.\\d{2})\\b(?![./]\\d)")
        + "|\\b" + weekday + day + "\\b(?:\\s+of)?\\s+" + month + year
        + "|\\b" + weekday + month + "\\s+" + day + "\\b" + year
        + "|\\b" + month + "\\s+\\d{4}\\b"
        + QStringLiteral("|\\b(?:today|tomorrow|yesterday)\\b");
}();

const QString linkPattern = QStringLiteral("\\b(?:https?://|ftp://|www\\.)[^\\s<>\"]+");

// Street addresses: a house number, one to four capitalised words and a street kind, then an
// optional flat, up to three comma-separated places, a state and ZIP code or a UK postcode; and
// German street names followed by a number and an optional postcode and town. The street name
// is bounded: with "-" between letters every letter after one starts a new try, and an unbounded
// name made each try scan the rest of the run.
const QString addressPattern = [] {
    const QString word = QStringLiteral("\\p{Lu}[\\p{L}'\u2019\\-]*(?![\\p{L}\\p{N}])");
    const QString number = QStringLiteral("\\d{1,5}[A-Za-z]?(?:[-\u2013]\\d{1,5}[A-Za-z]?)?");
    const QString kind = QStringLiteral(
        "(?:Street|St|Road|Rd|Avenue|Ave|Lane|Ln|Drive|Dr|Boulevard|Blvd|Court|Ct|Place|Pl|Square|Sq|Terrace|Way"
        "|Close|Crescent|Gardens|Grove|Hill|Row|Walk|Mews|Parkway|Pkwy|Highway|Hwy|Circle|Loop|Trail|Green"
        "|Parade|Rise|Wharf|Quay|Embankment)\\b");
    const QString english = "(?:(?:Flat|Apartment|Apt|Unit|Suite)[ \\t]+[\\w-]+,?[ \\t]+)?\\b" + number
        + ",?[ \\t]+(?:" + word + "[ \\t]+){1,4}" + kind + "(?:[ \\t]+(?:N|S|E|W|NE|NW|SE|SW)\\b)?"
        + "(?:,?[ \\t]+(?:Apt|Suite|Unit|Flat|Ste)\\.?[ \\t]*#?[\\w-]+)?"
        + "(?:,[ \\t]*" + word + "(?:[ \\t]+" + word + "){0,3}){0,3}"
        + "(?:,?[ \\t]+(?:\\p{Lu}{2}[ \\t]+)?\\d{5}(?:-\\d{4})?\\b"
        + "|,?[ \\t]+[A-Z]{1,2}\\d[A-Z\\d]?[ \\t]?\\d[A-Z]{2}\\b)?";
    const QString german = QStringLiteral(
        "\\b\\p{Lu}[\\p{L}\\-]{0,63}(?:stra\u00dfe|strasse|str\\.|weg|gasse|platz|allee|ring|damm)[ \\t]+\\d{1,4}[a-z]?\\b"
        "(?:,[ \\t]*\\d{5}[ \\t]+\\p{Lu}[\\p{L}\\-]*)?");
    return english + "|" + german;
}();

// The text as UTF-8 for libphonenumber, with the UTF-16 offset of every byte position.
struct Utf8Text {
    std::string bytes;
    std::vector<qsizetype> utf16At; // size bytes.size() + 1
};

Utf8Text toUtf8(const QString &text)
{
    Utf8Text result;
    result.bytes.reserve(size_t(text.size()) * 3);
    result.utf16At.reserve(size_t(text.size()) * 3 + 1);
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            units = 2;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD; // a lone surrogate cannot be written as UTF-8
        }
        char encoded[4];
        int n = 0;
        if (c < 0x80) {
            encoded[n++] = char(c);
        } else if (c < 0x800) {
            encoded[n++] = char(0xC0 | (c >> 6));
            encoded[n++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            encoded[n++] = char(0xE0 | (c >> 12));
            encoded[n++] = char(0x80 | ((c >> 6) & 0x3F));
            encoded[n++] = char(0x80 | (c & 0x3F));
        } else {
            encoded[n++] = char(0xF0 | (c >> 18));
            encoded[n++] = char(0x80 | ((c >> 12) & 0x3F));
            encoded[n++] = char(0x80 | ((c >> 6) & 0x3F));
            encoded[n++] = char(0x80 | (c & 0x3F));
        }
        for (int k = 0; k < n; ++k) {
            result.bytes.push_back(encoded[k]);
            result.utf16At.push_back(i);
        }
        i += units;
    }
    result.utf16At.push_back(text.size());
    return result;
}

// libphonenumber's matcher slows down with the length of its text, far more than linearly, so
// long texts go to it in pieces of about a thousand characters. A piece ends only at a space
// between two words of at least four letters: no phone number or extension spans such a place,
// and the matcher sees the same neighbours at the cut as in the whole text.
QList<qsizetype> phoneSearchCuts(const QString &text)
{
    constexpr qsizetype pieceLength = 1000;
    constexpr qsizetype wordLetters = 4;
    auto lettersAround = [&](qsizetype at, qsizetype step) {
        for (qsizetype k = 0; k < wordLetters; ++k, at += step)
            if (at < 0 || at >= text.size() || !text[at].isLetter())
                return false;
        return true;
    };
    // Text without such a place (long runs of digits, symbols or short words) is still cut, at
    // the latest after this many characters, so that no piece makes the matcher crawl; only a
    // number lying across such a forced cut can be missed.
    constexpr qsizetype longestPiece = 4 * pieceLength;
    QList<qsizetype> cuts{0};
    for (qsizetype i = pieceLength; i < text.size(); ++i) {
        if (i - cuts.last() >= pieceLength && text[i].isSpace() && lettersAround(i - 1, -1) && lettersAround(i + 1, 1))
            cuts.append(i);
        else if (i - cuts.last() >= longestPiece && !text[i].isLowSurrogate())
            cuts.append(i);
    }
    cuts.append(text.size());
    return cuts;
}

// Finds the numbers in text[from, to) and adds them with offsets into the whole text.
void findPhoneNumbersIn(const QString &text, qsizetype from, qsizetype to, const std::string &region,
                        QList<DataDetector::Match> &out)
{
    const Utf8Text utf8 = toUtf8(text.sliced(from, to - from));
    const PhoneNumberUtil &util = *PhoneNumberUtil::GetInstance();
    // The most lenient level: any number that could be dialled, as a general-purpose detector finds them.
    PhoneNumberMatcher matcher(util, utf8.bytes, region, PhoneNumberMatcher::POSSIBLE, std::numeric_limits<int>::max());
    PhoneNumberMatch match;
    while (matcher.HasNext() && matcher.Next(&match)) {
        const size_t startByte = size_t(match.start());
        const size_t endByte = startByte + size_t(match.length());
        if (endByte >= utf8.utf16At.size())
            continue;
        const qsizetype start = from + utf8.utf16At[startByte];
        const qsizetype end = from + utf8.utf16At[endByte];
        out.append({DataDetector::PhoneNumber, start, end - start, text.sliced(start, end - start)});
    }
}

void findPhoneNumbers(const QString &text, const QString &region, QList<DataDetector::Match> &out)
{
    const std::string regionCode = region.toStdString();
    const QList<qsizetype> cuts = phoneSearchCuts(text);
    for (qsizetype k = 0; k + 1 < cuts.size(); ++k) {
        const QStringView piece = QStringView(text).sliced(cuts[k], cuts[k + 1] - cuts[k]);
        if (std::any_of(piece.begin(), piece.end(), [](QChar c) { return c.isDigit(); }))
            findPhoneNumbersIn(text, cuts[k], cuts[k + 1], regionCode, out);
    }
}

// Whether the word just before `at` (on the same line, after spaces) says that the number there is
// a version: "version 10.11.12", "kernel 04.02.13".
bool afterVersionWord(const QString &text, qsizetype at)
{
    static const QSet<QString> words{QStringLiteral("version"), QStringLiteral("versions"), QStringLiteral("v"),
                                     QStringLiteral("ver"), QStringLiteral("release"), QStringLiteral("kernel"),
                                     QStringLiteral("build"), QStringLiteral("patch"), QStringLiteral("revision"),
                                     QStringLiteral("rev")};
    qsizetype end = at;
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    qsizetype start = end;
    while (start > 0 && text[start - 1].isLetter())
        --start;
    return start < end && words.contains(text.sliced(start, end - start).toLower());
}

void findByPattern(const QString &text, const Text::Regex &regex, DataDetector::Type type, QList<DataDetector::Match> &out)
{
    for (const Text::Regex::Match &m : regex.matches(text)) {
        if (type == DataDetector::Date && text[m.start].isDigit() && m.end - m.start >= 8
            && (text[m.start + 2] == u'.' || text[m.start + 1] == u'.') && afterVersionWord(text, m.start))
            continue;
        qsizetype end = m.end;
        if (type == DataDetector::Link) {
            static const QString trailing = QStringLiteral(".,;:!?'\")]}");
            while (end > m.start && trailing.contains(text[end - 1]))
                --end;
        }
        if (end > m.start)
            out.append({type, m.start, end - m.start, text.sliced(m.start, end - m.start)});
    }
}

} // namespace

DataDetector::DataDetector(Types types, QString region)
    : m_types(types), m_region(region.isEmpty() ? defaultRegion() : region.toUpper())
{
}

QString DataDetector::defaultRegion()
{
    const QLocale locale;
    if (locale.territory() == QLocale::AnyTerritory)
        return QStringLiteral("US");
    const QString code = QLocale::territoryToCode(locale.territory());
    return code.size() == 2 ? code : QStringLiteral("US");
}

QList<DataDetector::Match> DataDetector::matches(const QString &text) const
{
    static const Text::Regex dates(datePattern, true);
    static const Text::Regex links(linkPattern, true);
    static const Text::Regex addresses(addressPattern, false);

    QList<Match> found;
    if (text.isEmpty())
        return found;
    if (m_types & Date)
        findByPattern(text, dates, Date, found);
    if (m_types & PhoneNumber)
        findPhoneNumbers(text, m_region, found);
    if (m_types & Link)
        findByPattern(text, links, Link, found);
    if (m_types & Address)
        findByPattern(text, addresses, Address, found);

    std::stable_sort(found.begin(), found.end(), [](const Match &a, const Match &b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    QList<Match> result;
    qsizetype cursor = 0;
    for (const Match &m : found) {
        if (m.start < cursor)
            continue;
        result.append(m);
        cursor = m.start + m.length;
    }
    return result;
}

namespace {

int monthNumber(const QString &word)
{
    static const char *names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString lower = word.toLower();
    for (int i = 0; i < 12; ++i) {
        if (lower.startsWith(QLatin1String(names[i])))
            return i + 1;
    }
    return 0;
}

std::optional<QDate> validDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// A year written with two digits is the one of the hundred from 80 years before `today` to 19
// after: "88" is 1988 and "24" 2024 in 2026.
int fullYear(int twoDigits, const QDate &today)
{
    int year = today.year() / 100 * 100 + twoDigits;
    if (year > today.year() + 19)
        year -= 100;
    else if (year < today.year() - 80)
        year += 100;
    return year;
}

bool localeWritesMonthFirst()
{
    const QString format = QLocale().dateFormat(QLocale::ShortFormat).toLower();
    return format.indexOf(QLatin1Char('m')) >= 0 && format.indexOf(QLatin1Char('m')) < format.indexOf(QLatin1Char('d'));
}

} // namespace

std::optional<QDate> DataDetector::dateOf(const QString &text, const QDate &today, std::optional<int> yearIfMissing)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    static const QRegularExpression numeric(QStringLiteral("^(\\d{1,2})[/.](\\d{1,2})[/.](\\d{4}|\\d{2})$"));
    static const QRegularExpression dayMonth(
        QStringLiteral("(\\d{1,2})(?:st|nd|rd|th)?(?:\\s+of)?\\s+([a-z]+)\\.?(?:,?\\s+(\\d{4}))?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression monthDay(
        QStringLiteral("([a-z]+)\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?(?:,?\\s+(\\d{4}))?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression monthYear(QStringLiteral("^([a-z]+)\\.?\\s+(\\d{4})$"),
                                              QRegularExpression::CaseInsensitiveOption);

    const QString t = text.trimmed();
    const QString lower = t.toLower();
    if (lower == QLatin1String("today"))
        return today;
    if (lower == QLatin1String("tomorrow"))
        return today.addDays(1);
    if (lower == QLatin1String("yesterday"))
        return today.addDays(-1);
    if (auto m = iso.match(t); m.hasMatch())
        return validDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (auto m = numeric.match(t); m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year = fullYear(year, today);
        else if (year < 1000 || year > 2199)
            return std::nullopt;
        int first = m.captured(1).toInt(), second = m.captured(2).toInt();
        if (localeWritesMonthFirst() ? first <= 12 : second > 12)
            std::swap(first, second);
        return validDate(year, second, first);
    }
    if (auto m = monthYear.match(t); m.hasMatch() && monthNumber(m.captured(1)))
        return validDate(m.captured(2).toInt(), monthNumber(m.captured(1)), 1);
    // A day and month without a year name no day of their own: only a year the caller knows
    // (the passage's) places them.
    if (auto m = dayMonth.match(t); m.hasMatch() && monthNumber(m.captured(2))) {
        const std::optional<int> year = m.captured(3).isEmpty() ? yearIfMissing : m.captured(3).toInt();
        return year ? validDate(*year, monthNumber(m.captured(2)), m.captured(1).toInt()) : std::nullopt;
    }
    if (auto m = monthDay.match(t); m.hasMatch() && monthNumber(m.captured(1))) {
        const std::optional<int> year = m.captured(3).isEmpty() ? yearIfMissing : m.captured(3).toInt();
        return year ? validDate(*year, monthNumber(m.captured(1)), m.captured(2).toInt()) : std::nullopt;
    }
    return std::nullopt;
}
