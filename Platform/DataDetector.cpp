#include "Platform/DataDetector.h"

#include "Base/Text.h"
#include "Platform/LanguageTagger.h"
#include "Platform/PlaceNames.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>


#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <limits>
#include <memory>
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

// The kinds of street an address line ends with, and the words a house's name ends with ("Rose
// Cottage", "The Old Rectory", "Thornbank Farmhouse").
const QString streetKind = QStringLiteral(
    "(?:Street|St|Road|Rd|Avenue|Ave|Lane|Ln|Drive|Dr|Boulevard|Blvd|Court|Ct|Place|Pl|Square|Sq|Terrace|Way"
    "|Close|Crescent|Gardens|Grove|Hill|Row|Walk|Mews|Parkway|Pkwy|Highway|Hwy|Circle|Loop|Trail|Green"
    "|Parade|Rise|Wharf|Quay|Embankment)\\b");
const QString houseKind = QStringLiteral(
    "(?:Cottages?|House|Farm|Farmhouse|Lodge|Barn|Manor|Villa|Grange|Rectory|Vicarage|Mill|Croft|Granary|Forge"
    "|Bungalow|Chalet|Stables|Oast|Mansions|Buildings|Barton|Hall|Smithy|Dairy|Orchard)\\b");
// A capitalised word of a name: letters, apostrophes and hyphens. Bounded: a name can start at
// every capital, and in a run such as "A-A-A-…" an unbounded word made each try scan the rest of
// the run.
const QString nameWord = QStringLiteral("\\p{Lu}[\\p{L}'\u2019\\-]{0,40}(?![\\p{L}\\p{N}])");
// A flat's, apartment's or unit's number ("Flat 2b", "Apt. 12").
const QString flatPart = QStringLiteral("(?:Flat|Apartment|Apt\\.?|Unit|Suite|Studio)[ \\t]+[\\w-]{1,6}\\b");
const QString houseNumber = QStringLiteral("\\d{1,5}[A-Za-z]?(?:[-\u2013/]\\d{1,5}[A-Za-z]?)?");

// Street addresses: a house number (after a flat's, or alone) or a house's name, one to four
// capitalised words and a street kind, then an optional flat, up to three comma-separated places,
// a state and ZIP code or a UK postcode; German and Dutch street names followed by a number and an
// optional postcode and town; French street lines (a number, a kind of street and its name:
// "14 rue des Lilas, 69003 Lyon"); and Spanish, Italian, Portuguese and Polish ones (a kind of
// street, its name, then the number and a flat: "Calle de Toledo 37", "Via Garibaldi 18, 10122
// Novara", "Rua do Carmo 45, 2º Esq., 1200-093 Lisboa", "ul. Długa 12 m. 4, 00-950 Warszawa").
// The street name is bounded: with "-" between letters every letter after one starts a new try,
// and an unbounded name made each try scan the rest of the run.
const QStringList addressPatterns = [] {
    // A house's name starts with a capital: prose is not tried at every word.
    const QString house = "(?=\\p{Lu})(?:The[ \\t]+)?(?:" + nameWord + "[ \\t]+){0,2}" + houseKind;
    const QString english = "(?:(?:" + flatPart + ",?[ \\t]+)?\\b" + houseNumber + ",?[ \\t]+|\\b" + house + ",[ \\t]*(?:"
        + houseNumber + ",?[ \\t]+)?)(?:" + nameWord + "[ \\t]+){1,4}" + streetKind
        + "(?:[ \\t]+(?:N|S|E|W|NE|NW|SE|SW)\\b)?"
        + "(?:,?[ \\t]+(?:Apt|Suite|Unit|Flat|Ste)\\.?[ \\t]*#?[\\w-]+)?"
        + "(?:,[ \\t]*" + nameWord + "(?:[ \\t]+" + nameWord + "){0,3}){0,3}"
        + "(?:,?[ \\t]+(?:\\p{Lu}{2}[ \\t]+)?\\d{5}(?:-\\d{4})?\\b"
        + "|,?[ \\t]+[A-Z]{1,2}\\d[A-Z\\d]?[ \\t]?\\d[A-Z]{2}\\b)?";
    // A town after its postcode: one to three capitalised words.
    const QString town = nameWord + "(?:[ \\t]+" + nameWord + "){0,2}";
    // A name ending in "ring" is a street's when a consonant comes before it after two letters or
    // more ("Kaiserring", "Westring"): "Spring", "String", "Hearing" and "Offering" are words.
    const QString compound = QStringLiteral(
        "\\b\\p{Lu}(?:[\\p{L}\\-]{0,63}(?:stra\u00dfe|strasse|str\\.|weg|gasse|platz|allee|damm"
        "|straat|gracht|laan|plein|kade|dijk|singel|steeg|dreef)"
        "|[\\p{L}\\-]{1,60}[\\p{L}&&[^aeiouy\u00e4\u00f6\u00fcAEIOUY]]ring)[ \\t]+\\d{1,4}(?:[a-zA-Z]{1,2}\\b|-\\d{1,3}\\b)?\\b"
        "(?:,[ \\t]*(?:\\d{5}|[1-9]\\d{3}[ \\t]?[A-Z]{2})[ \\t]+")
        + town + ")?";
    // The small words inside a street's name in these languages ("des", "de la", "del", "di", "l'").
    const QString particle = QStringLiteral(
        "(?:(?:de|du|des|la|le|les|aux|au|et|sur|sous|en|del|las|los|el|y|i|dels|di|della|dello|dei|degli|delle"
        "|da|do|dos|das|dal|dalla|san|santa|sant)[ \\t]+|[dDlL]['\u2019])");
    const QString streetName = "(?:" + particle + "{0,3}" + nameWord + ")(?:[ \\t]+" + particle + "{0,3}" + nameWord + "){0,4}";
    const QString french = QStringLiteral("\\b\\d{1,4}(?:[ \\t]?(?:bis|ter|quater)\\b)?,?[ \\t]+"
                                          "(?i:rue|avenue|av\\.|boulevard|bd|place|all\u00e9e|allee|chemin|impasse|quai|route|cours"
                                          "|square|passage|faubourg|voie)[ \\t]+")
        + streetName + "(?:,?[ \\t]+\\d{5}[ \\t]+" + town + ")?";
    // The number ends the street line: a postcode and town follow, or no further word ("via Zoom 3
    // times" is no street). After "via" in small letters, which English writes too ("via Heathrow
    // Terminal 5"), only a postcode and town make it a street.
    const QString numberAndFloor = QStringLiteral(
        ",?[ \\t]+(?:n[\u00ba\u00b0o]\\.?[ \\t]*)?\\d{1,4}[a-zA-Z]?(?:[ \\t]?/[ \\t]?\\d{1,4}[a-zA-Z]?)?"
        "(?:,?[ \\t]+\\d{1,2}[\u00ba\u00aa\u00b0](?:[ \\t]*[A-Z]\\b|[ \\t]+(?i:esq|dto|dt)\\.?)?)?"
        "(?:,?[ \\t]+(?i:m\\.|lok\\.)[ \\t]*\\d{1,4})?");
    const QString postcodeAndTown = "(?:,?[ \\t]+(?:\\d{5}(?:-\\d{3})?|\\d{4}-\\d{3}|\\d{2}-\\d{3})[ \\t]+" + town
                                    + "(?:[ \\t]+\\([A-Z]{2}\\))?)";
    const QString numberFirstless = QStringLiteral(
        "\\b(?:(?:(?i:calle|avenida|avda\\.|plaza|pza\\.|paseo|carrer|passeig|camino|carretera|ronda|traves\u00eda|glorieta"
        "|viale|piazza|piazzale|corso|largo|vicolo|strada|lungomare|ulica|aleja|plac|osiedle|rua|travessa|pra\u00e7a"
        "|praca|estrada|alameda|rodovia)|V(?i:ia))[ \\t]+"
        "|(?i:c/|ul\\.|al\\.|pl\\.|os\\.)[ \\t]*)")
        + streetName + numberAndFloor + "(?:" + postcodeAndTown + "|(?![ \\t]*[\\p{L}\\p{N}]))";
    const QString smallVia = "\\bvia[ \\t]+" + streetName + numberAndFloor + postcodeAndTown;
    // Each searched on its own: the search skips quickly to where each can start (a digit, a
    // capital, a street's word), which one alternation of all would not.
    return QStringList{english, compound, french, numberFirstless, smallVia};
}();
// The one of them that starts with its kind of street, searched only where such a word can begin.
constexpr qsizetype streetKindFirst = 3;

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

// Whether no reading of libphonenumber's matcher can hold the character at `at`. A reading holds
// digits, brackets and plus signs, the characters numbers are grouped with (among them "x",
// spaces, dots, dashes, slashes, tildes), and an extension: spaces, tabs and commas, a label
// ("ext", "extension", "anexo", "int", "x", "#", "~", ";ext=" and their full-width and Cyrillic
// forms), ":" or "." after the label, then digits. So a line break, a letter of no label, the
// punctuation and symbols of no number, a comma with no label on either side, a colon after no
// label, and ";" or "=" outside ";ext=" are in none. Everything else may be.
bool outsideEveryPhoneReading(const QString &text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    auto lowerAscii = [](char16_t ch) { return ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch; };
    // A character a label may end or start with.
    auto labelSide = [](char16_t ch) {
        return QChar::isLetter(ch) || QChar::isMark(ch) || ch == u'#' || ch == u'~' || ch == 0xFF03 || ch == 0xFF5E;
    };
    if (c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v')
        return true;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return QStringView(u"aeinostx").indexOf(QChar(lowerAscii(c))) < 0;
    switch (c) {
    case u',': {
        qsizetype left = at - 1, right = at + 1;
        while (left >= 0 && QStringView(u" \t\u00a0,-").contains(text[left]))
            --left;
        while (right < text.size() && QStringView(u" \t\u00a0,").contains(text[right]))
            ++right;
        const bool afterLabel = left >= 0 && (labelSide(text[left].unicode()) || QStringView(u":.\uff0e").contains(text[left]));
        const bool beforeLabel = right < text.size() && (labelSide(text[right].unicode()) || text[right] == u';');
        return !afterLabel && !beforeLabel;
    }
    case u':': return at == 0 || !labelSide(text[at - 1].unicode());
    case u';': return QStringView(text).sliced(at + 1).left(4).compare(u"ext=", Qt::CaseInsensitive) != 0;
    case u'=': return at < 4 || QStringView(text).sliced(at - 4, 4).compare(u";ext", Qt::CaseInsensitive) != 0;
    default: break;
    }
    if (c < 0x80)
        return QStringView(u"!\"$%&'*<>?@\\^_`{|}").contains(QChar(c));
    // Latin letters of no label (a label's "ó", and "ſ", "İ" and "ı", which fold close to its
    // letters, may be in one), and the symbols of money, quotes and bullets.
    if (c >= 0xC0 && c <= 0x17F)
        return c != 0xD7 && c != 0xF7 ? QStringView(u"\u00d3\u00f3\u017f\u0130\u0131").indexOf(QChar(c)) < 0 : true;
    return QStringView(u"\u00a3\u20ac\u00a5\u00a2\u00b0\u00a7\u00a9\u00ae\u00ab\u00bb\u201c\u201d\u2018\u2019\u201e\u2022\u2026\u00b7\u00b6\u00b1\u00b5")
               .contains(QChar(c));
}

qsizetype digitCount(QStringView text)
{
    return std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// The matcher reads a piece in time that grows with the piece's length times its candidates,
// which text dense in digits makes quadratic. So it reads each stretch of the piece between two
// characters that no reading holds (above) by itself, with the three characters after the stretch
// (it looks at them for the ":30" of a time; it never looks back): no reading crosses the ends of
// a stretch, and the readings inside it are those of the whole piece. A stretch with fewer than
// `fewestDigits` digits holds no reading that has as many, and is not read.
void findPhoneNumbersInStretches(const QString &text, qsizetype from, qsizetype to, const std::string &region,
                                 int fewestDigits, QList<DataDetector::Match> &out)
{
    constexpr qsizetype lookAhead = 3;
    qsizetype start = from;
    for (qsizetype i = from; i <= to; ++i) {
        if (i < to && !outsideEveryPhoneReading(text, i))
            continue;
        if (i > start && digitCount(QStringView(text).sliced(start, i - start)) >= std::max(1, fewestDigits)) {
            QList<DataDetector::Match> read;
            findPhoneNumbersIn(text, start, std::min(to, i + lookAhead), region, read);
            for (const DataDetector::Match &m : read)
                if (m.start + m.length <= i && digitCount(m.text) >= fewestDigits)
                    out.append(m);
        }
        start = i + 1;
    }
}

// With `fewestDigits` below zero, reads each piece whole.
void findPhoneNumbers(const QString &text, const QString &region, int fewestDigits, QList<DataDetector::Match> &out)
{
    const std::string regionCode = region.toStdString();
    const QList<qsizetype> cuts = phoneSearchCuts(text);
    for (qsizetype k = 0; k + 1 < cuts.size(); ++k) {
        const QStringView piece = QStringView(text).sliced(cuts[k], cuts[k + 1] - cuts[k]);
        if (!std::any_of(piece.begin(), piece.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        if (fewestDigits < 0)
            findPhoneNumbersIn(text, cuts[k], cuts[k + 1], regionCode, out);
        else
            findPhoneNumbersInStretches(text, cuts[k], cuts[k + 1], regionCode, fewestDigits, out);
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

// Loose tests of where each of the other address patterns can start, for searching only there: a
// character outside ASCII may be any letter, capital or digit.
bool asciiLetterOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
bool wordStartAt(const QString &text, qsizetype at)
{
    return at == 0 || !asciiLetterOrDigit(text[at - 1].unicode());
}
bool digitOrOther(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c >= 0x80;
}
bool capitalOrOther(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || c >= 0x80;
}
// An English line starts with a house's number, a flat's word before it, or a house's name: up
// to four words apart from blanks, one of them a kind of house with a comma right after it
// ("Rose Cottage, ...").
bool mayStartEnglish(const QString &text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    if (c >= 0x80 || (digitOrOther(c) && wordStartAt(text, at)))
        return true;
    if (!(c >= u'A' && c <= u'Z'))
        return false;
    const QStringView rest = QStringView(text).sliced(at);
    for (const char16_t *flat : {u"Flat", u"Apartment", u"Apt", u"Unit", u"Suite", u"Studio"})
        if (rest.startsWith(QStringView(flat)))
            return true;
    if (!wordStartAt(text, at))
        return false;
    static const QSet<QString> houses = [] {
        QSet<QString> set;
        for (const QString &kind : houseKind.mid(3, houseKind.size() - 6).split(u'|'))
            set.insert(kind);
        set.insert(QStringLiteral("Cottage"));
        set.insert(QStringLiteral("Cottages"));
        return set;
    }();
    qsizetype k = at;
    for (int word = 0; word < 4 && k < text.size(); ++word) {
        const qsizetype from = k;
        while (k < text.size()) {
            const char16_t d = text[k].unicode();
            if (!((d >= u'a' && d <= u'z') || (d >= u'A' && d <= u'Z') || d >= 0x80 || d == u'\'' || d == u'-'))
                break;
            ++k;
        }
        if (k == from)
            return false;
        if (k < text.size() && text[k] == u',' && houses.contains(QStringView(text).sliced(from, k - from).toString()))
            return true;
        const qsizetype blanks = k;
        while (k < text.size() && (text[k] == u' ' || text[k] == u'\t'))
            ++k;
        if (k == blanks)
            return false;
    }
    return false;
}
// A German or Dutch street name is one word of letters, hyphens and a dot ("Hauptstr."), then
// blanks and its number.
bool mayStartCompound(const QString &text, qsizetype at)
{
    if (!capitalOrOther(text[at].unicode()) || !wordStartAt(text, at))
        return false;
    qsizetype k = at + 1;
    while (k < text.size()) {
        const char16_t c = text[k].unicode();
        if (!(asciiLetterOrDigit(c) && !(c >= u'0' && c <= u'9')) && c != u'-' && c != u'.' && c < 0x80)
            break;
        ++k;
    }
    const qsizetype letters = k;
    while (k < text.size() && (text[k] == u' ' || text[k] == u'\t'))
        ++k;
    return k > letters && k < text.size() && digitOrOther(text[k].unicode());
}
// A French line starts with its number.
bool mayStartFrench(const QString &text, qsizetype at)
{
    return digitOrOther(text[at].unicode()) && wordStartAt(text, at);
}

// The street lines that start with their kind of street ("Calle de Toledo 37", "ul. Długa 12/4") are
// searched only where such a word can begin: its first two letters are one of these, in either
// case, or one of them lies outside ASCII (a letter that folds to more than one, such as "ﬆ", or to
// an ASCII one). Every other place is one where the expression cannot match, so the matches are
// the same as a search of every place, found at a fraction of the work.
bool mayStartStreetKind(const QString &text, qsizetype at)
{
    static const char *const openings[] = {"ca", "co", "c/", "av", "al", "pl", "pz", "pa", "pi",
                                           "ro", "tr", "gl", "vi", "la", "st", "lu", "ul", "os", "ru", "pr", "es"};
    if (at + 1 >= text.size())
        return false;
    const char16_t first = text[at].unicode();
    const char16_t second = text[at + 1].unicode();
    if (first >= 0x80 || second >= 0x80)
        return true;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return std::any_of(std::begin(openings), std::end(openings), [&](const char *opening) {
        return lower(first) == char16_t(opening[0]) && lower(second) == char16_t(opening[1]);
    });
}

// A run of the text that may be a phone number written for some country: a digit, "+" or "(" and
// then digits and the characters numbers are grouped with, with at most three of those in a row
// and no line break. Returns the run's end (trailing grouping characters left out).
qsizetype phoneRunEnd(const QString &text, qsizetype from)
{
    static const QString grouping = QStringLiteral(" ()./-\u2013\u00a0\t");
    qsizetype end = from, i = from, between = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit()) {
            between = 0;
            end = i + 1;
        } else if ((grouping.contains(c) || (c == u'+' && i == from)) && ++between <= 3) {
            continue;
        } else {
            break;
        }
    }
    return end;
}

// The lines of a text, without their line break, with where each starts.
struct Line {
    qsizetype start;
    QStringView text;
};

QList<Line> linesOf(const QString &text)
{
    QList<Line> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\n') {
            qsizetype end = i;
            if (end > start && text[end - 1] == u'\r')
                --end;
            lines.append({start, QStringView(text).sliced(start, end - start)});
            start = i + 1;
        }
    }
    return lines;
}

// A line that names a town of the gazetteer ("Keswick", "Hebden Bridge, West Yorkshire"). The
// gazetteer holds towns whose one word is a plain word too ("Salt", "Honey", "Bath"): below a
// numbered line such a word is as likely the next line of a list, so it does not say "address".
bool townLine(QStringView line)
{
    const QString town = line.toString().split(u',').first().trimmed();
    if (!PlaceNames::contains(town))
        return false;
    return town.contains(u' ') || town.contains(u'-') || !LanguageTagger::shared()->isDictionaryWord(town.toLower());
}

// The street lines of an addressee's or a sender's block: a run of short lines, none a sentence,
// that holds a street line (an address, a line that starts with a house number and a name, or with
// a flat's number) or a postcode. Every street line there is an address, and so is every line
// between two of them. A line that names a house or a street without a number ("The Coach House",
// "Glen Road") is one too, unless it is the block's first line: that is the addressee's name
// (after a line such as "Private and confidential" or "To:"), which the name rules read, as they
// read the town below the street lines.
// A line that only starts with a number and a name ("27 Brackenbury") is a street line only in a
// block that shows itself as an address: one with a postcode, a street or a house named as such,
// a flat, a line such as "To:" or "Private and confidential" above, an addressee with a title
// ("Dr Ines Varga"), or a name above the line and a town of the place gazetteer below it; and only
// one or two such lines: more are the lines of a numbered list (an
// agenda, a recipe, contents, a parts list, a team sheet), which stay as written.
void findStreetLines(const QString &text, QList<DataDetector::Match> &found)
{
    constexpr qsizetype longestLine = 60;
    using RE = QRegularExpression;
    const auto options = RE::UseUnicodePropertiesOption;
    static const RE numbered("^" + houseNumber + ",?[ \\t]+(?!(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\\b)"
                                 + nameWord,
                             options | RE::CaseInsensitiveOption);
    static const RE flat("^" + flatPart, options);
    static const RE named("^(?:(?:The[ \\t]+)?(?:" + nameWord + "[ \\t]+){0,3}" + houseKind + "|(?:" + nameWord + "[ \\t]+){1,4}"
                              + streetKind + "\\.?|The(?:[ \\t]+" + nameWord + "){1,3})(?:[ \\t]*,.*)?$",
                          options);
    // A house or a street named as such, not only a name after "The".
    static const RE namedAsSuch("^(?:(?:The[ \\t]+)?(?:" + nameWord + "[ \\t]+){0,3}" + houseKind + "|(?:" + nameWord
                                    + "[ \\t]+){1,4}" + streetKind + "\\.?)(?:[ \\t]*,.*)?$",
                                options);
    // A line of two to four capitalised words: a name.
    static const RE personLine("^" + nameWord + "(?:[ \\t]+" + nameWord + "){1,3}$", options);
    // An addressee's title at the start of a line.
    static const RE titled("^(?:Mr|Mrs|Ms|Miss|Mx|Dr|Prof|Sir|Dame|Lady|Lord|Rev|Revd|Herr|Frau|Mme|Mlle|Sr|Sra|Sig|Sig\\.ra"
                           "|Dhr|Mevr|Pan|Pani)\\.?[ \\t]+\\p{Lu}",
                           options);
    static const RE postcode(
        "(?:^|[ \\t,])(?:[A-Z]{1,2}\\d[A-Z\\d]?[ \\t]?\\d[A-Z]{2}|\\p{Lu}{2}[ \\t]+\\d{5}(?:-\\d{4})?)$|^\\d{4}[ \\t]?[A-Z]{2}\\b|^\\d{5}[ \\t]+\\p{Lu}"
        "|^\\d{2}-\\d{3}[ \\t]+\\p{Lu}",
        options);
    static const QSet<QString> markerWords{QStringLiteral("private"),  QStringLiteral("and"),    QStringLiteral("confidential"),
                                           QStringLiteral("personal"), QStringLiteral("strictly"), QStringLiteral("urgent"),
                                           QStringLiteral("addressee"), QStringLiteral("only"),  QStringLiteral("by"),
                                           QStringLiteral("hand"),     QStringLiteral("fao")};
    // Words of a line such as "To:", "Deliver to:" or "Address:" that ends with a colon.
    static const QSet<QString> labelWords{QStringLiteral("to"),      QStringLiteral("address"), QStringLiteral("addressee"),
                                          QStringLiteral("deliver"), QStringLiteral("delivery"), QStringLiteral("ship"),
                                          QStringLiteral("send"),    QStringLiteral("recipient"), QStringLiteral("from"),
                                          QStringLiteral("sender"),  QStringLiteral("fao"),     QStringLiteral("attn"),
                                          QStringLiteral("postal"),  QStringLiteral("home"),    QStringLiteral("billing"),
                                          QStringLiteral("shipping"), QStringLiteral("invoice")};
    // A line above an addressee that says so.
    auto isAddresseeMarker = [](QStringView line) {
        const QStringList words = Text::splitWords(line.toString().toLower());
        if (words.isEmpty())
            return false;
        if (line.endsWith(u':'))
            return std::any_of(words.begin(), words.end(), [](const QString &w) { return labelWords.contains(w); });
        return std::all_of(words.begin(), words.end(), [](const QString &w) { return markerWords.contains(w); });
    };
    auto isMarker = [](QStringView line) {
        if (line.endsWith(u':') || line.endsWith(u','))
            return true;
        const QStringList words = Text::splitWords(line.toString().toLower());
        return !words.isEmpty()
               && std::all_of(words.begin(), words.end(), [](const QString &w) { return markerWords.contains(w); });
    };
    // Where each address found already starts.
    QSet<qsizetype> addressStarts;
    for (const DataDetector::Match &m : found)
        if (m.type == DataDetector::Address)
            addressStarts.insert(m.start);

    enum class Kind { other, street, numbered, named, postcode };
    struct Classified {
        qsizetype start;
        QStringView text; // trimmed
        Kind kind;
        bool marker;
    };
    const QList<Line> lines = linesOf(text);
    qsizetype k = 0;
    while (k < lines.size()) {
        // One run of short lines.
        QList<Classified> run;
        for (; k < lines.size(); ++k) {
            const QStringView line = lines[k].text.trimmed();
            if (line.isEmpty() || line.size() > longestLine || line.endsWith(u'.') || line.endsWith(u'?')
                || line.endsWith(u'!') || line.endsWith(u';'))
                break;
            const qsizetype start = lines[k].start + (line.data() - lines[k].text.data());
            run.append({start, line, Kind::other, false});
        }
        ++k; // the line that ended the run is in none
        // A street line or a postcode holds a digit or is an address found already: a run without
        // either (a signature, a list of names) is no address block, and is not read further.
        if (run.size() < 2 || std::none_of(run.begin(), run.end(), [&addressStarts](const Classified &l) {
                return addressStarts.contains(l.start) || std::any_of(l.text.begin(), l.text.end(), [](QChar c) { return c.isDigit(); });
            }))
            continue;
        // Whether the block shows itself as an address without its numbered lines, and how many
        // lines only start with a number and a name.
        bool addressBlock = false;
        qsizetype numberedOnly = 0;
        for (Classified &l : run) {
            if (addressStarts.contains(l.start) || flat.match(l.text).hasMatch()) {
                l.kind = Kind::street;
                addressBlock = true;
            } else if (numbered.match(l.text).hasMatch()) {
                l.kind = Kind::numbered;
                ++numberedOnly;
            } else if (postcode.match(l.text).hasMatch()) {
                l.kind = Kind::postcode;
                addressBlock = true;
            } else if (named.match(l.text).hasMatch()) {
                l.kind = Kind::named;
                addressBlock = addressBlock || namedAsSuch.match(l.text).hasMatch();
            }
            l.marker = isMarker(l.text);
        }
        for (qsizetype i = 0; i < run.size() && run[i].marker; ++i)
            addressBlock = addressBlock || isAddresseeMarker(run[i].text);
        for (qsizetype i = 0; i < run.size() && i < 3; ++i)
            addressBlock = addressBlock || (run[i].kind == Kind::other && titled.match(run[i].text).hasMatch());
        // Or a name above the one numbered line and a town of the gazetteer below it ("Hedda
        // Lunde", "27 Brackenbury", "Keswick").
        for (qsizetype i = 1; i + 1 < run.size() && numberedOnly == 1; ++i)
            addressBlock = addressBlock
                           || (run[i].kind == Kind::numbered && personLine.match(run[i - 1].text).hasMatch()
                               && townLine(run[i + 1].text));
        for (Classified &l : run)
            if (l.kind == Kind::numbered)
                l.kind = addressBlock && numberedOnly <= 2 ? Kind::street : Kind::other;
        if (run.size() < 2
            || std::none_of(run.begin(), run.end(), [](const Classified &l) { return l.kind == Kind::street || l.kind == Kind::postcode; }))
            continue;
        qsizetype top = 0;
        while (top < run.size() && run[top].marker)
            ++top;
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i < run.size(); ++i) {
            if (run[i].kind == Kind::street || (run[i].kind == Kind::named && i > top)) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        for (qsizetype i = first; i >= 0 && i <= last; ++i)
            if (run[i].kind != Kind::postcode)
                found.append({DataDetector::Address, run[i].start, run[i].text.size(), run[i].text.toString()});
    }
}

} // namespace

DataDetector::DataDetector(Types types, QString region, int fewestPhoneDigits)
    : m_types(types), m_region(region.isEmpty() ? defaultRegion() : region.toUpper()), m_fewestPhoneDigits(std::max(0, fewestPhoneDigits))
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
    static const std::vector<std::unique_ptr<Text::Regex>> addresses = [] {
        std::vector<std::unique_ptr<Text::Regex>> regexes;
        for (const QString &pattern : addressPatterns)
            if (&pattern != &addressPatterns[streetKindFirst])
                regexes.push_back(std::make_unique<Text::Regex>(pattern, false));
        return regexes;
    }();
    static const Text::Regex streetKindFirstRegex(addressPatterns[streetKindFirst], false);

    QList<Match> found;
    if (text.isEmpty())
        return found;
    if (m_types & Date)
        findByPattern(text, dates, Date, found);
    if (m_types & PhoneNumber)
        findPhoneNumbers(text, m_region, m_fewestPhoneDigits, found);
    if (m_types & Link)
        findByPattern(text, links, Link, found);
    if (m_types & Address) {
        // The patterns other than the one that starts with its kind of street, in their order, and
        // where each can start (none: the search finds its literal start quickly itself).
        using MayStart = bool (*)(const QString &, qsizetype);
        static const MayStart startTests[] = {mayStartEnglish, mayStartCompound, mayStartFrench, nullptr};
        static_assert(std::size(startTests) == 4 && streetKindFirst == 3);
        auto startsWhere = [&text](MayStart test) {
            QList<qsizetype> starts;
            for (qsizetype at = 0; at < text.size(); ++at)
                if (test(text, at))
                    starts.append(at);
            return starts;
        };
        for (size_t k = 0; k < addresses.size(); ++k) {
            if (!startTests[k]) {
                findByPattern(text, *addresses[k], Address, found);
                continue;
            }
            for (const Text::Regex::Match &m : addresses[k]->matchesAt(text, startsWhere(startTests[k])))
                found.append({Address, m.start, m.end - m.start, text.sliced(m.start, m.end - m.start)});
        }
        for (const Text::Regex::Match &m : streetKindFirstRegex.matchesAt(text, startsWhere(mayStartStreetKind)))
            found.append({Address, m.start, m.end - m.start, text.sliced(m.start, m.end - m.start)});
        findStreetLines(text, found);
    }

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

QList<DataDetector::Match> DataDetector::phoneNumbersReadWhole(const QString &text, const QString &region)
{
    QList<Match> found;
    findPhoneNumbers(text, region.isEmpty() ? defaultRegion() : region.toUpper(), -1, found);
    return found;
}

QList<DataDetector::Match> DataDetector::nationalPhoneNumbers(const QString &text, const QStringList &regions,
                                                             const QList<Match> &known)
{
    // The matcher slows down far more than linearly with the length of what it reads, so it reads
    // each run that may be a number by itself, with a few characters on either side (it looks at
    // them to tell a number from part of a word, a date or a time). A run longer than any number
    // (a table of figures, a wall of digits) is left to the detector of the locale's own country.
    constexpr qsizetype longestRun = 40;
    constexpr qsizetype context = 8;
    constexpr int fewestDigits = 9;
    constexpr int mostDigits = 15;
    QList<Match> found;
    // Runs that a number found already covers whole are not read again (one that covers a part,
    // "4521 7730" of "089/4521 7730", may be too short to count).
    QList<std::pair<qsizetype, qsizetype>> taken;
    for (const Match &m : known)
        if (m.type == PhoneNumber)
            taken.append({m.start, m.start + m.length});
    std::sort(taken.begin(), taken.end());
    auto isTaken = [&taken](qsizetype start, qsizetype end) {
        // The last number that starts at most one character into the run (after a "(" or "+").
        auto it = std::upper_bound(taken.begin(), taken.end(), std::pair<qsizetype, qsizetype>{start + 1, end});
        return it != taken.begin() && std::prev(it)->second >= end && std::prev(it)->first >= start - 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool opens = c.isDigit() || ((c == u'+' || c == u'(') && i + 1 < text.size() && text[i + 1].isDigit());
        if (!opens || (i > 0 && (text[i - 1].isLetterOrNumber() || text[i - 1] == u'+')))
            continue;
        const qsizetype end = phoneRunEnd(text, i);
        const qsizetype digits = std::count_if(text.begin() + i, text.begin() + end, [](QChar d) { return d.isDigit(); });
        if (end - i <= longestRun && digits >= fewestDigits && digits <= mostDigits && !isTaken(i, end)) {
            qsizetype from = std::max<qsizetype>(0, i - context);
            qsizetype to = std::min(text.size(), end + context);
            if (from > 0 && text[from].isLowSurrogate())
                --from;
            if (to < text.size() && text[to].isLowSurrogate())
                ++to;
            // The first country that reads the whole run as a number has it: the others' readings
            // would find the same digits. One that reads only a part lets the others try.
            for (const QString &region : regions) {
                QList<Match> read;
                findPhoneNumbersIn(text, from, to, region.toUpper().toStdString(), read);
                bool whole = false;
                for (const Match &m : read) {
                    if (m.start >= i && m.start + m.length <= end)
                        found.append(m);
                    whole = whole || (m.start <= i + 1 && m.start + m.length >= end);
                }
                if (whole)
                    break;
            }
        }
        i = std::max(i, end - 1);
    }
    return found;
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
