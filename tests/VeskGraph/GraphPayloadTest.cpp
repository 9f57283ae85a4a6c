#include "GraphFixture.h"

#include "Base/Json.h"
#include "VeskGraph/GraphPayload.h"

namespace {

class GraphPayloadTest : public GraphFixture {
protected:
    int colorCalls = 0;
    std::function<QString(const QString &)> color = [this](const QString &type) {
        ++colorCalls;
        return QStringLiteral("#") + type.toLower();
    };

    Json::Value parsed(const GraphPayload &payload)
    {
        auto value = Json::parse(payload.json());
        EXPECT_TRUE(value.has_value());
        return value.value_or(Json::Value());
    }

    static PondDocument document(qint64 id, const QString &title)
    {
        PondDocument d;
        d.id = id;
        d.title = title;
        return d;
    }
};

TEST_F(GraphPayloadTest, EmptyGraphGivesTheEmptyTexts)
{
    addDocument("Notes", 1); // documents alone make no graph
    const GraphPayload all = GraphPayload::build(*store, std::nullopt, true, 120, color);
    EXPECT_TRUE(all.nodes.empty());
    EXPECT_TRUE(all.edges.empty());
    EXPECT_EQ(all.emptyText, "No graph yet: it grows as the vesk reads the pond's documents.");
    EXPECT_EQ(parsed(all)["emptyText"], "No graph yet: it grows as the vesk reads the pond's documents.");

    const GraphPayload filtered = GraphPayload::build(*store, QStringLiteral("Person"), false, 120, color);
    EXPECT_EQ(filtered.emptyText, "Nothing of that kind yet.");
    EXPECT_EQ(colorCalls, 0);

    const auto p = addDocument("Letter", 1);
    store->storeFindings(findings({{"Ann Lee", "Person"}}), p[0]);
    markAllGraphed();
    const GraphPayload some = GraphPayload::build(*store, std::nullopt, false, 120, color);
    EXPECT_FALSE(some.emptyText);
    EXPECT_FALSE(parsed(some).contains("emptyText"));
    // A kind with no entities while others exist.
    EXPECT_EQ(GraphPayload::build(*store, QStringLiteral("Place"), false, 120, color).emptyText,
              "Nothing of that kind yet.");
}

TEST_F(GraphPayloadTest, StoredGraphBecomesNodesEdgesAndDocuments)
{
    const auto letter = addDocument("Letter", 2);
    const auto memo = addDocument("Memo", 1);
    store->storeFindings(findings({{"Ann Lee", "Person"}, {"Acme", "Organization"}, {"London", "Place"}},
                                  {{"Ann Lee", "works_for", "Acme"}}),
                         letter[0]);
    store->storeFindings(findings({{"Ann Lee", "Person"}, {"London", "Place"}}), letter[1]);
    store->storeFindings(findings({{"Ann Lee", "Person"}}), memo[0]);
    markAllGraphed();
    const qint64 ann = idOf("Person", "Ann Lee");
    const qint64 acme = idOf("Organization", "Acme");
    const qint64 london = idOf("Place", "London");

    const GraphPayload off = GraphPayload::build(*store, std::nullopt, false, 120, color);
    ASSERT_EQ(off.nodes.size(), 3u);
    EXPECT_EQ(colorCalls, 3);
    EXPECT_EQ(off.nodes[0], (GraphPayload::Node{"e" + QString::number(ann), "Ann Lee", "entity", ann, "Person", 3, "#person"}));
    EXPECT_EQ(off.nodes[1].id, "e" + QString::number(london)); // 2 mentions
    EXPECT_EQ(off.nodes[2].color, "#organization");

    const auto edgeOf = [&](const GraphPayload &payload, qint64 a, qint64 b, bool stated) {
        for (const GraphPayload::Edge &e : payload.edges) {
            if (e.source == "e" + QString::number(a) && e.target == "e" + QString::number(b) && (e.stated == 1) == stated)
                return std::optional(e);
        }
        return std::optional<GraphPayload::Edge>();
    };
    EXPECT_EQ(edgeOf(off, ann, acme, true),
              (GraphPayload::Edge{"e" + QString::number(ann), "e" + QString::number(acme), 1, "works for", 1, "entity"}));
    const auto together = edgeOf(off, std::min(ann, london), std::max(ann, london), false);
    ASSERT_TRUE(together);
    EXPECT_EQ(together->weight, 2);
    EXPECT_FALSE(together->label);
    // A co-mention's JSON has no "label" key and "stated" 0.
    const Json::Value offJson = parsed(off);
    for (const auto &edge : offJson["edges"]) {
        if (edge["stated"] == 0)
            EXPECT_FALSE(edge.contains("label"));
        else
            EXPECT_EQ(edge["label"], "works for");
    }

    // Documents on: one node per document, one edge per (document, entity) with its passage count.
    const GraphPayload on = GraphPayload::build(*store, std::nullopt, true, 120, color);
    ASSERT_EQ(on.nodes.size(), 5u);
    EXPECT_EQ(std::vector(on.nodes.begin(), on.nodes.begin() + 3), off.nodes);
    EXPECT_EQ(std::vector(on.edges.begin(), on.edges.begin() + qsizetype(off.edges.size())), off.edges);
    std::map<QString, int> documentEdges;
    for (std::size_t i = 3; i < on.nodes.size(); ++i) {
        EXPECT_EQ(on.nodes[i].kind, "document");
        EXPECT_EQ(on.nodes[i].type, "Document");
        EXPECT_EQ(on.nodes[i].color, "#ffe27a");
        EXPECT_EQ(on.nodes[i].weight, 1);
        EXPECT_TRUE(on.nodes[i].id.startsWith('d'));
    }
    for (std::size_t i = off.edges.size(); i < on.edges.size(); ++i) {
        EXPECT_EQ(on.edges[i].kind, "document");
        EXPECT_EQ(on.edges[i].stated, 0);
        documentEdges[on.edges[i].source + ">" + on.edges[i].target] = on.edges[i].weight;
    }
    const QString letterNode = "d" + QString::number(*store->document(QStringLiteral("/pond/Letter.txt"))->id);
    const QString memoNode = "d" + QString::number(*store->document(QStringLiteral("/pond/Memo.txt"))->id);
    const std::map<QString, int> expected{{letterNode + ">e" + QString::number(ann), 2},
                                          {letterNode + ">e" + QString::number(acme), 1},
                                          {letterNode + ">e" + QString::number(london), 2},
                                          {memoNode + ">e" + QString::number(ann), 1}};
    EXPECT_EQ(documentEdges, expected);

    // A kind filter keeps only that kind's entities and their documents.
    const GraphPayload places = GraphPayload::build(*store, QStringLiteral("Place"), true, 120, color);
    ASSERT_EQ(places.nodes.size(), 2u);
    EXPECT_EQ(places.nodes[1].id, letterNode);
}

TEST_F(GraphPayloadTest, WeightsLabelsAndIdsFollowTheirRules)
{
    Subgraph graph;
    graph.entities = {{7, "Person", "Ann", {}, 0}, {8, "Organization", "Acme", {"ACME"}, 4}};
    graph.edges = {{7, 8, QStringLiteral("is_chief_executive_of"), 0}, {8, 7, std::nullopt, 0}, {7, 8, QStringLiteral("works_for"), 3}};
    const std::vector<DocumentLink> links{{document(7, "Seven"), 7, 0},
                                          {document(7, "Seven"), 8, 5},
                                          {PondDocument{}, 8, 2}}; // a document without id is skipped
    const GraphPayload payload = GraphPayload::assemble(graph, links, false, color);
    ASSERT_EQ(payload.nodes.size(), 3u);
    EXPECT_EQ(payload.nodes[0].weight, 1); // mention count 0
    EXPECT_EQ(payload.nodes[0].id, "e7");
    EXPECT_EQ(payload.nodes[2].id, "d7");
    EXPECT_EQ(payload.nodes[2].ref, 7);
    ASSERT_EQ(payload.edges.size(), 5u);
    EXPECT_EQ(payload.edges[0].weight, 1);
    EXPECT_EQ(payload.edges[0].label, "is chief executive of");
    EXPECT_EQ(payload.edges[1].weight, 1);
    EXPECT_EQ(payload.edges[1].stated, 0);
    EXPECT_EQ(payload.edges[2].weight, 3);
    EXPECT_EQ(payload.edges[3], (GraphPayload::Edge{"d7", "e7", 0, std::nullopt, 0, "document"})); // unchanged count
    EXPECT_EQ(payload.edges[4].weight, 5);

    const Json::Value json = parsed(payload);
    EXPECT_EQ(json["nodes"][2],
              Json::Value::parse(R"({"id":"d7","label":"Seven","kind":"document","ref":7,"type":"Document","weight":1,"color":"#ffe27a"})"));
    EXPECT_EQ(json["edges"][1], Json::Value::parse(R"({"source":"e8","target":"e7","weight":1,"stated":0,"kind":"entity"})"));
}

TEST_F(GraphPayloadTest, LimitBoundsNodesAndCoMentionEdges)
{
    // Twelve people in one passage, mentioned 12, 11, … times: 66 co-mention pairs.
    const auto p = addDocument("Crowd", 12);
    const QStringList names{"Ann", "Bob", "Cid", "Dan", "Eve", "Fay", "Gus", "Hal", "Ivy", "Jon", "Kim", "Lou"};
    for (int i = 0; i < 12; ++i) {
        std::vector<Findings::Entity> people;
        for (int j = 0; j <= 11 - i; ++j)
            people.push_back({names[j], "Person"});
        store->storeFindings(findings(people), p[std::size_t(i)]);
    }
    markAllGraphed();
    const GraphPayload payload = GraphPayload::build(*store, std::nullopt, true, 9, color);
    std::size_t entityNodes = 0;
    for (const auto &node : payload.nodes)
        entityNodes += node.kind == "entity";
    EXPECT_EQ(entityNodes, 9u);
    EXPECT_EQ(colorCalls, 9);
    std::size_t entityEdges = 0;
    for (const auto &edge : payload.edges)
        entityEdges += edge.kind == "entity";
    EXPECT_EQ(entityEdges, 27u); // three times the limit
    EXPECT_EQ(payload.nodes.size(), 10u);       // plus the one document
    EXPECT_EQ(payload.edges.size(), 27u + 9u); // plus one document edge per shown entity
    EXPECT_EQ(payload.nodes[0].label, "Ann");
    EXPECT_EQ(payload.nodes[0].weight, 12);
}

} // namespace
