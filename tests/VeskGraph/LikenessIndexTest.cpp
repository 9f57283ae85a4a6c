// Merge proposals found through the store's likeness index against the plain rule that compares
// every new entity with every earlier entity of its kind.

#include "GraphFixture.h"

#include "VeskGraph/EntityName.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

using LikenessIndexTest = GraphFixture;
using Pairs = std::set<std::pair<qint64, qint64>>;

// Names drawn from small pools so that many share words, with typos, middle names, surnames alone,
// reordered words and numbers.
std::vector<Findings::Entity> generatedNames(int count, unsigned seed)
{
    const QStringList first = {"John", "Jon", "Jane", "Janet", "Ann", "Anna", "Lee", "Marta", "Martha", "Peter", "Petra"};
    const QStringList last = {"Smith", "Smyth", "Jones", "Marvin", "Ortega", "Okafor", "Okafur", "Lindqvist", "Lindquist"};
    const QStringList words = {"acme", "widgets", "python", "software", "foundation", "option", "language",
                               "internal", "object", "serialization", "river", "park", "north", "bank"};
    std::mt19937 random(seed);
    auto pick = [&random](const QStringList &pool) { return pool[qsizetype(random() % pool.size())]; };
    std::vector<Findings::Entity> out;
    for (int i = 0; i < count; ++i) {
        switch (random() % 6) {
        case 0:
            out.push_back({pick(first) + ' ' + pick(last), "Person"});
            break;
        case 1:
            out.push_back({random() % 2 ? pick(last) : pick(first) + " Q. " + pick(last), "Person"});
            break;
        case 2:
            out.push_back({pick(words) + (random() % 2 ? ' ' + pick(words) : QString()) + " Ltd", "Organization"});
            break;
        case 3:
            out.push_back({pick(words) + ' ' + pick(words), "Place"});
            break;
        case 4:
            out.push_back({pick(words) + ' ' + pick(words) + (random() % 3 ? QString() : ' ' + pick(words)), "Topic"});
            break;
        default:
            out.push_back({pick(words) + ' ' + QString::number(random() % 4), "Topic"});
            break;
        }
    }
    return out;
}

TEST_F(LikenessIndexTest, ProposalsEqualThoseOfComparingEveryPair)
{
    const auto passages = addDocument("Generated", 40);
    const std::vector<Findings::Entity> names = generatedNames(1600, 29);
    for (std::size_t i = 0; i < names.size(); i += 40)
        store->storeFindings(findings({names.begin() + qsizetype(i), names.begin() + qsizetype(std::min(names.size(), i + 40))}),
                             passages[(i / 40) % passages.size()]);

    struct Row {
        qint64 id;
        QString type;
        QString normalized;
    };
    const auto rows = store->db->read([](Db::Connection &db) {
        Db::Statement all = db.prepare("SELECT id, type, normalized FROM entities ORDER BY id");
        std::vector<Row> out;
        while (all.step())
            out.push_back({all.value<qint64>(0), all.value<QString>(1), all.value<QString>(2)});
        return out;
    });
    auto rowOf = [&rows](qint64 id) {
        return std::find_if(rows.begin(), rows.end(), [id](const Row &row) { return row.id == id; });
    };
    Pairs expected;
    std::map<qint64, int> fullNames; // a lone word of a name → how many of its longer names are alike
    auto proper = [](const QString &type) { return type == u"Person" || type == u"Organization" || type == u"Place"; };
    auto lone = [&proper](const Row &row) { return proper(row.type) && !row.normalized.contains(u' '); };
    for (std::size_t j = 0; j < rows.size(); ++j)
        for (std::size_t i = 0; i < j; ++i)
            if (rows[i].type == rows[j].type && EntityName::likelySame(rows[j].normalized, rows[i].normalized, rows[j].type)) {
                expected.insert({rows[i].id, rows[j].id});
                if (lone(rows[i]) != lone(rows[j]) && proper(rows[i].type))
                    ++fullNames[lone(rows[i]) ? rows[i].id : rows[j].id];
            }
    // A lone word of a person's, an organisation's or a place's name is proposed only with the one
    // longer name it could mean.
    std::erase_if(expected, [&](const std::pair<qint64, qint64> &pair) {
        const auto a = fullNames.find(pair.first), b = fullNames.find(pair.second);
        return (a != fullNames.end() && a->second > 1 && !lone(*rowOf(pair.second)))
               || (b != fullNames.end() && b->second > 1 && !lone(*rowOf(pair.first)));
    });

    const Pairs proposed = store->db->read([](Db::Connection &db) {
        Db::Statement all = db.prepare("SELECT a_id, b_id FROM proposals");
        Pairs out;
        while (all.step())
            out.insert({all.value<qint64>(0), all.value<qint64>(1)});
        return out;
    });
    EXPECT_GT(rows.size(), 300u);
    EXPECT_GT(expected.size(), 50u); // the set is made to have look-alikes
    EXPECT_EQ(proposed, expected);
}

TEST_F(LikenessIndexTest, EntitiesGoneOrWrittenElsewhereAreSeenByTheIndex)
{
    const auto p = addDocument("Doc", 4);
    store->storeFindings(findings({{"John Smith", "Person"}}), p[0]);
    markAllGraphed();
    // The passage goes: the recount deletes John Smith, whose id the index still knows.
    addDocument("Doc", 4);
    store->recountMentions();
    const auto q = addDocument("Other", 3);
    store->storeFindings(findings({{"Smith", "Person"}}), q[0]); // no proposal towards a deleted entity
    EXPECT_TRUE(store->openProposals().empty());

    // An entity written by another hand, after the index was made, is still a candidate.
    const qint64 written = insertEntity("Person", "Adelaide Smith", "adelaide smith", {}, {q[1]});
    store->storeFindings(findings({{"Adelaide Q Smith", "Person"}}), q[2]);
    auto proposals = store->openProposals(); // not with Smith, which now has two full names
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0].a.id, written);

    // A store opened anew on the same file builds its index from the database.
    store.reset();
    store = PondStore::open(dir.filePath(QStringLiteral("pond.vesk")));
    store->storeFindings(findings({{"Adelaide Smyth", "Person"}}), q[0]);
    proposals = store->openProposals();
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_EQ(proposals[1].a.id, written); // with Adelaide Smith
}

} // namespace
