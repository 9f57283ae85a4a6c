#include "GraphFixture.h"

#include <map>

#include <QSet>

namespace {

using GraphStoreTest = GraphFixture;

TEST(GraphAliasesTest, ColumnTextEncodesSlashesAndReadsAnythingElseAsEmpty)
{
    const std::vector<std::pair<QStringList, QString>> encoded = {
        {{}, "[]"},
        {{"AC/DC"}, R"(["AC\/DC"])"},
        {{QString::fromUtf8("Zürich"), "a \"b\""}, QString::fromUtf8(R"(["Zürich","a \"b\""])")},
    };
    for (const auto &[aliases, text] : encoded) {
        EXPECT_EQ(GraphEntity::encodeAliases(aliases), text);
        EXPECT_EQ(GraphEntity::decodeAliases(text), aliases) << text.toStdString();
    }
    for (const char *text : {"", "[]", "not json", R"({"a":"b"})", "[1]", R"(["x",2])", R"("AC")"})
        EXPECT_EQ(GraphEntity::decodeAliases(text), QStringList()) << text;
}

TEST_F(GraphStoreTest, AliasWithSlashIsStoredEscapedAndReadBackWhole)
{
    const auto passages = addDocument("Bands", 2);
    store->storeFindings(findings({{"AC/DC", "Organization"}}), passages[0]);
    store->storeFindings(findings({{"AC / DC", "Organization"}}), passages[1]);
    EXPECT_EQ(store->db->read([](Db::Connection &db) {
        Db::Statement row = db.prepare("SELECT aliases FROM entities");
        return row.step() ? row.value<QString>(0) : QString();
    }),
              R"(["AC \/ DC"])");
    const auto entity = store->entity(idOf("Organization", "AC/DC"));
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->aliases, QStringList{"AC / DC"});
}

struct Ends {
    QString sourceType, sourceName, type, targetType, targetName;
};

struct PassageCase {
    const char *what;
    Findings findings;
    std::vector<std::pair<QString, QString>> entities; // (type, name) by id
    int mentions;
    std::vector<Ends> relations;
};

TEST_F(GraphStoreTest, OnePassageFindingsBecomeRows)
{
    const std::vector<PassageCase> cases = {
        {"a padded name and the same name unpadded make one entity",
         findings({{" \t Acme Ltd \n", "Organization"}, {"Acme Ltd", "Organization"}}),
         {{"Organization", "Acme Ltd"}},
         1,
         {}},
        {"names without letters or digits are skipped, with their relations",
         findings({{"--!!", "Person"}, {"   ", "Person"}, {"Ann", "Person"}},
                  {{"--!!", "knows", "Ann"}, {"", "knows", "Ann"}}),
         {{"Person", "Ann"}},
         1,
         {}},
        {"a relation naming a place and a person of one name joins the later one",
         findings({{"Paris", "Place"}, {"Paris", "Person"}, {"Ann", "Person"}}, {{"Ann", "met", "PARIS"}}),
         {{"Place", "Paris"}, {"Person", "Paris"}, {"Person", "Ann"}},
         3,
         {{"Person", "Ann", "met", "Person", "Paris"}}},
        {"a relation of an entity with itself is dropped",
         findings({{"Ann", "Person"}, {"Bob", "Person"}}, {{"Ann", "knows", "ann"}, {"ann", "knows", "Bob"}}),
         {{"Person", "Ann"}, {"Person", "Bob"}},
         2,
         {{"Person", "Ann", "knows", "Person", "Bob"}}},
        {"relation ends are not trimmed; types are kept as written, repeats once",
         findings({{"Ann", "Person"}, {"Bob", "Person"}},
                  {{" Ann", "knows", "Bob"}, {"Bob", "Owes Money To!", "Ann"}, {"Bob", "Owes Money To!", "Ann"}}),
         {{"Person", "Ann"}, {"Person", "Bob"}},
         2,
         {{"Person", "Bob", "Owes Money To!", "Person", "Ann"}}},
    };
    int n = 0;
    for (const PassageCase &c : cases) {
        SCOPED_TRACE(c.what);
        store = PondStore::open(dir.filePath(QStringLiteral("case%1.vesk").arg(n++)));
        const qint64 passage = addDocument("Doc", 1)[0];
        store->storeFindings(c.findings, passage);

        std::vector<std::pair<QString, QString>> entities;
        for (const GraphEntity &e : allEntities()) {
            entities.emplace_back(e.type, e.name);
            EXPECT_TRUE(e.aliases.isEmpty());
        }
        EXPECT_EQ(entities, c.entities);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM mentions"), c.mentions);
        std::vector<RelationRow> expected;
        for (const Ends &e : c.relations)
            expected.push_back({idOf(e.sourceType, e.sourceName), idOf(e.targetType, e.targetName), e.type, passage});
        EXPECT_EQ(relations(), expected);
    }
}

TEST_F(GraphStoreTest, AnotherWrittenFormBecomesAnAliasOnce)
{
    const auto passages = addDocument("Doc", 4);
    for (std::size_t i = 0; i < passages.size(); ++i)
        store->storeFindings(findings({{i % 3 == 0 ? "Acme" : "ACME", "Organization"}}), passages[i]);
    const auto all = allEntities();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "Acme");
    EXPECT_EQ(all[0].aliases, QStringList{"ACME"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM mentions"), 4);
}

TEST_F(GraphStoreTest, TwentyFirstAliasIsDroppedButItsMentionKept)
{
    // Case variants of one name: all share the normalised key.
    auto variant = [](int mask) {
        QString name = QStringLiteral("annabel");
        for (int bit = 0; bit < 6; ++bit)
            if (mask & (1 << bit))
                name[bit] = name[bit].toUpper();
        return name;
    };
    const auto passages = addDocument("Doc", 2);
    std::vector<Findings::Entity> first;
    for (int mask = 0; mask <= 20; ++mask)
        first.push_back({variant(mask), "Person"});
    store->storeFindings(findings(first), passages[0]);
    store->storeFindings(findings({{variant(21), "Person"}}), passages[1]);

    const auto all = allEntities();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "annabel");
    EXPECT_EQ(all[0].aliases.size(), 20);
    EXPECT_FALSE(all[0].aliases.contains(variant(21)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM mentions"), 2);
}

TEST_F(GraphStoreTest, ANewLookAlikeIsProposedWithEachSimilarEntityOfItsKind)
{
    const auto passages = addDocument("Doc", 2);
    // Longer names the new one starts (a lone word is another matter, below).
    store->storeFindings(findings({{"Acme Widgets Europe", "Organization"},
                                   {"Acme Widgets Labs", "Organization"},
                                   {"Acme Widgets Holdings", "Organization"},
                                   {"Acme Widgets", "Place"}}),
                         passages[0]);
    ASSERT_TRUE(store->openProposals().empty());

    store->storeFindings(findings({{"Acme Widgets", "Organization"}}), passages[1]);
    const qint64 acme = idOf("Organization", "Acme Widgets");
    const auto proposals = store->openProposals();
    ASSERT_EQ(proposals.size(), 3u);
    QSet<QString> partners;
    for (const Proposal &p : proposals) {
        EXPECT_LT(p.a.id, p.b.id);
        EXPECT_EQ(p.b.id, acme);
        EXPECT_EQ(p.reason, "Similar organization names");
        partners.insert(p.a.name);
    }
    EXPECT_EQ(partners, (QSet<QString>{"Acme Widgets Europe", "Acme Widgets Labs", "Acme Widgets Holdings"}));
    EXPECT_LT(proposals[0].id, proposals[1].id);
    EXPECT_LT(proposals[1].id, proposals[2].id);

    // Found again, the entity proposes nothing new.
    store->storeFindings(findings({{"ACME WIDGETS", "Organization"}}), passages[1]);
    EXPECT_EQ(store->openProposals().size(), 3u);
}

TEST_F(GraphStoreTest, ANameIsAPersonOrATopicNeverBoth)
{
    const auto p = addDocument("Doc", 4);
    // Found first as a topic, then as a person: the person takes over the topic's mentions.
    store->storeFindings(findings({{"david carlisle", "Topic"}, {"Graphics", "Topic"}},
                                  {{"david carlisle", "covers", "Graphics"}}),
                         p[0]);
    store->storeFindings(findings({{"David Carlisle", "Person"}}), p[1]);
    // Found again as a topic, the name is the person's.
    store->storeFindings(findings({{"David  Carlisle", "Topic"}}), p[2]);
    markAllGraphed();

    const auto all = allEntities();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "Graphics");
    EXPECT_EQ(all[1].type, "Person");
    EXPECT_EQ(all[1].name, "David Carlisle");
    EXPECT_EQ(all[1].mentionCount, 3);
    EXPECT_EQ(relations(), (std::vector<RelationRow>{{all[1].id, all[0].id, "covers", p[0]}}));
    // Two proper readings stay apart.
    store->storeFindings(findings({{"Carlisle", "Place"}, {"Carlisle", "Person"}}), p[3]);
    EXPECT_EQ(allEntities().size(), 4u);
}

// Names of one thing that differ in number or case are one entity, and nothing is proposed for them.
TEST_F(GraphStoreTest, TwinsInNumberOrCaseAreOneThing)
{
    const auto p = addDocument("Doc", 4);
    const std::vector<std::vector<Findings::Entity>> rows = {
        {{"socket", "Topic"}, {"Sockets", "Topic"}, {"SOCKETS", "Topic"}},
        {{"library", "Topic"}, {"libraries", "Topic"}},
        {{"Package Index", "Topic"}, {"package indexes", "Topic"}},
        {{"class", "Topic"}, {"classes", "Topic"}},
    };
    for (std::size_t k = 0; k < rows.size(); ++k)
        store->storeFindings(findings(rows[k]), p[k]);
    markAllGraphed();
    QStringList names;
    for (const GraphEntity &e : allEntities())
        names.append(e.name);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Package Index", "class", "library", "socket"}));
    EXPECT_TRUE(store->openProposals().empty());
}

// A pond written before topics were kept in the singular (a cloud pond is not mapped again when the
// rules change): opening it keys its names again, merging those that now meet, so that a finding
// of "sockets" meets the stored "sockets" instead of making a second thing and a proposal.
TEST_F(GraphStoreTest, NamesStoredUnderEarlierRulesMeetTheNamesFoundNow)
{
    const auto p = addDocument("Doc", 4);
    const qint64 sockets = insertEntity("Topic", "sockets", "sockets", {}, {p[0]});
    const qint64 unixPlural = insertEntity("Topic", "Unix Sockets", "unix sockets", {}, {p[0]});
    const qint64 unixSingular = insertEntity("Topic", "unix socket", "unix socket", {}, {p[1], p[2]});
    const qint64 jane = insertEntity("Person", "Dr. Jane Smith", "jane smith", {}, {p[2]});
    store->db->write([&](Db::Connection &db) {
        db.execute("INSERT INTO proposals(kind, a_id, b_id, reason) VALUES ('merge', ?, ?, 'Similar topic names')",
                   unixPlural, unixSingular);
        db.execute("DELETE FROM applied_migrations WHERE name = 'v4'");
    });
    store.reset();
    store = PondStore::open(dir.filePath(QStringLiteral("pond.vesk")));

    const auto all = allEntities();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, sockets);
    EXPECT_EQ(all[1].id, unixPlural);
    EXPECT_EQ(all[1].aliases, QStringList{"unix socket"});
    EXPECT_EQ(all[1].mentionCount, 3);
    EXPECT_EQ(all[2].id, jane);
    const QString keys = store->db->read([](Db::Connection &db) {
        Db::Statement row = db.prepare("SELECT group_concat(normalized, '|') FROM (SELECT normalized FROM entities ORDER BY id)");
        return row.step() ? row.value<QString>(0) : QString();
    });
    EXPECT_EQ(keys, "socket|unix socket|jane smith");
    EXPECT_TRUE(store->openProposals().empty());

    store->storeFindings(findings({{"sockets", "Topic"}, {"Unix socket", "Topic"}}), p[3]);
    markAllGraphed();
    const auto after = allEntities();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].mentionCount, 2);
    EXPECT_EQ(after[1].mentionCount, 4);
    EXPECT_TRUE(store->openProposals().empty());
}

// A day written without a year is a day of the timeline only where its passage or its document
// writes out the year (one year, not two); elsewhere it is kept as written, off the timeline. A
// build number is no day at all.
TEST_F(GraphStoreTest, DaysWithoutAYearAreOnTheTimelineOnlyWhereThePassageOrDocumentGivesTheYear)
{
    const auto p = addDocument("Letters", 5);
    store->storeFindings(findings({{"January 1", "Date"}, {"Ann", "Person"}}), p[0]);
    store->storeFindings(findings({{"3 March 2024", "Date"}, {"31 July", "Date"}}), p[1]);
    store->storeFindings(findings({{"Mon Feb 28", "Date"}, {"2nd of January", "Date"}}), p[2]);
    store->storeFindings(findings({{"1 May 2023", "Date"}, {"2 June 2024", "Date"}, {"5 July", "Date"}}), p[3]);
    store->storeFindings(findings({{"1.1.4322", "Date"}, {"08/16/88", "Date"}}), p[4]);
    // A document whose dates write out one year places its other days in that year.
    const auto q = addDocument("Reminder", 2);
    store->storeFindings(findings({{"3 March 2024", "Date"}}), q[0]);
    store->storeFindings(findings({{"14 August", "Date"}}), q[1]);
    markAllGraphed();

    QStringList days;
    for (const TimelineEvent &event : store->timeline(100))
        days.append(event.day + QLatin1Char(' ') + event.label + QLatin1Char(' ') + event.title);
    EXPECT_EQ(days, (QStringList{"1988-08-16 08/16/88 Letters", "2023-05-01 1 May 2023 Letters",
                                 "2024-03-03 3 March 2024 Letters", "2024-03-03 3 March 2024 Reminder",
                                 "2024-06-02 2 June 2024 Letters", "2024-07-31 31 July Letters",
                                 "2024-08-14 14 August Reminder"}));
    // The others are kept as written.
    for (const char *name : {"January 1", "Mon Feb 28", "2nd of January", "5 July", "1.1.4322"})
        EXPECT_EQ(store->entities(QStringLiteral("Date"), QString::fromLatin1(name), 10).size(), 1u) << name;
}

// A pond whose dates were keyed by earlier rules (a day without a year put in the year it was
// read, a build number read as a day): opening it takes them off the timeline.
TEST_F(GraphStoreTest, DaysKeyedByEarlierRulesLeaveTheTimelineWhenThePondIsOpened)
{
    const auto p = addDocument("Doc", 2);
    insertEntity("Date", "January 1", "2026-01-01", {}, {p[0]});
    insertEntity("Date", "1.1.4322", "4322-01-01", {}, {p[0]});
    insertEntity("Date", "5 March 2024", "2024-03-05", {}, {p[1]});
    store->db->write([](Db::Connection &db) { db.execute("DELETE FROM applied_migrations WHERE name = 'v5'"); });
    store.reset();
    store = PondStore::open(dir.filePath(QStringLiteral("pond.vesk")));

    const auto events = store->timeline(10);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].day, "2024-03-05");
    EXPECT_EQ(store->entities(QStringLiteral("Date"), QString(), 10).size(), 3u);
}

// Once a document is mapped, a first name or surname alone is the one person its document names in
// full with it, and an organisation's name cut short is the one longer name it starts or ends;
// with two such full names, or in another document, it stays itself.
TEST_F(GraphStoreTest, ShortNamesJoinTheOneFullNameTheirDocumentGives)
{
    const auto a = addDocument("Newsletter", 5);
    const auto b = addDocument("Letter", 1);
    store->storeFindings(findings({{"Bruno Le Floch", "Person"}, {"Joseph Wright", "Person"}}), a[0]);
    store->storeFindings(findings({{"Bruno", "Person"}, {"Wright", "Person"}}), a[1]);
    store->storeFindings(findings({{"Daniel Leidert", "Person"}, {"Daniel Phillips", "Person"}}), a[2]);
    store->storeFindings(findings({{"Daniel", "Person"}, {"American Mathematical Society", "Organization"}}), a[3]);
    store->storeFindings(findings({{"Mathematical Society", "Organization"}}), a[4]);
    store->storeFindings(findings({{"Bruno", "Person"}}), b[0]);
    markAllGraphed();

    std::map<QString, std::pair<int, QStringList>> things; // name → (mentions, aliases)
    for (const GraphEntity &e : allEntities())
        things[e.name] = {e.mentionCount, e.aliases};
    EXPECT_EQ(things["Bruno Le Floch"], std::make_pair(2, QStringList{"Bruno"}));
    EXPECT_EQ(things["Joseph Wright"], std::make_pair(2, QStringList{"Wright"}));
    EXPECT_EQ(things["American Mathematical Society"], std::make_pair(2, QStringList{"Mathematical Society"}));
    EXPECT_EQ(things["Daniel"], std::make_pair(1, QStringList{}));
    EXPECT_EQ(things["Bruno"], std::make_pair(1, QStringList{})); // the letter's Bruno
    EXPECT_FALSE(things.contains("Wright"));
    EXPECT_FALSE(things.contains("Mathematical Society"));
}

// A given name alone in the pages of a book is the one person of the pond with that given name
// that two pages or more name in full, whether those pages are mapped before or after, and an
// organisation's name cut short is likewise the one it ends; a given name that two full names
// share, or whose one full name only one document gives, stays itself, and so does a cut name that
// ends two.
TEST_F(GraphStoreTest, ShortNamesJoinThePondsOneFullNameThatSeveralDocumentsGive)
{
    const auto early = addDocument("Preface", 1);
    const auto a = addDocument("Copyright", 1);
    const auto b = addDocument("Acknowledgments", 2);
    const auto c = addDocument("Internals", 1);
    store->storeFindings(findings({{"Raphaël", "Person"}}), early[0]);
    for (const PondDocument &document : store->documents())
        if (document.title == "Preface") // mapped before any page names Raphaël in full
            store->markGraphed(*document.id, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
    store->storeFindings(findings({{"Raphaël Hertzog", "Person"}, {"Daniel Leidert", "Person"},
                                   {"American Mathematical Society", "Organization"}, {"TeX Users Group", "Organization"}}),
                         a[0]);
    store->storeFindings(findings({{"Raphaël Hertzog", "Person"}, {"Daniel Leidert", "Person"},
                                   {"American Mathematical Society", "Organization"}, {"TeX Users Group", "Organization"}}),
                         b[0]);
    store->storeFindings(findings({{"Daniel Phillips", "Person"}, {"Bruno Le Floch", "Person"},
                                   {"Linux Users Group", "Organization"}}),
                         b[1]);
    store->storeFindings(findings({{"Raphaël", "Person"}, {"Daniel", "Person"}, {"Bruno", "Person"},
                                   {"Mathematical Society", "Organization"}, {"Users Group", "Organization"}}),
                         c[0]);
    markAllGraphed();

    std::map<QString, std::pair<int, QStringList>> things; // name → (mentions, aliases)
    for (const GraphEntity &e : allEntities())
        things[e.name] = {e.mentionCount, e.aliases};
    EXPECT_FALSE(things.contains("Raphaël"));
    EXPECT_EQ(things["Raphaël Hertzog"], std::make_pair(4, QStringList{"Raphaël"}));
    EXPECT_EQ(things["Daniel"], std::make_pair(1, QStringList{})) << "two Daniels are named in full";
    EXPECT_EQ(things["Bruno"], std::make_pair(1, QStringList{})) << "one document names Bruno Le Floch";
    // An organisation's name cut short joins the one the pond names in full in two documents.
    EXPECT_FALSE(things.contains("Mathematical Society"));
    EXPECT_EQ(things["American Mathematical Society"], std::make_pair(3, QStringList{"Mathematical Society"}));
    EXPECT_EQ(things["Users Group"], std::make_pair(1, QStringList{})) << "two users' groups end so";
}

// Ordinary words capitalised as a term that the same document writes in small letters elsewhere
// are no organisation or place there; a name the document never writes so stays.
TEST_F(GraphStoreTest, ATermTheDocumentAlsoWritesInSmallLettersIsNoName)
{
    PondDocument document;
    document.path = QStringLiteral("/pond/lvm.html");
    document.folder = QStringLiteral("/pond");
    document.title = QStringLiteral("LVM");
    document.status = QStringLiteral("ready");
    document.modifiedAt = document.ingestedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    const std::vector<PondChunk> chunks = {
        {0, std::nullopt, QStringLiteral("Falcot Corp makes a Volume Group of its two disks."), 2, std::nullopt},
        {1, std::nullopt, QStringLiteral("The volume group then holds the logical volumes of Falcot Corp."), 2, std::nullopt},
    };
    const qint64 id = *store->saveDocument(document, chunks).id;
    std::vector<qint64> passages;
    for (const auto &[chunk, text] : store->chunkTexts(id))
        passages.push_back(chunk);
    ASSERT_EQ(passages.size(), 2u);
    store->storeFindings(findings({{"Falcot Corp", "Organization"}, {"Volume Group", "Organization"}}), passages[0]);
    store->storeFindings(findings({{"Falcot Corp", "Organization"}}), passages[1]);
    markAllGraphed();

    std::map<QString, int> things;
    for (const GraphEntity &e : allEntities())
        things[e.name] = e.mentionCount;
    EXPECT_EQ(things, (std::map<QString, int>{{"Falcot Corp", 2}}));
}

// A name read as two kinds of thing becomes the kind more passages read it as, with all its
// mentions; on a tie, a person.
TEST_F(GraphStoreTest, ANameIsOneKindOfThing)
{
    const auto p = addDocument("Manual", 6);
    store->storeFindings(findings({{"Leslie Lamport", "Person"}, {"Oxford", "Place"}}), p[0]);
    store->storeFindings(findings({{"Leslie Lamport", "Person"}, {"Oxford", "Place"}}), p[1]);
    store->storeFindings(findings({{"Leslie Lamport", "Place"}, {"Oxford", "Organization"}}), p[2]);
    store->storeFindings(findings({{"Jordan", "Place"}}), p[3]);
    store->storeFindings(findings({{"Jordan", "Person"}}), p[4]);
    markAllGraphed();

    std::vector<std::tuple<QString, QString, int>> things;
    for (const GraphEntity &e : allEntities())
        things.emplace_back(e.type, e.name, e.mentionCount);
    std::sort(things.begin(), things.end());
    EXPECT_EQ(things, (std::vector<std::tuple<QString, QString, int>>{
                          {"Person", "Jordan", 2}, {"Person", "Leslie Lamport", 3}, {"Place", "Oxford", 3}}));
}

// One name is one thing across kinds, an organisation's company suffix notwithstanding, in either order.
TEST_F(GraphStoreTest, AnOrganisationAndItsTopicAreOneThing)
{
    const auto p = addDocument("Doc", 4);
    store->storeFindings(findings({{"Falcot Corp", "Organization"}}), p[0]);
    store->storeFindings(findings({{"falcot corp", "Topic"}}), p[1]);
    store->storeFindings(findings({{"yorkshire water", "Topic"}}), p[2]);
    store->storeFindings(findings({{"Yorkshire Water", "Organization"}}), p[3]);
    markAllGraphed();
    const auto all = allEntities();
    ASSERT_EQ(all.size(), 2u);
    for (const GraphEntity &e : all) {
        EXPECT_EQ(e.type, "Organization") << e.name.toStdString();
        EXPECT_EQ(e.mentionCount, 2) << e.name.toStdString();
    }
}

// Wrong proposals seen on real documents are not made; the right one beside them still is.
TEST_F(GraphStoreTest, ALoneWordIsProposedOnlyWithTheOneLongerNameItCouldMean)
{
    const auto p = addDocument("Doc", 6);
    // "Debian" could be any of its releases.
    store->storeFindings(findings({{"Debian Bullseye", "Organization"}, {"Debian Buster", "Organization"}}), p[0]);
    store->storeFindings(findings({{"Debian", "Organization"}}), p[1]);
    EXPECT_TRUE(store->openProposals().empty());

    // A place's lone word with one longer name is proposed, and taken back when a second turns up.
    store->storeFindings(findings({{"Santa Clara County", "Place"}}), p[2]);
    store->storeFindings(findings({{"Santa", "Place"}}), p[2]);
    EXPECT_EQ(store->openProposals().size(), 1u);
    store->storeFindings(findings({{"Santa Barbara", "Place"}}), p[3]);
    EXPECT_TRUE(store->openProposals().empty());

    // A first name is short for names it starts, not for names it ends.
    store->storeFindings(findings({{"Addison Wesley", "Person"}, {"Wesley", "Person"}}), p[4]);
    EXPECT_TRUE(store->openProposals().empty());
    store->storeFindings(findings({{"Frank Mittelbach", "Person"}, {"Frank", "Person"}}), p[5]);
    const auto proposals = store->openProposals();
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0].a.name, "Frank Mittelbach");
    EXPECT_EQ(proposals[0].b.name, "Frank");
}

TEST_F(GraphStoreTest, PendingDocumentsFollowMappingAndReingest)
{
    const auto passages = addDocument("Ready", 1);
    addDocument("Broken", 1, "failed");
    auto pendingTitles = [this] {
        QStringList titles;
        for (const PondDocument &d : store->pendingGraphDocuments())
            titles << d.title;
        return titles;
    };
    EXPECT_EQ(pendingTitles(), QStringList{"Ready"});

    store->storeFindings(findings({{"Ann", "Person"}}), passages[0]);
    EXPECT_EQ(allEntities().at(0).mentionCount, 0); // counted only when the document is marked
    markAllGraphed();
    EXPECT_EQ(pendingTitles(), QStringList());
    EXPECT_EQ(allEntities().at(0).mentionCount, 1);

    // Ingested again: new passages replace the old ones and the entity loses its only mention.
    PondDocument again = *store->document(QStringLiteral("/pond/Ready.txt"));
    again.ingestedAt = QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC);
    store->saveDocument(again, {{0, std::nullopt, "new text", 2, std::nullopt}});
    EXPECT_EQ(pendingTitles(), QStringList{"Ready"});
    store->markGraphed(*again.id, QDateTime(QDate(2024, 4, 2), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(allEntities().empty());
}

TEST_F(GraphStoreTest, MarkingADocumentCountsAsAWholeRecountWould)
{
    const auto a = addDocument("A", 2);
    const auto b = addDocument("B", 2);
    store->storeFindings(findings({{"Ann Lee", "Person"}, {"Acme", "Organization"}}), a[0]);
    store->storeFindings(findings({{"Ann Lee", "Person"}, {"Bob Stone", "Person"}}), b[0]);
    store->storeFindings(findings({{"Acme", "Organization"}}), b[1]);
    markAllGraphed();
    auto counts = [this] {
        std::map<QString, int> out;
        for (const GraphEntity &e : allEntities())
            out[e.name] = e.mentionCount;
        return out;
    };
    using Counts = std::map<QString, int>;
    EXPECT_EQ(counts(), (Counts{{"Acme", 2}, {"Ann Lee", 2}, {"Bob Stone", 1}}));

    // A is ingested again (Ann Lee and Acme lose a mention), B removed (Bob Stone loses his only
    // one), and only a new document C is mapped: every entity that changed is counted again.
    PondDocument again = *store->document(QStringLiteral("/pond/A.txt"));
    again.ingestedAt = QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC);
    store->saveDocument(again, {{0, std::nullopt, "new text", 2, std::nullopt}});
    store->removeDocuments({QStringLiteral("/pond/B.txt")});
    const auto c = addDocument("C", 1);
    store->storeFindings(findings({{"Acme", "Organization"}, {"Cy Young", "Person"}}), c[0]);
    store->markGraphed(*store->document(QStringLiteral("/pond/C.txt"))->id, QDateTime(QDate(2024, 4, 2), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(counts(), (Counts{{"Acme", 1}, {"Cy Young", 1}}));
    store->recountMentions();
    EXPECT_EQ(counts(), (Counts{{"Acme", 1}, {"Cy Young", 1}}));

    // A store opened anew on the file counts everything at its first marking.
    store.reset();
    store = PondStore::open(dir.filePath(QStringLiteral("pond.vesk")));
    store->db->write([](Db::Connection &db) { db.execute("UPDATE entities SET mention_count = 7"); });
    store->markGraphed(*store->document(QStringLiteral("/pond/C.txt"))->id, QDateTime(QDate(2024, 4, 3), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(counts(), (Counts{{"Acme", 1}, {"Cy Young", 1}}));
}

TEST_F(GraphStoreTest, ResetRemovesTheGraphButKeepsOntologyAndDocuments)
{
    const auto passages = addDocument("Doc", 1);
    store->saveOntology(Ontology::templateNamed("general"));
    store->storeFindings(findings({{"Ann", "Person"}, {"Anne", "Person"}}, {{"Ann", "knows", "Anne"}}), passages[0]);
    markAllGraphed();
    store->resetGraph();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM entities") + scalar("SELECT COUNT(*) FROM mentions") +
                  scalar("SELECT COUNT(*) FROM relations") + scalar("SELECT COUNT(*) FROM proposals"),
              0);
    EXPECT_EQ(store->pendingGraphDocuments().size(), 1u);
    EXPECT_EQ(store->ontology(), Ontology::templateNamed("general"));
}

TEST_F(GraphStoreTest, OntologyKeepsListOrderAndAFailedSaveChangesNothing)
{
    Ontology ontology;
    ontology.entityTypes = {{"Zebra", "striped"}, {"Apple", ""}};
    ontology.relationTypes = {{"eats", "food"}};
    store->saveOntology(ontology);
    EXPECT_EQ(store->ontology(), ontology);

    Ontology twice = ontology;
    twice.entityTypes.push_back({"Zebra", "again"});
    EXPECT_THROW(store->saveOntology(twice), Db::DatabaseError);
    EXPECT_EQ(store->ontology(), ontology);
}

} // namespace

TEST_F(GraphStoreTest, PassagesStoredInOneWriteGiveWhatOneWriteEachGives)
{
    const std::vector<Findings> found = {
        findings({{"Acme Widgets", "Organization"}, {"Ann Lee", "Person"}}, {{"Ann Lee", "works_for", "Acme Widgets"}}),
        findings({{"ACME WIDGETS", "Organization"}, {"Acme", "Organization"}}), // an alias, a proposal
        findings({{"Lee", "Person"}, {"Bob Stone", "Person"}}, {{"Bob Stone", "knows", "Lee"}}),
        findings({{"  ", "Person"}, {"Ann Lee", "Person"}}),
    };
    auto dump = [this] {
        QStringList rows;
        for (const GraphEntity &e : allEntities())
            rows << QStringLiteral("entity %1 %2 %3 [%4]").arg(e.id).arg(e.type, e.name, e.aliases.join('|'));
        for (const RelationRow &r : relations())
            rows << QStringLiteral("relation %1 %2 %3 %4").arg(r.source).arg(r.target).arg(r.type).arg(r.chunk);
        store->db->read([&rows](Db::Connection &db) {
            Db::Statement m = db.prepare("SELECT entity_id, chunk_id FROM mentions ORDER BY 1, 2");
            while (m.step())
                rows << QStringLiteral("mention %1 %2").arg(m.value<qint64>(0)).arg(m.value<qint64>(1));
            Db::Statement p = db.prepare("SELECT kind, a_id, b_id, reason, status FROM proposals ORDER BY id");
            while (p.step())
                rows << QStringLiteral("proposal %1 %2 %3 %4 %5")
                            .arg(p.value<QString>(0))
                            .arg(p.value<qint64>(1))
                            .arg(p.value<qint64>(2))
                            .arg(p.value<QString>(3), p.value<QString>(4));
        });
        return rows;
    };

    const std::vector<qint64> passages = addDocument("Doc", int(found.size()));
    for (std::size_t i = 0; i < found.size(); ++i)
        store->storeFindings(found[i], passages[i]);
    const QStringList onePerPassage = dump();
    ASSERT_GT(onePerPassage.size(), 8);

    store = PondStore::open(dir.filePath(QStringLiteral("batched.vesk")));
    ASSERT_EQ(addDocument("Doc", int(found.size())), passages);
    std::vector<std::pair<qint64, Findings>> batch;
    for (std::size_t i = 0; i < found.size(); ++i)
        batch.emplace_back(passages[i], found[i]);
    store->storeFindings(batch);
    EXPECT_EQ(dump(), onePerPassage);

    // A batch with a passage that is gone stores none of its passages, and what comes after still
    // meets only the entities that were stored.
    const QStringList before = dump();
    EXPECT_THROW(store->storeFindings({{passages[0], findings({{"Acme Widgets Europe", "Organization"}})},
                                       {passages.back() + 1000, findings({{"Cy Young", "Person"}})}}),
                 Db::DatabaseError);
    EXPECT_EQ(dump(), before);
    store->storeFindings({{passages[1], findings({{"Acme Widgets Europe", "Organization"}})}});
    // Proposed with "Acme Widgets" only: the lone "Acme" could now mean either longer name.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM proposals WHERE b_id = (SELECT id FROM entities WHERE name = 'Acme Widgets Europe')"),
              1);
    EXPECT_EQ(idOf("Person", "Cy Young"), -1);
}
