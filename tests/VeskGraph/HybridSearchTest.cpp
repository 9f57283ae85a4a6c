#include "VeskGraph/PondStore.h"
#include "VeskGraph/SearchHit.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <map>
#include <set>

using Db::Connection;

namespace {

class HybridSearchTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<PondStore> store = PondStore::open(dir.filePath(QStringLiteral("pond.sqlite")));

    // Stores one document with the given passages and returns their ids in order.
    std::vector<qint64> add(const QString &path, const std::vector<PondChunk> &chunks)
    {
        PondDocument d;
        d.path = path;
        d.folder = QStringLiteral("/ponds/a");
        d.title = QStringLiteral("Title of ") + path;
        d.contentHash = QString(64, QLatin1Char('a'));
        d.modifiedAt = d.ingestedAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4), Qt::UTC);
        const qint64 documentId = *store->saveDocument(d, chunks).id;
        return store->db->read([documentId](Connection &c) {
            Db::Statement s = c.prepare("SELECT id FROM chunks WHERE document_id = ? ORDER BY ord");
            s.bindAll(documentId);
            std::vector<qint64> ids;
            while (s.step())
                ids.push_back(s.value<qint64>(0));
            return ids;
        });
    }
    static PondChunk chunk(const QString &text, std::optional<std::vector<float>> embedding = std::nullopt,
                           std::optional<int> page = std::nullopt)
    {
        return PondChunk{0, page, text, 1, std::move(embedding)};
    }
    static std::vector<qint64> idsOf(const std::vector<SearchHit> &hits)
    {
        std::vector<qint64> ids;
        for (const auto &hit : hits)
            ids.push_back(hit.chunkId);
        return ids;
    }
};

const std::vector<float> east{1, 0};

} // namespace

TEST(FtsQuery, WordsBecomeQuotedTermsAndTheLastOneAPrefix)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"tax-free rates (2024)", R"("tax" OR "free" OR "rates" OR "2024"*)"},
        {"contra", R"("contra"*)"},
        // A last word under three characters is taken as it is: as a prefix it would match most words.
        {"contract la", R"("contract" OR "la")"},
        {"x", R"("x")"},
        {R"(say "hi" NEAR(x) AND)", R"("say" OR "hi" OR "NEAR" OR "x")"},
        // Stop-words go when other words are there, in any case; a text of stop-words keeps them all.
        {"How do I turn a string like 2024-01-05 into a date object?",
         R"("turn" OR "string" OR "2024" OR "01" OR "05" OR "date" OR "object"*)"},
        {"Don't THE Pancakes", R"("Pancakes"*)"},
        // A stop-word at the end is left out, and the word before it is no prefix.
        {"pancakes with", R"("pancakes")"},
        {"To be, or NOT to be", R"("To" OR "be" OR "or" OR "NOT" OR "to")"},
        {"AND OR", R"("AND" OR "OR")"},
        {QString::fromUtf8("Zürich l'été"), QString::fromUtf8(R"("Zürich" OR "l" OR "été"*)")},
        // A letter with a combining mark is one character and stays inside its word.
        {QString::fromUtf8("cafe\u0301 au"), QString::fromUtf8("\"cafe\u0301\" OR \"au\"")},
        {"", ""},
        {QString::fromUtf8("  ?! … ,.;() \"\" *\n"), ""},
    };
    for (const auto &[text, query] : cases)
        EXPECT_EQ(PondStore::ftsQuery(text), query) << text.toStdString();
}

TEST_F(HybridSearchTest, PunctuationAloneReadsNothing)
{
    add("/a.txt", {chunk("alpha", east), chunk("beta", std::vector<float>{0.1f, 1})});
    int statements = 0;
    const auto count = [](unsigned, void *counter, void *, void *) {
        ++*static_cast<int *>(counter);
        return 0;
    };
    store->db->read([&](Connection &c) { sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, count, &statements); });
    statements = 0;

    EXPECT_TRUE(store->hybridSearch(QStringLiteral(" ?!-- () "), std::nullopt, 10).empty());
    EXPECT_EQ(statements, 0);

    // With a vector only the vector part runs: hits above the threshold, none with a snippet.
    const auto hits = store->hybridSearch(QStringLiteral(" ?!-- () "), east, 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].text, "alpha");
    EXPECT_EQ(hits[0].snippet, std::nullopt);
    EXPECT_DOUBLE_EQ(hits[0].score, 1.0 / 61);

    store->db->read([](Connection &c) { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); });
}

TEST_F(HybridSearchTest, PrefixFindsTheWholeWordWithItsDocument)
{
    const auto ids = add("/docs/deal.txt", {chunk("Nothing here"), chunk("The contract was signed", std::nullopt, 2)});
    add("/docs/other.txt", {chunk("Contraband is not a match for contract law? It is: both start with contra")});

    auto hits = store->hybridSearch(QStringLiteral("contra"), std::nullopt, 10);
    ASSERT_EQ(hits.size(), 2u);
    const auto deal = std::find_if(hits.begin(), hits.end(), [&](const SearchHit &h) { return h.chunkId == ids[1]; });
    ASSERT_NE(deal, hits.end());
    EXPECT_EQ(deal->documentId, *store->document(QStringLiteral("/docs/deal.txt"))->id);
    EXPECT_EQ(deal->title, "Title of /docs/deal.txt");
    EXPECT_EQ(deal->path, "/docs/deal.txt");
    EXPECT_EQ(deal->page, 2);
    EXPECT_EQ(deal->text, "The contract was signed");
    EXPECT_EQ(deal->snippet, QString::fromUtf8("The «contract» was signed"));
    EXPECT_GE(hits[0].score, hits[1].score);

    // The same search on the file opened read-only, as the tools that share a pond open it.
    auto readOnly = PondStore::openReadOnly(dir.filePath(QStringLiteral("pond.sqlite")));
    EXPECT_EQ(idsOf(readOnly->hybridSearch(QStringLiteral("CONTRA"), std::nullopt, 10)).size(), 2u);
    EXPECT_TRUE(store->hybridSearch(QStringLiteral("contractor"), std::nullopt, 10).empty());
}

TEST_F(HybridSearchTest, BothPartsAddUpAndTheSnippetComesFromFullText)
{
    const auto ids = add("/a.txt", {
                                       chunk("alpha beta", east),
                                       chunk("gamma", std::vector<float>{0.6f, 0.8f}),
                                       chunk("delta", std::vector<float>{0, 1}), // similarity 0
                                   });
    const auto hits = store->hybridSearch(QStringLiteral("alpha"), east, 10);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].chunkId, ids[0]);
    EXPECT_DOUBLE_EQ(hits[0].score, 2.0 / 61);
    EXPECT_EQ(hits[0].snippet, QString::fromUtf8("«alpha» beta"));
    EXPECT_EQ(hits[1].chunkId, ids[1]);
    EXPECT_DOUBLE_EQ(hits[1].score, 1.0 / 62);
    EXPECT_EQ(hits[1].snippet, std::nullopt);
}

TEST_F(HybridSearchTest, OnlySimilaritiesAboveTheThresholdCount)
{
    const float threshold = 0.2f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Stored as (similarity, 0), so the dot product with (1, 0) is the similarity itself.
    const std::vector<std::pair<float, bool>> cases = {
        {0.9f, true},
        {std::nextafter(threshold, 1.0f), true},
        {threshold, false},
        {0.1f, false},
        {-0.5f, false},
        {nan, false},
    };
    std::vector<PondChunk> chunks;
    for (const auto &[similarity, counts] : cases)
        chunks.push_back(chunk(QStringLiteral("passage %1").arg(chunks.size()), std::vector<float>{similarity, 0}));
    const auto ids = add("/a.txt", chunks);

    const auto hits = store->hybridSearch(QString(), east, 100);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].chunkId, ids[0]);
    EXPECT_DOUBLE_EQ(hits[0].score, 1.0 / 61);
    EXPECT_EQ(hits[1].chunkId, ids[1]);
    EXPECT_DOUBLE_EQ(hits[1].score, 1.0 / 62);
}

TEST_F(HybridSearchTest, LimitsCutTheFusedList)
{
    // 60 passages for the full-text part, 60 others for the vector part: each offers 50.
    std::vector<PondChunk> words, vectors;
    for (int i = 0; i < 60; ++i) {
        words.push_back(chunk(QStringLiteral("alpha word %1").arg(i)));
        vectors.push_back(chunk(QStringLiteral("vector %1").arg(i), std::vector<float>{1, float(i) / 100}));
    }
    add("/words.txt", words);
    add("/vectors.txt", vectors);

    EXPECT_TRUE(store->hybridSearch(QStringLiteral("alpha"), east, 0).empty());

    const auto all = store->hybridSearch(QStringLiteral("alpha"), east, 1000);
    ASSERT_EQ(all.size(), 100u);
    int withSnippet = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        withSnippet += all[i].snippet.has_value();
        if (i > 0) {
            EXPECT_GE(all[i - 1].score, all[i].score);
        }
    }
    EXPECT_EQ(withSnippet, 50);
    EXPECT_DOUBLE_EQ(all.back().score, 1.0 / 110);

    const auto seven = store->hybridSearch(QStringLiteral("alpha"), east, 7);
    ASSERT_EQ(seven.size(), 7u);
    for (std::size_t i = 0; i < seven.size(); ++i)
        EXPECT_DOUBLE_EQ(seven[i].score, all[i].score);
}

TEST_F(HybridSearchTest, PassageDeletedAfterTheVectorReloadIsNeverReturned)
{
    const auto ids = add("/a.txt", {chunk("alpha one", east), chunk("alpha two", east)});
    store->db->write([&](Connection &c) { c.execute("DELETE FROM chunks WHERE id = ?", ids[0]); });
    ASSERT_EQ(store->vectorCount(), 2); // the index still holds the deleted passage

    for (const auto &vector : {std::optional<std::vector<float>>(east), std::optional<std::vector<float>>()}) {
        const auto hits = store->hybridSearch(QStringLiteral("alpha"), vector, 10);
        EXPECT_EQ(idsOf(hits), std::vector<qint64>{ids[1]});
    }
}

TEST_F(HybridSearchTest, FailingFullTextReadThrows)
{
    add("/a.txt", {chunk("alpha", east)});
    store->db->write([](Connection &c) { c.executeScript("DROP TABLE chunks_fts"); });
    EXPECT_THROW(store->hybridSearch(QStringLiteral("alpha"), east, 10), Db::DatabaseError);
    // Without words nothing is read, so the vector part still answers.
    EXPECT_EQ(store->hybridSearch(QStringLiteral("..."), east, 10).size(), 1u);
}

TEST_F(HybridSearchTest, PassagesWithoutTheWordsFallBelowOnesHoldingAllOfThem)
{
    const std::vector<float> unit{1, 0, 0, 0};
    const auto ids = add("/a.txt", {
                                       chunk("alpha beta", std::vector<float>{0, 0, 0, 1}), // all words, no vector
                                       chunk("alpha", std::vector<float>{0, 1, 0, 0}),     // one word, liked second
                                       chunk("gamma", unit),                               // no word, liked first
                                       chunk("delta", std::vector<float>{0, 0, 1, 0}),     // no word, liked third
                                   });
    const std::vector<float> query{0.9f, 0.8f, 0.7f, 0};
    const auto hits = store->hybridSearch(QStringLiteral("alpha beta"), query, 10);
    EXPECT_EQ(idsOf(hits), (std::vector<qint64>{ids[1], ids[0], ids[2], ids[3]}));
    ASSERT_EQ(hits.size(), 4u);
    // The passage with one word keeps its fused lead; the liked passage without a word drops just
    // below the one holding all of them; the rest keep their fused scores.
    EXPECT_DOUBLE_EQ(hits[0].score, 2.0 / 62);
    EXPECT_DOUBLE_EQ(hits[1].score, 1.0 / 61);
    EXPECT_LT(hits[2].score, hits[1].score);
    EXPECT_DOUBLE_EQ(hits[2].score, 1.0 / 61);
    EXPECT_DOUBLE_EQ(hits[3].score, 1.0 / 63);
}

TEST_F(HybridSearchTest, WordsAsWrittenRankAboveTheirStemRelatives)
{
    // The stemmer makes "uninitiated" and "uninitialized" one word; the shorter passages that
    // repeat the relative rank first by bm25 alone, and the vector side likes them too.
    const auto relatives = add("/c/memory.txt", {chunk("Uninitialized memory: reading uninitialized memory is undefined.",
                                                       std::vector<float>{1, 0, 0}),
                                                 chunk("An uninitialized variable stays uninitialized until assigned.",
                                                       std::vector<float>{0.9f, 0.1f, 0})});
    const auto written = add("/guide.txt", {chunk("This guide to the language is written for the uninitiated, who have "
                                                  "never read a line of it and want to start from the beginning.",
                                                  std::vector<float>{0, 1, 0})});
    const auto unrelated = add("/other.txt", {chunk("Nothing of the kind here.", std::vector<float>{0.95f, 0, 0.1f})});
    const std::vector<float> likesRelatives{1, 0.05f, 0};

    struct Case {
        QString query;
        std::optional<std::vector<float>> vector;
    };
    const std::vector<Case> cases = {{"uninitiated", std::nullopt},
                                     {"Uninitiated", likesRelatives},
                                     {"the UNINITIATED ", likesRelatives}};
    for (const Case &c : cases) {
        const auto hits = store->hybridSearch(c.query, c.vector, 10);
        ASSERT_GE(hits.size(), 3u) << c.query.toStdString();
        EXPECT_EQ(hits[0].chunkId, written[0]) << c.query.toStdString();
        // The relatives still hold the word (through its stem): above any passage without it.
        const std::set<qint64> next{hits[1].chunkId, hits[2].chunkId};
        EXPECT_EQ(next, (std::set<qint64>{relatives[0], relatives[1]})) << c.query.toStdString();
        EXPECT_GT(hits[0].score, hits[1].score) << c.query.toStdString();
        for (std::size_t i = 2; i < hits.size(); ++i)
            EXPECT_GE(hits[i - 1].score, hits[i].score) << c.query.toStdString();
        if (c.vector) {
            ASSERT_EQ(hits.size(), 4u);
            EXPECT_EQ(hits[3].chunkId, unrelated[0]);
            EXPECT_GT(hits[2].score, hits[3].score) << c.query.toStdString();
        }
    }

    // Where no passage holds the word as written, every form keeps its own rank: the longer
    // passage holding the word once comes last.
    const auto hits = store->hybridSearch(QStringLiteral("uninitiation"), std::nullopt, 10);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[2].chunkId, written[0]);
}

TEST_F(HybridSearchTest, NearIdenticalPassagesOfOneDocumentGiveOneHit)
{
    const QString notice = QStringLiteral("Deprecated since version 3.11, will be removed in version 3.13: the aifc "
                                          "module is deprecated, see the deprecation notice for details.");
    const auto manual = add("/manual.pdf", {
                                               chunk(notice, std::nullopt, 1),
                                               chunk(QStringLiteral("The aifc module reads and writes audio files."), std::nullopt, 2),
                                               chunk(notice + QStringLiteral(" (page 7)"), std::nullopt, 7),
                                               chunk(notice.toUpper(), std::nullopt, 9),
                                           });
    const auto copy = add("/copy.pdf", {chunk(notice)});

    const auto hits = store->hybridSearch(QStringLiteral("aifc deprecated"), std::nullopt, 10);
    // One of the three notices of the manual (the best ranked), its other passage, and the notice
    // of the other document, which is a document of its own.
    ASSERT_EQ(hits.size(), 3u);
    std::map<qint64, int> perPassage;
    for (const SearchHit &hit : hits)
        ++perPassage[hit.chunkId];
    const int manualNotices = perPassage[manual[0]] + perPassage[manual[2]] + perPassage[manual[3]];
    EXPECT_EQ(manualNotices, 1);
    EXPECT_EQ(perPassage[manual[1]], 1);
    EXPECT_EQ(perPassage[copy[0]], 1);
    for (std::size_t i = 1; i < hits.size(); ++i)
        EXPECT_GE(hits[i - 1].score, hits[i].score);

    // The places of the passages left out go to the next ones: a limit of 2 still gives two hits.
    EXPECT_EQ(store->hybridSearch(QStringLiteral("aifc deprecated"), std::nullopt, 2).size(), 2u);
}

TEST_F(HybridSearchTest, InALargePondCommonWordsDoNotChooseTheCandidates)
{
    std::vector<PondChunk> filler;
    for (int i = 0; i < 1600; ++i)
        filler.push_back(chunk(QStringLiteral("common filler number %1").arg(i)));
    add("/filler.txt", filler);
    const auto only = add("/only.txt", {chunk("rare word only")});
    const auto both = add("/both.txt", {chunk("the common and the rare word together in a longer passage of text")});

    // The rare word chooses the candidates; the one holding the common word too comes first.
    auto hits = store->hybridSearch(QStringLiteral("common rare"), std::nullopt, 10);
    EXPECT_EQ(idsOf(hits), (std::vector<qint64>{both[0], only[0]}));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].snippet, QString::fromUtf8("the «common» and the «rare» word together in a longer passage of text"));

    // Every word common: the passages holding all of them.
    hits = store->hybridSearch(QStringLiteral("common filler"), std::nullopt, 10);
    ASSERT_EQ(hits.size(), 10u);
    for (const SearchHit &hit : hits)
        EXPECT_TRUE(hit.text.startsWith(QLatin1String("common filler number"))) << hit.text.toStdString();
    // A passage holding only a common word is no full-text candidate beside rarer words.
    hits = store->hybridSearch(QStringLiteral("filler together"), std::nullopt, 100);
    EXPECT_EQ(idsOf(hits), std::vector<qint64>{both[0]});
}

TEST_F(HybridSearchTest, AFixturePondPutsTheRightDocumentFirst)
{
    // A small pond of one-passage documents. Each passage has an axis of its own in the vectors,
    // so a query vector scripts the vector side: it likes the passages it names, best first, and
    // finds the others unrelated (similarity 0), whatever their words.
    const std::vector<std::pair<QString, QString>> documents = {
        {"/letters/hmrc.txt", "Dear Ms Olsen, HMRC has received your Self Assessment return for the tax year to "
                              "April. You owe nothing this time. Keep this letter with your records."},
        {"/letters/passport.txt", "Your passport renewal application has been received. Please allow three weeks "
                                  "for the new passport to arrive."},
        {"/letters/bank.txt", "Berliner Sparkasse: your new debit card will arrive by post. Activate it at any "
                              "cash machine."},
        {"/notes/words.txt", "Words I collected this winter: Flibbertigibbet, a silly and talkative person. Also "
                             "gallimaufry and snollygoster."},
        {"/notes/faq.txt", "How do I know it is done? How do I get out? It is like a loop: you go into it, and it "
                           "is over when it is over. Is it a good idea? It is, if you like it and do it right."},
        {"/notes/contacts.txt", "Lily Chen, piano teacher: lily.chen@example.org, lessons on Tuesdays. Dentist: "
                                "020 7946 0000."},
        {"/notes/recipes.txt", "Pancakes: 100 g flour, 2 eggs, 300 ml milk and a pinch of salt. Rest the batter "
                               "for half an hour."},
        {"/notes/garden.txt", "Plant the tulip bulbs in October, about three times their own depth, pointed end up."},
        {"/notes/travel.txt", "Train to Edinburgh on Friday at 08:30, platform 4. Hotel booked for two nights near "
                              "the castle."},
        {"/notes/car.txt", "The car goes in for its MOT on 12 March; the insurance renews in May."},
        {"/notes/reading.txt", "Books to read: Middlemarch, The Remains of the Day, Wolf Hall."},
        {"/notes/meeting.txt", "Meeting notes: the quarterly review moves to Thursday; bring the sales figures."},
        {"/books/hamlet.txt", "To be, or not to be, that is the question: whether 'tis nobler in the mind to "
                              "suffer the slings and arrows of outrageous fortune."},
        {"/python/exceptions.html", "Built-in Exceptions. In Python, all exceptions must be instances of a class "
                                    "that derives from BaseException. Programs may name their own exceptions."},
        {"/python/contents.html", "Contents: Introduction, Built-in Functions, Built-in Constants, Built-in Types, "
                                  "Built-in Exceptions, Text Processing Services, Binary Data Services."},
        {"/python/datetime.html", "datetime: basic date and time types. The datetime.strptime class method parses "
                                  "a date string according to a format and returns a datetime object."},
        {"/python/re.html", "re: regular expression operations. A pattern describes a set of strings; search "
                            "scans a string for the first place the pattern matches."},
        {"/python/shelve.html", "shelve: a persistent store of Python values in a file, kept between runs of a "
                                "program and opened like a dictionary."},
        {"/python/json.html", "json: encode Python values as JSON text and decode JSON documents back into Python "
                              "values."},
        {"/python/pathlib.html", "pathlib: object-oriented filesystem paths. A Path object offers methods to read, "
                                 "write and walk folders."},
        {"/python/random.html", "random: generate pseudo-random numbers, choose an element at random or shuffle a "
                                "sequence in place."},
        {"/python/csv.html", "csv: read and write tabular data as comma separated values, the format spreadsheets "
                             "export."},
        {"/python/logging.html", "logging: record messages of different severity to the console or a file with "
                                 "handlers and formatters."},
        {"/python/hashlib.html", "hashlib: secure hashes and message digests such as sha256 of bytes."},
        {"/python/tempfile.html", "tempfile: make temporary files and folders that are deleted when they are "
                                  "closed."},
        {"/manuals/latex.pdf", "Fonts and sizes: use textit for italics and large for bigger text in a LaTeX "
                               "document."},
        {"/manuals/tables.pdf", "Tables: the tabular environment sets columns apart with an ampersand and ends "
                                "rows with a double backslash."},
    };
    const std::size_t dimension = documents.size();
    std::map<QString, std::size_t> axisOf;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const auto &[path, text] = documents[i];
        std::vector<float> axis(dimension, 0.0f);
        axis[i] = 1.0f;
        axisOf[path] = i;
        add(path, {chunk(text, axis)});
    }
    const auto vectorLiking = [&](const std::vector<QString> &liked) -> std::optional<std::vector<float>> {
        if (liked.empty())
            return std::nullopt; // a pond without an embedder
        std::vector<float> query(dimension, 0.0f);
        float similarity = 0.9f;
        for (const QString &path : liked) {
            query[axisOf.at(path)] = similarity;
            similarity -= 0.1f;
        }
        return query;
    };

    struct Case {
        QString query;
        std::vector<QString> vectorLikes; // best first; none: full text alone
        QString first;
    };
    const std::vector<Case> cases = {
        // The one passage holding a rare word beats pages the vector side likes that lack it.
        {"HMRC", {"/python/exceptions.html", "/python/contents.html"}, "/letters/hmrc.txt"},
        {"Flibbertigibbet", {"/manuals/latex.pdf"}, "/notes/words.txt"},
        {"passport", {"/python/contents.html", "/letters/bank.txt"}, "/letters/passport.txt"},
        {"Lily piano teacher", {"/notes/recipes.txt", "/notes/meeting.txt"}, "/notes/contacts.txt"},
        // Stop-words do not decide a question; a question of stop-words alone still searches.
        {"How do I turn a string like 2024-01-05 into a date object?", {}, "/python/datetime.html"},
        {"to be or not to be", {}, "/books/hamlet.txt"},
        // Where the fusion already gets it right it still does.
        {"strptime", {"/python/datetime.html"}, "/python/datetime.html"},
        {"keep values between runs", {"/python/shelve.html", "/python/json.html"}, "/python/shelve.html"},
        {"remember things after a reboot", {"/python/shelve.html", "/python/json.html"}, "/python/shelve.html"},
    };
    for (const auto &[query, likes, first] : cases) {
        const auto hits = store->hybridSearch(query, vectorLiking(likes), 10);
        ASSERT_FALSE(hits.empty()) << query.toStdString();
        EXPECT_EQ(hits[0].path.toStdString(), first.toStdString()) << query.toStdString();
        for (std::size_t i = 1; i < hits.size(); ++i)
            EXPECT_GE(hits[i - 1].score, hits[i].score) << query.toStdString();
    }

    // Only the question's own words are marked in the snippets.
    const QStringList words = {"turn", "string", "2024", "01", "05", "date", "object"};
    const QRegularExpression marked(QString::fromUtf8("«([^»]*)»"));
    const auto hits =
        store->hybridSearch(QStringLiteral("How do I turn a string like 2024-01-05 into a date object?"), std::nullopt, 10);
    for (const auto &hit : hits) {
        for (const auto &match : marked.globalMatch(hit.snippet.value_or(QString()))) {
            const QString word = match.captured(1).toCaseFolded();
            EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const QString &w) { return word.startsWith(w); }))
                << hit.path.toStdString() << ": " << hit.snippet->toStdString();
        }
    }
}

// The stemming index finds "manufacturer" for "manufacturing"; the snippet marks only the query's
// word, its inflected forms and, for the word still being typed, the words it begins.
TEST_F(HybridSearchTest, SnippetsMarkTheQuerysWordsNotOtherWordsOfTheirStem)
{
    const auto other = add("/a/recall.txt", {chunk("The manufacturer recalled every car built that spring.")});
    const auto forms = add("/b/plant.txt", {chunk("Manufacturing moved abroad, and what was manufactured there cost less.")});
    struct Case {
        QString query;
        QString otherSnippet, formsSnippet;
    };
    const std::vector<Case> cases = {
        {"manufacturing", "The manufacturer recalled every car built that spring.",
         "«Manufacturing» moved abroad, and what was «manufactured» there cost less."},
        {"manufacturer recalled", "The «manufacturer» «recalled» every car built that spring.",
         "Manufacturing moved abroad, and what was manufactured there cost less."},
        // Still typing: the words the prefix begins are what the reader asked for so far.
        {"manufa", "The «manufacturer» recalled every car built that spring.",
         "«Manufacturing» moved abroad, and what was «manufactured» there cost less."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        std::map<qint64, QString> snippets;
        for (const SearchHit &hit : store->hybridSearch(c.query, std::nullopt, 10))
            snippets[hit.chunkId] = hit.snippet.value_or(QString());
        EXPECT_EQ(snippets[other[0]], c.otherSnippet);
        EXPECT_EQ(snippets[forms[0]], c.formsSnippet);
    }
}

TEST(SearchHitJson, KeysInOrderAndAbsentFieldsLeftOut)
{
    SearchHit hit{7, 3, "Deal", "/docs/deal.pdf", 2, "The contract", QString::fromUtf8("The «contract»"), 0.5};
    const QByteArray full = Json::encode(hit, Json::KeyStyle::asIs);
    EXPECT_EQ(full, QString::fromUtf8(R"({"chunkId":7,"documentId":3,"title":"Deal","path":"/docs/deal.pdf","page":2,)"
                                      R"("text":"The contract","snippet":"The «contract»","score":0.5})")
                        .toUtf8());
    EXPECT_EQ(Json::decode<SearchHit>(full, Json::KeyStyle::asIs), hit);

    SearchHit bare = hit;
    bare.page.reset();
    bare.snippet.reset();
    const QByteArray short_ = Json::encode(bare, Json::KeyStyle::asIs);
    EXPECT_EQ(short_, R"({"chunkId":7,"documentId":3,"title":"Deal","path":"/docs/deal.pdf","text":"The contract","score":0.5})");
    EXPECT_EQ(Json::decode<SearchHit>(short_, Json::KeyStyle::asIs), bare);

    EXPECT_THROW(Json::decode<SearchHit>(R"({"chunkId":7,"documentId":3,"title":"t","path":"p","text":"x"})",
                                         Json::KeyStyle::asIs),
                 Json::DecodeError);
}
