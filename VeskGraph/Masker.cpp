#include "VeskGraph/Masker.h"

#include "Base/Text.h"
#include "Platform/DataDetector.h"
#include "Platform/FirstNames.h"
#include "Platform/LanguageTaggerWords.h"
#include "Platform/NameTagger.h"
#include "Platform/WordLists.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

template <typename Test>
bool anyCodePoint(QStringView text, Test test)
{
    for (const char32_t c : text.toUcs4())
        if (test(UChar32(c)))
            return true;
    return false;
}

qsizetype numberCharacters(QStringView text)
{
    qsizetype count = 0;
    for (const char32_t c : text.toUcs4())
        if (u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE)
            ++count;
    return count;
}

// Whether the match text[start, end) counts.
using MatchTest = bool (*)(const QString &text, qsizetype start, qsizetype end);

// Cheap tests of whether a text can hold a match of a row that counts; a row whose test fails is
// not searched at all. Each test is looser than its row: a character outside ASCII stands for any
// letter or digit (the rows' classes ignore case and "\d" takes every script's digits), so only
// texts that could never give the row a match that counts are passed over.
bool digitLike(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c >= 0x80;
}

// Whether some run of digits and `separators` holds at least `digits` digits.
bool hasDigitRun(QStringView text, QStringView separators, qsizetype digits)
{
    // The separators are ASCII: a table answers for each character at once.
    std::array<bool, 128> separator{};
    for (const QChar c : separators)
        separator[c.unicode() & 0x7f] = true;
    qsizetype run = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (digitLike(u)) {
            if (++run >= digits)
                return true;
        } else if (!separator[u]) {
            run = 0;
        }
    }
    return false;
}

// Whether the text holds `shape` at some place, one character for each of its characters: 'D' a
// digit, 'L' a letter, 'U' a capital, anything else itself. Matches that count hold capitals only
// where their rows want them written so. A text with a character outside the BMP gives a
// character two places, and is always searched.
bool hasShape(QStringView text, QStringView shape)
{
    auto fits = [](char16_t c, char16_t want) {
        if (c >= 0x80)
            return want >= 0x80 || want == u'D' || want == u'L' || want == u'U';
        switch (want) {
        case u'D': return c >= u'0' && c <= u'9';
        case u'L': return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        case u'U': return c >= u'A' && c <= u'Z';
        default: return c == want;
        }
    };
    for (qsizetype i = 0; i + shape.size() <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < shape.size() && fits(text[i + k].unicode(), shape[k].unicode()))
            ++k;
        if (k == shape.size())
            return true;
    }
    return false;
}

bool hasSurrogates(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

using MayMatch = bool (*)(QStringView text, bool surrogates);

template <qsizetype Digits>
bool digitsOnly(QStringView text, bool)
{
    return hasDigitRun(text, {}, Digits);
}
template <qsizetype Digits>
bool digitsAndSpaces(QStringView text, bool)
{
    return hasDigitRun(text, u" ", Digits);
}
template <qsizetype Digits>
bool digitsAndDashes(QStringView text, bool)
{
    return hasDigitRun(text, u"-", Digits);
}
template <qsizetype Digits>
bool digitsSpacesAndDashes(QStringView text, bool)
{
    return hasDigitRun(text, u" -", Digits);
}

struct RowWords;

struct MaskPattern {
    QString label;
    std::unique_ptr<Text::Regex> regex;
    bool capitalsOnly = false; // counts only when written without lower-case letters
    MatchTest accept = nullptr;
    MayMatch mayMatch = nullptr; // none: always searched
    // For a row whose number follows its word: how its words begin (RowWords). The row is then
    // tried only at the places its number can start, within reach after one of them.
    std::unique_ptr<RowWords> words = nullptr;
    // For a row whose match starts a word of a given shape: whether one may start at a place of a
    // text without characters outside the BMP. The row is then tried only there.
    bool (*mayStart)(QStringView text, qsizetype at) = nullptr;
};

// How far after the start of a word found for a row its number can start: the longest word with
// what may follow it ("whatsapp them back via", "steuer-identifikationsnummer") and the longest
// joining ("number", "no.", emphasis, brackets, up to four of them), with room to spare.
constexpr qsizetype wordReach = 64 + 64 + 48;

// The beginnings of a row's words ("passport|reisepass", "sort[ -]?code", "acct\\.?"): each
// alternative's literal characters up to its first class, group or optional character ("sort",
// "acct"), folded. Every place a word of the row stands begins with one of them.
struct RowWords {
    QStringList prefixes;
    std::array<bool, 128> firsts{}; // the ASCII characters a prefix begins with

    explicit RowWords(QStringView words)
    {
        // One group around the whole alternation, and what follows it, leaves its alternatives.
        if (words.startsWith(u"(?:")) {
            int depth = 0;
            qsizetype close = 0;
            for (; close < words.size(); ++close) {
                if (words[close] == u'\\') {
                    ++close;
                } else if (words[close] == u'(') {
                    ++depth;
                } else if (words[close] == u')' && --depth == 0) {
                    break;
                }
            }
            const bool optional = close + 1 < words.size()
                                  && (words[close + 1] == u'?' || words[close + 1] == u'*' || words[close + 1] == u'{');
            words = optional ? QStringView() : words.sliced(3, close - 3);
        }
        int depth = 0;
        QString prefix;
        bool open = true; // still reading the alternative's literal beginning
        auto finish = [this, &prefix, &open] {
            prefixes.append(prefix);
            prefix.clear();
            open = true;
        };
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QChar c = words[i];
            if (c == u'|' && depth == 0) {
                finish();
                continue;
            }
            if (c == u'(' || c == u'[')
                ++depth;
            else if ((c == u')' || c == u']') && depth > 0)
                --depth;
            if (!open) {
                i += c == u'\\'; // an escaped character is no bracket
                continue;
            }
            QChar literal = c;
            qsizetype next = i + 1;
            if (c == u'\\' && i + 1 < words.size() && !words[i + 1].isLetterOrNumber()) {
                literal = words[i + 1];
                next = i + 2;
            } else if (c == u'\\' || c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'.' || c == u'?'
                       || c == u'*' || c == u'+' || c == u'{' || c == u'^' || c == u'$') {
                open = false;
                continue;
            }
            // A character made optional by what follows it ends the beginning before it.
            if (next < words.size() && (words[next] == u'?' || words[next] == u'*' || words[next] == u'{')) {
                open = false;
                continue;
            }
            prefix += literal.toCaseFolded();
            i = next - 1;
        }
        finish();
        for (const QString &p : prefixes) {
            if (p.isEmpty() || p[0].unicode() >= 128)
                firsts.fill(true); // begins anywhere: every place is a candidate
            else
                firsts[p[0].unicode()] = true;
        }
    }

    // Whether a word of the row may stand at `at`: a place no letter or digit stands before, where
    // the text, folded as a search that ignores case folds it, begins with a prefix. A character
    // whose folding is more than one character ("ß") or outside the BMP may begin anything.
    bool mayStandAt(QStringView text, qsizetype at) const
    {
        if (at > 0) {
            const char16_t before = text[at - 1].unicode();
            if (before < 128 && ((before >= u'a' && before <= u'z') || (before >= u'A' && before <= u'Z')
                                 || (before >= u'0' && before <= u'9')))
                return false;
        }
        for (const QString &p : prefixes) {
            qsizetype k = 0;
            for (; k < p.size(); ++k) {
                if (at + k >= text.size())
                    break;
                char16_t c = text[at + k].unicode();
                if (c >= u'A' && c <= u'Z') {
                    c = char16_t(c + 32);
                } else if (c >= 128) {
                    if (QChar::isSurrogate(c))
                        return true;
                    UChar folded[4];
                    UErrorCode status = U_ZERO_ERROR;
                    const UChar one = c;
                    const int32_t length = u_strFoldCase(folded, 4, &one, 1, U_FOLD_CASE_DEFAULT, &status);
                    if (U_FAILURE(status) || length != 1)
                        return true;
                    c = folded[0];
                }
                if (c != p[k].unicode())
                    break;
            }
            if (k == p.size())
                return true;
        }
        return false;
    }
};

// Where a word of `words` may stand, the places within reach after it that may start a number:
// after a space, a tab, a colon or an opening bracket.
QList<qsizetype> startsAfterWords(const RowWords &words, const QString &text)
{
    QList<qsizetype> starts;
    qsizetype from = 0;
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char16_t c = text[at].unicode();
        if (c < 128 && !words.firsts[c >= u'A' && c <= u'Z' ? c + 32 : c])
            continue;
        if (!words.mayStandAt(text, at))
            continue;
        const qsizetype last = std::min(size - 1, at + wordReach);
        for (qsizetype place = std::max({from, at, qsizetype(1)}); place <= last; ++place) {
            const QChar before = text[place - 1];
            if (before == u' ' || before == u'\t' || before == u':' || before == u'(')
                starts.append(place);
        }
        from = std::max(from, last + 1);
    }
    return starts;
}

// Loose tests of one character of a match, for the rows' starts: a character outside ASCII may be
// any letter or digit (the rows ignore case, and "\d" takes every script's digits).
bool letterAt(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return false;
    const char16_t c = text[at].unicode();
    return c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool digitAt(QStringView text, qsizetype at)
{
    return at < text.size() && digitLike(text[at].unicode());
}
bool charAt(QStringView text, qsizetype at, char16_t c)
{
    return at < text.size() && text[at] == c;
}
// Where "\b" may stand before a letter or a digit: no ASCII letter or digit before it.
bool wordStart(QStringView text, qsizetype at)
{
    if (at == 0)
        return true;
    const char16_t c = text[at - 1].unicode();
    return !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'));
}
// A dash one to three characters on ("B-MW", "12-BHL-3", "XX-99").
bool dashWithin3(QStringView text, qsizetype at)
{
    return charAt(text, at + 1, u'-') || charAt(text, at + 2, u'-') || charAt(text, at + 3, u'-');
}

// The places the row is tried at: every place a match can start.
QList<qsizetype> rowStarts(const MaskPattern &row, QStringView text)
{
    QList<qsizetype> starts;
    for (qsizetype at = 0; at < text.size(); ++at)
        if (row.mayStart(text, at))
            starts.append(at);
    return starts;
}

// The row's matches, as a search of the whole text finds them.
QList<Text::Regex::Match> rowMatches(const MaskPattern &row, const QString &text, bool surrogates)
{
    if (row.words)
        return row.regex->matchesAt(text, startsAfterWords(*row.words, text));
    if (row.mayStart && !surrogates)
        return row.regex->matchesAt(text, rowStarts(row, text));
    return row.regex->matches(text);
}

// A German plate's shape ("B-MW 1234") is also that of standards and products written with a dash:
// "DIN-EN 1090", "HP-UX 11", "ISO-IEC 27001", "DIN-EN 1090-2". Many standards bodies share their
// letters with a district ("DIN" is Dinslaken's), so the pair decides; a body that is no district,
// or a number that goes on with a part or a year, is no plate either.
bool notAStandardOrProduct(const QString &text, qsizetype start, qsizetype end)
{
    static const QSet<QString> pairs = [] {
        QSet<QString> set;
        for (const char *pair : {"DIN-EN", "DIN-ISO", "DIN-IEC", "EN-ISO", "EN-IEC", "BS-EN", "BS-ISO", "NF-EN",
                                 "SN-EN", "UNE-EN", "UNI-EN", "CSN-EN", "PN-EN", "SS-EN", "NEN-EN", "OVE-EN", "IS-EN",
                                 "HP-UX", "MS-DOS", "DR-DOS", "PC-DOS"})
            set.insert(QString::fromLatin1(pair));
        return set;
    }();
    static const QSet<QString> noDistricts = [] {
        QSet<QString> set;
        for (const char *body : {"ISO", "IEC", "CEN", "ITU", "JIS", "RFC", "IBM", "SAP", "USB", "PCI", "TCP", "UDP",
                                 "CVE", "CWE", "PEP", "SQL", "UTF", "VDI", "VDE", "DVB", "GSM", "DOS", "ECE"})
            set.insert(QString::fromLatin1(body));
        return set;
    }();
    const QStringView matched = QStringView(text).sliced(start, end - start);
    const qsizetype dash = matched.indexOf(u'-');
    qsizetype letters = dash + 1;
    while (letters < matched.size() && matched[letters].isLetter())
        ++letters;
    const QString first = matched.first(dash).toString().toUpper();
    const QString pair = matched.first(letters).toString().toUpper();
    if (noDistricts.contains(first) || pairs.contains(pair))
        return false;
    return !(end + 1 < text.size() && (text[end] == u'-' || text[end] == u':' || text[end] == u'.')
             && text[end + 1].isDigit());
}

// Whether the digits of text[start, end) end with the check digit of an NHS number (modulus 11
// with weights 10 down to 2; a remainder that asks for 10 is never issued).
bool nhsCheckDigitValid(const QString &text, qsizetype start, qsizetype end)
{
    std::vector<int> digits;
    for (qsizetype i = start; i < end; ++i)
        if (text[i].isDigit())
            digits.push_back(text[i].digitValue());
    if (digits.size() != 10)
        return false;
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digits[size_t(i)] * (10 - i);
    const int check = (11 - sum % 11) % 11;
    return check != 10 && check == digits[9];
}

// Whether a card-number match is grouped as cards are printed: no separators, groups of four
// (the last may be shorter), or American Express's and Diners Club's 4-6-5 and 4-6-4. Two dates
// ("2025-03-14 2025-04-01"), a run of telephone numbers or a table's figures are grouped
// otherwise, and are no card whatever their digits add up to.
bool groupedAsACard(const QString &text, qsizetype start, qsizetype end)
{
    QList<qsizetype> groups{0};
    for (qsizetype i = start; i < end; ++i) {
        if (text[i] == u' ' || text[i] == u'-')
            groups.append(0);
        else
            ++groups.last();
    }
    if (groups.size() == 1)
        return true;
    if (groups == QList<qsizetype>{4, 6, 5} || groups == QList<qsizetype>{4, 6, 4})
        return true;
    return std::all_of(groups.begin(), groups.end() - 1, [](qsizetype g) { return g == 4; }) && groups.last() >= 1
           && groups.last() <= 4;
}

// Built once per process on first use; every row ignores case. Every row runs in time linear in
// the text's length: runs are consumed possessively or are bounded.
const std::vector<MaskPattern> &maskPatterns()
{
    static const std::vector<MaskPattern> patterns = [] {
        // The words that may stand between "passport" (or "registration") and its number.
        // Markdown's emphasis around the word or its colon ("**Account:** 12345678", "*NHS No*:") is
        // part of the joining too. Each row that looks behind for its word first checks the
        // character before and the digit its number holds: the look behind tries every start
        // within its reach, and prose, or the inside of a number, is then not tried at all.
        const QString joining = QStringLiteral(R"((?:[ \t]{0,3}(?:no\.?|nr\.?|num\.?|number|nummer|numéro|número|n°|is|:|#|-|\*{1,3}|_{1,3})){0,4}[ \t:]{1,3})");
        std::vector<MaskPattern> rows;
        // The words of each row that looks behind for its word, by the row's expression.
        std::vector<std::pair<const Text::Regex *, QString>> wordsOf;
        auto lookingBehindFor = [&wordsOf](std::unique_ptr<Text::Regex> regex, const char *words) {
            wordsOf.push_back({regex.get(), QString::fromUtf8(words)});
            return regex;
        };
        // The starts of each row that begins a word of a shape, by the row's expression: a loose
        // test of the characters at the start of its match.
        using MayStart = bool (*)(QStringView text, qsizetype at);
        std::vector<std::pair<const Text::Regex *, MayStart>> startsOf;
        auto startingWhere = [&startsOf](MayStart test, std::unique_ptr<Text::Regex> regex) {
            startsOf.push_back({regex.get(), test});
            return regex;
        };
        // A match can start only where a run of address characters starts (or where the last
        // match ended): every later start in the same run reaches the same "@" and the same
        // outcome, and trying each of them made the search quadratic in the run's length.
        rows.push_back({QStringLiteral("Email"),
                        std::make_unique<Text::Regex>(QStringLiteral(R"((?:\G|(?<![A-Z0-9._%+-]))[A-Z0-9._%+-]++@[A-Z0-9.-]+\.[A-Z]{2,})"), true),
                        false, nullptr, [](QStringView text, bool) { return text.contains(u'@'); }});
        rows.push_back({QStringLiteral("IBAN"), startingWhere([](QStringView t, qsizetype at) {
                            return wordStart(t, at) && letterAt(t, at) && letterAt(t, at + 1) && digitAt(t, at + 2) && digitAt(t, at + 3);
                        }, std::make_unique<Text::Regex>(QStringLiteral(R"(\b[A-Z]{2}\d{2}(?: ?[A-Z0-9]{4}){3,7}(?: ?[A-Z0-9]{1,3})?\b)"), true)),
                        false, nullptr, [](QStringView text, bool surrogates) { return surrogates || hasShape(text, u"LLDD"); }});
        // Digits with a space or a dash between them, ending on a digit: the space after the number
        // is the text's.
        rows.push_back({QStringLiteral("Card"), startingWhere([](QStringView t, qsizetype at) {
                            return wordStart(t, at) && digitAt(t, at)
                                   && (digitAt(t, at + 1) || ((charAt(t, at + 1, u' ') || charAt(t, at + 1, u'-')) && digitAt(t, at + 2)));
                        }, std::make_unique<Text::Regex>(QStringLiteral(R"(\b\d(?:[ -]?\d){12,18}\b)"), true)), false,
                        groupedAsACard, digitsSpacesAndDashes<13>});
        rows.push_back({QStringLiteral("NationalInsurance"), startingWhere([](QStringView t, qsizetype at) {
                            return wordStart(t, at) && letterAt(t, at) && letterAt(t, at + 1)
                                   && (digitAt(t, at + 2) || (charAt(t, at + 2, u' ') && digitAt(t, at + 3)));
                        }, std::make_unique<Text::Regex>(QStringLiteral(R"(\b[A-Z]{2} ?\d{2} ?\d{2} ?\d{2} ?[A-D]\b)"), true)), false, nullptr,
                        digitsAndSpaces<6>});
        rows.push_back({QStringLiteral("SSN"), startingWhere([](QStringView t, qsizetype at) {
                            return wordStart(t, at) && digitAt(t, at) && digitAt(t, at + 1) && digitAt(t, at + 2) && charAt(t, at + 3, u'-');
                        }, std::make_unique<Text::Regex>(QStringLiteral(R"(\b\d{3}-\d{2}-\d{4}\b)"), true)), false, nullptr,
                        digitsAndDashes<9>});
        rows.push_back({QStringLiteral("SortCode"), startingWhere([](QStringView t, qsizetype at) {
                            return wordStart(t, at) && digitAt(t, at) && digitAt(t, at + 1) && charAt(t, at + 2, u'-');
                        }, std::make_unique<Text::Regex>(QStringLiteral(R"(\b\d{2}-\d{2}-\d{2}\b)"), true)), false, nullptr,
                        digitsAndDashes<6>});
        rows.push_back({QStringLiteral("Postcode"), startingWhere([](QStringView t, qsizetype at) {
                            return wordStart(t, at) && letterAt(t, at) && (digitAt(t, at + 1) || (letterAt(t, at + 1) && digitAt(t, at + 2)));
                        }, std::make_unique<Text::Regex>(QStringLiteral(R"(\b[A-Z]{1,2}\d[A-Z\d]? ?\d[A-Z]{2}\b)"), true)), false, nullptr,
                        [](QStringView text, bool surrogates) { return surrogates || hasShape(text, u"DUU"); }});
        // ID numbers. Like postcodes they count only when written in capitals, the way they are
        // printed; their shapes are then specific enough not to meet ordinary words.
        // UK driving licence: five letters of the surname (9 for missing ones), the birth date
        // with the month's first digit 5 or 6 for women, two initials, a digit, two check
        // characters ("OLSEN806226H99XY"), as printed or in groups.
        rows.push_back({QStringLiteral("DrivingLicence"),
                        startingWhere([](QStringView t, qsizetype at) {
                            auto letterOr9 = [&](qsizetype i) { return letterAt(t, i) || charAt(t, i, u'9'); };
                            return wordStart(t, at) && letterAt(t, at) && letterOr9(at + 1) && letterOr9(at + 2) && letterOr9(at + 3) && letterOr9(at + 4);
                        }, std::make_unique<Text::Regex>(QStringLiteral(R"(\b[A-Z][A-Z9]{4} ?\d[0156]\d[0-3]\d\d ?[A-Z9]{2} ?\d[A-Z0-9]{2}\b)"), true)), true, nullptr,
                        digitsOnly<6>});
        // Passport numbers have no shape of their own (nine digits in the UK and the US, letters
        // and digits elsewhere): the number that follows the word passport in the common
        // languages of Europe.
        rows.push_back({QStringLiteral("Passport"),
                        lookingBehindFor(std::make_unique<Text::Regex>(QStringLiteral(R"((?<=[ \t:])(?=[A-Z]{0,3}\d)(?<=\b(?:passport|reisepass|passeport|pasaporte|paspoort|passaporto))")
                                                          + joining + QStringLiteral(R"()(?-i:(?=[A-Z]{0,3}\d)[A-Z0-9]{6,10})\b)"), true),
                                         "passport|reisepass|passeport|pasaporte|paspoort|passaporto"), true});
        // Vehicle registrations of the formats that cannot be mistaken for other things: the UK's
        // (YA19 KXD, with a year code that plates carry), France's (AB-123-CD, without I, O and
        // U), the Netherlands' sidecodes with dashes and their consonants (12-BHL-3, XX-99-XX), Germany's with the dash after the district
        // (B-MW 1234); and any plate-like group after a word for it ("Kennzeichen M AB 123",
        // "matrícula 1234 BCD"), which covers the formats that alone would meet codes and years.
        rows.push_back({QStringLiteral("VehicleRegistration"),
                        startingWhere([](QStringView t, qsizetype at) {
                            return wordStart(t, at) && letterAt(t, at) && letterAt(t, at + 1)
                                   && (digitAt(t, at + 2) || charAt(t, at + 2, u'-') || charAt(t, at + 2, u' '));
                        }, std::make_unique<Text::Regex>(QStringLiteral(R"(\b(?:[A-Z]{2}(?:0[2-9]|[1-2]\d|5[1-9]|[67]\d) ?[A-Z]{3}|[A-HJ-NP-TV-Z]{2}[- ]\d{3}[- ][A-HJ-NP-TV-Z]{2})\b)"), true)), true, nullptr,
                        [](QStringView text, bool surrogates) {
                            return surrogates || hasShape(text, u"UUDD") || hasShape(text, u"UU-DDD") || hasShape(text, u"UU DDD");
                        }});
        rows.push_back({QStringLiteral("VehicleRegistration"),
                        startingWhere([](QStringView t, qsizetype at) {
                            return wordStart(t, at) && (letterAt(t, at) || digitAt(t, at)) && dashWithin3(t, at);
                        }, std::make_unique<Text::Regex>(QStringLiteral(R"(\b(?:\d{2}-[BDFGHJKLNPRSTVXZ]{2,3}-\d{1,2}|\d-[BDFGHJKLNPRSTVXZ]{3}-\d{2}|[BDFGHJKLNPRSTVXZ]{2}-\d{2,3}-[BDFGHJKLNPRSTVXZ]{1,2}|[BDFGHJKLNPRSTVXZ]{1,3}-\d{2,3}-[BDFGHJKLNPRSTVXZ]{2}|[BDFGHJKLNPRSTVXZ]{2}-[BDFGHJKLNPRSTVXZ]{2}-\d{2}|\d{2}-\d{2}-[BDFGHJKLNPRSTVXZ]{2}|[BDFGHJKLNPRSTVXZ]{2}-\d{2}-\d{2}|\d{2}-[BDFGHJKLNPRSTVXZ]{2}-[BDFGHJKLNPRSTVXZ]{2}|\d-[BDFGHJKLNPRSTVXZ]{2}-\d{3}|\d{3}-[BDFGHJKLNPRSTVXZ]{2}-\d)\b)"), true)), true, nullptr,
                        [](QStringView text, bool surrogates) {
                            return surrogates
                                   || ((hasShape(text, u"D-") || hasShape(text, u"-D")) && (hasShape(text, u"U-") || hasShape(text, u"-U")));
                        }});
        rows.push_back({QStringLiteral("VehicleRegistration"),
                        startingWhere([](QStringView t, qsizetype at) { return wordStart(t, at) && letterAt(t, at) && dashWithin3(t, at); }, std::make_unique<Text::Regex>(QStringLiteral(R"(\b[A-ZÄÖÜ]{1,3}-[A-Z]{1,2} ?\d{1,4}[EH]?\b)"), true)), true,
                        notAStandardOrProduct, [](QStringView text, bool surrogates) { return surrogates || hasShape(text, u"U-U"); }});
        rows.push_back({QStringLiteral("VehicleRegistration"),
                        lookingBehindFor(std::make_unique<Text::Regex>(QStringLiteral(R"((?<=[ \t:])(?=[A-Z0-9 -]{0,7}\d)(?<=\b(?:registration|reg\.|number plate|licen[cs]e plate|kennzeichen|immatriculation|plaque|kenteken|matrícula|matricula|targa))")
                                                          + joining + QStringLiteral(R"()(?-i:(?=[A-Z0-9 -]{0,7}\d)(?=[0-9 -]{0,7}[A-Z])[A-Z0-9]{1,4}(?:[ -][A-Z0-9]{1,4}){0,3})\b)"), true),
                                         "registration|reg\\.|number plate|licen[cs]e plate|kennzeichen|immatriculation|plaque|kenteken|matrícula|matricula|targa"), true});
        // Numbers after the word that names them: their shapes alone meet too many other numbers
        // (an eight-digit UK account number, an NHS number read as a telephone's). Standing right
        // after the word, with "number", "no." or a colon between, they are what it says.
        auto afterWords = [&joining, &lookingBehindFor](const char *words, const char *number, const char *opens = R"([(+\d])") {
            // The word may be an abbreviation in brackets ("Unique Taxpayer Reference (UTR)
            // 8263104759"), stand in emphasis ("_Account_", where "_" counts as a letter of a word
            // for "\b"), and the number may stand in brackets ("account (60312847)").
            // A number starts with a digit, a "+" or a bracket, after a space, a colon or a
            // bracket; the look behind, which tries every start within its reach, runs only there.
            return lookingBehindFor(std::make_unique<Text::Regex>(QStringLiteral(R"((?<=[ \t:(])(?=)") + QString::fromUtf8(opens)
                                                                      + QStringLiteral(R"()(?<=(?<![\p{L}\p{N}])(?:)") + QString::fromUtf8(words)
                                                                      + QStringLiteral(R"()\)?)") + joining + QStringLiteral(R"(\(?))")
                                                                      + QString::fromUtf8(number),
                                                                  true),
                                    words);
        };
        rows.push_back({QStringLiteral("SortCode"), afterWords("sort[ -]?code", R"(\d{2}[ -]?\d{2}[ -]?\d{2}\b)"), false, nullptr,
                        digitsSpacesAndDashes<6>});
        rows.push_back({QStringLiteral("AccountNumber"),
                        afterWords("account|acct\\.?|acc\\.?|a/c|bank account|kontonummer|konto|rekeningnummer|rekening|compte|cuenta",
                                   R"(\d{2,12}(?:[ -]\d{2,8}){0,3}\b)"),
                        false, [](const QString &text, qsizetype start, qsizetype end) {
                            const qsizetype digits = numberCharacters(QStringView(text).sliced(start, end - start));
                            return digits >= 6 && digits <= 12;
                        },
                        digitsSpacesAndDashes<6>});
        rows.push_back({QStringLiteral("NHSNumber"), afterWords("nhs", R"(\d{3}[ -]?\d{3}[ -]?\d{4}\b)"), false, nullptr,
                        digitsSpacesAndDashes<10>});
        rows.push_back({QStringLiteral("BSN"),
                        afterWords("bsn|burgerservicenummer|sofinummer|sofi-nummer",
                                   R"((?:\d{9}|\d{4}\.\d{2}\.\d{3}|\d{3}[ .]\d{3}[ .]\d{3})\b)"), false, nullptr,
                        [](QStringView text, bool) { return hasDigitRun(text, u" .", 9); }});
        rows.push_back({QStringLiteral("TaxID"),
                        afterWords("steuer-?id|steuer-identifikationsnummer|steueridentifikationsnummer|"
                                   "identifikationsnummer|steuernummer|idnr|utr|unique taxpayer reference|"
                                   "tax reference|tax id|tax number|taxpayer id|tin",
                                   R"(\d{2,11}(?:[ /]\d{2,5}){0,4}\b)"),
                        false, [](const QString &text, qsizetype start, qsizetype end) {
                            return numberCharacters(QStringView(text).sliced(start, end - start)) >= 8;
                        },
                        [](QStringView text, bool) { return hasDigitRun(text, u" /", 8); }});
        // A US social security number written with spaces or without separators after its word
        // ("SSN 287 65 4321"), which the detector would read as a telephone's.
        rows.push_back({QStringLiteral("SSN"),
                        afterWords("ssn|ss#|social security|social security number|soc\\.? ?sec\\.?", R"(\d{3}[ -]?\d{2}[ -]?\d{4}\b)"), false, nullptr,
                        digitsSpacesAndDashes<9>});
        // Spain's identity numbers after their word: the DNI (eight digits and a letter, also on
        // a tax number, NIF) and the foreigner's NIE (X, Y or Z, seven digits and a letter).
        rows.push_back({QStringLiteral("DNI"), afterWords("dni|d\\.n\\.i\\.|nif", R"(\d{8}[ -]?[A-Z]\b)"), false, nullptr, digitsOnly<8>});
        rows.push_back({QStringLiteral("NIE"), afterWords("nie|n\\.i\\.e\\.", R"([XYZ][ -]?\d{7}[ -]?[A-Z]\b)", "[XYZxyz]"), false, nullptr, digitsOnly<7>});
        // A number after a word for a telephone is one, in whatever country's format it is written
        // ("mobile 07911 123456" where the locale reads numbers for another country or for none).
        // Calling, ringing and texting and the apps that do it say so too, however inflected and
        // with whom and "on" or "at" after them ("rang her on", "WhatsApp me at").
        rows.push_back({QStringLiteral("Phone"),
                        afterWords("(?:phone[ds]?|phoning|tel\\.?|telephone|mobile|mob\\.?|cell|cellphone|fax|landline|"
                                   "call(?:s|ed|ing)?|ring(?:s|ing)?|rang|text(?:s|ed|ing)?|dial(?:s|l?ed|l?ing)?|sms|"
                                   "whatsapp|signal|telegram|viber|facetime|imessage|skype|reach|contact|"
                                   "telefon|handy|téléphone|portable|teléfono|móvil|telefoon|mobiel|anrufen|appeler|bellen)"
                                   "(?:[ \\t]{1,3}(?:me|us|him|her|them|back))?(?:[ \\t]{1,3}(?:on|at|via))?",
                                   R"(\+?\(?\d[\d ()./-]{6,20}\d\b)"),
                        false, [](const QString &text, qsizetype start, qsizetype end) {
                            const qsizetype digits = numberCharacters(QStringView(text).sliced(start, end - start));
                            return digits > 8 && digits <= 15;
                        },
                        [](QStringView text, bool) { return hasDigitRun(text, u" ()./-+", 9); }});
        // An NHS number without its word, by its shape and its check digit: three, three and four
        // digits with spaces, starting as the numbers issued in England, Wales and Northern
        // Ireland do, standing alone. After a telephone's word the row above has it first.
        rows.push_back({QStringLiteral("NHSNumber"),
                        startingWhere([](QStringView t, qsizetype at) {
                            return wordStart(t, at) && digitAt(t, at) && digitAt(t, at + 1) && digitAt(t, at + 2) && charAt(t, at + 3, u' ');
                        }, std::make_unique<Text::Regex>(QStringLiteral(R"((?<![\d+(]|[\d+)][ .-])\b[3467]\d{2} \d{3} \d{4}\b(?![ .-]?\d))"), true)),
                        false, nhsCheckDigitValid, digitsAndSpaces<10>});
        for (MaskPattern &row : rows)
            for (const auto &[regex, words] : wordsOf)
                if (row.regex.get() == regex)
                    row.words = std::make_unique<RowWords>(words);
        for (MaskPattern &row : rows)
            for (const auto &[regex, test] : startsOf)
                if (row.regex.get() == regex)
                    row.mayStart = test;
        return rows;
    }();
    return patterns;
}

// Numbers that their own word names as something else than a telephone's: an order's, an
// invoice's, a book's, a reference's, a booking's or a parcel's number, a version, a firm's tax
// number, in each language the masker reads ("Bestellnummer", "commande n°", "numer zamówienia").
// Whatever the phone rules read there stays.
QList<Text::Regex::Match> numbersNamedOtherwise(const QString &text)
{
#define VESK_OTHER_NUMBER_WORDS                                                                                        \
    R"(order|invoice|inv\.?|isbn(?:-?1[03])?|issn|ref\.?|reference|booking|)"                                          \
    R"(tracking|ticket|receipt|transaction|confirmation|case|po|quote|quotation|parcel|shipment|)"                     \
    R"(consignment|serial|model|sku|batch|version|firmware|release|build|kernel|patch|revision|rev\.?|vat|)"           \
    R"(bestellnummer|bestellung|rechnung|rechnungsnummer|auftrag|auftragsnummer|lieferschein|sendungsnummer|)"         \
    R"(buchungsnummer|vorgangsnummer|aktenzeichen|ust-idnr\.?|bestelnummer|bestelling|factuur|factuurnummer|)"          \
    R"(ordernummer|referentie|kenmerk|zendingnummer|boekingsnummer|btw|commande|facture|référence|réf\.?|dossier|)"      \
    R"(réservation|siret|siren|tva|pedido|factura|fatura|referencia|referência|reserva|expediente|albarán|encomenda|)"  \
    R"(processo|cif|nif|ordine|fattura|riferimento|rif\.?|prenotazione|pratica|zamówienie|zamówienia|faktura|faktury|)" \
    R"(rezerwacja|rezerwacji|nip|regon|krs)"
    static const Text::Regex regex(
        QStringLiteral(R"((?<=[ \t:(])(?=[(\d])(?<=(?<![\p{L}\p{N}])(?:)" VESK_OTHER_NUMBER_WORDS R"())"
                       R"(\)?(?:[ \t]{0,3}(?:no\.?|nr\.?|num\.?|number|n[º°]\.?|n\.º|n\.|núm\.?|nummer|numéro|número|numero|numer|)"
                       R"(code|id|is|:|#|-|\*{1,3}|_{1,3})){0,4}[ \t:]{1,3}\(?))"
                       R"(\d[\d \t./-]{0,40}+)"),
        true);
    static const RowWords words(QStringLiteral(VESK_OTHER_NUMBER_WORDS));
#undef VESK_OTHER_NUMBER_WORDS
    return regex.matchesAt(text, startsAfterWords(words, text));
}

const QString phoneLabel = QStringLiteral("Phone");
const QString addressLabel = QStringLiteral("Address");
const QString personLabel = QStringLiteral("Person");

// What a word of a name tagged as a person's can say about it. Case folded.
enum class NameWord { ordinary, make, product, legalForm, firm };

NameWord nameWord(const QString &folded)
{
    static const QHash<QString, NameWord> words = [] {
        QHash<QString, NameWord> table;
        auto add = [&table](NameWord role, std::initializer_list<const char *> list) {
            for (const char *word : list)
                table.insert(QString::fromUtf8(word), role);
        };
        // Makes of cars: a product when written first ("Skoda Octavia"); written last they are as
        // often surnames ("Soichiro Honda", "Yuki Suzuki").
        add(NameWord::make, {"skoda", "škoda", "volkswagen", "vw", "audi", "bmw", "mercedes", "opel", "vauxhall",
                             "renault", "peugeot", "citroën", "citroen", "fiat", "lancia", "cupra", "dacia", "toyota",
                             "lexus", "nissan", "honda", "mazda", "subaru", "suzuki", "mitsubishi", "hyundai", "kia",
                             "volvo", "saab", "tesla", "jaguar", "jeep", "chevrolet", "chrysler", "lada", "polestar"});
        // Devices and brands that are nobody's name, wherever they stand.
        add(NameWord::product, {"iphone", "ipad", "macbook", "samsung", "galaxy", "pixel", "thinkpad", "playstation",
                                "xbox", "nintendo"});
        add(NameWord::legalForm, {"gmbh", "ag", "kg", "ohg", "ug", "ltd", "limited", "plc", "llc", "llp", "inc",
                                  "incorporated", "corp", "corporation", "co", "company", "sas", "sarl", "bv", "nv",
                                  "spa", "srl", "pty"});
        // Kinds of firm and institution, at the end of their names ("Berliner Sparkasse") or before
        // "of" ("Bank of Scotland").
        add(NameWord::firm, {"bank", "banken", "sparkasse", "volksbank", "raiffeisenbank", "kasse", "krankenkasse",
                             "versicherung", "insurance", "assurance", "building", "society", "group", "holdings",
                             "holding", "partners", "motors", "airlines", "airways", "telecom", "energie", "energy",
                             "stadtwerke", "university", "universität", "college", "school", "hospital", "klinik",
                             "clinic", "council", "ministry", "finanzamt", "hmrc", "trust", "foundation", "agency"});
        return table;
    }();
    return words.value(folded, NameWord::ordinary);
}

// Makes that are also given names: "Mercedes Ruiz", "Kia Johnson" are people.
bool givenName(const QString &folded)
{
    static const QSet<QString> makes{QStringLiteral("mercedes"), QStringLiteral("kia"), QStringLiteral("lada")};
    return makes.contains(folded) || FirstNames::contains(folded);
}

// Whether a span the tagger reads as a person's name reads as a whole as a company's, an
// institution's or a product's: a legal form or a kind of firm at its end ("Honda Motor Co.",
// "Berliner Sparkasse"), a kind of firm before "of" ("Bank of Scotland"), a make written first
// ("Skoda Octavia") or a device. One such word elsewhere does not: "Yuki Suzuki", "Soichiro Honda"
// and "Jonathan Bank" are people, and their names are masked.
bool readsAsCompanyOrProduct(QStringView name)
{
    QStringList words;
    for (const QString &word : Text::splitWords(name))
        words.append(word.toCaseFolded());
    if (words.isEmpty())
        return false;
    for (const QString &word : words)
        if (nameWord(word) == NameWord::product)
            return true;
    const NameWord last = nameWord(words.last());
    if (words.size() >= 2 && last == NameWord::legalForm)
        return true;
    // Given names and one more word are a person's name, whatever the word ("Jonathan Bank", "Mary
    // Anne Bank").
    const bool person = words.size() <= 3
                        && std::all_of(words.begin(), words.end() - 1, [](const QString &w) { return givenName(w); });
    if (words.size() >= 2 && last == NameWord::firm && !person)
        return true;
    if (words.size() >= 3 && nameWord(words.first()) == NameWord::firm
        && (words[1] == u"of" || words[1] == u"für" || words[1] == u"de"))
        return true;
    return words.size() >= 2 && nameWord(words.first()) == NameWord::make && !givenName(words.first());
}

using Span = PersonalDataMasker::Span;

} // namespace

bool PersonalDataMasker::luhnValid(QStringView text)
{
    std::vector<int> digits;
    for (const char32_t c : text.toUcs4()) {
        const int value = u_charDigitValue(UChar32(c));
        if (value >= 0)
            digits.push_back(value);
    }
    if (digits.size() < 13 || digits.size() > 19)
        return false;
    int sum = 0;
    int position = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++position) {
        int value = *it;
        if (position % 2 == 1) {
            value *= 2;
            if (value > 9)
                value -= 9;
        }
        sum += value;
    }
    return sum % 10 == 0;
}

const QSet<QString> &PersonalDataMasker::labels()
{
    static const QSet<QString> set = [] {
        QSet<QString> labels{phoneLabel, addressLabel, personLabel};
        for (const MaskPattern &row : maskPatterns())
            labels.insert(row.label);
        return labels;
    }();
    return set;
}

QString PersonalDataMasker::labelNamed(QStringView name)
{
    const QStringView bare = name.trimmed();
    const QStringView inner = bare.startsWith(u'[') && bare.endsWith(u']') ? bare.sliced(1, bare.size() - 2).trimmed() : bare;
    for (const QString &label : labels())
        if (inner.compare(label, Qt::CaseInsensitive) == 0)
            return label;
    return {};
}

QString PersonalDataMasker::blankLabels(const QString &text)
{
    // Labels are short words: a "[" is looked at only up to the longest label's length on.
    static const qsizetype longest = [] {
        qsizetype length = 0;
        for (const QString &label : labels())
            length = std::max(length, label.size());
        return length;
    }();
    QString result = text;
    for (qsizetype open = result.indexOf(u'['); open >= 0; open = result.indexOf(u'[', open + 1)) {
        qsizetype close = open + 1;
        while (close < result.size() && close - open <= longest + 1 && result[close].isLetter())
            ++close;
        if (close < result.size() && result[close] == u']' && labels().contains(result.sliced(open + 1, close - open - 1)))
            for (qsizetype i = open + 1; i < close; ++i)
                result[i] = u' ';
    }
    return result;
}

QList<PersonalDataMasker::Span> PersonalDataMasker::patternSpans(const QString &text, bool everyPlace)
{
    QList<Span> spans;
    const bool surrogates = hasSurrogates(text);
    for (const MaskPattern &row : maskPatterns()) {
        if (row.mayMatch && !row.mayMatch(text, surrogates))
            continue;
        for (const Text::Regex::Match &m : everyPlace ? row.regex->matches(text) : rowMatches(row, text, surrogates)) {
            const QStringView matched = QStringView(text).sliced(m.start, m.end - m.start);
            if (row.label == u"Card" && !luhnValid(matched))
                continue;
            if ((row.capitalsOnly || row.label == u"Postcode")
                && anyCodePoint(matched, [](UChar32 c) { return u_isULowercase(c); }))
                continue;
            if (row.accept && !row.accept(text, m.start, m.end))
                continue;
            spans.append({m.start, m.end, row.label});
        }
    }
    return spans;
}

// Whether the text's words say it is written in another language than English.
bool writtenInAnotherLanguage(const QString &text)
{
    QStringList words;
    for (const TaggerWords::Word &w : TaggerWords::words(text))
        if (w.kind == TaggerWords::PieceKind::word)
            words.append(w.lower);
    const std::optional<WordLists::Language> language = WordLists::language(words);
    return language && *language != WordLists::Language::english;
}

// An NHS number known by its shape alone is England's, Wales's and Northern Ireland's: in a text
// in another language the same three, three and four digits are a telephone's, as Italy writes
// its mobile numbers ("333 123 4567").
void relabelForeignNhsNumbers(const QString &text, QList<PersonalDataMasker::Span> &spans)
{
    std::optional<bool> foreign;
    for (PersonalDataMasker::Span &span : spans) {
        if (span.label != u"NHSNumber")
            continue;
        const qsizetype from = std::max<qsizetype>(0, span.start - 40);
        if (QStringView(text).sliced(from, span.start - from).contains(u"nhs", Qt::CaseInsensitive))
            continue;
        if (!foreign)
            foreign = writtenInAnotherLanguage(text);
        if (*foreign)
            span.label = phoneLabel;
    }
}

QString PersonalDataMasker::mask(const QString &text) const
{
    if (text.isEmpty())
        return text;
    QList<Span> spans = patternSpans(text);
    relabelForeignNhsNumbers(text, spans);

    // Only numbers of 9 digits or more are telephone numbers here: the detector reads no others.
    const DataDetector detector(DataDetector::PhoneNumber | DataDetector::Address, {}, 9);
    QList<DataDetector::Match> found = detector.matches(text);
    // Whatever the locale's country, or none: a British user's contacts are written as Britons
    // write them, whichever locale the computer has. National numbers are read for the countries
    // whose numbers the documents most often hold as well (the detector's own reads those of the
    // locale's country).
    static const QStringList regions{QStringLiteral("GB"), QStringLiteral("US"), QStringLiteral("DE"),
                                     QStringLiteral("FR"), QStringLiteral("NL"), QStringLiteral("IN")};
    QStringList others = regions;
    others.removeAll(detector.region());
    found += DataDetector::nationalPhoneNumbers(text, others, found);
    for (const DataDetector::Match &m : found) {
        if (m.type == DataDetector::PhoneNumber) {
            if (numberCharacters(m.text) > 8)
                spans.append({m.start, m.start + m.length, phoneLabel});
        } else {
            spans.append({m.start, m.start + m.length, addressLabel});
        }
    }
    // A telephone number starts a word of its own: digits that go on from a letter or a digit, or
    // from a dash or a slash after one, are the tail of a code ("INV-2025-008813", "AA1 01 2345").
    spans.removeIf([&text](const Span &span) {
        if (span.label != phoneLabel || span.start == 0)
            return false;
        const QChar before = text[span.start - 1];
        if (before.isLetterOrNumber())
            return true;
        return (before == u'-' || before == u'/') && span.start >= 2 && text[span.start - 2].isLetterOrNumber();
    });
    // A number its own word names otherwise (an order's, an ISBN) is no telephone's.
    // Its search only takes spans away from telephone numbers: without one it is not run.
    const bool anyPhone = std::any_of(spans.begin(), spans.end(), [](const Span &span) { return span.label == phoneLabel; });
    const QList<Text::Regex::Match> otherNumbers = anyPhone ? numbersNamedOtherwise(text) : QList<Text::Regex::Match>{};
    if (!otherNumbers.isEmpty())
        spans.removeIf([&otherNumbers](const Span &span) {
            return span.label == phoneLabel && std::any_of(otherNumbers.begin(), otherNumbers.end(), [&span](const auto &m) {
                       return m.start < span.end && span.start < m.end;
                   });
        });

    if (names && tagger) {
        for (const NameTagger::Token &token : tagger->maskedNameTokens(text)) {
            if (token.tag == NameTagger::NameType::personalName && token.start >= 0 && token.length > 0
                && token.start + token.length <= text.size()
                && !readsAsCompanyOrProduct(QStringView(text).sliced(token.start, token.length)))
                spans.append({token.start, token.start + token.length, personLabel});
        }
    }

    std::stable_sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });

    QString result;
    result.reserve(text.size());
    qsizetype cursor = 0;
    for (const Span &span : spans) {
        if (span.start < cursor)
            continue;
        result += QStringView(text).sliced(cursor, span.start - cursor);
        result += u'[' + span.label + u']';
        cursor = span.end;
    }
    result += QStringView(text).sliced(cursor);
    return result;
}
