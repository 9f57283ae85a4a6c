#include "GraphFixture.h"

#include <set>

namespace {

using MergeProposalsTest = GraphFixture;

TEST_F(MergeProposalsTest, MergedNamesJoinTheKeptEntitysAliasesInScalarOrder)
{
    const auto p = addDocument("Doc", 2);
    const qint64 k = insertEntity("Organization", "Acme", "acme", {"ACME"}, {p[0]});
    const qint64 m = insertEntity("Organization", "Acme Corp", "acme corp", {"Acme Corporation", "ACME"}, {p[1]});
    store->mergeEntities(k, m);
    const auto kept = store->entity(k);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->aliases, (QStringList{"ACME", "Acme Corp", "Acme Corporation"}));
    EXPECT_EQ(kept->name, "Acme");
    EXPECT_EQ(kept->mentionCount, 2);
    EXPECT_FALSE(store->entity(m));
}

TEST_F(MergeProposalsTest, AliasesOfAMergeAreNotCapped)
{
    const auto p = addDocument("Doc", 2);
    QStringList mine, theirs;
    for (int i = 0; i < 18; ++i)
        mine << QStringLiteral("K form %1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 5; ++i)
        theirs << QStringLiteral("M form %1").arg(i);
    const qint64 k = insertEntity("Person", "Kay", "kay", mine, {p[0]});
    // The merged entity's name differs from the kept one's only in case: it is still added.
    const qint64 m = insertEntity("Person", "KAY", "kay2", theirs + QStringList{"Kay"}, {p[1]});
    store->mergeEntities(k, m);
    const auto kept = store->entity(k);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->aliases.size(), 24);
    EXPECT_TRUE(kept->aliases.contains("KAY"));
    EXPECT_FALSE(kept->aliases.contains("Kay"));
}

TEST_F(MergeProposalsTest, MentionsAndRelationsMoveWithoutRepeats)
{
    const auto p = addDocument("Doc", 10);
    const qint64 k = insertEntity("Person", "Kim", "kim", {}, {p[1], p[4], p[9]});
    const qint64 m = insertEntity("Person", "Kimberly", "kimberly", {}, {p[5], p[9]});
    const qint64 x = insertEntity("Organization", "Xylo", "xylo", {}, {p[4], p[5]});
    relate(k, m, "works_for", p[1]);
    relate(k, x, "works_for", p[4]);
    relate(m, x, "works_for", p[4]);
    relate(m, x, "works_for", p[5]);
    relate(x, m, "employs", p[5]);

    store->mergeEntities(k, m);
    EXPECT_EQ(relations(), (std::vector<RelationRow>{
                               {k, x, "works_for", p[4]},
                               {k, x, "works_for", p[5]},
                               {x, k, "employs", p[5]},
                           }));
    EXPECT_EQ(store->entity(k)->mentionCount, 4); // passages 1, 4, 5 and 9, the shared one once
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM mentions WHERE chunk_id IN (SELECT id FROM chunks WHERE ord = 9)"), 1);
}

TEST_F(MergeProposalsTest, AcceptingRemovesProposalsNamingTheMergedEntity)
{
    const auto p = addDocument("Doc", 3);
    // (Names of two words and more: a lone word is proposed with one longer name only.)
    store->storeFindings(findings({{"Acme Widgets", "Organization"}}), p[0]);
    store->storeFindings(findings({{"Acme Widgets Europe", "Organization"}}), p[1]); // proposes with Acme Widgets
    store->storeFindings(findings({{"Acme Widgets Europe Sales", "Organization"}}), p[2]); // proposes with both
    markAllGraphed();
    const qint64 widgets = idOf("Organization", "Acme Widgets");
    const qint64 acme = idOf("Organization", "Acme Widgets Europe");
    const qint64 europe = idOf("Organization", "Acme Widgets Europe Sales");
    auto proposals = store->openProposals();
    ASSERT_EQ(proposals.size(), 3u);
    ASSERT_EQ(std::make_pair(proposals[0].a.id, proposals[0].b.id), std::make_pair(widgets, acme));

    // Keeping b merges a into b.
    store->acceptProposal(proposals[0], acme);
    EXPECT_FALSE(store->entity(widgets));
    proposals = store->openProposals();
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(std::make_pair(proposals[0].a.id, proposals[0].b.id), std::make_pair(acme, europe));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM proposals"), 1);
    EXPECT_EQ(store->entity(acme)->aliases, QStringList{"Acme Widgets"});
}

TEST_F(MergeProposalsTest, ALoneNameIsProposedOnlyWithTheOneFullNameItCouldMean)
{
    const auto p = addDocument("Doc", 8);
    auto pairs = [this] {
        std::set<std::pair<QString, QString>> out;
        for (const Proposal &proposal : store->openProposals())
            out.insert({proposal.a.name, proposal.b.name});
        return out;
    };
    using Pairs = std::set<std::pair<QString, QString>>;
    store->storeFindings(findings({{"Lee", "Person"}}), p[0]);
    store->storeFindings(findings({{"Lee Marvin", "Person"}}), p[1]);
    EXPECT_EQ(pairs(), (Pairs{{"Lee", "Lee Marvin"}}));

    // A second full name: "Lee" could mean either, so neither is proposed.
    store->storeFindings(findings({{"Lee Harvey Oswald", "Person"}}), p[2]);
    EXPECT_EQ(pairs(), Pairs{});

    // Stored after two full names, a lone name is proposed with neither; full names still pair.
    store->storeFindings(findings({{"Andrew Clegg", "Person"}, {"Andrew Kuchling", "Person"}}), p[3]);
    store->storeFindings(findings({{"Andrew", "Person"}, {"Kuchling", "Person"}, {"Andrew M Kuchling", "Person"}}), p[4]);
    EXPECT_EQ(pairs(), (Pairs{{"Andrew Kuchling", "Andrew M Kuchling"}}));

    // A surname alone with one full name is proposed; a settled proposal outlives a second full name.
    store->storeFindings(findings({{"Hettinger", "Person"}, {"Raymond Hettinger", "Person"}}), p[5]);
    store->storeFindings(findings({{"Rossum", "Person"}, {"Guido van Rossum", "Person"}}), p[6]);
    EXPECT_EQ(pairs(), (Pairs{{"Andrew Kuchling", "Andrew M Kuchling"}, {"Hettinger", "Raymond Hettinger"},
                              {"Rossum", "Guido van Rossum"}}));
    for (const Proposal &proposal : store->openProposals())
        if (proposal.a.name == u"Hettinger")
            store->rejectProposal(proposal);
    store->storeFindings(findings({{"Ann Hettinger", "Person"}, {"Just van Rossum", "Person"}}), p[7]);
    EXPECT_EQ(pairs(), (Pairs{{"Andrew Kuchling", "Andrew M Kuchling"}}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM proposals WHERE status = 'rejected'"), 1);
}

TEST_F(MergeProposalsTest, RejectedProposalLeavesTheListButStaysInTheTable)
{
    // (In two documents: a lone name beside its full name in one document is that person.)
    const auto p = addDocument("Doc", 1);
    const auto q = addDocument("Other", 1);
    store->storeFindings(findings({{"Lee Marvin", "Person"}}), p[0]);
    store->storeFindings(findings({{"Lee", "Person"}}), q[0]);
    auto proposals = store->openProposals();
    ASSERT_EQ(proposals.size(), 1u);
    store->rejectProposal(proposals[0]);
    EXPECT_TRUE(store->openProposals().empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM proposals WHERE status = 'rejected'"), 1);
}

TEST_F(MergeProposalsTest, MergesThatCannotApplyChangeNothing)
{
    // (In two documents: a lone name beside its full name in one document is that person.)
    const auto p = addDocument("Doc", 1);
    const auto q = addDocument("Other", 1);
    store->storeFindings(findings({{"Lee Marvin", "Person"}}), p[0]);
    store->storeFindings(findings({{"Lee", "Person"}}), q[0]);
    markAllGraphed();
    const auto before = allEntities();
    const Proposal proposal = store->openProposals().at(0);

    store->mergeEntities(proposal.a.id, proposal.a.id); // an entity into itself
    store->mergeEntities(proposal.a.id, 999);           // a missing entity
    store->acceptProposal(proposal, 999);               // keeping an entity the proposal does not name
    EXPECT_EQ(allEntities(), before);
    EXPECT_EQ(store->openProposals(), std::vector<Proposal>{proposal});
}

} // namespace
