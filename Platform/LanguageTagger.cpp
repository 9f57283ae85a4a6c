#include "Platform/LanguageTagger.h"

#include "Platform/FirstNames.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

enum Pos { nounPos = 0, verbPos = 1, adjPos = 2, advPos = 3 };

enum class Proper : std::uint8_t { none, person, place, organisation, other };

struct Entry {
    std::uint8_t inIndex = 0; // one bit per Pos
    bool common = false;      // written in lower case in some synset
    Proper proper = Proper::none;
    bool properFirst = false; // the noun's first sense is the proper one ("Smith", not "python")
    std::array<std::uint32_t, 4> count{}; // tagged uses per Pos in the semantic concordance

    bool has(Pos pos) const { return inIndex & (1u << pos); }
};

QSet<QString> wordSet(std::initializer_list<const char *> words)
{
    QSet<QString> set;
    for (const char *w : words)
        set.insert(QString::fromLatin1(w));
    return set;
}

// Function words: never nouns or adjectives, never the start of a name.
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

const QSet<QString> &determinerWords()
{
    static const QSet<QString> set = wordSet({"a", "an", "the", "this", "that", "these", "those", "my", "your", "his",
                                              "her", "its", "our", "their", "some", "any", "no", "every", "each",
                                              "either", "neither", "all", "both", "another", "'s", "\u2019s"});
    return set;
}

const QSet<QString> &verbContextWords()
{
    static const QSet<QString> set = wordSet({"to", "i", "you", "we", "they", "he", "she", "will", "would", "shall",
                                              "should", "can", "could", "may", "might", "must", "do", "does", "did"});
    return set;
}

const QSet<QString> &auxiliaryWords()
{
    static const QSet<QString> set =
        wordSet({"am", "is", "are", "was", "were", "be", "been", "being", "has", "have", "had", "having"});
    return set;
}

// Words in front of a name that mark it as a person's.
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

// Abbreviations whose full stop does not end a sentence.
const QSet<QString> &abbreviations()
{
    static const QSet<QString> set = wordSet({"st", "no", "vs", "jr", "sr", "mt", "inc", "ltd", "co", "corp", "fig",
                                              "approx", "dept", "est", "etc", "e", "g", "i"});
    return set;
}

const QSet<QString> &monthsAndWeekdays()
{
    static const QSet<QString> set = wordSet({
        "january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november",
        "december", "jan", "feb", "mar", "apr", "jun", "jul", "aug", "sep", "sept", "oct", "nov", "dec", "monday",
        "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday",
    });
    return set;
}

// The last word of an organisation's name.
const QSet<QString> &organisationEnds()
{
    static const QSet<QString> set = wordSet({
        "ltd", "limited", "inc", "incorporated", "llc", "llp", "plc", "corp", "corporation", "co", "company", "gmbh",
        "sa", "ag", "bv", "pty", "estates", "holdings", "group", "bank", "council", "university", "trust", "partners",
        "associates", "foundation", "agency", "ministry", "department", "hospital", "school", "college", "society",
        "authority", "institute", "association", "committee", "commission", "federation", "union", "league", "club",
        "museum", "press", "systems", "technologies", "solutions", "services", "consulting", "laboratories", "labs",
        "industries", "enterprises", "ventures", "capital", "airlines", "airways", "motors", "insurance",
        "academy", "bureau", "church",
    });
    return set;
}

// The first word of "<word> of <name>" organisations.
const QSet<QString> &organisationOfHeads()
{
    static const QSet<QString> set = wordSet({
        "university", "bank", "ministry", "department", "institute", "college", "school", "museum", "church",
        "council", "office", "bureau", "academy", "board", "house", "society", "association", "federation", "league",
        "union", "court", "chamber", "commission", "committee", "agency", "hospital", "library", "faculty",
    });
    return set;
}

// The first word of places ("Lake Geneva", "Isle of Man").
const QSet<QString> &placeFirstWords()
{
    static const QSet<QString> set = wordSet({
        "lake", "loch", "mount", "mt", "cape", "isle", "isles", "river", "gulf", "bay", "port", "fort", "glen",
        "city", "county", "state", "republic", "kingdom", "province", "strait", "sea",
    });
    return set;
}

// The last word of places ("Baker Street", "Hyde Park", "Mississippi River").
const QSet<QString> &placeLastWords()
{
    static const QSet<QString> set = wordSet({
        "road", "street", "st", "lane", "avenue", "ave", "way", "square", "quay", "close", "drive", "crescent",
        "terrace", "park", "row", "hill", "court", "gardens", "place", "wharf", "rd", "boulevard", "city", "town",
        "village", "county", "river", "lake", "valley", "island", "islands", "mountains", "hills", "sea", "ocean",
        "bay", "airport", "station", "bridge", "beach", "heath", "forest", "desert", "peninsula", "harbour",
        "harbor", "district", "province", "region", "coast",
    });
    return set;
}

// Words in front of a run that place it somewhere.
const QSet<QString> &placePrepositions()
{
    static const QSet<QString> set = wordSet({"in", "near", "across", "around", "outside", "throughout", "towards",
                                              "toward", "via", "within", "inside", "into"});
    return set;
}

// Lower-case joining words inside names ("Ludwig van Beethoven", "University of Leeds").
const QSet<QString> &nameParticles()
{
    static const QSet<QString> set =
        wordSet({"of", "van", "von", "de", "der", "den", "da", "di", "du", "del", "della", "la", "le", "bin", "al"});
    return set;
}

bool isApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }
bool isHyphen(QStringView s) { return s == u"-" || s == u"\u2010"; }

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

bool isLetterOrMark(char32_t c) { return QChar::isLetter(c) || QChar::isMark(c); }

enum class PieceKind { word, number, symbol };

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
                if (isApostrophe(d)) {
                    qsizetype w = 0, x = 0;
                    const char32_t next = at(i + v, &w);
                    if (!isLetterOrMark(next))
                        break;
                    const char32_t afterNext = at(i + v + w, &x);
                    if ((next == U's' || next == U'S') && !isLetterOrMark(afterNext) && !QChar::isDigit(afterNext))
                        break; // possessive: "'s" is a token of its own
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
        i += u;
        pieces.append({start, i, PieceKind::symbol});
    }
    return pieces;
}

bool startsUpper(QStringView word)
{
    if (word.isEmpty())
        return false;
    qsizetype u = 0;
    const char32_t c = codePointAt(word.toString(), 0, &u);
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

} // namespace

namespace {

// The lexicon's words are ASCII; a word with any other character is not in it.
std::optional<std::string> asciiKey(const QString &word)
{
    std::string key;
    key.reserve(size_t(word.size()));
    for (QChar c : word) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
        key.push_back(char(c.unicode()));
    }
    return key;
}

bool endsWith(const std::string &s, std::string_view suffix)
{
    return s.size() >= suffix.size() && std::string_view(s).substr(s.size() - suffix.size()) == suffix;
}

} // namespace

struct LanguageTagger::Lexicon {
    std::unordered_map<std::string, Entry> words;
    std::array<std::unordered_map<std::string, std::string>, 3> exceptions; // noun, verb, adjective
    bool loaded = false;

    const Entry *find(const std::string &lower) const
    {
        auto it = words.find(lower);
        return it == words.end() ? nullptr : &it->second;
    }
    const Entry *find(const QString &lower) const
    {
        const std::optional<std::string> key = asciiKey(lower);
        return key ? find(*key) : nullptr;
    }
    bool inIndex(const std::string &lower, Pos pos) const
    {
        const Entry *e = find(lower);
        return e && e->has(pos);
    }
    bool inIndex(const QString &lower, Pos pos) const
    {
        const Entry *e = find(lower);
        return e && e->has(pos);
    }
    std::uint32_t count(const std::string &lower, Pos pos) const
    {
        const Entry *e = find(lower);
        return e ? e->count[pos] : 0;
    }
    std::uint32_t count(const QString &lower, Pos pos) const
    {
        const Entry *e = find(lower);
        return e ? e->count[pos] : 0;
    }

    std::optional<QString> base(const QString &lower, Pos pos) const
    {
        const std::optional<std::string> key = asciiKey(lower);
        if (!key)
            return std::nullopt;
        const std::optional<std::string> found = base(*key, pos);
        return found ? std::optional<QString>(QString::fromStdString(*found)) : std::nullopt;
    }
    std::optional<std::string> base(const std::string &lower, Pos pos) const;
    static Lexicon read(const QString &folder);
};

namespace {

// A lexicon word: lower-case ASCII with spaces for underscores, without an adjective marker
// such as "(a)" or "(ip)".
std::string wordForm(QByteArrayView raw, bool *capitalised = nullptr)
{
    const qsizetype paren = raw.indexOf('(');
    if (paren > 0)
        raw = raw.first(paren);
    std::string form(raw.data(), size_t(raw.size()));
    bool upper = false;
    for (char &c : form) {
        if (c == '_')
            c = ' ';
        else if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
            upper = true;
        }
    }
    if (capitalised)
        *capitalised = upper;
    return form;
}

template <typename Fn>
void forEachLine(const QString &path, Fn fn)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = file.readAll();
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype end = all.indexOf('\n', pos);
        if (end < 0)
            end = all.size();
        const QByteArrayView line(all.constData() + pos, end - pos);
        if (!line.isEmpty() && line[0] != ' ')
            fn(line);
        pos = end + 1;
    }
}

// The first `limit` fields of a line separated by single spaces, into `out`.
void fields(QByteArrayView line, std::vector<QByteArrayView> &out, size_t limit = size_t(-1))
{
    out.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size() && out.size() < limit; ++i) {
        if (i == line.size() || line[i] == ' ') {
            if (i > start)
                out.push_back(line.sliced(start, i - start));
            start = i + 1;
        }
    }
}

} // namespace

LanguageTagger::Lexicon LanguageTagger::Lexicon::read(const QString &folder)
{
    Lexicon lexicon;
    lexicon.words.reserve(220000);
    const char *posNames[] = {"noun", "verb", "adj", "adv"};
    std::vector<QByteArrayView> f;
    f.reserve(64);

    // Which words are written in lower case anywhere, and the senses of capitalised nouns.
    struct Sense {
        std::uint32_t offset;
        int lexFile;
    };
    std::unordered_map<std::string, std::vector<Sense>> capitalised;
    capitalised.reserve(60000);
    for (int pos = 0; pos < 4; ++pos) {
        forEachLine(folder + QStringLiteral("/data.") + QLatin1String(posNames[pos]), [&](QByteArrayView line) {
            fields(line, f, 4);
            if (f.size() < 4)
                return;
            const std::uint32_t offset = f[0].toUInt();
            const int lexFile = f[1].toInt();
            bool ok = false;
            const int wordCount = f[3].toInt(&ok, 16);
            if (!ok)
                return;
            fields(line, f, size_t(4 + 2 * wordCount));
            for (int k = 0; k < wordCount && size_t(5 + 2 * k) <= f.size(); ++k) {
                bool upper = false;
                std::string lower = wordForm(f[size_t(4 + 2 * k)], &upper);
                if (!upper)
                    lexicon.words[std::move(lower)].common = true;
                else if (pos == nounPos)
                    capitalised[std::move(lower)].push_back({offset, lexFile});
            }
        });
    }

    for (int pos = 0; pos < 4; ++pos) {
        forEachLine(folder + QStringLiteral("/index.") + QLatin1String(posNames[pos]), [&](QByteArrayView line) {
            fields(line, f);
            if (f.size() < 6)
                return;
            std::string lemma = wordForm(f[0]);
            lexicon.loaded = true;
            if (pos == nounPos) {
                // A capitalised noun names what its most used capitalised sense names; lexicographer
                // files 14, 15 and 18 hold groups, locations and persons.
                auto senses = capitalised.find(lemma);
                if (senses != capitalised.end()) {
                    const std::vector<Sense> &candidates = senses->second;
                    Sense chosen = candidates.front();
                    bool primary = true; // no ordinary sense is used more
                    const size_t pointers = size_t(f[3].toInt());
                    for (size_t k = 6 + pointers; k < f.size(); ++k) {
                        const std::uint32_t offset = f[k].toUInt();
                        auto found = std::find_if(candidates.begin(), candidates.end(),
                                                  [&](const Sense &s) { return s.offset == offset; });
                        if (found != candidates.end()) {
                            chosen = *found;
                            break;
                        }
                        primary = false;
                    }
                    // A word whose main use is ordinary ("education", "bank") names something only
                    // when it is a surname ("Smith").
                    const Proper kind = chosen.lexFile == 18   ? Proper::person
                                        : chosen.lexFile == 15 ? Proper::place
                                        : chosen.lexFile == 14 ? Proper::organisation
                                                               : Proper::other;
                    if (primary || kind == Proper::person) {
                        Entry &entry = lexicon.words[lemma];
                        entry.proper = kind;
                        entry.properFirst = primary;
                    }
                }
            }
            lexicon.words[std::move(lemma)].inIndex |= std::uint8_t(1u << pos);
        });
    }

    // Sense keys "lemma%type:..." with their tagged counts.
    forEachLine(folder + QStringLiteral("/cntlist.rev"), [&](QByteArrayView line) {
        fields(line, f, 3);
        if (f.size() < 3)
            return;
        const qsizetype percent = f[0].indexOf('%');
        if (percent <= 0 || percent + 1 >= f[0].size())
            return;
        const char type = f[0][percent + 1];
        const Pos pos = type == '1' ? nounPos : type == '2' ? verbPos : type == '4' ? advPos : adjPos;
        auto it = lexicon.words.find(wordForm(f[0].first(percent)));
        if (it != lexicon.words.end())
            it->second.count[pos] += f[2].toUInt();
    });

    const char *exceptionFiles[] = {"noun.exc", "verb.exc", "adj.exc"};
    for (size_t k = 0; k < 3; ++k) {
        forEachLine(folder + QLatin1Char('/') + QLatin1String(exceptionFiles[k]), [&](QByteArrayView line) {
            fields(line, f, 2);
            if (f.size() >= 2)
                lexicon.exceptions[k].emplace(wordForm(f[0]), wordForm(f[1]));
        });
    }
    return lexicon;
}

std::optional<std::string> LanguageTagger::Lexicon::base(const std::string &lower, Pos pos) const
{
    if (lower.empty())
        return std::nullopt;
    if (pos == advPos)
        return inIndex(lower, advPos) ? std::optional<std::string>(lower) : std::nullopt;

    const auto &exc = exceptions[size_t(pos)];
    if (auto it = exc.find(lower); it != exc.end() && inIndex(it->second, pos))
        return it->second;

    struct Rule {
        std::string_view suffix;
        std::string_view ending;
    };
    static constexpr Rule nounRules[] = {{"ses", "s"},   {"xes", "x"},   {"zes", "z"}, {"ches", "ch"},
                                         {"shes", "sh"}, {"men", "man"}, {"ies", "y"}, {"s", ""}};
    static constexpr Rule verbRules[] = {{"ies", "y"}, {"es", "e"}, {"es", ""},   {"s", ""},
                                         {"ed", "e"},  {"ed", ""},  {"ing", "e"}, {"ing", ""}};
    static constexpr Rule adjRules[] = {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}};

    const bool self = inIndex(lower, pos);
    if (pos == nounPos && (endsWith(lower, "ss") || lower.size() <= 2))
        return self ? std::optional<std::string>(lower) : std::nullopt;

    const std::span<const Rule> rules = pos == nounPos   ? std::span<const Rule>(nounRules)
                                        : pos == verbPos ? std::span<const Rule>(verbRules)
                                                         : std::span<const Rule>(adjRules);
    std::optional<std::string> reduced;
    for (const Rule &rule : rules) {
        if (!endsWith(lower, rule.suffix) || lower.size() <= rule.suffix.size())
            continue;
        const std::string stem = lower.substr(0, lower.size() - rule.suffix.size());
        const std::string candidate = stem + std::string(rule.ending);
        if (candidate != lower && inIndex(candidate, pos)) {
            reduced = candidate;
            break;
        }
        // "stopped", "planning": a doubled final consonant.
        if (pos == verbPos && rule.ending.empty() && stem.size() >= 3 && stem.back() == stem[stem.size() - 2]
            && inIndex(stem.substr(0, stem.size() - 1), pos)) {
            reduced = stem.substr(0, stem.size() - 1);
            break;
        }
    }
    if (!self)
        return reduced;
    if (!reduced)
        return lower;
    // Both the word and a base form are in the index ("glasses", "species"): the better used wins.
    if (pos == nounPos && count(*reduced, pos) >= count(lower, pos))
        return reduced;
    return lower;
}

namespace {

struct Word {
    qsizetype start;
    qsizetype end;
    PieceKind kind;
    QString text;
    QString lower;
    bool sentenceInitial = false;
};

// Whether the gap between two pieces separates table cells: a tab, or a run of two or more spaces.
bool cellGap(QStringView between)
{
    return between.contains(u'\t') || between.contains(u"  ") || between.contains(u"\u00a0\u00a0");
}

// The pieces with their sentence starts: the first word of the text, of a line, of a table cell or
// list item, and after a sentence's closing mark (not after a title, an initial or a known
// abbreviation). A heading, a cell or an item starts with a capital whatever its first word is.
QList<Word> words(const QString &text)
{
    const QList<Piece> pieces = splitPieces(text);
    QList<Word> out;
    out.reserve(pieces.size());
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

} // namespace

LanguageTagger::LanguageTagger(const QString &wordNetFolder)
    : m_lexicon(std::make_unique<const Lexicon>(Lexicon::read(wordNetFolder)))
{
}

LanguageTagger::~LanguageTagger() = default;

QString LanguageTagger::defaultWordNetFolder() { return QStringLiteral("/usr/share/wordnet"); }

std::shared_ptr<const LanguageTagger> LanguageTagger::shared()
{
    static const std::shared_ptr<const LanguageTagger> tagger = std::make_shared<const LanguageTagger>();
    return tagger;
}

namespace {
class DeferredSharedTagger final : public NameTagger {
public:
    QList<Token> nameTokens(const QString &text) const override { return LanguageTagger::shared()->nameTokens(text); }
};
} // namespace

std::shared_ptr<const NameTagger> LanguageTagger::deferredShared()
{
    static const std::shared_ptr<const NameTagger> tagger = std::make_shared<const DeferredSharedTagger>();
    return tagger;
}

bool LanguageTagger::hasLexicon() const { return m_lexicon->loaded; }

std::optional<QString> LanguageTagger::nounLemma(QStringView word) const
{
    return m_lexicon->base(word.toString().toLower(), nounPos);
}

bool LanguageTagger::isDictionaryWord(QStringView word) const
{
    const QString lower = word.toString().toLower();
    auto common = [&](const std::optional<QString> &w) {
        const Entry *e = w ? m_lexicon->find(*w) : nullptr;
        return e && e->common;
    };
    if (common(lower))
        return true;
    for (Pos pos : {nounPos, verbPos, adjPos})
        if (common(m_lexicon->base(lower, pos)))
            return true;
    return closedWords().contains(lower);
}

QList<LanguageTagger::Token> LanguageTagger::lexicalTokens(const QString &text) const
{
    const QList<Word> all = words(text);
    QList<Token> tokens;
    tokens.reserve(all.size());
    const Lexicon &lex = *m_lexicon;

    for (qsizetype k = 0; k < all.size(); ++k) {
        const Word &w = all[k];
        Token token{w.start, w.end - w.start, WordClass::other, {}};
        if (w.kind != PieceKind::word || closedWords().contains(w.lower)) {
            tokens.append(token);
            continue;
        }
        // The word just before, when only spaces separate them.
        const Word *previous = k > 0 && all[k - 1].kind != PieceKind::symbol ? &all[k - 1] : nullptr;
        const Token *previousToken = previous ? &tokens[k - 1] : nullptr;
        const std::optional<QString> noun = lex.base(w.lower, nounPos);

        if (startsUpper(w.text) && !w.sentenceInitial) {
            // A capitalised word inside a sentence is a name, or an adjective of one ("British").
            const bool adjectiveOnly = lex.inIndex(w.lower, adjPos) && !noun;
            token.wordClass = adjectiveOnly ? WordClass::adjective : WordClass::noun;
            if (!adjectiveOnly && noun)
                token.lemma = *noun;
            tokens.append(token);
            continue;
        }

        const std::optional<QString> verb = lex.base(w.lower, verbPos);
        const std::optional<QString> adjective = lex.base(w.lower, adjPos);
        const std::optional<QString> adverb = lex.base(w.lower, advPos);
        if (!noun && !verb && !adjective && !adverb) {
            // Not in the lexicon: judged by its ending.
            static const QStringList adjectiveEndings = {QStringLiteral("ous"),  QStringLiteral("ful"),
                                                         QStringLiteral("ive"),  QStringLiteral("able"),
                                                         QStringLiteral("ible"), QStringLiteral("ical"),
                                                         QStringLiteral("less"), QStringLiteral("ish")};
            if (w.lower.endsWith(QLatin1String("ly")) || w.lower.endsWith(QLatin1String("ing"))
                || w.lower.endsWith(QLatin1String("ed")))
                token.wordClass = WordClass::other;
            else if (std::any_of(adjectiveEndings.begin(), adjectiveEndings.end(),
                                 [&](const QString &e) { return w.lower.endsWith(e) && w.lower.size() > e.size() + 2; }))
                token.wordClass = WordClass::adjective;
            else
                token.wordClass = WordClass::noun;
            tokens.append(token);
            continue;
        }

        // Each possible class by how often the lexicon's tagged texts use it, weighed by context.
        std::array<double, 4> score{};
        score[nounPos] = noun ? 1.0 + lex.count(*noun, nounPos) : 0.0;
        score[verbPos] = verb ? 1.0 + lex.count(*verb, verbPos) : 0.0;
        score[adjPos] = adjective ? 1.0 + lex.count(*adjective, adjPos) : 0.0;
        score[advPos] = adverb ? 1.0 + lex.count(*adverb, advPos) : 0.0;
        if (adverb && w.lower.endsWith(QLatin1String("ly")))
            score[advPos] *= 10;
        const bool inflectedVerb = verb && *verb != w.lower
                                   && (w.lower.endsWith(QLatin1String("ed")) || w.lower.endsWith(QLatin1String("ing")));
        if (previous) {
            const QString &p = previous->lower;
            if (determinerWords().contains(p) || previous->kind == PieceKind::number
                || (previousToken && previousToken->wordClass == WordClass::adjective)) {
                score[verbPos] *= 0.05;
                score[advPos] *= 0.2;
            } else if (verbContextWords().contains(p)) {
                score[verbPos] *= 20;
                score[nounPos] *= 0.2;
            } else if (auxiliaryWords().contains(p)) {
                score[nounPos] *= 0.2;
                if (inflectedVerb)
                    score[verbPos] *= 10;
                else
                    score[adjPos] *= 3;
            } else if (inflectedVerb) {
                score[verbPos] *= 3;
            }
        } else if (inflectedVerb) {
            score[verbPos] *= 3;
        }
        // Ties go to nouns, then adjectives.
        int best = nounPos;
        for (int pos : {adjPos, verbPos, advPos})
            if (score[size_t(pos)] > score[size_t(best)])
                best = pos;
        token.wordClass = best == nounPos ? WordClass::noun : best == adjPos ? WordClass::adjective : WordClass::other;
        if (best == nounPos)
            token.lemma = *noun;
        tokens.append(token);
    }
    return tokens;
}

namespace {

// A word of the name walk: hyphenated words ("Rolls-Royce") are one unit.
struct Unit {
    qsizetype start;
    qsizetype end;
    QString text;
    QString lower;
    bool sentenceInitial;
    bool isWord;
    bool allCaps = false; // two or more letters, none lower case: "MAX", "LATIN", "IBM"
    bool code = false;    // written like a program's identifier: "getItem", "os.path", "x2", "__init__"
};

enum class Gap { space, stop, ampersand, other };

bool allCapitals(QStringView word)
{
    int letters = 0;
    for (QChar c : word) {
        if (c.isLower())
            return false;
        if (c.isLetter())
            ++letters;
    }
    return letters >= 2;
}

// Names with a capital inside: "McDonald", "MacArthur", "DeVito", "O'Brien", "LeBlanc".
bool innerCapitalName(QStringView word)
{
    for (const char16_t *prefix : {u"Mc", u"Mac", u"De", u"Di", u"Da", u"Le", u"La", u"Van", u"Von", u"Fitz"})
        if (word.startsWith(QStringView(prefix)))
            return true;
    return word.size() > 2 && (word[1] == u'\'' || word[1] == u'\u2019');
}

// Whether a word in the text reads as code: letters and digits mixed, a capital after a small
// letter (camel case), or glued to the punctuation of code (dots, underscores, brackets, slashes).
bool codeLike(const QString &text, qsizetype start, qsizetype end)
{
    const QStringView word = QStringView(text).sliced(start, end - start);
    bool letter = false, digit = false, lowerSeen = false, innerCapital = false;
    for (QChar c : word) {
        if (c.isDigit())
            digit = true;
        else if (c == u'-' || c == u'\u2010' || c == u'\'' || c == u'\u2019')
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
    if (word.size() == 1)
        return false; // an initial: "A.M. Kuchling"
    static const QString glue = QStringLiteral("._()[]{}<>/\\=:#@$`~");
    const bool before = start > 0 && glue.contains(text[start - 1]) && !(text[start - 1] == u'(' || text[start - 1] == u'[');
    const bool initial = word.size() == 1 && end < text.size() && text[end] == u'.';
    const bool after = !initial && end < text.size() && glue.contains(text[end])
                       && !(text[end] == u'.' && (end + 1 >= text.size() || text[end + 1].isSpace()))
                       && !(text[end] == u':' && (end + 1 >= text.size() || text[end + 1].isSpace()))
                       && text[end] != u')' && text[end] != u']';
    return before || after;
}

} // namespace

QList<NameTagger::Token> LanguageTagger::nameTokens(const QString &text) const
{
    const QList<Word> all = words(text);

    // Words and numbers, hyphenated words joined; every other symbol dropped.
    QList<Unit> units;
    for (qsizetype k = 0; k < all.size(); ++k) {
        const Word &w = all[k];
        if (w.kind == PieceKind::symbol)
            continue;
        Unit u{w.start, w.end, w.text, w.lower, w.sentenceInitial, w.kind == PieceKind::word};
        while (k + 2 < all.size() && all[k + 1].kind == PieceKind::symbol && isHyphen(all[k + 1].text)
               && all[k + 1].start == u.end && all[k + 2].start == all[k + 1].end && all[k + 2].kind == PieceKind::word
               && u.isWord) {
            u.end = all[k + 2].end;
            k += 2;
        }
        u.text = text.sliced(u.start, u.end - u.start);
        u.lower = u.text.toLower();
        u.allCaps = u.isWord && allCapitals(u.text);
        u.code = u.isWord && codeLike(text, u.start, u.end);
        units.append(std::move(u));
    }

    auto gapBefore = [&](qsizetype i) {
        const QStringView between = QStringView(text).sliced(units[i - 1].end, units[i].start - units[i - 1].end);
        if (containsLineBreak(between))
            return Gap::other;
        const QString trimmed = between.trimmed().toString();
        if (trimmed.isEmpty())
            return between.isEmpty() ? Gap::other : Gap::space;
        if (trimmed == u"&")
            return Gap::ampersand;
        if (trimmed == u"." && between.startsWith(u'.'))
            return Gap::stop;
        return Gap::other;
    };
    auto nameWord = [&](const Unit &u) {
        return u.isWord && !u.code && startsUpper(u.text)
               && ((!closedWords().contains(u.lower) && !monthsAndWeekdays().contains(u.lower))
                   || (u.text.size() == 1 && u.end < text.size() && text[u.end] == u'.')); // "A." is an initial
    };
    auto dictionary = [&](const QString &lower) { return isDictionaryWord(lower); };
    auto properKind = [&](const QString &lower) {
        const Entry *e = m_lexicon->find(lower);
        return e ? e->proper : Proper::none;
    };

    // A word whose first sense in the lexicon is a person's ("Smith"; "python" is first a snake).
    auto surname = [&](const QString &lower) {
        const Entry *e = m_lexicon->find(lower);
        return e && e->proper == Proper::person && e->properFirst;
    };

    auto classify = [&](const QStringList &ws, const QString &previousLower) -> std::optional<NameType> {
        const qsizetype n = ws.size();
        const QString &first = ws.front();
        const QString &last = ws.back();
        if (n >= 2 && organisationEnds().contains(last))
            return NameType::organizationName;
        if (n >= 3 && (ws[1] == u"of" || ws[1] == u"for")) {
            if (organisationOfHeads().contains(first))
                return NameType::organizationName;
            if (placeFirstWords().contains(first))
                return NameType::placeName;
        }
        if (n >= 2 && (placeLastWords().contains(last) || placeFirstWords().contains(first)))
            return NameType::placeName;
        switch (properKind(ws.join(QLatin1Char(' ')))) {
        case Proper::person:
            return NameType::personalName;
        case Proper::place:
            return NameType::placeName;
        case Proper::organisation:
            return NameType::organizationName;
        case Proper::other:
            return std::nullopt;
        case Proper::none:
            break;
        }
        if (FirstNames::contains(first) && n <= 4)
            return NameType::personalName;
        // Initials before a surname ("A.M. Kuchling", "J. Smith"): single letters, each with its
        // full stop (a person's run is checked for those), then one or two words that are not
        // ordinary words, or a surname the lexicon knows ("Smith").
        qsizetype initials = 0;
        while (initials < n && ws[initials].size() == 1)
            ++initials;
        if (initials > 0 && n - initials >= 1 && n - initials <= 2 && (!dictionary(last) || surname(last)))
            return NameType::personalName;
        const bool placed = placePrepositions().contains(previousLower);
        if (n == 1)
            return placed && !dictionary(first) ? std::optional<NameType>(NameType::placeName) : std::nullopt;
        // A known surname after a word that is not an ordinary one ("J. Smith", not "Internal Python").
        if (properKind(last) == Proper::person && !dictionary(first))
            return NameType::personalName;
        if (std::all_of(ws.begin(), ws.end(), dictionary))
            return std::nullopt;
        if (placed)
            return NameType::placeName;
        // Capitalised words the lexicon does not know, none of them ordinary: a person's name.
        if (n <= 4 && std::none_of(ws.begin(), ws.end(), [&](const QString &w) {
                return dictionary(w) && !nameParticles().contains(w);
            }))
            return NameType::personalName;
        return std::nullopt;
    };

    // Whether the units of a run can be a person's name: no word in capitals only, every single
    // letter an initial with its full stop, and a lone word not an ordinary word of the lexicon
    // ("Python", "Set", "Key" are things, however they are capitalised).
    auto canBePerson = [&](qsizetype from, qsizetype end) {
        for (qsizetype k = from; k < end; ++k) {
            if (units[k].allCaps)
                return false;
            if (units[k].text.size() == 1 && (k + 1 == end || gapBefore(k + 1) != Gap::stop))
                return false;
        }
        // A lone word that is ordinary, or an adjective ("Japanese", "Russian"), names no person.
        return end - from > 1 || (!dictionary(units[from].lower) && !m_lexicon->inIndex(units[from].lower, adjPos));
    };

    QList<NameTagger::Token> tokens;
    auto emitPlain = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            tokens.append({units[k].start, units[k].end - units[k].start, std::nullopt});
    };

    qsizetype i = 0;
    while (i < units.size()) {
        if (!nameWord(units[i])) {
            emitPlain(i, i + 1);
            ++i;
            continue;
        }
        // A title in front of a capitalised word makes what follows a person's name.
        bool personCue = false;
        if (personTitles().contains(units[i].lower) && i + 1 < units.size()) {
            const Gap gap = gapBefore(i + 1);
            if ((gap == Gap::space || gap == Gap::stop) && nameWord(units[i + 1])) {
                emitPlain(i, i + 1);
                ++i;
                personCue = true;
            }
        }
        // The run: capitalised words with spaces, initials' full stops, "&" or particles between.
        qsizetype end = i + 1;
        bool ampersand = false;
        while (end < units.size()) {
            const Gap gap = gapBefore(end);
            const bool stopAllowed = gap == Gap::stop && units[end - 1].text.size() == 1;
            // A first name at a line's end and a surname at the next line's start: a wrapped name.
            const QStringView between =
                QStringView(text).sliced(units[end - 1].end, units[end].start - units[end - 1].end);
            const bool wrapped = end == i + 1 && between.trimmed().isEmpty() && between.count(u'\n') == 1
                                 && FirstNames::contains(units[i].lower) && !dictionary(units[end].lower);
            if ((gap == Gap::space || stopAllowed || gap == Gap::ampersand || wrapped) && nameWord(units[end])) {
                ampersand = ampersand || gap == Gap::ampersand;
                ++end;
                continue;
            }
            const bool headed = end == i + 1 && (organisationOfHeads().contains(units[i].lower)
                                                 || placeFirstWords().contains(units[i].lower));
            const bool particle = nameParticles().contains(units[end].lower) || (headed && units[end].lower == u"for");
            if (gap == Gap::space && particle && units[end].text == units[end].lower
                && end + 1 < units.size() && gapBefore(end + 1) == Gap::space && nameWord(units[end + 1])) {
                const bool of = units[end].lower == u"of" || units[end].lower == u"for";
                if (!of || headed) {
                    end += 2;
                    continue;
                }
            }
            break;
        }

        qsizetype from = i;
        QString previousLower = i > 0 && gapBefore(i) == Gap::space ? units[i - 1].lower : QString();
        std::optional<NameType> kind;
        if (personCue) {
            kind = NameType::personalName;
        } else if (ampersand) {
            kind = NameType::organizationName; // "Marks & Spencer"
        } else {
            // At a sentence's start a capital says nothing: an ordinary word there is left out,
            // unless the run's last word marks it as an organisation or a place.
            while (from < end) {
                QStringList ws;
                for (qsizetype k = from; k < end; ++k)
                    ws.append(units[k].lower);
                const bool marked = ws.size() >= 2
                                    && (organisationEnds().contains(ws.back()) || placeLastWords().contains(ws.back()));
                const bool initial = units[from].text.size() == 1 && from + 1 < end && gapBefore(from + 1) == Gap::stop;
                if (units[from].sentenceInitial && from == i && !marked && !initial && dictionary(ws.front())) {
                    if (ws.size() == 1)
                        break;
                    const QString &w = ws.front();
                    if (!FirstNames::contains(w) && !organisationOfHeads().contains(w) && !placeFirstWords().contains(w)) {
                        previousLower = w;
                        ++from;
                        continue;
                    }
                }
                // Particles and ampersands never start or end a name.
                kind = classify(ws, previousLower);
                break;
            }
        }
        if (kind == NameType::personalName && from < end && !(personCue && from == i) && !canBePerson(from, end))
            kind.reset();
        if (kind && from < end && end - from >= 3
            && std::all_of(units.begin() + from, units.begin() + end, [](const Unit &u) { return u.allCaps; }))
            kind.reset(); // a line in capitals ("LATIN SMALL LETTER") names nothing
        if (kind && from < end && end - from == 1 && units[from].text.size() == 1)
            kind.reset(); // a single letter is never a name
        // A lone word in capitals after "in" or "into" is a format or an abbreviation ("in XML",
        // "into PEM"), a place only when the lexicon knows it as one ("in the USA").
        if (kind == NameType::placeName && end - from == 1 && units[from].allCaps
            && properKind(units[from].lower) != Proper::place)
            kind.reset();
        emitPlain(i, from);
        if (kind && from < end)
            tokens.append({units[from].start, units[end - 1].end - units[from].start, kind});
        else
            emitPlain(from, end);
        i = end;
    }
    return tokens;
}
