/*
 * Loads the WordNet text files into hash tables and reduces inflected words to the base forms
 * found there. Reading runs in a fixed order: the data files show which words are written in lower
 * case and what capitalised nouns refer to, the index files use that to fill the word entries, and
 * the usage counts are then added to entries that exist. Irregular forms come last. Base form
 * lookup consults those irregular forms first, then suffix rules, and accepts a candidate only if
 * the index lists it for the wanted part of speech.
 */
#include "Platform/LanguageTaggerLexicon.h"

#include <QFile>

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

// Converts a word to the byte string used as a table key. A single character outside ASCII gives
// nothing rather than a partly converted key; case is left as it is, so callers must lower-case
// first.
std::optional<std::string> TaggerLexicon::asciiKey(const QString &word)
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

namespace TaggerLexicon {
namespace {

bool endsWith(const std::string &s, std::string_view suffix)
{
    // The size test must come first: for a shorter string the subtraction would wrap around and
    // substr would throw.
    return s.size() >= suffix.size() && std::string_view(s).substr(s.size() - suffix.size()) == suffix;
}

// A lexicon word: lower-case ASCII with spaces for underscores, without an adjective marker
// such as "(a)" or "(ip)".
std::string wordForm(QByteArrayView raw, bool *capitalised = nullptr)
{
    const qsizetype paren = raw.indexOf('(');
    // Only a parenthesis after the first character is cut off, so the form cannot become empty
    // here.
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

// Calls fn for each line that is not empty and does not start with a space, which is how WordNet
// marks its licence header. A file that cannot be opened yields no lines and no error.
template <typename Fn>
void forEachLine(const QString &path, Fn fn)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The views handed to fn point into this buffer, so anything kept beyond the call has to be
    // copied.
    const QByteArray all = file.readAll();
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype end = all.indexOf('\n', pos);
        // The last line may lack a newline; it then runs to the end of the buffer.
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
    // The index runs one past the last character so that the final field is also closed. Runs of
    // spaces give no empty fields, and reaching the limit ends the scan early.
    for (qsizetype i = 0; i <= line.size() && out.size() < limit; ++i) {
        if (i == line.size() || line[i] == ' ') {
            if (i > start)
                out.push_back(line.sliced(start, i - start));
            start = i + 1;
        }
    }
}

} // namespace
} // namespace TaggerLexicon

// The passes depend on each other: index lines need the senses and verb files gathered from the
// data lines, and counts are added only to words already entered.
LanguageTagger::Lexicon LanguageTagger::Lexicon::read(const QString &folder)
{
    using namespace TaggerLexicon;
    Lexicon lexicon;
    lexicon.words.reserve(220000);
    const char *posNames[] = {"noun", "verb", "adj", "adv"};
    std::vector<QByteArrayView> f;
    f.reserve(64);

    // Which words are written in lower case anywhere, and the senses of capitalised nouns.
    struct Sense {
        std::uint32_t offset;
        int lexFile;
        std::string abbreviation; // the form as written, when it is an abbreviation
    };
    // Two capitals or more, and no small letter or four letters at most: "EC", "NARA", "DoS".
    auto abbreviation = [](QByteArrayView raw) {
        int capitals = 0, small = 0;
        for (char c : raw) {
            // Compounds and forms with a marker are never treated as abbreviations.
            if (c == '_' || c == '(')
                return std::string();
            capitals += c >= 'A' && c <= 'Z';
            small += c >= 'a' && c <= 'z';
        }
        // "DoS" has two capitals, one small letter and a length of 3, so it is kept; "McCoy" also
        // has two capitals but is five long with small letters, so it gives an empty string.
        return capitals >= 2 && (small == 0 || raw.size() <= 4) ? std::string(raw.data(), size_t(raw.size()))
                                                                 : std::string();
    };
    std::unordered_map<std::string, std::vector<Sense>> capitalised;
    std::unordered_map<std::uint32_t, int> verbLexFiles; // a verb synset's lexicographer file by its offset
    capitalised.reserve(60000);
    for (int pos = 0; pos < 4; ++pos) {
        forEachLine(folder + QStringLiteral("/data.") + QLatin1String(posNames[pos]), [&](QByteArrayView line) {
            // Four fields are enough to learn the word count; the line is split again below, just
            // far enough to reach its words and not the pointers and gloss.
            fields(line, f, 4);
            if (f.size() < 4)
                return;
            const std::uint32_t offset = f[0].toUInt();
            const int lexFile = f[1].toInt();
            if (pos == verbPos)
                verbLexFiles[offset] = lexFile;
            bool ok = false;
            // The word count is hexadecimal: "0a" means ten words.
            const int wordCount = f[3].toInt(&ok, 16);
            if (!ok)
                return;
            fields(line, f, size_t(4 + 2 * wordCount));
            // Each word is followed by a number, so words sit at fields 4, 6, 8 and so on. The
            // second condition stops at the end of a line cut short.
            for (int k = 0; k < wordCount && size_t(5 + 2 * k) <= f.size(); ++k) {
                bool upper = false;
                std::string lower = wordForm(f[size_t(4 + 2 * k)], &upper);
                // One lower-case spelling in any part of speech is enough to make the word common.
                // Capitalised spellings are collected for nouns only.
                if (!upper)
                    lexicon.words[std::move(lower)].common = true;
                else if (pos == nounPos)
                    capitalised[std::move(lower)].push_back({offset, lexFile, abbreviation(f[size_t(4 + 2 * k)])});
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
                    // Stands when none of the offsets in the index line belongs to a capitalised
                    // sense.
                    Sense chosen = candidates.front();
                    bool primary = true; // no ordinary sense is used more
                    const size_t pointers = size_t(f[3].toInt());
                    // Sense offsets follow six fixed fields and the pointer symbols: with 3
                    // pointers they start at field 9. They are listed with the most used first, so
                    // the first match is the main capitalised sense, and each ordinary sense
                    // passed on the way clears "primary".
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
                    // If an ordinary sense comes first and a person second, the entry is still
                    // made, with properFirst false; a place or group in second position is
                    // dropped.
                    if (primary || kind == Proper::person) {
                        Entry &entry = lexicon.words[lemma];
                        entry.proper = kind;
                        entry.properFirst = primary;
                        if (!chosen.abbreviation.empty())
                            lexicon.abbreviations[lemma] = chosen.abbreviation;
                    }
                }
            }
            // A verb whose most used sense is one of communication or of social life (lexicographer
            // files 32 and 41): "say", "email", "meet", not "kick".
            if (pos == verbPos) {
                const size_t first = 6 + size_t(f[3].toInt());
                // A line that ends before its first offset is treated like an unknown verb.
                const auto file = first < f.size() ? verbLexFiles.find(f[first].toUInt()) : verbLexFiles.end();
                if (file != verbLexFiles.end() && (file->second == 32 || file->second == 41))
                    lexicon.words[lemma].personVerb = true;
            }
            // One bit per index file, in the order of posNames: a word listed as noun and verb
            // gets 1 + 2 = 3. This must stay the last use of the lemma, which is moved from.
            lexicon.words[std::move(lemma)].inIndex |= std::uint8_t(1u << pos);
        });
    }

    // Sense keys "lemma%type:..." with their tagged counts.
    forEachLine(folder + QStringLiteral("/cntlist.rev"), [&](QByteArrayView line) {
        fields(line, f, 3);
        if (f.size() < 3)
            return;
        const qsizetype percent = f[0].indexOf('%');
        // Skips keys without a lemma before the percent sign or without a type digit after it.
        if (percent <= 0 || percent + 1 >= f[0].size())
            return;
        const char type = f[0][percent + 1];
        // Types 3 and 5, adjectives and satellite adjectives, both count as adjectives.
        const Pos pos = type == '1' ? nounPos : type == '2' ? verbPos : type == '4' ? advPos : adjPos;
        // Uses find so that a count never creates a word. Counts of all senses add up: senses
        // tagged 5 and 3 times give 8.
        auto it = lexicon.words.find(wordForm(f[0].first(percent)));
        if (it != lexicon.words.end())
            it->second.count[pos] += f[2].toUInt();
    });

    // The order must match the Pos values, because base() picks the table by part of speech.
    // Adverbs have no table.
    const char *exceptionFiles[] = {"noun.exc", "verb.exc", "adj.exc"};
    for (size_t k = 0; k < 3; ++k) {
        forEachLine(folder + QLatin1Char('/') + QLatin1String(exceptionFiles[k]), [&](QByteArrayView line) {
            fields(line, f, 2);
            // Only the first base on a line is read, and emplace keeps the earlier entry when a
            // form is repeated.
            if (f.size() >= 2)
                lexicon.exceptions[k].emplace(wordForm(f[0]), wordForm(f[1]));
        });
    }
    return lexicon;
}

// Expects a lower-case word and returns nothing when neither it nor a reduced form is indexed for
// this part of speech.
std::optional<std::string> LanguageTagger::Lexicon::base(const std::string &lower, Pos pos) const
{
    using namespace TaggerLexicon;
    if (lower.empty())
        return std::nullopt;
    // Adverbs have no rules and no exception table, so this must return before the table is
    // chosen.
    if (pos == advPos)
        return inIndex(lower, advPos) ? std::optional<std::string>(lower) : std::nullopt;

    const auto &exc = exceptions[size_t(pos)];
    // An irregular form wins over everything below, but only if its base is indexed; otherwise the
    // suffix rules get their turn.
    if (auto it = exc.find(lower); it != exc.end() && inIndex(it->second, pos))
        return it->second;

    struct Rule {
        std::string_view suffix;
        std::string_view ending;
    };
    static constexpr Rule nounRules[] = {{"ses", "s"},   {"xes", "x"},   {"zes", "z"}, {"ches", "ch"},
                                         {"shes", "sh"}, {"men", "man"}, {"ies", "y"}, {"s", ""}};
    // The first rule that gives an indexed word wins, so the order matters: "hoping" is tried as
    // "hope" before "hop".
    static constexpr Rule verbRules[] = {{"ies", "y"}, {"es", "e"}, {"es", ""},   {"s", ""},
                                         {"ed", "e"},  {"ed", ""},  {"ing", "e"}, {"ing", ""}};
    static constexpr Rule adjRules[] = {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}};

    const bool self = inIndex(lower, pos);
    // Keeps the plural rule from cutting "glass" to "glas", or a two-letter word to a single
    // letter.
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
