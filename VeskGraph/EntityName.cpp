#include "VeskGraph/EntityName.h"

#include "Base/Text.h"
#include "Platform/DataDetector.h"
#include "Platform/FirstNames.h"

#include <QSet>
#include <QVarLengthArray>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace EntityName {

const QSet<QString> &titleWords()
{
    static const QSet<QString> words = {"mr", "mrs", "ms", "miss", "dr", "prof", "sir", "dame", "the"};
    return words;
}

const QSet<QString> &companySuffixes()
{
    static const QSet<QString> words = {"ltd",  "limited", "inc", "incorporated", "llc",     "llp",  "plc", "corp",
                                        "corporation", "co", "company", "gmbh", "sa", "ag", "bv", "pty"};
    return words;
}

QString fold(const QString &text)
{
    // Compatibility decomposition maps full-width and half-width forms to their ordinary forms and
    // splits accented letters, whose marks are then dropped.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out += c;
    }
    return out.toCaseFolded().normalized(QString::NormalizationForm_C);
}

bool topicKind(const QString &type)
{
    static const QSet<QString> kinds = {"Topic", "Concept", "Subject", "Theme"};
    return kinds.contains(type);
}

QString singular(const QString &word)
{
    // Only plain English plurals: a word with another letter, or too short to tell, is left alone.
    if (word.size() < 4 || !std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
        return word;
    if (word.endsWith(QLatin1String("ies")) && word.size() > 4)
        return word.chopped(3) + u'y'; // "libraries"
    for (const char *ending : {"sses", "ches", "shes", "xes", "zes"})
        if (word.endsWith(QLatin1String(ending)))
            return word.chopped(2); // "classes", "matches", "boxes"
    for (const char *ending : {"ss", "us", "is"})
        if (word.endsWith(QLatin1String(ending)))
            return word; // "class", "status", "analysis"
    return word.endsWith(u's') ? word.chopped(1) : word;
}

QString normalize(const QString &name, const QString &type, std::optional<int> yearIfMissing)
{
    if (type == QLatin1String("Date")) {
        if (auto day = isoDay(name, yearIfMissing))
            return *day;
    }
    QStringList words = Text::splitWords(fold(name));
    while (words.size() >= 2 && titleWords().contains(words.first()))
        words.removeFirst();
    if (type == QLatin1String("Organization")) {
        while (words.size() >= 2 && companySuffixes().contains(words.last()))
            words.removeLast();
    }
    // A topic in the plural is the same topic: "sockets" is kept as "socket", so that the two
    // are one thing rather than a pair to review.
    if (topicKind(type))
        for (QString &word : words)
            word = singular(word);
    return words.join(QLatin1Char(' '));
}

std::optional<QString> isoDay(const QString &text, std::optional<int> yearIfMissing)
{
    static const DataDetector detector(DataDetector::Date);
    for (const auto &match : detector.matches(text)) {
        const auto date = DataDetector::dateOf(match.text, QDate::currentDate(), yearIfMissing);
        if (!date || !date->isValid())
            return std::nullopt;
        return QString::asprintf("%04d-%02d-%02d", date->year(), date->month(), date->day());
    }
    return std::nullopt;
}

// The user-perceived characters, each in canonical form so that equivalent ones compare equal.
static std::vector<QString> characters(const QString &text)
{
    const QList<qsizetype> bounds = Text::characterBoundaries(text);
    std::vector<QString> out;
    out.reserve(std::size_t(std::max<qsizetype>(0, bounds.size() - 1)));
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i)
        out.push_back(text.mid(bounds[i], bounds[i + 1] - bounds[i]).normalized(QString::NormalizationForm_C));
    return out;
}

namespace {

// Jaro-Winkler over two sequences of characters that compare with ==.
template <typename Seq>
double jaroWinklerOf(const Seq &s, const Seq &t)
{
    const std::size_t n = std::size_t(s.size());
    const std::size_t m = std::size_t(t.size());
    const std::size_t longer = std::max(n, m);
    const std::ptrdiff_t window = longer <= 1 ? 0 : std::ptrdiff_t(longer / 2) - 1;

    // Names are short: their flags live on the stack.
    QVarLengthArray<bool, 128> matchedS(qsizetype(n), false), matchedT(qsizetype(m), false);
    std::size_t matches = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, std::ptrdiff_t(i) - window);
        const std::ptrdiff_t to = std::min<std::ptrdiff_t>(std::ptrdiff_t(i) + window, std::ptrdiff_t(m) - 1);
        for (std::ptrdiff_t j = from; j <= to; ++j) {
            if (!matchedT[j] && t[std::size_t(j)] == s[i]) {
                matchedS[qsizetype(i)] = true;
                matchedT[j] = true;
                ++matches;
                break;
            }
        }
    }
    if (matches == 0)
        return 0.0;

    std::size_t transpositions = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!matchedS[qsizetype(i)])
            continue;
        while (!matchedT[qsizetype(j)])
            ++j;
        if (s[i] != t[j])
            ++transpositions;
        ++j;
    }
    const double k = double(matches);
    const double jaro = (k / double(n) + k / double(m) + (k - 0.5 * double(transpositions)) / k) / 3.0;
    std::size_t prefix = 0;
    while (prefix < 4 && prefix < n && prefix < m && s[prefix] == t[prefix])
        ++prefix;
    return jaro + double(prefix) * 0.1 * (1.0 - jaro);
}

// Every character of an ASCII text without line breaks is one character as the user sees it.
bool plainAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

} // namespace

double jaroWinkler(const QString &a, const QString &b)
{
    if (plainAscii(a) && plainAscii(b))
        return jaroWinklerOf(QStringView(a), QStringView(b));
    return jaroWinklerOf(characters(a), characters(b));
}

namespace {

qsizetype lengthOf(const QString &text) { return plainAscii(text) ? text.size() : Text::characterCount(text); }

QString leadingCharacters(const QString &word, int count)
{
    if (plainAscii(word))
        return word.left(count);
    const QList<qsizetype> bounds = Text::characterBoundaries(word);
    return word.left(bounds.size() > count ? bounds[count] : word.size());
}

} // namespace

namespace {

bool personKind(const QString &type) { return type == QLatin1String("Person"); }

bool namedKind(const QString &type)
{
    static const QSet<QString> kinds = {"Organization", "Company", "Place", "Location"};
    return kinds.contains(type);
}

// Kinds whose names are never alike.
bool unlikenedKind(const QString &type) { return type == QLatin1String("Date") || type == QLatin1String("Amount"); }

// A word with British "our" spelt "or": "behaviour" → "behavior".
QString americanSpelling(QString word) { return word.replace(QLatin1String("our"), QLatin1String("or")); }

// A word's length in characters, tagged onto a key: `delta` shifts it for the look-ups of a word
// one character longer or shorter.
QString lengthTag(const QString &word, qsizetype delta = 0) { return QString::number(lengthOf(word) + delta); }

} // namespace

QStringList likenessKeys(const QString &normalized, const QString &type)
{
    const QStringList words = normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || unlikenedKind(type))
        return {};
    if (!personKind(type) && !namedKind(type)) {
        // A topic is alike only with a topic of as many words, each the same word in another number
        // or spelling, which keeps the word's first two letters once "our" is spelt "or".
        QString key = QStringLiteral("t:");
        for (const QString &word : words)
            key += leadingCharacters(americanSpelling(word), 2) + u'|';
        return {key};
    }
    const QString whole = words.join(QLatin1Char(' '));
    // The word that may differ is within one character of the other's length.
    if (words.size() == 1)
        return {QStringLiteral("n:") + whole, QStringLiteral("s:") + leadingCharacters(whole, 4) + u'|' + lengthTag(whole)};
    const QString &first = words.front(), &last = words.back();
    QStringList keys = {QStringLiteral("n:") + whole,
                        QStringLiteral("fl:") + first + u'|' + leadingCharacters(last, 2) + u'|' + lengthTag(last),
                        QStringLiteral("lf:") + last + u'|' + leadingCharacters(first, 2) + u'|' + lengthTag(first)};
    if (personKind(type))
        keys.append(QStringLiteral("fm:") + first + u'|' + last); // the same name with or without middle names
    return keys;
}

QStringList likenessPartLookups(const QString &normalized, const QString &type)
{
    if (!(personKind(type) || namedKind(type)))
        return {}; // topics are alike only with as many words
    const QStringList words = normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList lookups;
    for (qsizetype k = 1; k < words.size(); ++k) {
        lookups.append(QStringLiteral("n:") + words.first(k).join(QLatin1Char(' ')));
        lookups.append(QStringLiteral("n:") + words.last(k).join(QLatin1Char(' ')));
    }
    lookups.removeDuplicates();
    return lookups;
}

QStringList likenessLookups(const QString &normalized, const QString &type)
{
    QStringList lookups = likenessKeys(normalized, type);
    if (lookups.isEmpty() || !(personKind(type) || namedKind(type)))
        return lookups;
    const QStringList words = normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString &first = words.front(), &last = words.back();
    for (const qsizetype delta : {-1, 1}) {
        if (words.size() == 1) {
            lookups.append(QStringLiteral("s:") + leadingCharacters(first, 4) + u'|' + lengthTag(first, delta));
            continue;
        }
        lookups.append(QStringLiteral("fl:") + first + u'|' + leadingCharacters(last, 2) + u'|' + lengthTag(last, delta));
        lookups.append(QStringLiteral("lf:") + last + u'|' + leadingCharacters(first, 2) + u'|' + lengthTag(first, delta));
    }
    lookups.append(likenessPartLookups(normalized, type));
    lookups.removeDuplicates();
    return lookups;
}

namespace {

bool meets(const QStringList &lookups, const QStringList &keys)
{
    return std::any_of(lookups.begin(), lookups.end(), [&keys](const QString &key) { return keys.contains(key); });
}

bool sharesKey(const QString &a, const QString &b, const QString &type)
{
    return meets(likenessLookups(a, type), likenessKeys(b, type)) || meets(likenessLookups(b, type), likenessKeys(a, type));
}

// The words that carry a digit, in order: "python 3" and "python 2" name different things.
QStringList numbers(const QStringList &words)
{
    QStringList out;
    for (const QString &w : words)
        if (std::any_of(w.begin(), w.end(), [](QChar c) { return c.isDigit(); }))
            out.push_back(w);
    return out;
}

bool startsWithWords(const QStringList &longer, const QStringList &shorter)
{
    return std::equal(shorter.begin(), shorter.end(), longer.begin());
}

bool endsWithWords(const QStringList &longer, const QStringList &shorter)
{
    return std::equal(shorter.rbegin(), shorter.rend(), longer.rbegin());
}

// Whether two words are one word in another number or spelling: "package" and "packages",
// "backslash" and "backslashes", "behavior" and "behaviour", "global" and "globals".
bool sameWord(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString &shorter = a.size() <= b.size() ? a : b;
    const QString &longer = a.size() <= b.size() ? b : a;
    if (shorter.size() >= 3 && longer.startsWith(shorter)) {
        const QStringView rest = QStringView(longer).sliced(shorter.size());
        if (rest == u"s" || rest == u"es")
            return true;
    }
    if (shorter.size() >= 4 && longer.endsWith(QLatin1String("ies")) && shorter.endsWith(u'y')
        && QStringView(longer).chopped(3) == QStringView(shorter).chopped(1))
        return true; // "library" and "libraries"
    QString british = longer;
    british.replace(QLatin1String("our"), QLatin1String("or"));
    return british == shorter; // "behaviour" and "behavior"
}

qsizetype wordCount(QStringView text)
{
    qsizetype count = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c == u' ';
        count += !space && !inWord;
        inWord = !space;
    }
    return count;
}

bool sameWordsButSpelling(const QStringList &a, const QStringList &b)
{
    for (qsizetype k = 0; k < a.size(); ++k)
        if (!sameWord(a[k], b[k]))
            return false;
    return true;
}

} // namespace

bool likelySame(const QString &a, const QString &b, const QString &type)
{
    return sharesKey(a, b, type) && likelySameMeeting(a, b, type);
}

bool likelySameMeeting(const QString &a, const QString &b, const QString &type)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b
        || (!(plainAscii(a) && plainAscii(b))
            && a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C)))
        return false;
    if (unlikenedKind(type))
        return false;
    // Most candidates fail on their number of words or on their spelling as a whole: both are
    // looked at before the names are taken apart.
    const qsizetype countA = wordCount(a), countB = wordCount(b);
    const bool topic = !personKind(type) && !namedKind(type);
    if (topic && countA != countB)
        return false;
    if (!topic && countA == countB
        && (std::min(lengthOf(a), lengthOf(b)) < 5 || jaroWinkler(a, b) < 0.9))
        return false;
    const QStringList wordsA = a.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList wordsB = b.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (numbers(wordsA) != numbers(wordsB))
        return false;
    const qsizetype lengthA = lengthOf(a);
    const qsizetype lengthB = lengthOf(b);

    const bool aShorter = wordsA.size() < wordsB.size();
    const QStringList &shortWords = aShorter ? wordsA : wordsB;
    const QStringList &longWords = aShorter ? wordsB : wordsA;
    if (shortWords.size() < longWords.size() && std::min(lengthA, lengthB) > 2) {
        if (personKind(type)) {
            // "smith" ~ "john smith", "lee marvin" ~ "lee marvin jr", "john smith" ~ "john f smith".
            // A lone first name starts the full name it is short for: "wesley" is not "addison wesley".
            const bool firstName = shortWords.size() == 1 && FirstNames::contains(shortWords.front());
            if (startsWithWords(longWords, shortWords) || (!firstName && endsWithWords(longWords, shortWords)))
                return true;
            if (shortWords.size() >= 2 && shortWords.front() == longWords.front()
                && shortWords.back() == longWords.back())
                return true;
        } else if (namedKind(type) && startsWithWords(longWords, shortWords)) {
            return true; // "acme" ~ "acme widgets"
        }
    }
    if (wordsA.size() != wordsB.size())
        return false;
    if (!personKind(type) && !namedKind(type))
        return sameWordsButSpelling(wordsA, wordsB); // topics: "package" ~ "packages", not "current" ~ "currently"
    if (personKind(type)) {
        // Each word of a person's name is spelt almost as the other's: "jon" and "john", "dave" and
        // "david", not "wang" and "warkentin" after the same first name. A name and its form with an
        // "s" are different names: "robert" and "roberts", "edward" and "edwards".
        for (qsizetype k = 0; k < wordsA.size(); ++k) {
            const QString &x = wordsA[k], &y = wordsB[k];
            if (x == y)
                continue;
            const qsizetype longer = std::max(lengthOf(x), lengthOf(y)), shorter = std::min(lengthOf(x), lengthOf(y));
            if (longer - shorter > 1 || jaroWinkler(x, y) < 0.84)
                return false;
            if (x.size() + 1 == y.size() ? y.startsWith(x) && y.endsWith(u's')
                                         : y.size() + 1 == x.size() && x.startsWith(y) && x.endsWith(u's'))
                return false;
        }
    }
    return lengthA >= 5 && lengthB >= 5 && jaroWinkler(a, b) >= 0.9;
}

} // namespace EntityName
