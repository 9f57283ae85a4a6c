/*
 * Pins down what the device extractor, the cloud extractor and the text rules under Extraction
 * give for fixed passages. The device tests mostly go through entitiesOf, which runs one passage
 * against a small ontology, and narrow the result by kind where only one matters. The cloud tests
 * put a lambda in place of the service's extractGraph, so they cover what the extractor sends and
 * how it files a canned reply, with no network. Where a test compares a whole vector, the order
 * and the absence of anything else are part of the expectation; where it uses find or count, other
 * entities may stand beside the one checked.
 */
#include "VeskGraph/Extraction.h"

#include "Base/Async.h"
#include "Platform/LanguageTagger.h"
#include "ServiceClient/VeskError.h"
#include "VeskGraph/EntityName.h"
#include "VeskGraph/Masker.h"

#include "FakeVeskService.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <algorithm>
#include <ostream>

// Texts in failure messages as text.

void PrintTo(const Findings::Entity &e, std::ostream *os)
{
    *os << '"' << e.name.toStdString() << "\" (" << e.type.toStdString() << ')';
}

namespace {

using Entity = Findings::Entity;

// Gives each kind its own name plus " things" as description, so "Person" becomes {"Person",
// "Person things"}. FilesTheServiceReplyByPassage compares these descriptions word for word, so a
// change to the suffix must be made there too. Relation types are left for the test to set.
Ontology kinds(QStringList names)
{
    Ontology o;
    for (const QString &n : names)
        o.entityTypes.push_back({n, n + QStringLiteral(" things")});
    return o;
}

// Makes a new extractor for each passage, so nothing can carry over from one row of a table to the
// next. It calls findings directly, without a coroutine, and drops the relations; extract is
// tested separately.
std::vector<Entity> entitiesOf(const QString &text, const Ontology &ontology)
{
    return DeviceExtractor().findings(text, ontology).entities;
}

// Keeps the order and any repeats, so comparing the result with a vector also catches a name
// listed twice. The kind must match exactly, case included: "location" would not select
// "Location".
std::vector<QString> namesOfKind(const std::vector<Entity> &entities, const QString &kind)
{
    std::vector<QString> out;
    for (const Entity &e : entities)
        if (e.type == kind)
            out.push_back(e.name);
    return out;
}

const LanguageTagger &tagger() { return *LanguageTagger::shared(); }

// The version is spelt out so that changing it is a deliberate step taken here as well. The batch
// size of 16 is also the number of texts that the extract test below sends at once.
TEST(DeviceExtractorTest, NamesItselfAndItsBatch)
{
    DeviceExtractor extractor;
    EXPECT_EQ(extractor.version(), "tagger-v8"); // new rules: ponds map again
    EXPECT_EQ(extractor.chunksPerCall(), 16);
}

TEST(DeviceExtractorTest, FilesNamesUnderTheKindsTheOntologyHas)
{
    const QString text = QStringLiteral("Dr. Jane Smith of Acme Holdings Ltd flew to Paris on 3 May 2024 and paid £1,200.50.");
    const std::vector<Entity> all = entitiesOf(text, Ontology::templateNamed(QStringLiteral("general")));
    // The title "Dr." is not part of the stored name, while the company keeps its "Ltd". The name
    // is stored close to how it is written; it is EntityName::normalize that drops such endings
    // when names are compared.
    EXPECT_EQ(namesOfKind(all, "Person"), std::vector<QString>{"Jane Smith"});
    EXPECT_EQ(namesOfKind(all, "Organization"), std::vector<QString>{"Acme Holdings Ltd"});

    // Kinds the ontology lacks give nothing at all.
    EXPECT_TRUE(entitiesOf(text, kinds({"Paper", "Method", "Claim"})).empty());
    EXPECT_TRUE(entitiesOf(QString(), Ontology::templateNamed(QStringLiteral("general"))).empty());

    // The kind's own spelling; "Place" before "Location" whatever the ontology's order.
    EXPECT_EQ(entitiesOf(QStringLiteral("We met in Paris."), kinds({"location"})), (std::vector<Entity>{{"Paris", "location"}}));
    // Both kinds could take a place, yet the name is filed once, not under each of them. The
    // ontology lists "Location" first to show that its order does not decide.
    EXPECT_EQ(entitiesOf(QStringLiteral("We met in Paris."), kinds({"Location", "Place"})),
              (std::vector<Entity>{{"Paris", "Place"}}));
    // "The Company" is capitalised and contains the very word of the kind, but it is a role and
    // not a name, so only the firm comes out. The cleanName test has the same case with "The
    // Board".
    EXPECT_EQ(entitiesOf(QStringLiteral("The Company hired Acme Holdings Ltd."), kinds({"company"})),
              (std::vector<Entity>{{"Acme Holdings Ltd", "company"}}));
}

// A name the tagger reads as a person's keeps that kind though its last word ends organisations'
// or places elsewhere, unless it is a venue's; names the tagger gives those kinds keep theirs.
TEST(DeviceExtractorTest, APersonWhoseSurnameIsAHeadWordStaysAPerson)
{
    const Ontology &general = Ontology::templateNamed(QStringLiteral("general"));
    // Bank, Hill and Hall each end a person's name in one row and the name of an organisation or a
    // place in another. A rule that looked at the last word alone would therefore fail one row of
    // each pair.
    const std::pair<const char *, Entity> cases[] = {
        {"Tom Bank paid for the tickets.", {"Tom Bank", "Person"}},
        {"Mrs Rose Hill called about the fence.", {"Rose Hill", "Person"}},
        {"Barclays Bank sent the statement.", {"Barclays Bank", "Organization"}},
        {"We walked up Primrose Hill.", {"Primrose Hill", "Place"}},
        {"The concert at Suntory Hall was sold out.", {"Suntory Hall", "Place"}},
        {"Stuart Hall lectured on culture.", {"Stuart Hall", "Person"}},
    };
    for (const auto &[text, expected] : cases) {
        const std::vector<Entity> found = entitiesOf(QString::fromUtf8(text), general);
        EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << text;
    }
}

TEST(DeviceExtractorTest, DatesNeedADigitAndSixCharacters)
{
    const Ontology dates = kinds({"Date"});
    struct Case {
        const char *text;
        std::vector<Entity> expected;
    };
    // The first rows separate the two conditions: "2024" has digits but only four characters,
    // "yesterday" is long enough but has no digit, and "3 May 2024" meets both. In "from the 4th
    // of June 2025" the leading words are left out of the name, which starts at "4th". Results are
    // expected in the order of the text.
    const Case cases[] = {
        {"The lease starts on 3 May 2024.", {{"3 May 2024", "Date"}}},
        {"It was built in 2024.", {}},
        {"Nothing has moved since yesterday.", {}},
        {"Signed 2024-05-03, renewed from the 4th of June 2025.", {{"2024-05-03", "Date"}, {"4th of June 2025", "Date"}}},
        {"Due May 3.", {}}, // five characters
        // A date wrapped in a paragraph is named on one line; over an empty line it is no date.
        {"The lease starts on 3\nMay 2024, ends on 4\r\nJune 2025, renewed on 5\u2028July 2026.",
         {{"3 May 2024", "Date"}, {"4 June 2025", "Date"}, {"5 July 2026", "Date"}}},
        {"Rent due 4\n\nMarch rent paid", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(entitiesOf(QString::fromUtf8(c.text), dates), c.expected) << c.text;
    // Each date found must also be readable by isoDay, because normalize turns a date into its ISO
    // day. A name that kept a stray word or line break could fail there, and two spellings of one
    // day would no longer meet under one key.
    for (const Entity &e : entitiesOf(QStringLiteral("Paid on 3 May 2024 and on 4 June 2025."), dates))
        EXPECT_TRUE(EntityName::isoDay(e.name)) << e.name.toStdString();
}

TEST(DeviceExtractorTest, AmountsCarryACurrency)
{
    // Each amount shows another way to write the currency: a symbol with a short magnitude, a
    // symbol with a magnitude word, thousands and decimals, a currency word after the number, and
    // a lower-case code. The last figure, "2.5bn", has a magnitude but no currency and must be
    // missing from the list.
    const QString text = QString::fromUtf8("Costs: €2.5bn, $3 million, £1,200.50, 450 euros and 10 gbp; but 2.5bn alone is not.");
    EXPECT_EQ(namesOfKind(entitiesOf(text, kinds({"Money"})), "Money"),
              (std::vector<QString>{"€2.5bn", "$3 million", "£1,200.50", "450 euros", "10 gbp"}));
    EXPECT_TRUE(entitiesOf(QStringLiteral("Growth reached 2.5bn."), kinds({"Amount"})).empty());
    // A currency at the end of a line and a number on the next (a table's columns) are no amount.
    EXPECT_EQ(namesOfKind(entitiesOf(QString::fromUtf8("Rent £\n24 Mar 2024\nDeposit 300\nmillion people\n5\neuros"),
                                     kinds({"Money"})),
                          "Money"),
              std::vector<QString>{});
}

TEST(DeviceExtractorTest, ReadsNamesWithInitialsAndParticlesWhole)
{
    // The full stops in "A.M." and "J." must not end a sentence or cut the name, and the
    // lower-case "van" must not split "Guido van Rossum". The whole list is compared, so a second
    // entry for a part such as "Kuchling" would fail too.
    const QString text = QStringLiteral("Edited by A.M. Kuchling and J. Smith, with thanks to Guido van Rossum.");
    EXPECT_EQ(entitiesOf(text, kinds({"Person"})),
              (std::vector<Entity>{{"A.M. Kuchling", "Person"}, {"J. Smith", "Person"}, {"Guido van Rossum", "Person"}}));
}

// A name a PDF broke at its hyphen over two lines is stored whole, as it is written elsewhere.
TEST(DeviceExtractorTest, ANameBrokenOverTwoLinesIsStoredWhole)
{
    // Only the line break goes; the hyphen stays, since here it belongs to the name. Joining the
    // halves as for an ordinary split word would give "AddisonWesley", which would not match the
    // name written on one line.
    const QString text = QStringLiteral("The LaTeX Companion. Addison-\nWesley, Reading, Massachusetts, 1994.");
    EXPECT_EQ(entitiesOf(text, kinds({"Organization"})), (std::vector<Entity>{{"Addison-Wesley", "Organization"}}));
}

TEST(DeviceExtractorTest, KeepsEachNameAndKindOnce)
{
    // The name stands three times, once in a heading and twice in sentences. Uniqueness holds for
    // name and kind together, so the same words may appear once as an organisation and once as a
    // topic.
    const QString text = QStringLiteral("# Acme Holdings\nAcme Holdings signed. Later Acme Holdings paid.");
    const std::vector<Entity> found = entitiesOf(text, kinds({"Organization", "Topic"}));
    EXPECT_EQ(std::count(found.begin(), found.end(), Entity{"Acme Holdings", "Organization"}), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), Entity{"Acme Holdings", "Topic"}), 1);
}

TEST(DeviceExtractorTest, TopicsAreHeadingsPhrasesAndTitleRuns)
{
    // A heading is taken as written, with its capital and its plural, unlike phrases from running
    // text, which come out in lemma form. The sentence after it must add no topic of its own.
    const Ontology topics = kinds({"Topic"});
    EXPECT_EQ(namesOfKind(entitiesOf(QStringLiteral("## Scope of works\nthe work starts soon."), topics), "Topic"),
              std::vector<QString>{"Scope of works"});
    // A heading ends at any line break: a Windows line end, a form feed, a line separator.
    for (const char *end : {"\r\n", "\f", "\u2028"})
        EXPECT_EQ(namesOfKind(entitiesOf(QStringLiteral("## Scope of works") + QString::fromUtf8(end)
                                             + QStringLiteral("the work starts soon."),
                                         topics),
                              "Topic")
                      .front(),
                  "Scope of works")
            << end;

    // At most six phrases, even with more headings, plus the runs of the first line.
    QString many = QStringLiteral("# quarterly plan\n");
    // With the first line this makes nine headings, of which six may stay. All are in lower case,
    // so the first line has no capitalised run to add and the total is exactly 6.
    for (const char *h : {"budget review", "roof repairs", "garden design", "window frames", "boiler service",
                          "drainage survey", "parking permits", "fire safety"})
        many += QStringLiteral("# ") + QLatin1String(h) + QLatin1Char('\n');
    EXPECT_EQ(entitiesOf(many, topics).size(), 6u);

    // The order is fixed as well: phrases from the text come first, the runs of the title line
    // after them. The title thus appears in two spellings, which are still separate entities at
    // this stage.
    const std::vector<QString> withTitle =
        namesOfKind(entitiesOf(QStringLiteral("Harbour Renewal Notes\n\nthe museum pavilion is shut."), topics), "Topic");
    // The title line is running text too: its noun phrase in lemma form, then its capitalised run.
    EXPECT_EQ(withTitle, (std::vector<QString>{"harbour renewal note", "museum pavilion", "Harbour Renewal Notes"}));

    // A run that is one word of a name found in the text is not a topic again.
    EXPECT_EQ(entitiesOf(QStringLiteral("Paris\nWe stayed in Paris."), kinds({"Place", "Topic"})),
              (std::vector<Entity>{{"Paris", "Place"}}));
}

// Faults seen on real documents, a row each: what must not be a topic, and what the names are instead.
TEST(DeviceExtractorTest, TopicsAreNeitherCodeNorNames)
{
    // notTopics is checked against the kind "Topic" alone, so a name listed there may still be
    // found as something else, as HMRC is in the last row. The field fault serves only to tell the
    // rows apart in failure messages.
    struct Case {
        const char *fault;
        const char *text;
        std::vector<QString> notTopics;
        std::vector<Entity> named; // found among the entities
    };
    // Several rows hold text that looks like something else. A shell prompt or a configuration
    // comment starts with "# " just as a heading does, so these rows list the rest of the line,
    // which is what a heading would give. "roland ma" is what remains when the surname Mas is
    // taken for a plural and loses its "s".
    const Case cases[] = {
        {"TeX control words", "\\def\\@tempa{x}\\expandafter\\endcsname\\csname tempa\\endcsname and the expandafter "
                              "primitive; endcsname ends it, expandafter expands tempa twice.",
         {"expandafter", "tempa", "endcsname", "csname", "def"}, {}},
        {"markup tags", "The <param name=\"x\"> tag and </param> close the applet parameters. Each param tag counts.",
         {"param", "param tag"}, {}},
        {"identifiers", "Use ctypes or ctype and call getItem() on the os.path object; ctypes loads libraries.",
         {"ctypes", "ctype", "getitem", "os"}, {}},
        {"a function word at a title's start", "This\n\nThe socket module opens sockets.", {"This"}, {}},
        {"a shell prompt and a listing's comment", "# nmap -A localhost\n# Completed on Wed Mar 16 22:06:32 2022\n"
                                                   "# virsh -c qemu:///system start testkvm\nthe scan ends.",
         {"nmap -A localhost", "Completed on Wed Mar 16 22:06:32 2022", "virsh -c qemu:///system start testkvm"}, {}},
        {"a configuration file's comments and a command's output",
         "# See ldap.conf(5) for details\n# MYSQL PGSQL ORACLE\n# Attr VSize VFree\n# Server Settings\nthe server starts.",
         {"See ldap.conf(5) for details", "MYSQL PGSQL ORACLE", "Attr VSize VFree"}, {}},
        {"a configuration name", "Enable the default-le-ssl site and the default-le-ssl module.", {"default-le-ssl"}, {}},
        {"a title line of code", "UUID=JgFWU Setup Guide\n\nthe disk holds data.", {"UUID JgFWU", "UUID JgFWU Setup Guide"}, {}},
        // (A topic that is also a name found is kept as both here; the store keeps the name.)
        {"a surname read as a plural", "We thank Roland Mas, the co-author. Roland Mas wrote the chapters.",
         {"roland ma"}, {{"Roland Mas", "Person"}}},
        {"an organisation's head word", "We pay Yorkshire Water and Riverside Surgery before Leeds General Infirmary calls.",
         {}, {{"Yorkshire Water", "Organization"}, {"Riverside Surgery", "Organization"},
              {"Leeds General Infirmary", "Organization"}}},
        {"organisations known by the words around them", "Letter from HMRC: my account with Barclays is closed.",
         {"HMRC", "Barclays"}, {{"HMRC", "Organization"}, {"Barclays", "Organization"}}},
    };
    // The kinds for names are needed next to "Topic": the last rows expect names to be filed under
    // them, and with "Topic" alone those names could not appear as organisations or people.
    const Ontology ontology = kinds({"Person", "Organization", "Place", "Topic"});
    for (const Case &c : cases) {
        const std::vector<Entity> found = entitiesOf(QString::fromUtf8(c.text), ontology);
        const std::vector<QString> topics = namesOfKind(found, "Topic");
        for (const QString &t : c.notTopics)
            EXPECT_EQ(std::count(topics.begin(), topics.end(), t), 0) << c.fault << ": " << t.toStdString();
        for (const Entity &e : c.named)
            EXPECT_NE(std::find(found.begin(), found.end(), e), found.end()) << c.fault << ": " << e.name.toStdString();
    }
    // The phrases of running text stay topics.
    const std::vector<QString> kept = namesOfKind(
        entitiesOf(QStringLiteral("The socket module opens sockets. A socket module wraps the network interface, "
                                  "and the network interface sends packets."),
                   ontology),
        "Topic");
    // Guards against the exclusions above reaching too far: "network interface" stands twice in
    // plain prose and must come out under the same ontology as the rows.
    EXPECT_NE(std::find(kept.begin(), kept.end(), "network interface"), kept.end());
}

// What was taken for names on real documents: headings in title case, a system's releases, a
// scheme named like a firm, and a Crown office's name cut at its "and". The names beside them stay.
TEST(DeviceExtractorTest, HeadingsReleasesAndSchemesAreNoNames)
{
    const Ontology ontology = kinds({"Person", "Organization", "Place", "Topic"});
    // Both lists compare name and kind together. An absent entry therefore forbids only that
    // reading: "Unix Services" may not be an organisation, but the row does not say whether it is
    // a topic.
    struct Case {
        QString text;
        std::vector<Entity> present;
        std::vector<Entity> absent;
    };
    // Many rows put a real name beside a lookalike, so that dropping everything of that shape
    // fails as well. "Lake Geneva" must stay a place while "Mount Points" must not be one, and
    // "Falcot Corp" stays an organisation while "Selected Services" does not. For "HM Revenue and
    // Customs" the cut form is refused both as an organisation and, in lower case, as a topic.
    const Case cases[] = {
        {"5.5. Coexistence with Other Packaging Systems\n\nThe dpkg database knows every installed file.",
         {},
         {{"Other Packaging Systems", "Organization"}}},
        {"3.2.5. Installing and Configuring the Selected Services\n\nFalcot Corp runs them.",
         {{"Falcot Corp", "Organization"}},
         {{"Selected Services", "Organization"}}},
        {"9. Unix Services\n\nThis chapter covers the services.", {}, {{"Unix Services", "Organization"}}},
        {"10.1.2. Port Forwarding\n\n4.7. Mount Points\n\nA trip to Lake Geneva.",
         {{"Lake Geneva", "Place"}},
         {{"Port Forwarding", "Place"}, {"Mount Points", "Place"}}},
        {"See Section 9.2.1.4, \u201CCreating Encrypted Tunnels with Port Forwarding\u201D, written by Roland Mas.",
         {{"Roland Mas", "Person"}},
         {{"Port Forwarding", "Place"}}},
        {"12.3.2. Preseeding Debian-Installer\n\nAnswers can be given in advance.",
         {},
         {{"Preseeding Debian-Installer", "Person"}}},
        {"Why did Falcot choose Debian Bullseye? Most servers run Debian Stable, as Raphaël Hertzog says.",
         {{"Raphaël Hertzog", "Person"}},
         {{"Debian Bullseye", "Person"}, {"Debian Stable", "Place"}}},
        {"My National Insurance record has gaps, says HM Revenue and Customs in its letter to Helen Marsh.",
         {{"HM Revenue and Customs", "Organization"}, {"Helen Marsh", "Person"}},
         {{"National Insurance", "Organization"}, {"hm revenue", "Topic"}, {"HM Revenue", "Organization"}}},
        {"Yours sincerely,\nHelen Marsh", {{"Helen Marsh", "Person"}}, {}},
        {"It runs on Windows, and Victor Stinner ported it from a library written in Java.",
         {{"Victor Stinner", "Person"}},
         {{"Windows", "Person"}, {"Java", "Place"}}},
    };
    for (const Case &c : cases) {
        const std::vector<Entity> found = entitiesOf(c.text, ontology);
        for (const Entity &e : c.present)
            EXPECT_NE(std::find(found.begin(), found.end(), e), found.end()) << c.text.toStdString() << " lacks "
                                                                             << e.name.toStdString();
        for (const Entity &e : c.absent)
            EXPECT_EQ(std::find(found.begin(), found.end(), e), found.end()) << c.text.toStdString() << " has "
                                                                             << e.name.toStdString();
    }
}

TEST(DeviceExtractorTest, ExtractGivesOneFindingsPerTextAndNoRelations)
{
    DeviceExtractor extractor;
    std::vector<QString> texts;
    // Texts at even positions are empty and those at odd positions hold names, so a result that
    // skipped empty texts, or moved up by one, would fail the parity check below.
    for (int k = 0; k < 16; ++k)
        texts.push_back(k % 2 ? QStringLiteral("Bob Jones visited Leeds on 3 May 2024.") : QString());
    const std::vector<Findings> found =
        Async::syncWait(extractor.extract(texts, Ontology::templateNamed(QStringLiteral("general"))));
    ASSERT_EQ(found.size(), 16u);
    for (size_t k = 0; k < found.size(); ++k) {
        EXPECT_TRUE(found[k].relations.empty());
        EXPECT_EQ(found[k].entities.empty(), k % 2 == 0) << k;
    }
    // No texts give no findings, and the call must still complete normally, even with an ontology
    // that has had no kinds added.
    EXPECT_TRUE(Async::syncWait(extractor.extract({}, Ontology())).empty());
}

// A masked pond holds labels in brackets where the details were ("[Person]", "[Phone]"); they name
// nothing, wherever they stand: in a title line, a heading, a list, a sentence, next to a name.
TEST(DeviceExtractorTest, TheMaskersLabelsAreNoThings)
{
    // The fixed labels are checked whatever the masker returns, and any others it knows are
    // appended, so a label added to the masker is covered without a change here.
    QStringList labels{"Person", "Phone", "Email", "Address", "AccountNumber", "SortCode", "Postcode", "NHSNumber"};
    for (const QString &label : PersonalDataMasker::labels())
        if (!labels.contains(label))
            labels.append(label);
    QString text = QStringLiteral("Letter to [Person] about [Address] and [Phone]\n# [Person]\n## [Address]\n");
    // arg replaces every %1 in the template, so each label stands six times in its own two lines:
    // as a list item, after prepositions, and as a possessive at the start of a sentence. The
    // repetition matters, because topPhrases accepts a single word of six letters once it occurs
    // twice, which a label such as "Address" would otherwise satisfy.
    for (const QString &label : labels)
        text += QStringLiteral("- [%1]\nWe wrote to [%1] about the [%1] and the [%1] of [Person] Okonkwo-Hale. "
                               "[%1]'s [%1] is with [Person] and [Person] in [Address].\n")
                    .arg(label);
    // Looks for the label anywhere in the name, not just for an equal name, so a label joined to
    // the surname beside it fails too. Case is ignored because phrases come out in lower case.
    for (const Entity &e : entitiesOf(text, Ontology::templateNamed(QStringLiteral("general"))))
        for (const QString &label : labels)
            EXPECT_FALSE(e.name.contains(label, Qt::CaseInsensitive)) << e.name.toStdString() << " (" << e.type.toStdString() << ')';
}

// The service may read a label as a thing too; a thing that is a label the passage holds is dropped,
// the same word in a passage without the label stays.
TEST(CloudExtractorTest, TheMaskersLabelsAreNoThings)
{
    auto service = std::make_shared<FakeVeskService>();
    service->on_extractGraph = [](std::vector<QString>, std::vector<std::pair<QString, QString>>,
                                  std::vector<std::pair<QString, QString>>, std::stop_token) -> QCoro::Task<GraphExtraction> {
        GraphExtraction reply;
        // The number is the position of the passage. Passage 0 holds "[Person]" and "[Phone]", so
        // "[Person]", the bare "Person" and even the lower-case "phone" are dropped, and only
        // "Ilse Brandt" stays. Passage 1 has the word "Phone" without brackets, so the same word
        // is kept there.
        reply.entities = {{"[Person]", "Person", 0}, {"Person", "Topic", 0}, {"phone", "Topic", 0},
                          {"Ilse Brandt", "Person", 0}, {"Phone", "Topic", 1}};
        // One end of this relation is a label, so the relation must go with it, although its other
        // end is a name that stays.
        reply.relations = {{"[Person]", "knows", "Ilse Brandt", 0}};
        co_return reply;
    };
    CloudExtractor extractor(service);
    const std::vector<Findings> found = Async::syncWait(extractor.extract(
        {QStringLiteral("[Person] rang Ilse Brandt on [Phone]."), QStringLiteral("Phone bills went up.")},
        kinds({"Person", "Topic"})));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].entities, (std::vector<Entity>{{"Ilse Brandt", "Person"}}));
    EXPECT_TRUE(found[0].relations.empty());
    EXPECT_EQ(found[1].entities, (std::vector<Entity>{{"Phone", "Topic"}}));
}

TEST(ExtractionRulesTest, CleanName)
{
    using Extraction::CleanName;
    // The lists hold kind names in order of preference. cleanName takes such a list and returns
    // one with the name, so a name can leave with other candidates than it came with.
    const QStringList person{"Person"};
    const QStringList organisation{"Organization", "Company"};
    const QStringList place{"Place", "Location"};
    struct Case {
        const char *name;
        QStringList candidates;
        std::optional<CleanName> expected;
    };
    // The last word can overrule the candidates: "Acme Holdings" comes in as a person and leaves
    // as an organisation, and "Baker Street" turns from an organisation into a place. In "from
    // (Jane Smith)," the leading word, the brackets and the comma are removed. No value means that
    // no name is left, as with "Mr Ltd", which is only a title and a company ending, or with a
    // single letter.
    const Case cases[] = {
        {"Acme Holdings", person, CleanName{"Acme Holdings", organisation}},
        {"Baker Street", organisation, CleanName{"Baker Street", place}},
        {"Jane Smith", person, CleanName{"Jane Smith", person}},
        {"Holdings", person, CleanName{"Holdings", person}}, // one word keeps its candidates
        {"from (Jane Smith),", person, CleanName{"Jane Smith", person}},
        {"'Acme'", organisation, CleanName{"Acme", organisation}},
        {"The Board", organisation, std::nullopt},
        {"Mr Ltd", person, std::nullopt},
        {"J", person, std::nullopt},
        {" .,", person, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Extraction::cleanName(QString::fromUtf8(c.name), c.candidates), c.expected) << c.name;
}

TEST(ExtractionRulesTest, StripLeadingWords)
{
    // Leading words are removed one after another, so "from the 3rd of May" loses both "from" and
    // "the", while the "of" further in stays. The last word left is kept, which is why "since"
    // does not become an empty string. Case is ignored for "On", and runs of spaces shrink to one.
    const QSet<QString> &words = Extraction::leadingDateWords();
    EXPECT_EQ(Extraction::stripLeadingWords(QStringLiteral("from the 3rd of May"), words), "3rd of May");
    EXPECT_EQ(Extraction::stripLeadingWords(QStringLiteral("  since  "), words), "since");
    EXPECT_EQ(Extraction::stripLeadingWords(QStringLiteral("On  3   May"), words), "3 May");
}

TEST(ExtractionRulesTest, TopPhrases)
{
    struct Case {
        const char *text;
        QStringList expected;
    };
    // Two to four words in a row count at their first appearance, but a chain of five gives
    // nothing and is not cut down to four. A single word needs six letters and two appearances,
    // unless it is a heading. In the row with the children's gardens, "garden" is reached by
    // counting "gardens" on both lines under one lemma.
    const Case cases[] = {
        {"The museum pavilion is shut.", {"museum pavilion"}},
        {"The museum\npavilion is shut.", {}},                                      // a line break splits
        {"We saw the museum pavilion fountain statue library.", {}},                // five nouns: no phrase
        {"We saw the museum pavilion fountain statue.", {"museum pavilion fountain statue"}},
        {"The garden was lovely; the garden was big.", {"garden"}},                 // six letters, twice
        {"The house was lovely; the house was big.", {}},                           // five letters, twice
        {"A deck, a deck, a deck.", {}},                                            // four letters: never noted
        {"# Deck\nA deck.", {"Deck"}},                                              // a heading of four is
        {"The long-term tenancy arrangement.", {"long-term tenancy arrangement"}}, // hyphen joins letters
        {"The garden-2 bed and the garden-3 bed.", {"garden"}},                     // not letters: unchanged
        {"Several children played.", {}},                                           // generic adjective dropped
        {"The children's gardens.\nMany gardens, two children.", {"garden"}}, // "child" is too short
        {"# Rent review e.g. soon\n# Things", {}},
    };
    // The 6 is the largest number of phrases to return. No row gives more than one, so the limit
    // plays no part here; the test with nine headings covers it.
    for (const Case &c : cases)
        EXPECT_EQ(Extraction::topPhrases(QString::fromUtf8(c.text), 6, tagger()), c.expected) << c.text;

    // Lemmas make the key: plural and singular count together.
    EXPECT_EQ(Extraction::topPhrases(QStringLiteral("One fountain; two fountains; many fountains."), 6, tagger()),
              QStringList{"fountain"});
}

TEST(ExtractionRulesTest, CapitalisedRuns)
{
    // The lower-case "for" and "the" end a run, while the comma does not: "O'Neill Estates, Leeds"
    // becomes one run without the comma. "Draft" is left alone after "the" and is not returned.
    EXPECT_EQ(Extraction::capitalisedRuns(QStringLiteral("Lease Renewal for O'Neill Estates, Leeds: the Draft")),
              (QStringList{"Lease Renewal", "O'Neill Estates Leeds"}));
    EXPECT_EQ(Extraction::capitalisedRuns(QStringLiteral("Notes and Ab Cd")), QStringList{});
}

TEST(CloudExtractorTest, FilesTheServiceReplyByPassage)
{
    auto service = std::make_shared<FakeVeskService>();
    std::vector<QString> sentTexts;
    std::vector<std::pair<QString, QString>> sentEntityKinds, sentRelationKinds;
    // This lambda is a coroutine, and its captures are reached through the closure object, not
    // copied into the coroutine's frame. Storing it in the service keeps them valid while the call
    // runs; the sent arguments are copied out for the checks after it.
    service->on_extractGraph = [&](std::vector<QString> texts, std::vector<std::pair<QString, QString>> entityKinds,
                                   std::vector<std::pair<QString, QString>> relationKinds,
                                   std::stop_token) -> QCoro::Task<GraphExtraction> {
        sentTexts = texts;
        sentEntityKinds = entityKinds;
        sentRelationKinds = relationKinds;
        GraphExtraction reply;
        // Positions run from 0 to 11 here. "Lost" at 12 and "Negative" at -1 lie just outside at
        // either end and must be dropped without an error or a shift to a neighbour. "ann" stays
        // beside "Ann", as names that differ in case are not merged at this point.
        reply.entities = {{"Ann", "Person", 0}, {"Acme", "Organization", 11}, {"Lost", "Person", 12},
                          {"Negative", "Person", -1}, {"ann", "Person", 0}};
        // The first relation is filed under passage 11 although "Ann" was reported only for
        // passage 0, so the ends of a relation need not be entities of the same passage. The
        // second points past the last passage and is dropped.
        reply.relations = {{"Ann", "works_for", "Acme", 11}, {"Ann", "knows", "Bo", 12}};
        co_return reply;
    };
    CloudExtractor extractor(service);
    EXPECT_EQ(extractor.version(), "cloud-v2-gliner");
    EXPECT_EQ(extractor.chunksPerCall(), 12);

    Ontology ontology = kinds({"Person", "Organization"});
    ontology.relationTypes = {{"works_for", "employment"}, {"knows", "acquaintance"}};
    std::vector<QString> texts;
    // Twelve texts fill one call exactly, so the positions in the reply are the positions in this
    // list.
    for (int k = 0; k < 12; ++k)
        texts.push_back(QStringLiteral("passage %1").arg(k));
    const std::vector<Findings> found = Async::syncWait(extractor.extract(texts, ontology));

    EXPECT_EQ(sentTexts, texts);
    EXPECT_EQ(sentEntityKinds, (std::vector<std::pair<QString, QString>>{{"Person", "Person things"},
                                                                          {"Organization", "Organization things"}}));
    EXPECT_EQ(sentRelationKinds,
              (std::vector<std::pair<QString, QString>>{{"works_for", "employment"}, {"knows", "acquaintance"}}));
    ASSERT_EQ(found.size(), 12u);
    EXPECT_EQ(found[0].entities, (std::vector<Entity>{{"Ann", "Person"}, {"ann", "Person"}}));
    EXPECT_EQ(found[11].entities, (std::vector<Entity>{{"Acme", "Organization"}}));
    EXPECT_EQ(found[11].relations, (std::vector<Findings::Relation>{{"Ann", "works_for", "Acme"}}));
    // The passages in between, for which the reply has nothing, must keep their places with empty
    // findings; leaving them out would move the results of passage 11 to another passage.
    for (int k = 1; k < 11; ++k)
        EXPECT_EQ(found[size_t(k)], Findings()) << k;
}

TEST(CloudExtractorTest, PassesTheServiceFailureOn)
{
    auto service = std::make_shared<FakeVeskService>();
    service->on_extractGraph = [](std::vector<QString>, std::vector<std::pair<QString, QString>>,
                                  std::vector<std::pair<QString, QString>>, std::stop_token) -> QCoro::Task<GraphExtraction> {
        throw VeskError::offline();
        // This line is never reached, but it makes the lambda a coroutine. Without it the error
        // would be thrown by the call itself and not when the task is awaited, which is how the
        // extractor is meant to meet it here.
        co_return GraphExtraction();
    };
    CloudExtractor extractor(service);
    try {
        Async::syncWait(extractor.extract({QStringLiteral("text")}, kinds({"Person"})));
        // Reached only when extract returns normally, which would mean that the failure had been
        // swallowed, for example as empty findings. An error of another type passes the catch
        // below and fails the test as well.
        FAIL() << "no error";
    } catch (const VeskError &error) {
        EXPECT_EQ(error.kind(), VeskError::Kind::offline);
    }
}

} // namespace
