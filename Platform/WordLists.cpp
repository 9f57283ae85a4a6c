/*
 * Answers whether a lower-case word is in a language's word list, and guesses the language of a
 * text from such answers. The lists are compressed text compiled into the program; a Table indexes
 * the block heads of one list, and a look-up binary-searches these heads and then decodes a single
 * block. smallWord tries the word as it stands, then possible singulars, then what follows an
 * elision. word adds the German nouns, and dictionaryVote counts its hits per language when vote
 * has given no answer.
 */
#include "Platform/WordLists.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace WordLists {

// Written by the build (make-word-lists.mjs): front-coded lines, sorted by their bytes.
#define VESK_WORD_TABLE(name)                                                                                          \
    extern const char *const name##Chunks[];                                                                           \
    extern const std::size_t name##ChunkCount;
// Declares englishChunks and englishChunkCount, and likewise for the lists below; the definitions
// must use the same names.
VESK_WORD_TABLE(english)
VESK_WORD_TABLE(german)
VESK_WORD_TABLE(germanNouns)
VESK_WORD_TABLE(french)
VESK_WORD_TABLE(spanish)
VESK_WORD_TABLE(italian)
VESK_WORD_TABLE(dutch)
VESK_WORD_TABLE(polish)
VESK_WORD_TABLE(portuguese)
#undef VESK_WORD_TABLE

namespace {

// A line's first character: '0' plus the bytes it shares with the line before.
constexpr char noShare = '0';

// One table: the chunks as written, and the heads of its blocks (the lines that share nothing),
// found in one pass over the text on first use. A block's lines may run on into the next chunk.
class Table {
public:
    // Keeps pointers into the chunk text and copies nothing, so the chunks must outlive the table.
    // Heads are collected in text order, which is the byte order that the binary search in
    // contains relies on.
    Table(const char *const *chunks, std::size_t count)
        : m_chunks(chunks)
        , m_count(count)
    {
        for (std::size_t c = 0; c < count; ++c)
            for (const char *line = chunks[c]; *line;) {
                const char *end = std::strchr(line, '\n');
                if (*line == noShare)
                    m_heads.push_back({c, line});
                line = end ? end + 1 : line + std::strlen(line);
            }
    }

    // Decodes lines from the chosen block's head until the key is met or passed. The lines "0hand"
    // and "3g" give "hand", then "han" plus "g", "hang". The cost is one binary search and at most
    // one block.
    bool contains(std::string_view key) const
    {
        // The last block whose head is not after the key.
        auto it = std::upper_bound(m_heads.begin(), m_heads.end(), key,
                                   [](std::string_view k, const Head &h) { return k < headWord(h.line); });
        // The key sorts before the first word of the list, or the list is empty.
        if (it == m_heads.begin())
            return false;
        --it;
        std::size_t chunk = it->chunk;
        const char *line = it->line;
        std::string word;
        for (bool first = true;; first = false) {
            // The chunk has ended but the block may not have: go on in the next one, keeping
            // `word`, since the next line may share bytes with it.
            if (!*line) {
                if (++chunk >= m_count)
                    return false;
                line = m_chunks[chunk];
            }
            if (!first && *line == noShare)
                return false; // the next block
            const char *end = std::strchr(line, '\n');
            const std::size_t shared = std::size_t(*line - noShare);
            // The count is the distance of the character from '0', so a count of ten would be
            // written ':'. The min keeps resize from padding the word with zero bytes.
            word.resize(std::min(shared, word.size()));
            word.append(line + 1, end - line - 1);
            const int order = std::string_view(word).compare(key);
            if (order == 0)
                return true;
            // Words only grow in byte order, so the key cannot come later.
            if (order > 0)
                return false;
            line = end + 1;
        }
    }

private:
    struct Head {
        std::size_t chunk;
        const char *line;
    };
    static std::string_view headWord(const char *line)
    {
        const char *end = std::strchr(line, '\n');
        return std::string_view(line + 1, end - line - 1);
    }

    const char *const *m_chunks;
    std::size_t m_count;
    std::vector<Head> m_heads;
};

// Each table is built when its language is first asked for, and only once even if several threads
// ask together. It is not changed afterwards, so look-ups need no lock.
const Table &table(Language language)
{
    switch (language) {
    case Language::english: { static const Table t(englishChunks, englishChunkCount); return t; }
    case Language::german: { static const Table t(germanChunks, germanChunkCount); return t; }
    case Language::french: { static const Table t(frenchChunks, frenchChunkCount); return t; }
    case Language::spanish: { static const Table t(spanishChunks, spanishChunkCount); return t; }
    case Language::italian: { static const Table t(italianChunks, italianChunkCount); return t; }
    case Language::dutch: { static const Table t(dutchChunks, dutchChunkCount); return t; }
    case Language::polish: { static const Table t(polishChunks, polishChunkCount); return t; }
    case Language::portuguese: { static const Table t(portugueseChunks, portugueseChunkCount); return t; }
    }
    Q_UNREACHABLE();
}

const Table &nounTable()
{
    static const Table t(germanNounsChunks, germanNounsChunkCount);
    return t;
}

// The key of a word: its UTF-8 with "'" for a typographic apostrophe.
QByteArray keyOf(QStringView lowerWord)
{
    QByteArray key = lowerWord.toUtf8();
    key.replace("\xE2\x80\x99", "'");
    return key;
}

// The word after an elided article, pronoun or preposition of French or Italian, or nothing.
std::optional<std::string_view> afterElision(Language language, std::string_view key)
{
    const std::size_t apostrophe = key.find('\'');
    // "l'" with nothing after the apostrophe is not an elision.
    if (apostrophe == std::string_view::npos || apostrophe + 1 >= key.size())
        return std::nullopt;
    static const std::array<std::string_view, 13> french{"l", "d", "j", "qu", "n", "s", "c", "m", "t",
                                                         "jusqu", "lorsqu", "puisqu", "quoiqu"};
    static const std::array<std::string_view, 11> italian{"l", "d", "un", "dell", "all", "nell", "sull",
                                                          "dall", "quell", "c", "po"};
    // The whole part before the first apostrophe must be in the list: "l'eau" gives "eau", but
    // "aujourd'hui" gives nothing, as "aujourd" is not listed. The result is a view into `key` and
    // lives no longer than its bytes.
    const std::string_view before = key.substr(0, apostrophe);
    const bool elided = language == Language::french
                            ? std::find(french.begin(), french.end(), before) != french.end()
                            : language == Language::italian && std::find(italian.begin(), italian.end(), before) != italian.end();
    return elided ? std::optional(key.substr(apostrophe + 1)) : std::nullopt;
}

// The singular forms a plural of a Romance language may have, for the lists that hold few plurals
// (Spanish "vecinos", Italian "condomini", French "travaux").
std::vector<std::string> singulars(Language language, std::string_view key)
{
    // Candidates only, some of which are no words at all; the caller looks each one up. Keys under
    // four bytes give none, and an accented letter counts as two bytes.
    std::vector<std::string> out;
    if (key.size() < 4)
        return out;
    const std::string k(key);
    auto chop = [&](std::size_t n, std::string_view add = {}) { out.push_back(k.substr(0, k.size() - n) + std::string(add)); };
    const char last = k.back();
    switch (language) {
    case Language::spanish:
    case Language::portuguese:
        // Spanish "ciudades" gives "ciudade" and "ciudad"; Portuguese "homens" gives "homen" and
        // "homem".
        if (last == 's') {
            chop(1);
            if (k.ends_with("es"))
                chop(2);
            if (language == Language::portuguese && k.ends_with("ns"))
                chop(2, "m");
        }
        break;
    case Language::french:
        if (last == 's' || last == 'x')
            chop(1);
        // "journaux" gives "journau" from the step above and "journal" here.
        if (k.ends_with("aux"))
            chop(3, "al");
        break;
    case Language::italian:
        // The ending does not tell which singular is meant, so "condomini" gives "condomino",
        // "condomine" and "condominio".
        if (last == 'i') {
            chop(1, "o");
            chop(1, "e");
            chop(1, "io");
        } else if (last == 'e') {
            chop(1, "a");
        }
        break;
    default:
        break;
    }
    return out;
}

} // namespace

// Goes from the cheapest test to the widest and stops at the first hit. `key` must stay alive to
// the end, because `k` and `rest` are views into it.
bool smallWord(Language language, QStringView lowerWord)
{
    if (lowerWord.isEmpty())
        return false;
    const QByteArray key = keyOf(lowerWord);
    const std::string_view k(key.constData(), key.size());
    const Table &t = table(language);
    if (t.contains(k))
        return true;
    for (const std::string &singular : singulars(language, k))
        if (t.contains(singular))
            return true;
    const std::optional<std::string_view> rest = afterElision(language, k);
    return rest && (t.contains(*rest) || stopWord(language, QString::fromUtf8(rest->data(), rest->size())));
}

bool germanNoun(QStringView lowerWord)
{
    if (lowerWord.isEmpty())
        return false;
    const QByteArray key = keyOf(lowerWord);
    return nounTable().contains(std::string_view(key.constData(), key.size()));
}

// Each word may score for several languages at once; the winner needs at least two hits and one
// and a half times those of the runner-up. Six against four passes (12 is not below 12), five
// against four does not (10 is below 12). A tie therefore gives nothing.
std::optional<Language> dictionaryVote(const QStringList &lowerWords)
{
    std::array<int, languageCount> hits{};
    int asked = 0;
    for (const QString &w : lowerWords) {
        if (w.size() < 2)
            continue;
        // One-character words are skipped without being counted; at most 200 others are looked up,
        // which bounds the work on a long text.
        if (++asked > 200)
            break;
        // The cast needs the Language values to run from 0 to languageCount - 1 without gaps.
        for (int l = 0; l < languageCount; ++l)
            hits[l] += word(Language(l), w);
    }
    const auto best = std::max_element(hits.begin(), hits.end()) - hits.begin();
    int second = 0;
    for (int l = 0; l < languageCount; ++l)
        if (l != best)
            second = std::max(second, hits[l]);
    // Most words of a text are words of many languages' lists ("a", "hotel", "radio").
    if (hits[best] < 2 || hits[best] * 2 < second * 3)
        return std::nullopt;
    return Language(best);
}

// The dictionaries are asked only when vote gives no language, since they cost look-ups in every
// list for each word.
std::optional<Language> language(const QStringList &lowerWords)
{
    const std::optional<Language> voted = vote(lowerWords);
    return voted ? voted : dictionaryVote(lowerWords);
}

// German nouns have a list of their own, so smallWord alone can miss them.
bool word(Language language, QStringView lowerWord)
{
    return smallWord(language, lowerWord) || (language == Language::german && germanNoun(lowerWord));
}

} // namespace WordLists
