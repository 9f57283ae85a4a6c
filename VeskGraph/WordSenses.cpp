/*
 * Turns WordNet's text files into lookup tables and turns a word into weighted features by walking
 * them. The constructor runs read(), which fills the sense, exception and link tables for one part
 * of speech after another. features() then asks baseForms() for the dictionary forms of a word,
 * looks up their synonym groups and follows the links of each group upwards. The tables are joined
 * by key(), which packs part of speech and file offset into one number, so both the index and data
 * files must be read with the same numbering of parts of speech.
 */
#include "VeskGraph/WordSenses.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

// Both arrays are indexed by WordSenses::Pos and must keep its order; the names are also the file
// name endings, and the letters go into the feature keys.
const char *const posNames[] = {"noun", "verb", "adj", "adv"};
const char posLetters[] = {'n', 'v', 'a', 'r'};

int posOf(std::string_view letter)
{
    if (letter == "n")
        return 0;
    if (letter == "v")
        return 1;
    // "s" marks a satellite adjective. It shares the adjective number because its groups are in
    // data.adj too, so a link to it finds the key made when that file is read.
    if (letter == "a" || letter == "s")
        return 2;
    if (letter == "r")
        return 3;
    return -1;
}

// Calls `line` with every line of the file that is not part of its licence header.
template <typename Visit>
void forEachLine(const QString &path, Visit &&line)
{
    // A file that cannot be opened yields no lines, so its table just stays empty.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // The views passed to `line` point into `bytes` and die with it; a visitor must copy what it
    // keeps.
    std::string_view rest(bytes.constData(), std::size_t(bytes.size()));
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view text = rest.substr(0, end);
        // The last line may lack a newline; `rest` is then emptied, which ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The licence lines at the top begin with a space, which entries do not.
        if (!text.empty() && text.front() != ' ')
            line(text);
    }
}

std::vector<std::string_view> fields(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

std::uint32_t number(std::string_view text, int base = 10)
{
    std::uint32_t value = 0;
    // from_chars leaves `value` alone when it fails, so text that is not a number gives 0.
    std::from_chars(text.data(), text.data() + text.size(), value, base);
    return value;
}

// WordNet writes multi-word entries with underscores.
std::string wordForm(std::string_view text)
{
    std::string word(text);
    std::replace(word.begin(), word.end(), '_', ' ');
    return word;
}

bool endsWith(const std::string &word, std::string_view suffix)
{
    // Strictly longer, so that cutting off the suffix never leaves an empty word.
    return word.size() > suffix.size() && word.compare(word.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

QString WordSenses::defaultFolder() { return QStringLiteral("/usr/share/wordnet"); }

bool WordSenses::available(const QString &folder)
{
    return QFileInfo::exists(folder + QStringLiteral("/index.noun")) && QFileInfo::exists(folder + QStringLiteral("/data.noun"));
}

std::shared_ptr<const WordSenses> WordSenses::shared()
{
    // The static is initialised once, even when several threads arrive together. What it finds
    // then holds for the whole process: files installed later are not picked up.
    static const std::shared_ptr<const WordSenses> instance = std::make_shared<const WordSenses>(defaultFolder());
    return instance;
}

WordSenses::WordSenses(const QString &folder) { read(folder); }

void WordSenses::read(const QString &folder)
{
    for (int pos = 0; pos < posCount; ++pos) {
        const QString name = QLatin1String(posNames[pos]);
        // index.<pos>: lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt offsets...
        forEachLine(folder + QStringLiteral("/index.") + name, [&](std::string_view line) {
            const std::vector<std::string_view> f = fields(line);
            if (f.size() < 6)
                return;
            const std::uint32_t synsets = number(f[2]);
            const std::uint32_t pointers = number(f[3]);
            // Skips the four leading fields, the pointer symbols and two counts. With 2 pointers
            // the offsets start at field 8.
            const std::size_t first = 4 + pointers + 2;
            if (first + synsets > f.size())
                return;
            std::vector<std::uint32_t> offsets;
            // Only the first sensesPerWord offsets are kept, the commonest senses.
            for (std::uint32_t i = 0; i < synsets && i < std::uint32_t(sensesPerWord); ++i)
                offsets.push_back(number(f[first + i]));
            m_senses[std::size_t(pos)].emplace(wordForm(f[0]), std::move(offsets));
        });
        // data.<pos>: offset lex_filenum ss_type w_cnt(hex) [word lex_id]... p_cnt [symbol offset pos st]...
        forEachLine(folder + QStringLiteral("/data.") + name, [&](std::string_view line) {
            // The gloss after the bar is cut off, so its words are not split into fields.
            const std::vector<std::string_view> f = fields(line.substr(0, line.find('|')));
            if (f.size() < 4)
                return;
            const std::uint32_t words = number(f[3], 16);
            // Each word takes two fields. The count is hexadecimal: "0a" is 10 words, which puts
            // the pointer count at field 24.
            std::size_t at = 4 + 2 * std::size_t(words);
            if (at >= f.size())
                return;
            const std::uint32_t pointers = number(f[at++]);
            Links links;
            // A pointer takes four fields. The step is in the loop header so that `continue` also
            // moves on to the next pointer.
            for (std::uint32_t p = 0; p < pointers && at + 3 < f.size(); ++p, at += 4) {
                const std::string_view symbol = f[at];
                const int target = posOf(f[at + 2]);
                if (target < 0)
                    continue;
                const std::uint64_t to = key(target, number(f[at + 1]));
                // "&" joins similar adjectives and is treated as a step upwards only in the
                // adjective file.
                if (symbol == "@" || symbol == "@i" || (pos == adjective && symbol == "&"))
                    links.general.push_back(to);
                else if (symbol == "+" && std::find(links.related.begin(), links.related.end(), to) == links.related.end())
                    links.related.push_back(to);
            }
            if (!links.general.empty() || !links.related.empty())
                m_links.emplace(key(pos, number(f[0])), std::move(links));
        });
        // The first field is the irregular form, the others its base forms, as in "ran run".
        forEachLine(folder + QLatin1Char('/') + name + QStringLiteral(".exc"), [&](std::string_view line) {
            const std::vector<std::string_view> f = fields(line);
            for (std::size_t i = 1; i < f.size(); ++i)
                m_exceptions[std::size_t(pos)][wordForm(f[0])].push_back(wordForm(f[i]));
        });
    }
    m_loaded = !m_senses[noun].empty();
}

std::vector<std::string> WordSenses::baseForms(const std::string &word, int pos) const
{
    const auto &senses = m_senses[std::size_t(pos)];
    std::vector<std::string> forms;
    const auto add = [&](const std::string &form) {
        // Only forms found in the index get through, so features() can call at() on each of them
        // without a miss.
        if (senses.count(form) && std::find(forms.begin(), forms.end(), form) == forms.end())
            forms.push_back(form);
    };
    add(word);
    if (const auto found = m_exceptions[std::size_t(pos)].find(word); found != m_exceptions[std::size_t(pos)].end()) {
        for (const std::string &form : found->second)
            add(form);
    }
    // The suffix rules are a last resort: a word that is listed itself, or has a listed exception,
    // is not cut further.
    if (!forms.empty())
        return forms;
    // The detachment rules of WordNet's morphology, tried in order.
    static const std::vector<std::pair<std::string_view, std::string_view>> rules[] = {
        {{"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}},
        {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""}, {"ing", "e"}, {"ing", ""}},
        {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}},
        {},
    };
    // Rules may give non-words, which add() drops: "boxes" is tried as "boxe" and then as "box".
    for (const auto &[suffix, ending] : rules[pos]) {
        if (endsWith(word, suffix))
            add(word.substr(0, word.size() - suffix.size()) + std::string(ending));
    }
    return forms;
}

void WordSenses::features(const std::string &word, std::vector<Feature> &out) const
{
    if (!m_loaded || word.empty())
        return;
    const auto group = [](std::uint64_t k) {
        // Undoes key(): the high half picks the letter and the cast keeps the offset, so verb
        // offset 1234 becomes "s:v1234".
        return "s:" + std::string(1, posLetters[k >> 32]) + std::to_string(std::uint32_t(k));
    };
    std::vector<std::string> lemmas;
    for (int pos = 0; pos < posCount; ++pos) {
        for (const std::string &form : baseForms(word, pos)) {
            // A form found under several parts of speech gives its "l:" feature once, while its
            // senses are added for each.
            if (std::find(lemmas.begin(), lemmas.end(), form) == lemmas.end()) {
                lemmas.push_back(form);
                out.push_back({"l:" + form, 1.0});
            }
            const std::vector<std::uint32_t> &senses = m_senses[std::size_t(pos)].at(form);
            for (std::size_t rank = 0; rank < senses.size(); ++rank) {
                // The first sense weighs 1 and the second 0.5. For the second, related groups get
                // 0.25, general groups 0.3 and those one step higher 0.15. A group reached by
                // several paths is added once per path.
                const double weight = 1.0 / double(rank + 1);
                const std::uint64_t self = key(pos, senses[rank]);
                out.push_back({group(self), weight});
                const auto links = m_links.find(self);
                if (links == m_links.end())
                    continue;
                for (std::uint64_t related : links->second.related)
                    out.push_back({group(related), weight * 0.5});
                for (std::uint64_t general : links->second.general) {
                    out.push_back({group(general), weight * 0.6});
                    const auto above = m_links.find(general);
                    if (above == m_links.end())
                        continue;
                    for (std::uint64_t higher : above->second.general)
                        out.push_back({group(higher), weight * 0.3});
                }
            }
        }
    }
}
