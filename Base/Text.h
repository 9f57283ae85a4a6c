#pragma once

// Unicode text helpers over ICU: user-perceived characters (extended grapheme clusters),
// sentence boundaries, the word splitter and the white-space trims the text code shares.
// Positions are UTF-16 offsets into the QString, as everywhere else in the program.

#include "Base/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace Text {

// The number of characters as the user sees them (extended grapheme clusters).
qsizetype characterCount(QStringView text);

// The UTF-16 offsets where characters start, followed by the text's length; an empty text gives {0}.
QList<qsizetype> characterBoundaries(QStringView text);

// The sentences of the text in order (Unicode sentence boundaries), each carrying the spaces and
// line breaks that follow it; joined they give the text back.
QStringList sentences(QStringView text);

// The pieces of the text between separators, a separator being any character (as the user sees
// it) that is neither a letter nor a number. With `omittingEmpty`, runs of separators and
// separators at either end give no piece. `maxSplits` < 0 means no limit; otherwise after that many
// splits the rest of the text is the last piece, separators and all.
// splitWords("l'été 2024—Q3") gives l, été, 2024, Q3.
QStringList splitWords(QStringView text, qsizetype maxSplits = -1, bool omittingEmpty = true);

// Trimmed at both ends of Unicode white space and line breaks.
QString trimmedWhitespaceAndNewlines(QStringView text);
// Trimmed at both ends of space separators and tabs only; line breaks stay.
QString trimmedSpacesAndTabs(QStringView text);

// A count and its noun as a sentence says them: counted(1, u"document", u"documents") gives
// "1 document", counted(3, …) "3 documents", counted(0, …) "0 documents". `plural` gives the noun alone,
// for a count written otherwise (with the locale's grouping).
QString counted(qint64 count, QStringView one, QStringView many);
QString plural(qint64 count, QStringView one, QStringView many);

// The items as a sentence lists them: "A", "A and B", "A, B and C"; none gives an empty text.
// The same whatever language the desktop is set to (the texts around it are English).
QString andList(const QStringList &items);

} // namespace Text

namespace Text {

// A search that ran over its budget of work; the sentence says so.
class RegexTimeout : public MessageError {
public:
    RegexTimeout() : MessageError(QStringLiteral("The text took too long to search.")) {}
};

// A regular expression in ICU syntax, compiled once and then usable from any thread.
class Regex {
public:
    struct Match {
        qsizetype start; // UTF-16 offsets into the searched text
        qsizetype end;
        bool operator==(const Match &) const = default;
    };

    // An expression that does not compile leaves the object invalid; it then finds nothing.
    explicit Regex(const QString &pattern, bool caseInsensitive = false);
    ~Regex();
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;

    bool isValid() const;
    // Every match over the whole text, left to right, none overlapping the one before. The search
    // gets a budget of work in proportion to the text's length, far above what the program's
    // expressions need; one that runs over it (an expression backtracking without bound) stops
    // with RegexTimeout rather than running for minutes or hours.
    QList<Match> matches(QStringView text) const;
    // The same matches, found by trying the expression only at `starts` (ascending), which must
    // hold every place a match can start; each try sees the text around it (look behind and word
    // boundaries read before the place). The work grows with the tries, not with the text.
    QList<Match> matchesAt(QStringView text, const QList<qsizetype> &starts) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};

} // namespace Text
