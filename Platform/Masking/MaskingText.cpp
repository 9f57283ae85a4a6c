/*
 * Indexes a text as units, which are words, numbers and hyphenated words, each with its line,
 * shape and the gap before it, and settles a language for each paragraph. The constructor does
 * this in a fixed order: line starts, units, the small-letter words, the first unit of each line,
 * gaps, and last the languages, which need the line index. The const methods then answer from
 * those tables, with offsets that refer to the stored text.
 */
#include "Platform/Masking/MaskingText.h"

#include "Platform/LanguageTaggerWords.h"

#include <algorithm>

namespace NameMasking {

namespace {

using namespace TaggerWords;

// Digits and hyphens are passed over, but two letters are required: "NATO" qualifies, while a lone
// "A" is left for shapeOf() to call capitalised.
bool capitalsOnly(const QString &word)
{
    int letters = 0;
    for (QChar c : word) {
        if (c.isLower())
            return false;
        letters += c.isLetter();
    }
    return letters >= 2;
}

// "al-Rashid", "el-Amin": a small particle joined to a capitalised name.
bool particleJoined(const QString &text)
{
    // The hyphen's index is the particle's length, so one to three characters are allowed:
    // "al-Rashid" has it at 2 with "R" behind it, while "anti-German" has it at 4 and fails.
    const qsizetype hyphen = text.indexOf(u'-');
    return hyphen > 0 && hyphen <= 3 && hyphen + 1 < text.size() && text[hyphen + 1].isUpper();
}

// The order of the tests matters. Code is ruled out first, so "getItem" is other, and capitals
// come before capitalised because "NATO" also starts with a capital.
Shape shapeOf(const QString &source, const Word &w)
{
    if (w.kind != PieceKind::word || codeLike(source, w.start, w.end))
        return Shape::other;
    if (capitalsOnly(w.text))
        return Shape::capitals;
    if (startsUpper(w.text) || particleJoined(w.text))
        return Shape::capitalised;
    return w.text == w.lower ? Shape::small : Shape::other;
}

} // namespace

MaskingText::MaskingText(const QString &text)
    : MaskingText(text, words(text))
{
}

// The words must come from this same text in ascending order, since their offsets are used to
// slice it and the line counter only moves forward.
MaskingText::MaskingText(const QString &text, const QList<Word> &all)
    : m_text(text)
{
    m_lineStarts.append(0);
    for (qsizetype k = 0; k < text.size(); ++k)
        if (containsLineBreak(QStringView(text).sliced(k, 1)))
            m_lineStarts.append(k + 1);

    // Words and numbers; a word, a hyphen and a word without spaces are one word.
    qsizetype hyphenEnd = -1;
    qsizetype line = 0;
    for (const Word &w : all) {
        if (w.kind == PieceKind::symbol) {
            // Remembers where a hyphen ends if it touches the unit before it; the next word is
            // joined only if it starts exactly there. Numbers and code have the shape other and
            // never take a hyphenated tail.
            const bool glued = isHyphen(w.text) && !m_units.isEmpty() && m_units.last().shape != Shape::other
                               && m_units.last().end == w.start;
            hyphenEnd = glued ? w.end : -1;
            continue;
        }
        if (w.kind == PieceKind::word && w.start == hyphenEnd) {
            Unit &last = m_units.last();
            last.end = w.end;
            last.text = text.sliced(last.start, last.end - last.start);
            last.lower = last.text.toLower();
            // The shape is worked out again for the whole: "al" alone is small, but "al-Rashid" is
            // capitalised. The sentence start stays that of the first part.
            const Word joined{last.start, last.end, PieceKind::word, last.text, last.lower, last.sentenceInitial};
            last.shape = shapeOf(text, joined);
        } else {
            while (line + 1 < m_lineStarts.size() && m_lineStarts[line + 1] <= w.start)
                ++line;
            // The first word after a field's colon opens its value as a sentence does.
            bool initial = w.sentenceInitial;
            if (!initial && !m_units.isEmpty() && m_units.last().line == line) {
                const QStringView gap = QStringView(text).sliced(m_units.last().end, w.start - m_units.last().end).trimmed();
                initial = gap == u":" || gap == u"):";
            }
            m_units.append({w.start, w.end, w.text, w.lower, shapeOf(text, w), initial, line});
        }
        hyphenEnd = -1;
    }
    for (const Unit &u : m_units) {
        if (u.shape != Shape::small)
            continue;
        // A hyphenated word adds its parts and not itself: "well-known" adds "well" and "known".
        if (!u.lower.contains(u'-')) {
            m_small.insert(u.lower);
            continue;
        }
        for (const QString &part : u.lower.split(u'-', Qt::SkipEmptyParts))
            m_small.insert(part);
    }

    m_firstUnitOfLine.resize(m_lineStarts.size());
    qsizetype k = 0;
    for (qsizetype l = 0; l < m_lineStarts.size(); ++l) {
        while (k < m_units.size() && m_units[k].line < l)
            ++k;
        m_firstUnitOfLine[l] = k;
    }
    // The stages ask of the gap before a unit many times.
    m_gaps.resize(m_units.size());
    for (qsizetype k = 0; k < m_units.size(); ++k)
        m_gaps[k] = gapFound(k);
    decideLanguages();
}

void MaskingText::decideLanguages()
{
    // Paragraphs: a line with no unit ends one.
    QList<QStringList> paragraphs{{}};
    QStringList all;
    m_paragraphOfUnit.resize(m_units.size());
    qsizetype line = 0;
    for (qsizetype k = 0; k < m_units.size(); ++k) {
        const Unit &u = m_units[k];
        // Checks the lines passed since the previous unit. Several empty lines in a row open only
        // one paragraph, because the last list is then already empty.
        for (; line < u.line; ++line)
            if (firstUnitOfLine(line) == endUnitOfLine(line) && !paragraphs.last().isEmpty())
                paragraphs.append(QStringList());
        m_paragraphOfUnit[k] = paragraphs.size() - 1;
        // Words in capitals are names and codes more often than words.
        if (u.shape == Shape::small || u.shape == Shape::capitalised) {
            paragraphs.last().append(u.lower);
            all.append(u.lower);
        }
    }
    // The language of the whole text, or English if none is found, stands in for paragraphs whose
    // own vote gives no result.
    const WordLists::Language own = WordLists::language(all).value_or(WordLists::Language::english);
    m_textLanguages = {own};
    for (const QStringList &words : paragraphs) {
        const WordLists::Language language = WordLists::vote(words).value_or(own);
        // One entry for each paragraph, in order, even for one without words, so that the indexes
        // in m_paragraphOfUnit fit this list.
        m_languages.append(language);
        if (!m_textLanguages.contains(language))
            m_textLanguages.append(language);
    }
}

qsizetype MaskingText::lineEnd(qsizetype line) const
{
    if (line + 1 >= m_lineStarts.size())
        return m_text.size();
    // The line break itself is not part of the line.
    return m_lineStarts[line + 1] - 1;
}

QStringView MaskingText::lineText(qsizetype line) const
{
    return QStringView(m_text).sliced(lineStart(line), lineEnd(line) - lineStart(line));
}

// One past the line's last unit; the last line ends at the number of units.
qsizetype MaskingText::endUnitOfLine(qsizetype line) const
{
    return line + 1 < m_firstUnitOfLine.size() ? m_firstUnitOfLine[line + 1] : m_units.size();
}

// For the first unit of a line this is the text from the line's start. Unlike gapBefore(), it
// needs a valid index.
QStringView MaskingText::between(qsizetype unit) const
{
    const qsizetype from = unit > 0 && m_units[unit - 1].line == m_units[unit].line ? m_units[unit - 1].end
                                                                                      : lineStart(m_units[unit].line);
    return QStringView(m_text).sliced(from, m_units[unit].start - from);
}

// Any index is allowed: the first unit and those out of range give other.
Gap MaskingText::gapBefore(qsizetype unit) const
{
    return unit <= 0 || unit >= m_gaps.size() ? Gap::other : m_gaps[unit];
}

Gap MaskingText::gapFound(qsizetype unit) const
{
    if (unit <= 0 || m_units[unit - 1].line != m_units[unit].line)
        return Gap::other;
    const QStringView gap = QStringView(m_text).sliced(m_units[unit - 1].end, m_units[unit].start - m_units[unit - 1].end);
    if (gap.isEmpty() || gap.contains(u'\t') || gap.contains(u"  "))
        return Gap::other;
    const QStringView trimmed = gap.trimmed();
    if (trimmed.isEmpty())
        return Gap::space;
    // The stop must follow the earlier unit directly: "J. Smith" gives stop, "J . Smith" gives
    // other.
    return trimmed == u"." && gap.startsWith(u'.') ? Gap::stop : Gap::other;
}

// The binary search relies on units being sorted by start. A position inside a unit gives -1, such
// as 5 in a text that begins with "Jean-Paul".
qsizetype MaskingText::unitStartingAt(qsizetype position) const
{
    const auto it = std::lower_bound(m_units.begin(), m_units.end(), position,
                                     [](const Unit &u, qsizetype at) { return u.start < at; });
    return it != m_units.end() && it->start == position ? it - m_units.begin() : -1;
}

} // namespace NameMasking
