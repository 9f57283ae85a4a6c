#include "GraphFixture.h"

namespace {

class GraphQueriesTest : public GraphFixture {
protected:
    static QStringList names(const std::vector<GraphEntity> &entities)
    {
        QStringList out;
        for (const GraphEntity &e : entities)
            out << e.name;
        return out;
    }
};

TEST_F(GraphQueriesTest, EntitySearchByKindAndFragment)
{
    const auto p = addDocument("Doc", 3);
    insertEntity("Organization", "Big ACME", "big acme", {}, {p[0], p[1], p[2]});
    insertEntity("Organization", "Widgets", "widgets", {"Acme Widgets", "W/Co"}, {p[0], p[1]});
    insertEntity("Person", "Ann", "ann", {}, {p[0]});
    insertEntity("Person", "Bob", "bob", {"Bobby", "Robert"}, {p[1]});

    struct Case {
        std::optional<QString> type;
        QString matching;
        int limit;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "", 10, {"Big ACME", "Widgets", "Ann", "Bob"}}, // most mentioned first, ties by name
        {std::nullopt, " \tacme  ", 10, {"Big ACME", "Widgets"}},     // name or alias, ASCII case ignored
        {std::nullopt, "acme\n", 10, {}},                              // a line break stays in the pattern
        {std::nullopt, "%", 10, {"Big ACME", "Widgets", "Ann", "Bob"}},
        {"Person", "%", 10, {"Ann", "Bob"}},
        {std::nullopt, "\",\"", 10, {"Widgets", "Bob"}}, // JSON punctuation between two aliases
        {std::nullopt, "W/Co", 10, {}},                   // the alias text holds W\/Co
        {"person", "", 10, {}},
        {"Person", "", 1, {"Ann"}},
        {std::nullopt, "", 0, {}},
        {std::nullopt, "'; DROP TABLE entities; --", 10, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.value_or("any").toStdString() + " / " + c.matching.toStdString());
        EXPECT_EQ(names(store->entities(c.type, c.matching, c.limit)), c.expected);
    }
    EXPECT_EQ(store->entityCount(), 4);
}

TEST_F(GraphQueriesTest, MentionsComeByTitleThenPassage)
{
    const auto b = addDocument("Beta", 2);
    const auto a = addDocument("Alpha", 2);
    const qint64 ann = insertEntity("Person", "Ann", "ann", {}, {b[1], a[1], b[0]});
    const auto mentions = store->mentions(ann, 10);
    std::vector<qint64> order;
    for (const Mention &m : mentions)
        order.push_back(m.chunkId);
    EXPECT_EQ(order, (std::vector<qint64>{a[1], b[0], b[1]}));
    EXPECT_EQ(mentions[0].title, "Alpha");
    EXPECT_EQ(mentions[0].text, "Alpha passage 1");
    EXPECT_EQ(mentions[0].path, "/pond/Alpha.txt");
    EXPECT_EQ(store->mentions(ann, 1).size(), 1u);
    EXPECT_TRUE(store->mentions(ann, 0).empty());
}

// The count of mentioning documents is the store's, however many mentions one document holds: the
// first 100 mentions (all in the first document by title) name one document of 102.
TEST_F(GraphQueriesTest, MentioningDocumentsAreCountedPastTheMentionLimit)
{
    std::vector<qint64> passages = addDocument("Doc 000", 120);
    for (int i = 1; i < 102; ++i)
        passages.push_back(addDocument(QStringLiteral("Doc %1").arg(i, 3, 10, QLatin1Char('0')), 1).front());
    const qint64 package = insertEntity("Topic", "package", "package", {}, passages);
    const qint64 lone = insertEntity("Topic", "mirror", "mirror", {}, {passages[5], passages[7]});
    const qint64 unmentioned = insertEntity("Topic", "kernel", "kernel", {}, {});

    EXPECT_EQ(store->mentions(package, 100).size(), 100u);
    EXPECT_EQ(store->mentioningDocumentCount(package), 102);
    EXPECT_EQ(store->mentioningDocumentCount(lone), 1);
    EXPECT_EQ(store->mentioningDocumentCount(unmentioned), 0);
    EXPECT_EQ(store->mentioningDocumentCount(-1), 0);
}

TEST_F(GraphQueriesTest, NeighbourhoodListsRelationsBeforeCoMentionsUpToTheLimit)
{
    const auto p = addDocument("Doc", 4);
    const qint64 e = insertEntity("Person", "Eve", "eve", {}, {p[0], p[1], p[2], p[3]});
    const qint64 x = insertEntity("Organization", "Xco", "xco", {}, {p[0], p[1], p[2], p[3]});
    const qint64 y = insertEntity("Place", "York", "york", {}, {p[0]});
    const qint64 z = insertEntity("Person", "Zed", "zed", {}, {p[1], p[2]});
    for (int i = 0; i < 3; ++i)
        relate(e, x, "works_for", p[std::size_t(i)]);
    relate(x, e, "employs", p[3]);
    relate(y, e, "home_of", p[0]);

    const auto all = store->neighbourhood(e, 10);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].edge, (GraphEdge{e, x, QString("works_for"), 3}));
    EXPECT_EQ(all[0].entity.name, "Xco");
    // The other two relation rows tie on their count.
    std::vector<GraphEdge> tied{all[1].edge, all[2].edge};
    EXPECT_TRUE(std::is_permutation(tied.begin(), tied.end(),
                                    std::vector<GraphEdge>{{x, e, QString("employs"), 1}, {y, e, QString("home_of"), 1}}.begin()));
    // Only Zed is a plain co-mention; Xco and York are already linked.
    EXPECT_EQ(all[3].edge, (GraphEdge{e, z, std::nullopt, 2}));

    const auto two = store->neighbourhood(e, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(two[0].edge.type && two[1].edge.type);
    EXPECT_TRUE(store->neighbourhood(e, 0).empty());
}

TEST_F(GraphQueriesTest, SubgraphEdgesFromRelationsAndSharedPassages)
{
    const auto p = addDocument("Doc", 4);
    const qint64 a = insertEntity("Person", "Ann", "ann", {}, {p[0], p[1], p[2]});
    const qint64 b = insertEntity("Person", "Bob", "bob", {}, {p[1], p[2]});
    const qint64 c = insertEntity("Person", "Cy", "cy", {}, {p[0]});
    const qint64 d = insertEntity("Place", "Dover", "dover", {}, {p[3]});
    relate(b, c, "knows", p[3]);

    Subgraph people = store->subgraph(QString("Person"), 10);
    EXPECT_EQ(names(people.entities), (QStringList{"Ann", "Bob", "Cy"}));
    ASSERT_EQ(people.edges.size(), 3u);
    EXPECT_EQ(people.edges[0], (GraphEdge{b, c, QString("knows"), 1}));
    // Co-mentions, most shared passages first, the smaller id as source.
    EXPECT_EQ(people.edges[1], (GraphEdge{a, b, std::nullopt, 2}));
    EXPECT_EQ(people.edges[2], (GraphEdge{a, c, std::nullopt, 1}));

    // Bob and Cy share a passage too: still one typed edge.
    store->db->write([&](Db::Connection &db) { db.execute("INSERT INTO mentions(entity_id, chunk_id) VALUES (?, ?)", c, p[1]); });
    people = store->subgraph(QString("Person"), 10);
    EXPECT_EQ(std::count_if(people.edges.begin(), people.edges.end(),
                            [&](const GraphEdge &e) { return std::min(e.source, e.target) == b && std::max(e.source, e.target) == c; }),
              1);

    const Subgraph places = store->subgraph(QString("Place"), 10);
    EXPECT_EQ(names(places.entities), QStringList{"Dover"});
    EXPECT_TRUE(places.edges.empty());
    EXPECT_EQ(store->subgraph(QString("Date"), 10), Subgraph{});
    EXPECT_EQ(d, idOf("Place", "Dover"));
}

TEST_F(GraphQueriesTest, DocumentLinksCountMentionsPerDocument)
{
    const auto a = addDocument("Alpha", 3);
    const auto b = addDocument("Beta", 1);
    const qint64 ann = insertEntity("Person", "Ann", "ann", {}, {a[0], a[2], b[0]});
    EXPECT_TRUE(store->documentLinks({}).empty());
    auto links = store->documentLinks({ann});
    std::sort(links.begin(), links.end(), [](const DocumentLink &x, const DocumentLink &y) { return x.document.title < y.document.title; });
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].document.title, "Alpha");
    EXPECT_EQ(links[0].weight, 2);
    EXPECT_EQ(links[1].weight, 1);
    EXPECT_EQ(links[1].entity, ann);
}

TEST_F(GraphQueriesTest, TimelineListsEachDatedMentionWithTheOtherNames)
{
    const auto p = addDocument("Diary", 3);
    insertEntity("Date", "1 May 2024", "2024-05-01", {}, {p[0], p[1]});
    insertEntity("Date", "someday", "someday", {}, {p[0]});
    insertEntity("Date", "March 2023", "2023-03-15", {}, {p[2]});
    insertEntity("Organization", "Acme", "acme", {}, {p[0]});
    insertEntity("Person", "Acme", "acme", {}, {p[0]});
    insertEntity("Person", "Bob", "bob", {}, {p[0]});
    insertEntity("Person", QString::fromUtf8("Émile"), "emile", {}, {p[0]});
    insertEntity("Organization", "AT|T", "at t", {}, {p[0]});

    const auto events = store->timeline(10);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].identity(), QStringLiteral("2023-03-15-%1").arg(p[2]));
    EXPECT_TRUE(events[0].with.isEmpty());
    const TimelineEvent &first = events[1].chunkId == p[0] ? events[1] : events[2];
    const TimelineEvent &second = events[1].chunkId == p[0] ? events[2] : events[1];
    EXPECT_EQ(first.day, "2024-05-01");
    EXPECT_EQ(first.label, "1 May 2024");
    EXPECT_EQ(first.title, "Diary");
    EXPECT_EQ(first.with, (QStringList{"AT|T", "Acme", "Bob", QString::fromUtf8("Émile")}));
    EXPECT_EQ(second.chunkId, p[1]);
    EXPECT_TRUE(second.with.isEmpty());
    EXPECT_EQ(store->timeline(1).size(), 1u);
}

TEST_F(GraphQueriesTest, EntitiesMentionedMatchSubstringsOfThreeOrMoreCharacters)
{
    const auto p = addDocument("Doc", 3);
    insertEntity("Person", "Ann", "ann", {}, {p[0], p[1], p[2]});
    insertEntity("Person", "Al", "al", {"Bo"}, {p[0], p[1]});
    insertEntity("Organization", "International Widgets", "international widgets", {"IBW"}, {p[0]});
    insertEntity("Place", QString::fromUtf8("Zürich"), "zurich", {}, {p[1]});
    insertEntity("Person", QString::fromUtf8("e\u0301e"), "ee", {}, {p[1]}); // two characters, three code units

    struct Case {
        QString text;
        int limit;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"What about the PLANNING of ibw?", 5, {"Ann", "International Widgets"}},
        {"al and bo walk", 5, {}},
        {QString::fromUtf8("Trip to ZÜRICH, e\u0301e"), 5, {QString::fromUtf8("Zürich")}},
        {"planning ibw", 1, {"Ann"}},
        {"planning", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(names(store->entitiesMentioned(c.text, c.limit)), c.expected);
    }
}

TEST_F(GraphQueriesTest, EntityCountOfAnUnreadableGraphIsZero)
{
    PondStore bare(Db::Database::openInMemory({}));
    EXPECT_EQ(bare.entityCount(), 0);
    EXPECT_THROW(bare.entities(std::nullopt, "", 10), Db::DatabaseError);
}

} // namespace
