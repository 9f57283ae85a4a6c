#include "VeskGraph/Extraction.h"

#include "Base/Async.h"
#include "Base/Text.h"
#include "Platform/DataDetector.h"
#include "Platform/FirstNames.h"
#include "Platform/LanguageTagger.h"
#include "VeskCore/VeskService.h"
#include "VeskGraph/EntityName.h"
#include "VeskGraph/Masker.h"

#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace {

QSet<QString> wordSet(std::initializer_list<const char *> words)
{
    QSet<QString> set;
    for (const char *w : words)
        set.insert(QString::fromUtf8(w));
    return set;
}

const QSet<QString> &genericWords()
{
    static const QSet<QString> set = wordSet({"notes", "note", "draft", "untitled", "unit", "lease", "agreement",
                                              "invoice", "tenant", "landlord", "director", "chair", "board", "contract",
                                              "clause", "schedule", "appendix", "section", "page", "total", "subtotal",
                                              "payment", "rent", "from", "to", "dear", "regards"});
    return set;
}

const QSet<QString> &placeHeads()
{
    static const QSet<QString> set =
        wordSet({"road", "street", "st", "lane", "avenue", "ave", "way", "square", "quay", "close", "drive", "crescent",
                 "terrace", "park", "row", "hill", "court", "gardens", "place", "wharf"});
    return set;
}

const QSet<QString> &organisationHeads()
{
    static const QSet<QString> set = [] {
        QSet<QString> s = wordSet({"estates", "holdings", "group", "bank", "council", "university", "trust", "partners",
                                   "associates", "foundation", "agency", "ministry", "department", "hospital", "school",
                                   "college", "society", "authority"});
        s.unite(EntityName::companySuffixes());
        return s;
    }();
    return set;
}

const QSet<QString> &vagueWords()
{
    static const QSet<QString> set = wordSet({
        "thing", "things", "way", "time", "lot", "part", "use", "case", "example", "point", "number", "kind", "sort",
        "bit", "today", "tomorrow", "yesterday", "todo", "item", "items", "stuff", "people", "something", "anything",
        "everything", "nothing", "other", "same", "new", "old", "good", "first", "last", "next", "more", "most",
        "much", "many", "few", "own", "able", "sure", "data",
    });
    return set;
}

const QSet<QString> &genericAdjectives()
{
    static const QSet<QString> set = wordSet({
        "other", "others", "each", "every", "such", "own", "many", "several", "various", "certain", "some", "more",
        "most", "whole", "entire", "particular", "specific", "new", "same", "different", "main", "general", "real",
        "true", "big", "small", "great", "little",
    });
    return set;
}

const QSet<QString> &runStopWords()
{
    static const QSet<QString> set =
        wordSet({"vs", "and", "or", "the", "a", "an", "of", "in", "on", "for", "to", "with", "while", "about"});
    return set;
}

const QStringList personCandidates{QStringLiteral("Person")};
const QStringList organisationCandidates{QStringLiteral("Organization"), QStringLiteral("Company")};
const QStringList placeCandidates{QStringLiteral("Place"), QStringLiteral("Location")};
const QStringList dateCandidates{QStringLiteral("Date")};
const QStringList amountCandidates{QStringLiteral("Amount"), QStringLiteral("Money")};
const QStringList topicCandidates{QStringLiteral("Topic"), QStringLiteral("Concept"), QStringLiteral("Subject"),
                                  QStringLiteral("Theme")};

// Longer words come first among the alternatives: the first alternative that matches wins, so
// "$3 million" would otherwise end at "$3 m" and "450 euros" at "450 eur". Before a currency word
// the number is bounded, so that a long run of digits is not scanned again from each digit. Only
// a space or a tab parts a currency from its number: across a line break they are two cells.
const Text::Regex &moneyPattern()
{
    static const Text::Regex pattern(
        QStringLiteral(R"((?:[£$€¥]\h?\d[\d,]*(?:\.\d+)?(?:\h?(?:million|billion|bn|k|m))?|\d[\d,]{0,40}(?:\.\d{1,10})?\h?(?:pounds|dollars|euros|GBP|USD|EUR)))"),
        true);
    return pattern;
}

char32_t codePointAt(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1].unicode());
    return c;
}

// The code point that ends just before `i`.
char32_t codePointBefore(QStringView text, qsizetype i)
{
    const char16_t c = text[i - 1].unicode();
    if (QChar::isLowSurrogate(c) && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2].unicode(), c);
    return c;
}

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool holdsLineBreak(QStringView text)
{
    // A character whose first scalar is a line break: every UTF-16 unit that starts one is itself one.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isLineBreak(c.unicode()); });
}

bool startsUpper(QStringView word) { return !word.isEmpty() && QChar::isUpper(codePointAt(word, 0)); }

bool allLetters(QStringView word)
{
    if (word.isEmpty())
        return false;
    for (qsizetype i = 0; i < word.size();) {
        const char32_t c = codePointAt(word, i);
        if (!QChar::isLetter(c) && !QChar::isMark(c))
            return false;
        i += c > 0xFFFF ? 2 : 1;
    }
    return true;
}

// The text split at line feeds that stand alone as characters (a carriage return and line feed
// are one character and do not split), empty pieces left out.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && (text[i] != u'\n' || (i > 0 && text[i - 1] == u'\r')))
            continue;
        if (i > start)
            lines.append(text.sliced(start, i - start));
        start = i + 1;
    }
    return lines;
}

QString trimmedOf(QStringView text, const auto &strip)
{
    qsizetype from = 0, to = text.size();
    while (from < to && strip(text[from]))
        ++from;
    while (to > from && strip(text[to - 1]))
        --to;
    return text.sliced(from, to - from).toString();
}

struct PhraseWord {
    QString text;
    QString lemma;
    bool capitalised = false;
};

// Candidate phrases with how often and how strongly each was noted, in the order first noted.
class PhraseTable {
public:
    void note(const QString &phrase, int weight)
    {
        const QString trimmed = trimmedOf(phrase, [](QChar c) { return c.isSpace() || c.isPunct(); });
        const qsizetype length = Text::characterCount(trimmed);
        if (length < 3 || length > 60)
            return;
        const QString key = trimmed.toLower();
        if (vagueWords().contains(key))
            return;
        for (const char *marker : {"e.g", "i.e", "etc", "->"})
            if (key.contains(QLatin1String(marker)))
                return;
        if (auto it = m_index.constFind(key); it != m_index.constEnd()) {
            Entry &entry = m_entries[size_t(*it)];
            ++entry.count;
            entry.weight = std::max(entry.weight, weight);
            return;
        }
        m_index.insert(key, qsizetype(m_entries.size()));
        m_entries.push_back({trimmed, 1, std::max(weight, 0)});
    }

    QStringList best(int limit) const
    {
        std::vector<const Entry *> kept;
        for (const Entry &e : m_entries)
            if (e.weight > 0 || e.count > 2 || (e.count == 2 && Text::characterCount(e.display) > 5))
                kept.push_back(&e);
        std::stable_sort(kept.begin(), kept.end(), [](const Entry *a, const Entry *b) {
            return a->count + 2 * a->weight > b->count + 2 * b->weight;
        });
        QStringList out;
        for (size_t k = 0; k < kept.size() && out.size() < limit; ++k)
            out.append(kept[k]->display);
        return out;
    }

private:
    struct Entry {
        QString display;
        int count;
        int weight;
    };
    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
};

} // namespace

const QSet<QString> &Extraction::leadingDateWords()
{
    static const QSet<QString> set = wordSet(
        {"from", "on", "by", "until", "till", "before", "after", "since", "of", "the", "dated", "between"});
    return set;
}

QString Extraction::stripLeadingWords(const QString &text, const QSet<QString> &words)
{
    QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    while (pieces.size() >= 2 && words.contains(pieces.first().toLower()))
        pieces.removeFirst();
    return pieces.join(QLatin1Char(' '));
}

std::optional<Extraction::CleanName> Extraction::cleanName(const QString &name, const QStringList &candidates)
{
    static const QString edgeCharacters = QStringLiteral(" ,.;:()'\"");
    const QString stripped = stripLeadingWords(name, leadingDateWords());
    const QString trimmed = trimmedOf(stripped, [](QChar c) { return c.isSpace() || isLineBreak(c.unicode()) || edgeCharacters.contains(c); });
    const QStringList words = Text::splitWords(trimmed.toLower());
    if (words.isEmpty() || Text::characterCount(trimmed) < 2)
        return std::nullopt;
    const bool allGeneric = std::all_of(words.begin(), words.end(), [](const QString &w) {
        return genericWords().contains(w) || EntityName::companySuffixes().contains(w) || EntityName::titleWords().contains(w);
    });
    if (allGeneric)
        return std::nullopt;
    QStringList chosen = candidates;
    if (words.size() >= 2) {
        if (placeHeads().contains(words.last()))
            chosen = placeCandidates;
        else if (organisationHeads().contains(words.last()))
            chosen = organisationCandidates;
    }
    return CleanName{trimmed, chosen};
}

QStringList Extraction::capitalisedRuns(const QString &line)
{
    // Words: runs of letters and apostrophes.
    QStringList words;
    QString current;
    for (qsizetype i = 0; i < line.size();) {
        const char32_t c = codePointAt(line, i);
        const qsizetype units = c > 0xFFFF ? 2 : 1;
        if (QChar::isLetter(c) || c == U'\'') {
            current += line.sliced(i, units);
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
        i += units;
    }
    if (!current.isEmpty())
        words.append(current);

    QStringList runs;
    QStringList run;
    auto keep = [&] {
        if (!run.isEmpty())
            runs.append(run.join(QLatin1Char(' ')));
        run.clear();
    };
    for (const QString &word : words) {
        if (startsUpper(word) && Text::characterCount(word) >= 3 && !runStopWords().contains(word.toLower()))
            run.append(word);
        else
            keep();
    }
    keep();
    runs.removeIf([](const QString &r) {
        const QString lower = r.toLower();
        return genericWords().contains(lower) || vagueWords().contains(lower);
    });
    return runs;
}

namespace {

// A name broken at a hyphen over two lines ("Addison-" and "Wesley"), written whole again.
QString joinedAtLineEnds(QString name)
{
    static const QRegularExpression broken(QStringLiteral("-\\s*[\\n\\r\\x{2028}\\x{2029}]\\s*"));
    return name.replace(broken, QStringLiteral("-"));
}

// A line after "#" in a listing that is made of code rather than words: an identifier or a file
// name ("See ldap.conf(5) for details", "Attr VSize VFree"), a word in lower case that English does
// not have, or capitals that are mostly no English words ("MYSQL PGSQL ORACLE"): a configuration
// file's comment or a command's output, not a heading.
bool codeHeading(const QString &heading, const LanguageTagger &tagger)
{
    int words = 0, foreignCapitals = 0;
    for (const LanguageTagger::Token &token : tagger.lexicalTokens(heading)) {
        if (token.start < 0 || token.length <= 0 || token.start + token.length > heading.size())
            continue;
        const QString word = heading.sliced(token.start, token.length);
        if (!std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); }))
            continue;
        ++words;
        const QString lower = word.toLower();
        if (token.code || (word == lower && !tagger.isDictionaryWord(word)))
            return true;
        if (word.size() >= 2 && word == word.toUpper() && !tagger.isDictionaryWord(lower))
            ++foreignCapitals;
    }
    return words >= 2 && 2 * foreignCapitals > words;
}

} // namespace

QStringList Extraction::topPhrases(const QString &text, int limit, const LanguageTagger &tagger)
{
    PhraseTable table;

    // Headings first, so that a heading's own spelling is the display of its key. A line after "#"
    // that holds a command's options or code's punctuation is a shell prompt or a comment in a
    // listing ("# nmap -A localhost", "# Completed on Wed Mar 16 22:06:32 2022"), not a heading.
    static const QString codePunctuation = QStringLiteral(":/\\=_@<>{}[]|$`~;");
    for (const QString &line : splitLines(text)) {
        if (!line.startsWith(u'#'))
            continue;
        qsizetype from = 0;
        while (from < line.size() && (line[from] == u'#' || line[from] == u' '))
            ++from;
        // The heading ends at the line's first break of another kind (a carriage return, a form
        // feed, a line separator): what follows it is no part of the heading's name.
        QString heading = line.sliced(from);
        heading.truncate(std::find_if(heading.cbegin(), heading.cend(), [](QChar c) { return isLineBreak(c.unicode()); })
                         - heading.cbegin());
        static const Text::Regex option(QStringLiteral(R"((?:^|\s)--?[A-Za-z])"), false);
        if (std::any_of(heading.begin(), heading.end(), [](QChar c) { return codePunctuation.contains(c); })
            || !option.matches(heading).empty() || codeHeading(heading, tagger))
            continue;
        table.note(heading, 3);
    }

    // Noun phrases: runs of nouns and adjectives, named by their lemmas.
    std::vector<PhraseWord> phrase;
    bool hyphenPending = false;
    auto flush = [&] {
        hyphenPending = false;
        while (phrase.size() >= 2 && genericAdjectives().contains(phrase.front().text.toLower()))
            phrase.erase(phrase.begin());
        if (!phrase.empty() && phrase.size() <= 4) {
            if (!(phrase.size() == 1 && Text::characterCount(phrase.front().text) < 5)) {
                QStringList lemmas;
                bool allCapitalised = true;
                for (const PhraseWord &w : phrase) {
                    lemmas.append(w.lemma);
                    allCapitalised = allCapitalised && w.capitalised;
                }
                const int weight = phrase.size() >= 2 ? (allCapitalised ? 2 : 1) : 0;
                table.note(lemmas.join(QLatin1Char(' ')), weight);
            }
        }
        phrase.clear();
    };

    qsizetype previousEnd = 0;
    for (const LanguageTagger::Token &token : tagger.lexicalTokens(text)) {
        if (token.start < previousEnd || token.length <= 0 || token.start + token.length > text.size())
            continue;
        if (holdsLineBreak(QStringView(text).sliced(previousEnd, token.start - previousEnd)))
            flush();
        previousEnd = token.start + token.length;
        const QString word = text.sliced(token.start, token.length);

        if (word == u"-" || word == u"\u2010") {
            const bool letterBefore = token.start > 0 && QChar::isLetter(codePointBefore(text, token.start));
            const qsizetype after = token.start + token.length;
            const bool letterAfter = after < text.size() && QChar::isLetter(codePointAt(text, after));
            if (!phrase.empty() && letterBefore && letterAfter)
                hyphenPending = true;
            else
                flush();
            continue;
        }
        if (hyphenPending && !phrase.empty()) {
            hyphenPending = false;
            if (allLetters(word) && (token.code || (word == word.toLower() && !tagger.isDictionaryWord(word)))) {
                flush(); // "default-le-ssl": a name of code, not a compound word
                continue;
            }
            if (allLetters(word)) {
                PhraseWord &last = phrase.back();
                last.text = last.text + u'-' + word;
                last.lemma = last.text.toLower();
                continue;
            }
        }
        if (token.wordClass == LanguageTagger::WordClass::other) {
            flush();
            continue;
        }
        const QString lower = word.toLower();
        // Code is no topic: identifiers, control words and tags ("getItem", "\\expandafter",
        // "</param>"), nor a word in lower case that English does not have ("endcsname", "tempa",
        // "ctypes"), which in these texts is almost always a program's name for something.
        if (token.code || (word == lower && !tagger.isDictionaryWord(word))) {
            flush();
            continue;
        }
        if (Text::characterCount(word) < 2 || vagueWords().contains(lower)) {
            flush();
            continue;
        }
        PhraseWord w;
        w.text = word;
        w.lemma = token.wordClass == LanguageTagger::WordClass::noun && !token.lemma.isEmpty() ? token.lemma.toLower() : lower;
        w.capitalised = startsUpper(word);
        phrase.push_back(std::move(w));
    }
    flush();
    return table.best(limit);
}

namespace {

// A name of two or more words whose last word names a building or a venue ("Suntory Hall",
// "Globe Theatre") and whose first word is no given name.
bool venueName(const QString &name)
{
    static const QSet<QString> venues = wordSet({"hall", "theatre", "theater", "arena", "stadium", "cathedral", "abbey",
                                                 "palace", "castle", "temple", "shrine", "opera"});
    const QStringList words = Text::splitWords(name.toLower());
    return words.size() >= 2 && venues.contains(words.last()) && !FirstNames::contains(words.first());
}

} // namespace

DeviceExtractor::DeviceExtractor(std::shared_ptr<const LanguageTagger> tagger) : m_tagger(std::move(tagger)) {}

int DeviceExtractor::parallelCalls() const { return std::max(1, QThread::idealThreadCount()); }

const LanguageTagger &DeviceExtractor::tagger() const { return m_tagger ? *m_tagger : *LanguageTagger::shared(); }

Findings DeviceExtractor::findings(const QString &written, const Ontology &ontology) const
{
    using namespace Extraction;
    Findings result;
    const std::vector<Ontology::Kind> &kinds = ontology.entityTypes;
    std::vector<Findings::Entity> &found = result.entities;
    if (written.isEmpty())
        return result;
    // A masked pond's passages hold a label where a detail was ("[Person] rang"): it names no
    // person, topic or title word, so every step reads blanks there.
    const QString text = PersonalDataMasker::blankLabels(written);

    // Names.
    for (const NameTagger::Token &token : tagger().nameTokens(text)) {
        if (!token.tag || token.start < 0 || token.length <= 0 || token.start + token.length > text.size())
            continue;
        const QStringList &family = *token.tag == NameTagger::NameType::personalName ? personCandidates
                                    : *token.tag == NameTagger::NameType::organizationName
                                        ? organisationCandidates
                                        : placeCandidates;
        const std::optional<CleanName> cleaned =
            cleanName(joinedAtLineEnds(Text::trimmedWhitespaceAndNewlines(QStringView(text).sliced(token.start, token.length))), family);
        if (!cleaned)
            continue;
        // The tagger has read a name's last word already: one it still calls a person's after
        // "Bank" or "Hill" is a person ("Tom Bank", "Mrs Rose Hill"), not the organisation or
        // place such a word ends elsewhere. A venue's word after a word that is no given name
        // makes a place of it ("Suntory Hall"; "Stuart Hall" stays a person). The tagger itself
        // keeps it a person's, so that a masker hides it all the same.
        const QStringList &candidates = &family != &personCandidates ? cleaned->candidates
                                        : venueName(cleaned->name)   ? placeCandidates
                                                                     : family;
        if (const std::optional<QString> kind = Ontology::matchKind(candidates, kinds))
            found.push_back({cleaned->name, *kind});
    }

    // Dates.
    if (const std::optional<QString> kind = Ontology::matchKind(dateCandidates, kinds)) {
        for (const DataDetector::Match &m : DataDetector(DataDetector::Date).matches(text)) {
            if (m.start < 0 || m.start + m.length > text.size())
                continue;
            // A date wrapped over two lines of a paragraph is still one ("4\nMarch 2024" from a
            // PDF): its name has one space there. Over an empty line it is two cells, no date.
            const QString written = m.text.trimmed();
            qsizetype breaks = 0; // a CR LF counts once
            for (qsizetype i = 0; i < written.size(); ++i)
                breaks += isLineBreak(written[i].unicode()) && !(i > 0 && written[i] == u'\n' && written[i - 1] == u'\r');
            if (breaks > 1)
                continue;
            const QString date = stripLeadingWords(written.simplified(), leadingDateWords());
            const bool digit = std::any_of(date.begin(), date.end(), [](QChar c) { return c.isDigit(); });
            if (digit && Text::characterCount(date) >= 6)
                found.push_back({date, *kind});
        }
    }

    // Amounts of money.
    if (const std::optional<QString> kind = Ontology::matchKind(amountCandidates, kinds)) {
        for (const Text::Regex::Match &m : moneyPattern().matches(text))
            found.push_back({text.sliced(m.start, m.end - m.start), *kind});
    }

    // Topics, then the capitalised runs of the first line (a passage's title line). A topic that is
    // also a name found here is kept as both: the graph store keeps one thing, the proper name.
    if (const std::optional<QString> kind = Ontology::matchKind(topicCandidates, kinds)) {
        // A phrase of two or more words that is only a part of a name found here ("hm revenue" of
        // "HM Revenue and Customs") is that name cut short, not a topic of its own.
        QStringList names;
        for (const Findings::Entity &e : found)
            names.append(QLatin1Char(' ') + Text::splitWords(e.name.toLower()).join(QLatin1Char(' ')) + QLatin1Char(' '));
        for (const QString &phrase : topPhrases(text, 6, tagger())) {
            const QStringList words = Text::splitWords(phrase.toLower());
            const QString inner = QLatin1Char(' ') + words.join(QLatin1Char(' ')) + QLatin1Char(' ');
            if (words.size() >= 2 && std::any_of(names.begin(), names.end(), [&inner](const QString &name) {
                    return name.size() > inner.size() && name.contains(inner);
                }))
                continue;
            found.push_back({phrase, *kind});
        }
        const QStringList lines = splitLines(text);
        if (!lines.isEmpty() && Text::characterCount(lines.first()) <= 120) {
            QSet<QString> named;
            for (const Findings::Entity &e : found)
                for (const QString &w : e.name.toLower().split(QLatin1Char(' ')))
                    named.insert(w);
            // Words of the line written as code ("UUID=JgFWU") make no run.
            QSet<QString> codeWords;
            for (const LanguageTagger::Token &t : tagger().lexicalTokens(lines.first()))
                if (t.code)
                    codeWords.insert(lines.first().sliced(t.start, t.length));
            for (const QString &run : capitalisedRuns(lines.first())) {
                // A run of function words ("This", "Into The") names nothing.
                const QStringList words = run.split(QLatin1Char(' '));
                if (std::all_of(words.begin(), words.end(), [this](const QString &w) { return tagger().isFunctionWord(w); }))
                    continue;
                if (std::any_of(words.begin(), words.end(), [&codeWords](const QString &w) { return codeWords.contains(w); }))
                    continue;
                if (!named.contains(run.toLower()))
                    found.push_back({run, *kind});
            }
        }
    }

    // Each (name, kind) once, where it was first found.
    QSet<Findings::Entity> seen;
    std::vector<Findings::Entity> unique;
    for (Findings::Entity &e : found)
        if (!seen.contains(e)) {
            seen.insert(e);
            unique.push_back(std::move(e));
        }
    found = std::move(unique);
    return result;
}

QCoro::Task<std::vector<Findings>> DeviceExtractor::extract(std::vector<QString> texts, Ontology ontology)
{
    const size_t count = texts.size();
    auto work = [this, texts = std::move(texts), ontology = std::move(ontology)]() {
        std::vector<Findings> out;
        out.reserve(texts.size());
        for (const QString &text : texts) {
            try {
                out.push_back(findings(text, ontology));
            } catch (const std::exception &) {
                out.emplace_back(); // a text the rules cannot read gives no findings
            }
        }
        return out;
    };
    std::vector<Findings> out;
    try {
        out = co_await Async::run(std::move(work));
    } catch (const std::exception &) {
        out.clear();
    }
    out.resize(count); // one (possibly empty) Findings per text, whatever happened
    co_return out;
}

QCoro::Task<std::vector<Findings>> CloudExtractor::extract(std::vector<QString> texts, Ontology ontology)
{
    std::vector<std::pair<QString, QString>> entityKinds;
    for (const Ontology::Kind &k : ontology.entityTypes)
        entityKinds.emplace_back(k.name, k.description);
    std::vector<std::pair<QString, QString>> relationKinds;
    for (const Ontology::Kind &k : ontology.relationTypes)
        relationKinds.emplace_back(k.name, k.description);

    const qint64 count = qint64(texts.size());
    // The labels a masked passage holds where its details were ("[Person]"): the service may read
    // one as a thing, which it is not.
    std::vector<QSet<QString>> labelsHeld(static_cast<size_t>(count));
    for (size_t k = 0; k < texts.size(); ++k)
        for (const QString &label : PersonalDataMasker::labels())
            if (texts[k].contains(u'[' + label + u']'))
                labelsHeld[k].insert(label);
    auto isHeldLabel = [&labelsHeld](qint64 chunk, const QString &name) {
        const QString label = PersonalDataMasker::labelNamed(name);
        return !label.isEmpty() && labelsHeld[size_t(chunk)].contains(label);
    };
    const GraphExtraction reply =
        co_await m_service->extractGraph(std::move(texts), std::move(entityKinds), std::move(relationKinds));

    std::vector<Findings> out(static_cast<size_t>(count));
    for (const GraphExtraction::Entity &e : reply.entities)
        if (e.chunk >= 0 && e.chunk < count && !isHeldLabel(e.chunk, e.name))
            out[size_t(e.chunk)].entities.push_back({e.name, e.type});
    for (const GraphExtraction::Relation &r : reply.relations)
        if (r.chunk >= 0 && r.chunk < count && !isHeldLabel(r.chunk, r.source) && !isHeldLabel(r.chunk, r.target))
            out[size_t(r.chunk)].relations.push_back({r.source, r.type, r.target});
    co_return out;
}
