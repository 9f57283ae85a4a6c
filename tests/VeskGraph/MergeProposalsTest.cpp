#include "GraphFixture.h"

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
    store->storeFindings(findings({{"Lee Marvin", "Person"}}), p[0]);
    store->storeFindings(findings({{"Lee", "Person"}}), p[1]);         // proposes Lee Marvin ~ Lee
    store->storeFindings(findings({{"Lee Marvin Jr", "Person"}}), p[2]); // proposes with both
    markAllGraphed();
    const qint64 marvin = idOf("Person", "Lee Marvin");
    const qint64 lee = idOf("Person", "Lee");
    const qint64 junior = idOf("Person", "Lee Marvin Jr");
    auto proposals = store->openProposals();
    ASSERT_EQ(proposals.size(), 3u);
    ASSERT_EQ(std::make_pair(proposals[0].a.id, proposals[0].b.id), std::make_pair(marvin, lee));

    // Keeping b merges a into b.
    store->acceptProposal(proposals[0], lee);
    EXPECT_FALSE(store->entity(marvin));
    proposals = store->openProposals();
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(std::make_pair(proposals[0].a.id, proposals[0].b.id), std::make_pair(lee, junior));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM proposals"), 1);
    EXPECT_EQ(store->entity(lee)->aliases, QStringList{"Lee Marvin"});
}

TEST_F(MergeProposalsTest, RejectedProposalLeavesTheListButStaysInTheTable)
{
    const auto p = addDocument("Doc", 2);
    store->storeFindings(findings({{"Lee Marvin", "Person"}}), p[0]);
    store->storeFindings(findings({{"Lee", "Person"}}), p[1]);
    auto proposals = store->openProposals();
    ASSERT_EQ(proposals.size(), 1u);
    store->rejectProposal(proposals[0]);
    EXPECT_TRUE(store->openProposals().empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM proposals WHERE status = 'rejected'"), 1);
}

TEST_F(MergeProposalsTest, MergesThatCannotApplyChangeNothing)
{
    const auto p = addDocument("Doc", 2);
    store->storeFindings(findings({{"Lee Marvin", "Person"}}), p[0]);
    store->storeFindings(findings({{"Lee", "Person"}}), p[1]);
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
