/*
 * Splits a text into words, numbers and single symbols, marks the words that open a sentence, and
 * judges whether a word reads as code. splitPieces() scans the text once from left to right and
 * yields offsets and kinds; words() then walks those pieces in order, copies and lower-cases their
 * text, and carries one flag that says whether the next word opens a sentence. The word lists are
 * sets built on first use, and the titles also help decide whether a full stop ends a sentence.
 * codeLike() works from the source text and two offsets, because it also needs the characters on
 * either side of the word.
 */
#include "Platform/LanguageTaggerWords.h"

namespace TaggerWords {

// Lookups in the set are exact and words() offers lower-cased text, so entries have to be written
// in lower case to be found. A word listed twice is kept once.
QSet<QString> wordSet(std::initializer_list<const char *> words)
{
    QSet<QString> set;
    for (const char *w : words)
        set.insert(QString::fromLatin1(w));
    return set;
}

// The set is filled on the first call and then kept until the program ends, so callers may hold
// the reference. The language guarantees that concurrent first calls fill it once.
const QSet<QString> &closedWords()
{
    static const QSet<QString> set = wordSet({
        // determiners and quantifiers
        "a", "an", "the", "this", "that", "these", "those", "my", "your", "his", "her", "its", "our", "their", "some",
        "any", "no", "every", "each", "either", "neither", "all", "both", "another", "what", "which", "whose",
        "whatever", "whichever",
        // pronouns
        "i", "me", "you", "he", "him", "she", "it", "we", "us", "they", "them", "myself", "yourself", "himself",
        "herself", "itself", "ourselves", "yourselves", "themselves", "mine", "yours", "hers", "ours", "theirs", "who",
        "whom", "someone", "somebody", "anyone", "anybody", "everyone", "everybody", "nobody", "none",
        // prepositions
        "about", "above", "across", "after", "against", "along", "amid", "among", "amongst", "around", "as", "at",
        "before", "behind", "below", "beneath", "beside", "besides", "between", "beyond", "by", "despite", "down",
        "during", "except", "for", "from", "in", "inside", "into", "like", "near", "of", "off", "on", "onto", "out",
        "outside", "over", "past", "per", "since", "than", "through", "throughout", "till", "to", "toward",
        "towards", "under", "underneath", "unlike", "until", "up", "upon", "via", "with", "within", "without",
        "versus", "vs",
        // conjunctions
        "and", "or", "but", "nor", "so", "yet", "because", "although", "though", "while", "whilst", "whereas", "if",
        "unless", "whether",
        // auxiliaries and modals
        "am", "is", "are", "was", "were", "be", "been", "being", "have", "has", "had", "having", "do", "does", "did",
        "will", "would", "shall", "should", "can", "could", "may", "might", "must", "ought",
        // adverbs and particles
        "not", "yes", "there", "here", "when", "where", "why", "how", "then", "also", "very", "too", "just", "only",
        "even", "still", "already", "again", "ever", "never", "always", "often", "perhaps", "quite", "rather",
        "almost", "soon", "now", "thus", "hence", "however", "therefore", "please", "'s", "\u2019s",
        // numbers written as words
        "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve", "thirteen",
        "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty", "thirty", "forty", "fifty",
        "sixty", "seventy", "eighty", "ninety", "hundred", "thousand",
    });
    return set;
}

// Titles stand without their full stop, because splitPieces() makes the stop a piece of its own.
// words() consults this list too, so a title added here also changes sentence starts: in "met Dr.
// Smith" the "dr" is found, and "Smith" is not marked as opening a sentence.
const QSet<QString> &personTitles()
{
    static const QSet<QString> set = wordSet({
        "mr", "mrs", "ms", "miss", "mx", "dr", "prof", "professor", "sir", "dame", "lord", "lady", "rev", "revd",
        "reverend", "judge", "president", "senator", "governor", "mayor", "captain", "capt", "colonel", "col",
        "major", "lieutenant", "lt", "sergeant", "sgt", "inspector", "detective", "chancellor", "councillor", "cllr",
        "king", "queen", "prince", "princess",
    });
    return set;
}

namespace {

// Abbreviations whose full stop does not end a sentence.
const QSet<QString> &abbreviations()
{
    static const QSet<QString> set = wordSet({"st", "no", "vs", "jr", "sr", "mt", "inc", "ltd", "co", "corp", "fig",
                                              "approx", "dept", "est", "etc", "e", "g", "i"});
    return set;
}

// Accepts the typewriter and the typographic apostrophe, so a word splits the same way whichever
// was typed.
bool isApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

// Reads the code point at i and reports its length in UTF-16 units, which the caller adds to i.
// The index must lie inside the text. A surrogate without its partner comes back as it is with
// length 1, so a scan still moves forward over malformed text.
char32_t codePointAt(const QString &text, qsizetype i, qsizetype *units)
{
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1].unicode());
    }
    *units = 1;
    return c;
}

// Marks count because an accent may be stored as a separate combining character: "e" followed by
// U+0301 has to stay inside its word.
bool isLetterOrMark(char32_t c) { return QChar::isLetter(c) || QChar::isMark(c); }

// A half-open range [start, end) in UTF-16 units of the source text, not in code points.
struct Piece {
    qsizetype start;
    qsizetype end;
    PieceKind kind;
};

// Words (letters, marks and digits, with apostrophes between letters; a possessive "'s" apart),
// numbers (digits with inner commas and full stops, and letters after them: "3rd", "10k") and
// single symbols.
QList<Piece> splitPieces(const QString &text)
{
    QList<Piece> pieces;
    const qsizetype n = text.size();
    // Past the end this yields 0 with length 0. That is neither letter nor digit, so the
    // lookaheads below need no bounds checks of their own, even when one offset builds on another.
    auto at = [&](qsizetype i, qsizetype *units) -> char32_t {
        if (i >= n) {
            *units = 0;
            return 0;
        }
        return codePointAt(text, i, units);
    };
    qsizetype i = 0;
    while (i < n) {
        qsizetype u = 0;
        const char32_t c = at(i, &u);
        if (QChar::isSpace(c)) {
            i += u;
            continue;
        }
        const qsizetype start = i;
        // Picks up the possessive that the word loop below leaves behind. "dog's" gives "dog" at
        // [0, 3) and "'s" at [3, 5). With a letter or digit after the "s" the test fails, and the
        // apostrophe falls through to become a symbol.
        if (isApostrophe(c)) {
            qsizetype u1 = 0, u2 = 0;
            const char32_t s = at(i + u, &u1);
            const char32_t after = at(i + u + u1, &u2);
            if ((s == U's' || s == U'S') && !isLetterOrMark(after) && !QChar::isDigit(after)) {
                pieces.append({start, i + u + u1, PieceKind::word});
                i += u + u1;
                continue;
            }
        }
        if (isLetterOrMark(c)) {
            i += u;
            while (i < n) {
                qsizetype v = 0;
                const char32_t d = at(i, &v);
                if (isLetterOrMark(d) || QChar::isDigit(d)) {
                    i += v;
                    continue;
                }
                // An apostrophe stays in the word only if a letter follows: "don't" is one piece,
                // while in "dogs' tails" the word ends at "dogs" and the apostrophe becomes a
                // symbol.
                if (isApostrophe(d)) {
                    qsizetype w = 0, x = 0;
                    const char32_t next = at(i + v, &w);
                    if (!isLetterOrMark(next))
                        break;
                    const char32_t afterNext = at(i + v + w, &x);
                    if ((next == U's' || next == U'S') && !isLetterOrMark(afterNext) && !QChar::isDigit(afterNext))
                        break; // possessive: "'s" is a token of its own
                    // Steps over the apostrophe alone; the letter after it is taken on the next
                    // turn of the loop.
                    i += v;
                    continue;
                }
                break;
            }
            pieces.append({start, i, PieceKind::word});
            continue;
        }
        if (QChar::isDigit(c)) {
            i += u;
            while (i < n) {
                qsizetype v = 0;
                const char32_t d = at(i, &v);
                if (QChar::isDigit(d) || isLetterOrMark(d)) {
                    i += v;
                    continue;
                }
                // A comma or full stop belongs to the number only with a digit right behind it.
                // "1,234.5" is one piece, but in "in 1990." the stop stays a symbol and can end
                // the sentence.
                if (d == U'.' || d == U',') {
                    qsizetype w = 0;
                    if (QChar::isDigit(at(i + v, &w))) {
                        i += v;
                        continue;
                    }
                }
                break;
            }
            pieces.append({start, i, PieceKind::number});
            continue;
        }
        // Whatever is left becomes a symbol of one code point, so "..." gives three pieces. Taking
        // at least one unit here also keeps the outer loop from standing still.
        i += u;
        pieces.append({start, i, PieceKind::symbol});
    }
    return pieces;
}

// Whether the gap between two pieces separates table cells: a tab, or a run of two or more spaces.
bool cellGap(QStringView between)
{
    return between.contains(u'\t') || between.contains(u"  ") || between.contains(u"\u00a0\u00a0");
}

// Names with a capital inside: "McDonald", "MacArthur", "DeVito", "O'Brien", "LeBlanc".
bool innerCapitalName(QStringView word)
{
    // Only the beginning of the word is compared, with case: "Mc" matches "McDonald" but not
    // "MCDONALD".
    for (const char16_t *prefix : {u"Mc", u"Mac", u"De", u"Di", u"Da", u"Le", u"La", u"Van", u"Von", u"Fitz"})
        if (word.startsWith(QStringView(prefix)))
            return true;
    return word.size() > 2 && (word[1] == u'\'' || word[1] == u'\u2019');
}

} // namespace

bool isHyphen(QStringView s) { return s == u"-" || s == u"\u2010"; }

bool startsUpper(QStringView word)
{
    if (word.isEmpty())
        return false;
    const char16_t first = word[0].unicode();
    // Joins a surrogate pair first, since capitals outside the basic plane cannot be recognised
    // from one half.
    const char32_t c = QChar::isHighSurrogate(first) && word.size() > 1 && word[1].isLowSurrogate()
                           ? QChar::surrogateToUcs4(first, word[1].unicode())
                           : char32_t(first);
    // Title case covers single characters such as U+01C5, a capital and a small letter in one,
    // which are not upper case.
    return QChar::isUpper(c) || QChar::isTitleCase(c);
}

bool containsLineBreak(QStringView between)
{
    for (QChar c : between) {
        const char16_t u = c.unicode();
        if ((u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

QList<Word> words(const QString &text)
{
    const QList<Piece> pieces = splitPieces(text);
    QList<Word> out;
    out.reserve(pieces.size());
    // Stays set until a word uses it up. Numbers and symbols such as quotes or brackets leave it
    // alone, so in "3 Dogs" the word "Dogs" still opens the sentence.
    bool atStart = true;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const Piece &p = pieces[k];
        const qsizetype previousEnd = k > 0 ? pieces[k - 1].end : 0;
        const QStringView gap = QStringView(text).sliced(previousEnd, p.start - previousEnd);
        if (k > 0 && (containsLineBreak(gap) || cellGap(gap)))
            atStart = true;
        Word w{p.start, p.end, p.kind, text.sliced(p.start, p.end - p.start), {}, false};
        w.lower = w.text.toLower();
        if (p.kind == PieceKind::word) {
            w.sentenceInitial = atStart;
            atStart = false;
        } else if (p.kind == PieceKind::symbol
                   && (w.text == u"|" || w.text == u"\u2022" || w.text == u"\u25aa" || w.text == u"\u2013"
                       || w.text == u"\u2014" || w.text == u":" || w.text == u"*")) {
            atStart = true; // a cell border, a bullet, a dash or colon that opens a clause
        } else if (p.kind == PieceKind::symbol && (w.text == u"." || w.text == u"!" || w.text == u"?" || w.text == u"\u2026")) {
            // The stop must touch the word before it. Each earlier piece has added exactly one
            // entry to out, so out.last() is piece k - 1, and k > 0 ensures that it exists. After
            // "J." or "etc." the flag stays as it was; after a number, as in "1990.", the next
            // word opens a sentence.
            const bool abbreviation = w.text == u"." && k > 0 && pieces[k - 1].end == p.start
                                      && pieces[k - 1].kind == PieceKind::word
                                      && [&] {
                                             const QString before = out.last().lower;
                                             return before.size() == 1 || personTitles().contains(before)
                                                    || abbreviations().contains(before);
                                         }();
            if (!abbreviation)
                atStart = true;
        }
        out.append(std::move(w));
    }
    return out;
}

// Runs its tests from the word's own letters outwards to its neighbours, and the first match
// decides. The range must lie within the text.
bool codeLike(const QString &text, qsizetype start, qsizetype end)
{
    const QStringView word = QStringView(text).sliced(start, end - start);
    bool letter = false, digit = false, lowerSeen = false, innerCapital = false;
    for (QChar c : word) {
        // lowerSeen is cleared at a hyphen, dash or apostrophe, so a capital counts as inner only
        // within one part: "getItem" has one at "I", "Schneider-Kamp" has none.
        if (c.isDigit())
            digit = true;
        else if (c == u'-' || c == u'\u2010' || c == u'\u2013' || c == u'\'' || c == u'\u2019')
            lowerSeen = false; // "Schneider-Kamp", "Marc-André", "O'Brien"
        else if (c.isLetter()) {
            letter = true;
            if (c.isUpper() && lowerSeen)
                innerCapital = true;
            if (c.isLower())
                lowerSeen = true;
        }
    }
    if (letter && digit)
        return true;
    if (innerCapital && !innerCapitalName(word))
        return true;
    // Capitals run into a word in lower case: a field or class name ("VSize", "HTTPServer"). A
    // plural of capitals ("URLs") and a unit ("MHz") are words.
    if (word.size() >= 4 && word[0].isUpper() && word[1].isUpper() && !innerCapitalName(word)) {
        // Counts the leading capitals, then the small letters after them, and asks whether the two
        // runs fill the word. "HTTPServer" gives 5 + 5 = 10, its full length, so it is code;
        // "URLs" gives 3 + 1, and one small letter is too few.
        qsizetype k = 0;
        while (k < word.size() && word[k].isUpper())
            ++k;
        qsizetype lower = 0;
        while (k + lower < word.size() && word[k + lower].isLower())
            ++lower;
        if (k + lower == word.size() && lower >= 2)
            return true;
    }
    if (word.size() == 1)
        return false; // an initial: "A.M. Kuchling"
    static const QString glue = QStringLiteral("._()[]{}<>/\\=:#@$`~");
    // An opening bracket before a word is ordinary prose, as in "(see below)", so "(" and "[" do
    // not count on this side.
    const bool before = start > 0 && glue.contains(text[start - 1]) && !(text[start - 1] == u'(' || text[start - 1] == u'[');
    const bool initial = word.size() == 1 && end < text.size() && text[end] == u'.';
    // A stop or colon counts only with something other than a space behind it: "os" in "os.path"
    // is code, "path" in "the path. Then" is not. Closing ")" and "]" are prose here, while an
    // opening "(" right after the word, as in "main(", marks code.
    const bool after = !initial && end < text.size() && glue.contains(text[end])
                       && !(text[end] == u'.' && (end + 1 >= text.size() || text[end + 1].isSpace()))
                       && !(text[end] == u':' && (end + 1 >= text.size() || text[end + 1].isSpace()))
                       && text[end] != u')' && text[end] != u']';
    return before || after;
}

} // namespace TaggerWords
