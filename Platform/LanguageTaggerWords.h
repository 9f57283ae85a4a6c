#pragma once

// The language tagger's reading of a text as words, shared by its word-class and name rules: the
// pieces of the text (words, numbers, single symbols) with the words that start a sentence, and
// the word lists both sets of rules consult. Internal to the tagger.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <initializer_list>

namespace TaggerWords {

QSet<QString> wordSet(std::initializer_list<const char *> words);

// Function words: never nouns or adjectives, never the start of a name.
const QSet<QString> &closedWords();
// Words in front of a name that mark it as a person's.
const QSet<QString> &personTitles();
// Whether the lower-cased word names an operating system, a program or a language ("debian", "ruby").
bool programName(const QString &lower);
// Whether the lower-cased word is a month's or a weekday's name, in full or shortened.
bool monthOrWeekday(const QString &lower);

bool isHyphen(QStringView s);
bool startsUpper(QStringView word);
// Whether the text holds a line break (U+000A to U+000D, U+0085, U+2028, U+2029).
bool containsLineBreak(QStringView between);

// Whether the word at [start, end) of the text reads as code: letters and digits mixed, a capital
// after a small letter (camel case, but not "McDonald"), or glued to the punctuation of code (a
// backslash, dots, underscores, brackets, slashes, "@"): "getItem", "os.path", "x2", "\\relax",
// "</param>".
bool codeLike(const QString &text, qsizetype start, qsizetype end);

enum class PieceKind { word, number, symbol };

struct Word {
    qsizetype start;
    qsizetype end;
    PieceKind kind;
    QString text;
    QString lower;
    bool sentenceInitial = false;
};

// The pieces with their sentence starts: the first word of the text, of a line, of a table cell or
// list item, and after a sentence's closing mark (not after a title, an initial or a known
// abbreviation). A heading, a cell or an item starts with a capital whatever its first word is.
QList<Word> words(const QString &text);

} // namespace TaggerWords
