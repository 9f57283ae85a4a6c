/*
 * Checks the built-in ontology templates, the matching of wanted names against a list of kinds,
 * and the JSON form of an ontology. The templates also serve as input for the matching, which
 * looks for a date kind in each of them.
 */
#include "VeskGraph/Ontology.h"

#include <gtest/gtest.h>

namespace {

TEST(Ontology, TemplatesAndTheirCounts)
{
    // Template name, number of entity types, number of relation types.
    const std::tuple<QString, std::size_t, std::size_t> counts[] = {
        {"general", 6, 4}, {"legal", 8, 7}, {"finance", 7, 5}, {"research", 7, 5}, {"hr", 7, 5},
    };
    for (const auto &[name, entities, relations] : counts) {
        const Ontology &t = Ontology::templateNamed(name);
        EXPECT_EQ(t.entityTypes.size(), entities) << name.toStdString();
        EXPECT_EQ(t.relationTypes.size(), relations) << name.toStdString();
        EXPECT_TRUE(Ontology::matchKind({"Date"}, t.entityTypes)) << "every template has Date";
    }
    EXPECT_EQ(Ontology::templateNamed("legal").entityTypes[4].name, "Contract");
    EXPECT_EQ(Ontology::templateNamed("research").entityTypes[1].description, "An author or researcher");
    // Lookup is case-sensitive: "Legal" is as unknown as "nope" and gives the general template.
    for (const char *fallback : {"Legal", "", "nope"})
        EXPECT_EQ(Ontology::templateNamed(fallback), Ontology::templateNamed("general")) << fallback;
}

TEST(Ontology, MatchKind)
{
    const std::vector<Ontology::Kind> moneyOnly = {{"Person", ""}, {"money", ""}};
    const std::vector<Ontology::Kind> both = {{"Money", ""}, {"amount", ""}};
    EXPECT_EQ(Ontology::matchKind({"Amount", "Money"}, moneyOnly), QString("money"));
    // The order of the wanted names decides, not that of the kinds: "Amount" is tried first and
    // wins although "Money" is listed first. Case is ignored, and the result has the spelling of
    // the list.
    EXPECT_EQ(Ontology::matchKind({"Amount", "Money"}, both), QString("amount"));
    EXPECT_EQ(Ontology::matchKind({"date"}, Ontology::templateNamed("general").entityTypes), QString("Date"));
    EXPECT_FALSE(Ontology::matchKind({"date"}, {}));
    EXPECT_FALSE(Ontology::matchKind({}, both));
}

TEST(Ontology, JsonKeysInOrder)
{
    const Ontology o{{{"Person", "A named person"}}, {{"works_for", "w"}}};
    const QByteArray json = Json::encode(o, Json::KeyStyle::asIs);
    // Comparing the text, not parsed values, pins the order of the keys.
    EXPECT_EQ(json, R"({"entityTypes":[{"name":"Person","description":"A named person"}],"relationTypes":[{"name":"works_for","description":"w"}]})");
    EXPECT_EQ(Json::decode<Ontology>(json, Json::KeyStyle::asIs), o);
    // A missing relationTypes key is an error and is not read as an empty list.
    EXPECT_THROW(Json::decode<Ontology>(R"({"entityTypes":[]})", Json::KeyStyle::asIs), Json::DecodeError);
}

} // namespace
