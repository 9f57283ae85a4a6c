#include "VeskGraph/PondStore.h"

#include "Base/Text.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

using Db::Connection;
using Db::Statement;

namespace {

// Each part of the search offers at most this many passages.
constexpr int candidatesPerPart = 50;
// The rank constant of the fusion: the passage at position i of a list adds 1 / (60 + i).
constexpr double rankConstant = 60;
// A vector hit counts only when its similarity is strictly above this.
constexpr float minimumSimilarity = 0.2f;

// Words too common in English to tell passages apart. As prefix terms they would also match most
// other words ("a"* matches "and", "i"* matches "is" and "it"), so they would decide the full-text
// ranking of questions and fill the snippets with marks. Includes the pieces that contractions
// split into ("don't" gives "don" and "t").
bool isHybridSearchStopWord(const QString &word)
{
    static const QSet<QString> stopWords = [] {
        static const char *const list[] = {
            "a", "about", "above", "after", "again", "against", "all", "am", "an", "and", "any", "are",
            "as", "at", "be", "because", "been", "before", "being", "below", "between", "both", "but",
            "by", "can", "could", "did", "do", "does", "doing", "down", "during", "each", "few", "for",
            "from", "further", "had", "has", "have", "having", "he", "her", "here", "hers", "herself",
            "him", "himself", "his", "how", "i", "if", "in", "into", "is", "it", "its", "itself", "just",
            "like", "me", "more", "most", "my", "myself", "no", "nor", "not", "now", "of", "off", "on",
            "once", "only", "or", "other", "our", "ours", "ourselves", "out", "over", "own", "same",
            "she", "should", "so", "some", "such", "than", "that", "the", "their", "theirs", "them",
            "themselves", "then", "there", "these", "they", "this", "those", "through", "to", "too",
            "under", "until", "up", "very", "was", "we", "were", "what", "when", "where", "which",
            "while", "who", "whom", "why", "will", "with", "would", "you", "your", "yours", "yourself",
            "yourselves",
            // pieces of contractions
            "s", "t", "d", "ll", "m", "re", "ve", "don", "doesn", "didn", "isn", "aren", "wasn",
            "weren", "haven", "hasn", "hadn", "couldn", "shouldn", "wouldn",
        };
        QSet<QString> set;
        for (const char *word : list)
            set.insert(QLatin1String(word));
        return set;
    }();
    return stopWords.contains(word.toCaseFolded());
}

// A prefix term of fewer characters than this would stand for a large share of the vocabulary:
// slow to expand and matching almost anything.
constexpr qsizetype hybridSearchMinimumPrefix = 3;

// The query's words as quoted terms, stop-words left out unless every word is one. Each word
// matches itself (and, through the stemming tokenizer, its other forms); only the text's last
// word, the one that may still be being typed, also matches the longer words it begins.
QStringList hybridSearchTerms(const QString &text)
{
    QStringList words = Text::splitWords(text);
    const bool allStopWords = std::all_of(words.cbegin(), words.cend(), isHybridSearchStopWord);
    QStringList terms;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString word = words[i];
        if (!allStopWords && isHybridSearchStopWord(word))
            continue;
        word.remove(QLatin1Char('"'));
        const bool last = i == words.size() - 1;
        const bool prefix = last && Text::characterCount(word) >= hybridSearchMinimumPrefix;
        terms.append(QLatin1Char('"') + word + (prefix ? QLatin1String("\"*") : QLatin1String("\"")));
    }
    terms.removeDuplicates();
    return terms;
}

// A word as the full-text tokenizer reads it before stemming: case folded, accents and other
// combining marks removed.
QString hybridSearchFolded(const QString &word)
{
    QString folded = word.normalized(QString::NormalizationForm_KD);
    folded.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return folded.toCaseFolded();
}

// A query term as the user wrote it (folded), and whether it stands for the words it begins.
struct WrittenTerm {
    QString word;
    bool prefix = false;
};

// The words of the full-text terms, as written.
std::vector<WrittenTerm> hybridSearchWritten(const QStringList &terms)
{
    std::vector<WrittenTerm> written;
    for (const QString &term : terms) {
        const bool prefix = term.endsWith(QLatin1Char('*'));
        const QString word = term.mid(1, term.size() - (prefix ? 3 : 2)); // the quotes and the star
        written.push_back({hybridSearchFolded(word), prefix});
    }
    return written;
}

// Whether the text holds every term as written rather than only through a word of the same stem
// ("uninitialized" for "uninitiated"); a prefix term holds when a word begins with it.
bool hybridSearchHoldsAsWritten(const QString &text, const std::vector<WrittenTerm> &terms)
{
    const QStringList words = Text::splitWords(hybridSearchFolded(text));
    for (const WrittenTerm &term : terms) {
        const bool found = std::any_of(words.cbegin(), words.cend(), [&term](const QString &word) {
            return term.prefix ? word.startsWith(term.word) : word == term.word;
        });
        if (!found)
            return false;
    }
    return true;
}

// A folded word without its inflection (plural and possessive s, -ed, -ing, a final e), so that
// "manufacturing", "manufactured" and "manufactures" meet while "manufacturer", another word the
// stemmer gives the same stem, does not.
QString hybridSearchLemma(QString word)
{
    if (word.endsWith(QLatin1String("'s")) || word.endsWith(QStringLiteral("\u2019s")))
        word.chop(2);
    bool suffixed = false;
    if (word.size() > 4 && (word.endsWith(QLatin1String("ies")) || word.endsWith(QLatin1String("ied")))) {
        word.chop(3);
        word += QLatin1Char('y');
    } else if (word.size() > 4 && (word.endsWith(QLatin1String("sses")) || word.endsWith(QLatin1String("xes"))
                                   || word.endsWith(QLatin1String("ches")) || word.endsWith(QLatin1String("shes")))) {
        word.chop(2);
    } else if (word.size() > 3 && word.endsWith(QLatin1Char('s')) && !word.endsWith(QLatin1String("ss"))
               && !word.endsWith(QLatin1String("us")) && !word.endsWith(QLatin1String("is"))) {
        word.chop(1);
    } else if (word.size() > 5 && word.endsWith(QLatin1String("ing"))) {
        word.chop(3);
        suffixed = true;
    } else if (word.size() > 4 && word.endsWith(QLatin1String("ed"))) {
        word.chop(2);
        suffixed = true;
    }
    // "running" and "stopped" double their last consonant before the ending.
    if (suffixed && word.size() >= 3 && word.back() == word[word.size() - 2] && word.back().isLetter()
        && !QStringLiteral("aeioulsz").contains(word.back()))
        word.chop(1);
    if (word.size() > 3 && word.endsWith(QLatin1Char('e')))
        word.chop(1);
    return word;
}

// The snippet with marks only on the query's words as written, on their inflected forms, and on
// the words a prefix term begins. The stemming index also matches other words of the same stem
// ("manufacturer" for "manufacturing"); a mark tells the reader their word is here, so those are
// left unmarked.
QString hybridSearchMarkWritten(const QString &snippet, const std::vector<WrittenTerm> &terms)
{
    static const QRegularExpression mark(QStringLiteral("\u00AB([^\u00BB]*)\u00BB"));
    const auto written = [&terms](const QString &word) {
        const QString folded = hybridSearchFolded(word);
        const QString lemma = hybridSearchLemma(folded);
        return std::any_of(terms.begin(), terms.end(), [&](const WrittenTerm &term) {
            return folded == term.word || (term.prefix && folded.startsWith(term.word))
                || lemma == hybridSearchLemma(term.word);
        });
    };
    QString kept;
    qsizetype at = 0;
    for (const QRegularExpressionMatch &match : mark.globalMatch(snippet)) {
        kept += QStringView(snippet).mid(at, match.capturedStart() - at);
        const QString region = match.captured(1);
        // A region may hold several words (a term such as "2024-01-05" is read as a phrase).
        const QStringList words = Text::splitWords(region);
        const bool keep = written(region) || std::any_of(words.begin(), words.end(), written);
        kept += keep ? match.captured(0) : region;
        at = match.capturedEnd();
    }
    kept += QStringView(snippet).mid(at);
    return kept;
}

// A word found in this many passages or more weighs little in the bm25 ranking (its weight falls
// with the share of passages holding it), yet the full-text read scores every passage that holds
// it: in a pond of thousands of documents one such word costs more than all the rest of a search.
// Such words are left out of choosing and ranking the candidates when the query has rarer words;
// they still decide which candidates hold every word. Ponds of fewer passages never meet it.
constexpr int hybridSearchCommonPassages = 1500;

// Word trigrams of a passage, case folded, for telling near-identical passages apart.
std::unordered_set<QString> hybridSearchShingles(const QString &text)
{
    const QStringList words = Text::splitWords(text.toCaseFolded());
    std::unordered_set<QString> shingles;
    if (words.size() < 3) {
        shingles.insert(words.join(QLatin1Char(' ')));
        return shingles;
    }
    for (qsizetype i = 0; i + 2 < words.size(); ++i)
        shingles.insert(words[i] + QLatin1Char(' ') + words[i + 1] + QLatin1Char(' ') + words[i + 2]);
    return shingles;
}

// What a snippet shows, marks and elisions aside: two passages of one document whose snippets
// show the same words (the same paragraph, repeated or carried over from one passage into the
// next) would give the user the same hit twice.
QString hybridSearchExcerpt(QString snippet)
{
    snippet.remove(QChar(0x00AB)).remove(QChar(0x00BB)).remove(QChar(0x2026));
    return snippet.simplified().toCaseFolded();
}

// Passages of one document this alike (shared trigrams over all trigrams of the two) say the same
// thing: a sentence repeated on two pages, a notice at the head of every section. Neighbouring
// passages share only the piece carried over between them and stay far below this.
constexpr double hybridSearchLikeness = 0.7;

bool hybridSearchNearIdentical(const std::unordered_set<QString> &a, const std::unordered_set<QString> &b)
{
    if (a.empty() || b.empty())
        return a.empty() && b.empty();
    const auto &smaller = a.size() <= b.size() ? a : b;
    const auto &larger = a.size() <= b.size() ? b : a;
    std::size_t shared = 0;
    for (const QString &shingle : smaller)
        shared += larger.count(shingle);
    const std::size_t all = a.size() + b.size() - shared;
    return double(shared) >= hybridSearchLikeness * double(all);
}

} // namespace

QString PondStore::ftsQuery(const QString &text)
{
    return hybridSearchTerms(text).join(QLatin1String(" OR "));
}

std::vector<SearchHit> PondStore::hybridSearch(const QString &text, const std::optional<std::vector<float>> &vector,
                                               int limit)
{
    std::unordered_map<qint64, double> scores;
    std::unordered_map<qint64, QString> snippets;
    std::unordered_set<qint64> holdingEveryTerm;
    std::unordered_set<qint64> holdingAsWritten; // of those, the ones holding every term as written

    const QStringList terms = hybridSearchTerms(text);
    const std::vector<WrittenTerm> writtenTerms = hybridSearchWritten(terms);
    if (!terms.isEmpty()) {
        db->read([&](Connection &db) {
            // Which words choose and rank the candidates: in a large pond, the words that are not
            // common when the query has such words; all of them, taken together, when every word is
            // common; else every word, as alternatives.
            QString ranking = terms.join(QLatin1String(" OR "));
            bool rankingHoldsEveryTerm = terms.size() == 1;
            bool rankedBySome = false;
            if (terms.size() > 1) {
                Statement count = db.prepare("SELECT count(*) FROM (SELECT 1 FROM chunks_fts WHERE chunks_fts MATCH ? LIMIT ?)");
                QStringList selective;
                for (const QString &term : terms) {
                    count.bindAll(term, hybridSearchCommonPassages);
                    if (count.step() && count.value<int>(0) < hybridSearchCommonPassages)
                        selective.append(term);
                }
                if (selective.size() < terms.size()) {
                    if (!selective.isEmpty()) {
                        ranking = selective.join(QLatin1String(" OR "));
                        rankedBySome = true;
                    } else {
                        Statement together = db.prepare("SELECT 1 FROM chunks_fts WHERE chunks_fts MATCH ? LIMIT 1");
                        together.bindAll(terms.join(QLatin1String(" AND ")));
                        if (together.step()) {
                            ranking = terms.join(QLatin1String(" AND "));
                            rankingHoldsEveryTerm = true;
                        }
                    }
                }
            }
            Statement rows = db.prepare("SELECT rowid, snippet(chunks_fts, 0, '«', '»', '…', 24) AS snippet\n"
                                        "FROM chunks_fts WHERE chunks_fts MATCH ? ORDER BY bm25(chunks_fts) LIMIT ?");
            rows.bindAll(ranking, candidatesPerPart);
            std::vector<qint64> found; // best first
            while (rows.step()) {
                const qint64 id = rows.value<qint64>(0);
                found.push_back(id);
                snippets[id] = rows.value<QString>(1);
            }
            if (rankingHoldsEveryTerm) {
                holdingEveryTerm.insert(found.begin(), found.end());
            } else if (!found.empty()) {
                // Which of the candidates hold every term: the terms joined by AND, matched once
                // over the candidates' span of ids and kept where a candidate is named. Asking
                // the index for each candidate apart would set up every term (a prefix term's
                // every word) once per candidate.
                const std::unordered_set<qint64> candidates(found.begin(), found.end());
                const auto [first, last] = std::minmax_element(found.begin(), found.end());
                Statement complete = db.prepare("SELECT rowid FROM chunks_fts WHERE chunks_fts MATCH ? "
                                                "AND rowid >= ? AND rowid <= ?");
                complete.bindAll(terms.join(QLatin1String(" AND ")), *first, *last);
                while (complete.step()) {
                    const qint64 id = complete.value<qint64>(0);
                    if (candidates.contains(id))
                        holdingEveryTerm.insert(id);
                }
            }
            if (rankedBySome && !found.empty()) {
                // Ranked without the common words, a candidate holding them as well would have
                // come before one holding only the rarer words; it goes first again. Its snippet
                // marks every word of the query, read for the candidates alone.
                std::stable_partition(found.begin(), found.end(), [&](qint64 id) { return holdingEveryTerm.contains(id); });
                // One match over the candidates' span of ids; the snippet is made for the
                // candidates alone.
                QByteArray sql = "SELECT rowid, snippet(chunks_fts, 0, '«', '»', '…', 24) FROM chunks_fts "
                                 "WHERE chunks_fts MATCH ? AND rowid >= ? AND rowid <= ? AND +rowid IN (";
                for (std::size_t i = 0; i < found.size(); ++i) {
                    if (i > 0)
                        sql += ',';
                    sql += QByteArray::number(found[i]);
                }
                sql += ')';
                const auto [first, last] = std::minmax_element(found.begin(), found.end());
                Statement marked = db.prepare(sql.constData());
                marked.bindAll(terms.join(QLatin1String(" OR ")), *first, *last);
                while (marked.step())
                    snippets[marked.value<qint64>(0)] = marked.value<QString>(1);
            }
            if (!holdingEveryTerm.empty()) {
                // Of the candidates holding every term, those holding them as written take the
                // first of their places, those matched only through other forms of the words the
                // rest; the other candidates keep theirs.
                QByteArray sql = "SELECT id, text FROM chunks WHERE id IN (";
                bool firstId = true;
                for (const qint64 id : holdingEveryTerm) {
                    if (!firstId)
                        sql += ',';
                    firstId = false;
                    sql += QByteArray::number(id);
                }
                sql += ')';
                const std::vector<WrittenTerm> &written = writtenTerms;
                Statement texts = db.prepare(sql.constData());
                while (texts.step()) {
                    if (hybridSearchHoldsAsWritten(texts.value<QString>(1), written))
                        holdingAsWritten.insert(texts.value<qint64>(0));
                }
                std::vector<qint64> complete;
                for (const qint64 id : found)
                    if (holdingEveryTerm.contains(id))
                        complete.push_back(id);
                std::stable_partition(complete.begin(), complete.end(), [&](qint64 id) { return holdingAsWritten.contains(id); });
                auto next = complete.begin();
                for (qint64 &id : found)
                    if (holdingEveryTerm.contains(id))
                        id = *next++;
            }
            int position = 0;
            for (const qint64 id : found)
                scores[id] += 1.0 / (rankConstant + ++position);
        });
    }

    if (vector) {
        const auto nearest = vectors.withLock(
            [&vector](const VectorIndex &index) { return index.search(*vector, candidatesPerPart); });
        int position = 0;
        for (const auto &[id, similarity] : nearest) {
            ++position;
            // A similarity that is not a number fails this test too.
            if (similarity > minimumSimilarity)
                scores[id] += 1.0 / (rankConstant + position);
        }
    }

    // A passage holding every query word must not rank below one the full-text side did not match
    // (a passage holding none of the words, or one past its candidates), however much the vector
    // side likes that one: such passages are capped just below the lowest score of a passage
    // holding every word, keeping their own order. Capping the score rather than moving the hit
    // keeps scores falling in hit order, which the search across ponds merges by.
    // In the same way a passage matched only through other forms of the words stays below the
    // passages holding every word as written.
    double lowestWritten = std::numeric_limits<double>::infinity();
    for (qint64 id : holdingAsWritten)
        lowestWritten = std::min(lowestWritten, scores[id]);
    std::unordered_map<qint64, double> uncapped;
    for (qint64 id : holdingEveryTerm) {
        double &score = scores[id];
        if (!holdingAsWritten.contains(id) && score >= lowestWritten) {
            uncapped[id] = score;
            score = std::nextafter(lowestWritten, 0.0);
        }
    }
    double lowestComplete = std::numeric_limits<double>::infinity();
    for (qint64 id : holdingEveryTerm)
        lowestComplete = std::min(lowestComplete, scores[id]);
    std::vector<std::tuple<qint64, double, double>> fused; // id, score, score before the cap
    fused.reserve(scores.size());
    for (const auto &[id, score] : scores) {
        const bool capped = score >= lowestComplete && !snippets.contains(id);
        const auto before = uncapped.find(id);
        fused.emplace_back(id, capped ? std::nextafter(lowestComplete, 0.0) : score,
                           before == uncapped.end() ? score : before->second);
    }
    std::stable_sort(fused.begin(), fused.end(), [](const auto &a, const auto &b) {
        return std::tie(std::get<1>(a), std::get<2>(a)) > std::tie(std::get<1>(b), std::get<2>(b));
    });
    std::vector<std::pair<qint64, double>> ranked;
    ranked.reserve(fused.size());
    for (const auto &entry : fused)
        ranked.emplace_back(std::get<0>(entry), std::get<1>(entry));
    // Near-identical passages of one document give one hit, so a few more rows than the limit are
    // read to fill the places of those left out.
    const std::size_t wanted = std::size_t(std::max(limit, 0));
    ranked.resize(std::min(ranked.size(), wanted == 0 ? 0 : wanted * 2 + 10));
    if (ranked.empty())
        return {};

    // The ids are integers from the database and the index, so they are written into the statement.
    QByteArray sql = "SELECT c.id, c.document_id, c.page, c.text, d.title, d.path\n"
                     "FROM chunks c JOIN documents d ON d.id = c.document_id\n"
                     "WHERE c.id IN (";
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        if (i > 0)
            sql += ',';
        sql += QByteArray::number(ranked[i].first);
    }
    sql += ')';

    std::unordered_map<qint64, SearchHit> rows = db->read([&sql](Connection &db) {
        std::unordered_map<qint64, SearchHit> rows;
        Statement statement = db.prepare(sql.constData());
        while (statement.step()) {
            SearchHit hit;
            hit.chunkId = statement.value<qint64>(0);
            hit.documentId = statement.value<qint64>(1);
            hit.page = statement.value<std::optional<int>>(2);
            hit.text = statement.value<QString>(3);
            hit.title = statement.value<QString>(4);
            hit.path = statement.value<QString>(5);
            rows.emplace(hit.chunkId, std::move(hit));
        }
        return rows;
    });

    std::vector<SearchHit> hits;
    hits.reserve(wanted);
    std::vector<std::unordered_set<QString>> keptShingles;
    std::vector<QString> keptExcerpts;
    for (const auto &[id, score] : ranked) {
        if (hits.size() == wanted)
            break;
        auto row = rows.find(id);
        if (row == rows.end())
            continue; // deleted since the vector index was loaded, or between the two reads
        std::unordered_set<QString> shingles = hybridSearchShingles(row->second.text);
        const auto snippet = snippets.find(id);
        const QString excerpt = snippet == snippets.end() ? QString() : hybridSearchExcerpt(snippet->second);
        bool repeated = false;
        for (std::size_t kept = 0; kept < hits.size() && !repeated; ++kept) {
            if (hits[kept].documentId != row->second.documentId)
                continue;
            repeated = (!excerpt.isEmpty() && keptExcerpts[kept] == excerpt)
                || hybridSearchNearIdentical(keptShingles[kept], shingles);
        }
        if (repeated)
            continue; // the better-ranked one of its kind stands for it
        SearchHit hit = std::move(row->second);
        if (snippet != snippets.end())
            hit.snippet = hybridSearchMarkWritten(snippet->second, writtenTerms);
        hit.score = score;
        hits.push_back(std::move(hit));
        keptShingles.push_back(std::move(shingles));
        keptExcerpts.push_back(excerpt);
    }
    return hits;
}
