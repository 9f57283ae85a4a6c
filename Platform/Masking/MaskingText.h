#pragma once

// A text as the name-masking stages read it, made once per text in one pass: its words and
// numbers (a hyphenated word is one word, "Oduya-Brown"), each with its shape, line and whether it
// opens a sentence; its lines; the words it writes in small letters somewhere; and the language of
// each paragraph. Any thread.

#include "Platform/WordLists.h"

#include <QList>
#include <QSet>
#include <QString>

namespace TaggerWords {
struct Word;
}

namespace NameMasking {

enum class Shape {
    capitalised, // "Tamsin", "McAllister", "al-Rashid"
    capitals,    // two letters or more, none small: "PELLEW"
    small,       // "tamsin"
    other,       // a number, a code word ("getItem", "x2")
};

struct Unit {
    qsizetype start;
    qsizetype end;
    QString text;
    QString lower;
    Shape shape;
    bool sentenceInitial;
    qsizetype line;
};

// What stands between two neighbouring units.
enum class Gap {
    space, // spaces on one line, at most one in a row
    stop,  // a full stop right after the first ("H. Ellery")
    other, // anything else, a line break, a tab or a run of spaces among them
};

struct Range {
    qsizetype start;
    qsizetype end;
    bool operator==(const Range &) const = default;
};

class MaskingText {
public:
    explicit MaskingText(const QString &text);
    // The same, from the text's words as TaggerWords::words reads them (for a caller that has
    // them already).
    MaskingText(const QString &text, const QList<TaggerWords::Word> &words);

    const QString &text() const { return m_text; }
    const QList<Unit> &units() const { return m_units; }
    Gap gapBefore(qsizetype unit) const;
    // The characters between two units, or between a line's start and its first unit.
    QStringView between(qsizetype unit) const;

    qsizetype lineCount() const { return m_lineStarts.size(); }
    qsizetype lineStart(qsizetype line) const { return m_lineStarts[line]; }
    qsizetype lineEnd(qsizetype line) const;
    QStringView lineText(qsizetype line) const;
    // The units of a line: [first, end) of units().
    qsizetype firstUnitOfLine(qsizetype line) const { return m_firstUnitOfLine[line]; }
    qsizetype endUnitOfLine(qsizetype line) const;
    // The index of the unit that starts at `position`, or -1.
    qsizetype unitStartingAt(qsizetype position) const;

    // Whether the text writes the word in small letters somewhere, alone or as part of a
    // hyphenated word ("debconf-utils").
    bool writtenSmall(const QString &lower) const { return m_small.contains(lower); }

    // The language of the paragraph the unit stands in (lines up to a blank line), by a vote of
    // its words over the languages' stop words; a paragraph the vote leaves open has the text's
    // language, and a text it leaves open is English.
    WordLists::Language language(qsizetype unit) const { return m_languages[m_paragraphOfUnit[unit]]; }
    // The languages of its paragraphs, each once, the text's own first.
    const QList<WordLists::Language> &languages() const { return m_textLanguages; }

private:
    void decideLanguages();
    Gap gapFound(qsizetype unit) const;

    QList<WordLists::Language> m_languages; // by paragraph
    QList<qsizetype> m_paragraphOfUnit;
    QList<WordLists::Language> m_textLanguages;
    QString m_text;
    QList<Unit> m_units;
    QList<qsizetype> m_lineStarts;
    QList<qsizetype> m_firstUnitOfLine;
    QList<Gap> m_gaps; // by unit
    QSet<QString> m_small;
};

} // namespace NameMasking
