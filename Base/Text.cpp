#include "Base/Text.h"

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace Text {
namespace {

enum class Breaks { character, sentence };

// One break iterator of each kind per thread: making one is far dearer than resetting its text.
icu::BreakIterator *breakIterator(Breaks kind)
{
    thread_local std::unique_ptr<icu::BreakIterator> characters;
    thread_local std::unique_ptr<icu::BreakIterator> sentences;
    auto &slot = kind == Breaks::character ? characters : sentences;
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = icu::Locale::getRoot();
        slot.reset(kind == Breaks::character ? icu::BreakIterator::createCharacterInstance(locale, status)
                                             : icu::BreakIterator::createSentenceInstance(locale, status));
        if (U_FAILURE(status))
            slot.reset();
    }
    return slot.get();
}

// Runs `visit(start, end)` for each segment of the text between breaks of the given kind.
// Without a break iterator (ICU data missing) each code unit pair is its own segment, which
// never happens on a working installation.
template <typename Visit>
void forEachSegment(QStringView text, Breaks kind, Visit visit)
{
    if (text.isEmpty())
        return;
    icu::BreakIterator *iterator = breakIterator(kind);
    UErrorCode status = U_ZERO_ERROR;
    UText *utext = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.utf16()), text.size(), &status);
    if (!iterator || U_FAILURE(status)) {
        utext_close(utext);
        visit(qsizetype(0), text.size());
        return;
    }
    iterator->setText(utext, status);
    qsizetype start = iterator->first();
    for (qsizetype end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
        visit(start, end);
        start = end;
    }
    // The iterator keeps its own shallow clone of the text; it is reset before its next use.
    utext_close(utext);
}

char32_t firstCodePoint(QStringView text, qsizetype start)
{
    char32_t c = text[start].unicode();
    if (QChar::isHighSurrogate(c) && start + 1 < text.size() && text[start + 1].isLowSurrogate())
        c = QChar::surrogateToUcs4(text[start].unicode(), text[start + 1].unicode());
    return c;
}

bool isLetterOrNumber(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC)
        || u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

template <typename Keep>
QString trimmed(QStringView text, Keep isTrimmed)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end) {
        const char32_t c = firstCodePoint(text, start);
        if (!isTrimmed(c))
            break;
        start += c > 0xFFFF ? 2 : 1;
    }
    while (end > start) {
        qsizetype at = end - 1;
        if (text[at].isLowSurrogate() && at > start && text[at - 1].isHighSurrogate())
            --at;
        if (!isTrimmed(firstCodePoint(text, at)))
            break;
        end = at;
    }
    return text.sliced(start, end - start).toString();
}

} // namespace

namespace {

// A character of the Basic Multilingual Plane whose grapheme break class is Other, Control, CR
// or LF never joins its neighbours into one user-perceived character, except CR followed by LF
// (marks, joiners, Hangul jamo, regional indicators and the like do): text of such characters
// only is segmented without ICU's iterator, with the same result, at a small part of the cost.
// Below U+0300, where the combining marks begin, every character is of that kind.
bool textSimpleCharacter(char16_t c)
{
    if (c < 0x300)
        return true;
    if (QChar::isSurrogate(c))
        return false;
    switch (u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_OTHER:
    case U_GCB_CONTROL:
    case U_GCB_CR:
    case U_GCB_LF:
        return true;
    default:
        return false;
    }
}

bool textSimpleCharacters(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return textSimpleCharacter(c.unicode()); });
}

template <typename Visit>
void forEachSimpleCharacter(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        visit(i, i + length);
        i += length;
    }
}

} // namespace

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    const auto counting = [&](qsizetype, qsizetype) { ++count; };
    if (textSimpleCharacters(text))
        forEachSimpleCharacter(text, counting);
    else
        forEachSegment(text, Breaks::character, counting);
    return count;
}

QList<qsizetype> characterBoundaries(QStringView text)
{
    QList<qsizetype> boundaries;
    boundaries.reserve(text.size() + 1);
    const auto starts = [&](qsizetype start, qsizetype) { boundaries.append(start); };
    if (textSimpleCharacters(text))
        forEachSimpleCharacter(text, starts);
    else
        forEachSegment(text, Breaks::character, starts);
    boundaries.append(text.size());
    return boundaries;
}

QStringList sentences(QStringView text)
{
    QStringList result;
    forEachSegment(text, Breaks::sentence,
                   [&](qsizetype start, qsizetype end) { result.append(text.sliced(start, end - start).toString()); });
    return result;
}

QStringList splitWords(QStringView text, qsizetype maxSplits, bool omittingEmpty)
{
    QStringList result;
    qsizetype pieceStart = 0;
    auto appendPiece = [&](qsizetype end) {
        if (end == pieceStart && omittingEmpty)
            return false;
        result.append(text.sliced(pieceStart, end - pieceStart).toString());
        return true;
    };
    if (maxSplits == 0 || text.isEmpty()) {
        appendPiece(text.size());
        return result;
    }
    bool done = false;
    forEachSegment(text, Breaks::character, [&](qsizetype start, qsizetype end) {
        if (done || isLetterOrNumber(firstCodePoint(text, start)))
            return;
        const bool appended = appendPiece(start);
        pieceStart = end;
        if (appended && maxSplits > 0 && result.size() == maxSplits)
            done = true;
    });
    if (pieceStart != text.size() || !omittingEmpty)
        result.append(text.sliced(pieceStart).toString());
    return result;
}

QString trimmedWhitespaceAndNewlines(QStringView text)
{
    return trimmed(text, [](char32_t c) { return u_isUWhiteSpace(UChar32(c)) != 0; });
}

QString trimmedSpacesAndTabs(QStringView text)
{
    return trimmed(text, [](char32_t c) { return c == '\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR; });
}

QString plural(qint64 count, QStringView one, QStringView many)
{
    return (count == 1 ? one : many).toString();
}

QString counted(qint64 count, QStringView one, QStringView many)
{
    return QString::number(count) + QLatin1Char(' ') + plural(count, one, many);
}

QString andList(const QStringList &items)
{
    if (items.size() <= 1)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.back();
}

} // namespace Text

namespace Text {

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(const QString &pattern, bool caseInsensitive) : m_compiled(std::make_unique<Compiled>())
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const icu::UnicodeString source(reinterpret_cast<const UChar *>(pattern.utf16()), int32_t(pattern.size()));
    m_compiled->pattern.reset(
        icu::RegexPattern::compile(source, caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status))
        m_compiled->pattern.reset();
}

Regex::~Regex() = default;

bool Regex::isValid() const
{
    return m_compiled->pattern != nullptr;
}

namespace {

// A matcher of `pattern` over `text` (which it reads in place, so `text` must outlive it), held to
// a work budget that grows with the text: in units of ten thousand backtracking steps, a linear
// expression takes a few steps per character, so a thousand per character is never reached unless
// the search goes quadratic. Closes its text when it ends.
class TextMatcher {
public:
    TextMatcher(const icu::RegexPattern &pattern, QStringView text)
    {
        m_matcher.reset(pattern.matcher(status));
        m_text = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.utf16()), text.size(), &status);
        if (U_FAILURE(status) || !m_matcher)
            return;
        m_matcher->reset(m_text);
        const qint64 budget = 100 + qint64(text.size()) / 10;
        m_matcher->setTimeLimit(int32_t(std::min<qint64>(budget, std::numeric_limits<int32_t>::max())), status);
    }
    ~TextMatcher()
    {
        m_matcher.reset();
        utext_close(m_text);
    }
    TextMatcher(const TextMatcher &) = delete;
    TextMatcher &operator=(const TextMatcher &) = delete;

    bool opened() const { return m_matcher && U_SUCCESS(status); }
    icu::RegexMatcher &operator*() const { return *m_matcher; }
    icu::RegexMatcher *operator->() const { return m_matcher.get(); }
    // Throws RegexTimeout when the search passed its budget.
    void throwIfOverBudget() const
    {
        if (status == U_REGEX_TIME_OUT)
            throw RegexTimeout();
    }

    UErrorCode status = U_ZERO_ERROR;

private:
    std::unique_ptr<icu::RegexMatcher> m_matcher;
    UText *m_text = nullptr;
};

} // namespace

QList<Regex::Match> Regex::matches(QStringView text) const
{
    QList<Match> result;
    if (!m_compiled->pattern)
        return result;
    TextMatcher matcher(*m_compiled->pattern, text);
    if (!matcher.opened())
        return result;
    UErrorCode &status = matcher.status;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int64_t start = matcher->start64(status);
        const int64_t end = matcher->end64(status);
        if (U_FAILURE(status))
            break;
        result.append({qsizetype(start), qsizetype(end)});
    }
    matcher.throwIfOverBudget();
    return result;
}

QList<Regex::Match> Regex::matchesAt(QStringView text, const QList<qsizetype> &starts) const
{
    QList<Match> result;
    if (!m_compiled->pattern || starts.isEmpty())
        return result;
    TextMatcher matcher(*m_compiled->pattern, text);
    if (!matcher.opened())
        return result;
    UErrorCode &status = matcher.status;
    // Tries anchored at each start see the text before it, as a search of the whole text does.
    matcher->useTransparentBounds(true);
    matcher->useAnchoringBounds(false);
    qsizetype from = 0;
    for (const qsizetype at : starts) {
        if (U_FAILURE(status))
            break;
        if (at < from || at >= text.size() || text[at].isLowSurrogate())
            continue;
        matcher->region(at, text.size(), status);
        if (!matcher->lookingAt(status) || U_FAILURE(status))
            continue;
        const int64_t end = matcher->end64(status);
        if (U_FAILURE(status) || end <= at)
            break;
        result.append({at, qsizetype(end)});
        from = qsizetype(end);
    }
    matcher.throwIfOverBudget();
    return result;
}

} // namespace Text
