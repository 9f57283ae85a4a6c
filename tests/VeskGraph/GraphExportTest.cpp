/*
 * Checks the names the graph exporters derive and, to the byte where it matters, the CSV, JSON and
 * GraphML they write. The plain tests call the naming, quoting, date and path helpers directly.
 * The fixture tests fill a store with documents and findings, export it through run() into one
 * folder below the fixture's directory, and read the results back with read(). Raw bytes are
 * compared first, then python3 or xmllint reads some of the files, so that an escaping mistake
 * shared by writer and test would still show. The machine therefore needs python3 with networkx,
 * and xmllint.
 */
#include "GraphFixture.h"

#include "Base/Files.h"
#include "Base/Json.h"
#include "VeskGraph/GraphExport.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>

using namespace GraphExport;

namespace {

// Runs a helper program of the test machine; fails the test clearly when it is not installed.
QByteArray runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    // Looks the program up on the PATH and gives an empty string when it isn't found.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        // ADD_FAILURE records the failure without leaving the function, which has to return a
        // value, so callers go on with empty output.
        ADD_FAILURE() << program.toStdString() << " is missing: run scripts/install-deps";
        return {};
    }
    QProcess process;
    process.start(path, arguments);
    process.waitForFinished(60000);
    // A caller that passes exitCode takes over judging it. Otherwise any code but 0 fails the test
    // here and shows what the program wrote to its error stream.
    if (exitCode)
        *exitCode = process.exitCode();
    else
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// Runs a Python script with the file as its argument and reads its printed JSON.
Json::Value python(const QString &script, const QString &file)
{
    // With -c the script text is itself an argument, so the script sees the file as sys.argv[1].
    const QByteArray out = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, file});
    auto value = Json::parse(out);
    // Output that doesn't parse is shown as it came, and the caller gets a default value instead
    // of dereferencing an empty result.
    EXPECT_TRUE(value.has_value()) << out.toStdString();
    return value.value_or(Json::Value());
}

QByteArray read(const QUrl &url)
{
    return Files::readAll(url.toLocalFile());
}

class GraphExportTest : public GraphFixture {
protected:
    // Built from the inherited dir, which exists by then because base classes are constructed
    // first. The space and parentheses in the name put such a path through every export made by
    // run().
    QString exportFolder = dir.filePath(QStringLiteral("out/Pond (x)"));

    // The pond name decides the file name for JSON and GraphML, while the CSV files have fixed
    // names. The default therefore gives Pond.json and Pond.graphml.
    std::vector<QUrl> run(PondExport format, const QString &pond = QStringLiteral("Pond"))
    {
        return store->exportGraph(format, pond, exportFolder);
    }
    // Builds the URL from the same folder string that run() exports to, so it can be compared
    // directly with the URLs run() returns.
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(exportFolder + QLatin1Char('/') + name); }
};

TEST(PondExportTest, CasesTitlesAndRawValues)
{
    QStringList raws, titles;
    for (const PondExport &format : PondExport::allCases()) {
        raws << format.rawValue();
        titles << format.title();
        EXPECT_EQ(format.id(), format.rawValue());
        EXPECT_EQ(PondExport::fromRawValue(format.rawValue()), format);
    }
    // Comparing lists fixes the order of allCases() as well as its content.
    EXPECT_EQ(raws, (QStringList{"obsidian", "csv", "json", "graphml"}));
    EXPECT_EQ(titles, (QStringList{"Obsidian Vault (Markdown)", "Spreadsheets (CSV)", "JSON", "GraphML (Gephi, yEd, Neo4j)"}));
    // The lookup is case-sensitive: "csv" is a raw value, "CSV" is not.
    EXPECT_FALSE(PondExport::fromRawValue("CSV"));
    EXPECT_FALSE(PondExport::fromRawValue(""));
    // The pond name is cleaned before it becomes a folder name: in "Trip: 2024/25" the colon and
    // the space after it become one space, the slash another, and the format follows in
    // parentheses. In the next check a trailing slash on the parent isn't doubled, and ".." turns
    // into Untitled instead of leading out of the parent.
    EXPECT_EQ(PondExport(PondExport::csv).folderIn("/home/u/Exports", "Trip: 2024/25"), "/home/u/Exports/Trip 2024 25 (csv)");
    EXPECT_EQ(PondExport(PondExport::json).folderIn("/home/u/Exports/", ".."), "/home/u/Exports/Untitled (json)");
}

TEST(SafeFileNameTest, ReplacesJoinsAndCuts)
{
    // Sixteen letters held apart by the 15 characters that must each turn into a space.
    const QString all15 = QStringLiteral("a/b\\c:d*e?f\"g<h>i|j[k]l#m^n\no\rp");
    struct Case {
        QString in;
        QString out;
    };
    // A replaced character and the spaces around it shrink to one space, and the ends are trimmed,
    // so "Trip / Plans: 2024?" becomes "Trip Plans 2024". A tab inside the name is kept. A result
    // that is empty or only dots becomes Untitled, but ". ." and ".hidden" stand. Two limits apply
    // to the length: 120 characters and 240 bytes of UTF-8. A character of 2 bytes reaches both at
    // 120, while one of 3 bytes stops at 80, since 80 * 3 = 240. The last case shows that the dots
    // are judged after the cut.
    const std::vector<Case> cases{
        {all15, "a b c d e f g h i j k l m n o p"},
        {"Trip / Plans: 2024?", "Trip Plans 2024"},
        {"  tabs\tstay  ", "tabs\tstay"},
        {"", "Untitled"},
        {"/:?\n ", "Untitled"},
        {"..", "Untitled"},
        {".", "Untitled"},
        {"...", "Untitled"},
        {" . / . ", ". ."},
        {"../x", ".. x"},
        {".hidden", ".hidden"},
        {QString(130, 'x'), QString(120, 'x')},
        // The cut counts characters as the user sees them and never splits one.
        {QString(119, 'a') + QStringLiteral("e\u0301") + QString(10, 'b'), QString(119, 'a') + QStringLiteral("e\u0301")},
        {QString(130, QChar(0x0436)), QString(120, QChar(0x0436))}, // 240 bytes in UTF-8
        // Past 240 bytes the name is cut shorter, so a counter and an extension still fit.
        {QString(130, QChar(0x4E2D)), QString(80, QChar(0x4E2D))},
        {QString(130, '.') + 'x', "Untitled"}, // only dots are left after the cut
    };
    for (const Case &c : cases) {
        // Adds the input to any failure message, since the line number is the same for all rows of
        // the table.
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(safeFileName(c.in), c.out);
    }
}

TEST(CsvFieldTest, QuotesWhenNeeded)
{
    // A comma, a quote, a line feed or a carriage return, even alone, puts the field in quotes,
    // and quotes inside it are doubled. Anything else here stays bare.
    EXPECT_EQ(csvField("plain text"), "plain text");
    EXPECT_EQ(csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csvField("a\nb"), "\"a\nb\"");
    EXPECT_EQ(csvField("a\r\nb"), "\"a\r\nb\"");
    EXPECT_EQ(csvField("a\rb"), "\"a\rb\"");
    // An empty last field still leaves its comma, so the column count holds, and the line ends
    // with a bare line feed.
    EXPECT_EQ(csvLine({"1", "x,y", ""}), "1,\"x,y\",\n");
}

TEST(LongDateTest, FollowsTheLocale)
{
    EXPECT_EQ(longDate(QDate(2024, 3, 5), QLocale(QLocale::English, QLocale::UnitedStates)), "March 5, 2024");
    EXPECT_EQ(longDate(QDate(2024, 3, 5), QLocale(QLocale::English, QLocale::UnitedKingdom)), "5 March 2024");
    EXPECT_EQ(longDate(QDate(2024, 3, 5), QLocale(QLocale::German, QLocale::Germany)), QString::fromUtf8("5. März 2024"));
}

TEST_F(GraphExportTest, EmptyPondWritesHeadersOnly)
{
    // No findings are stored, yet the document must still be listed in documents.csv, with an
    // empty field for its absent summary.
    addDocument("Lonely", 1);
    EXPECT_EQ(run(PondExport::csv), (std::vector<QUrl>{url("entities.csv"), url("relations.csv"), url("documents.csv")}));
    EXPECT_EQ(read(url("entities.csv")), "id,type,name,aliases,mentions\n");
    EXPECT_EQ(read(url("relations.csv")), "source,relation,target,document\n");
    EXPECT_EQ(read(url("documents.csv")), "title,path,summary\nLonely,/pond/Lonely.txt,\n");

    EXPECT_EQ(run(PondExport::json), std::vector<QUrl>{url("Pond.json")});
    const auto json = Json::parse(read(url("Pond.json")));
    ASSERT_TRUE(json);
    EXPECT_TRUE((*json)["entities"].empty());
    EXPECT_TRUE((*json)["relations"].empty());
    EXPECT_TRUE((*json)["mentions"].empty());

    EXPECT_EQ(run(PondExport::graphml), std::vector<QUrl>{url("Pond.graphml")});
    // The whole file is compared, so the key declarations must be there even when no node or edge
    // uses them.
    EXPECT_EQ(read(url("Pond.graphml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
              "  <key id=\"name\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n"
              "  <key id=\"type\" for=\"node\" attr.name=\"type\" attr.type=\"string\"/>\n"
              "  <key id=\"mentions\" for=\"node\" attr.name=\"mentions\" attr.type=\"int\"/>\n"
              "  <key id=\"relation\" for=\"edge\" attr.name=\"relation\" attr.type=\"string\"/>\n"
              "  <graph id=\"Pond\" edgedefault=\"directed\">\n"
              "  </graph>\n"
              "</graphml>\n");
}

TEST_F(GraphExportTest, CsvQuotingReadsBackInPython)
{
    const auto p = addDocument("Report, final", 2);
    // Each name but the last holds something that forces quoting: a comma, quotes, or one of the
    // three line endings. Fred Wu is the plain one for contrast.
    const QStringList names{"Smith, John", "Ann \"Boss\" Lee", "Carl\rRoss", "Dora\r\nMay", "Emil\nHart", "Fred Wu"};
    std::vector<Findings::Entity> people;
    for (const QString &name : names)
        people.push_back({name, "Person"});
    store->storeFindings(findings(people, {{"Smith, John", "works_with", "Fred Wu"}}), p[0]);
    store->storeFindings(findings({{"Fred Wu", "Person"}, {"Fred WU", "Person"}}), p[1]); // an alias
    store->setSummary(*store->document(QStringLiteral("/pond/Report, final.txt"))->id, QStringLiteral("Two\nlines, \"quoted\""));
    markAllGraphed();

    run(PondExport::csv);
    const QByteArray entities = read(url("entities.csv"));
    EXPECT_TRUE(entities.contains("\"Dora\r\nMay\""));
    EXPECT_TRUE(entities.contains("\"Carl\rRoss\""));
    // Fred is found three times, once in p[0] and under two spellings in p[1], yet has 2 mentions:
    // the spellings in one part count once.
    EXPECT_TRUE(entities.contains(",Fred Wu,Fred WU,2\n"));

    // newline='' stops Python from translating line endings. Without it "\r" and "\r\n" inside the
    // names would be read as "\n" and the comparison below would fail.
    const QString reader = QStringLiteral("import csv, json, sys\n"
                                          "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                          "    print(json.dumps(list(csv.reader(f))))\n");
    const Json::Value rows = python(reader, url("entities.csv").toLocalFile());
    // One header and six people; the alias "Fred WU" gets no row of its own.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], Json::Value::parse(R"(["id","type","name","aliases","mentions"])"));
    QStringList readNames;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        readNames << QString::fromStdString(rows[i][2].get<std::string>());
        EXPECT_EQ(rows[i][1], "Person");
    }
    QStringList expected = names;
    // Both lists are sorted, so this test doesn't depend on the order of the rows.
    std::sort(expected.begin(), expected.end());
    readNames.sort();
    EXPECT_EQ(readNames, expected);

    const Json::Value relations = python(reader, url("relations.csv").toLocalFile());
    // The document column holds the title, not the path.
    EXPECT_EQ(relations, Json::Value::parse(R"([["source","relation","target","document"],
                                                 ["Smith, John","works_with","Fred Wu","Report, final"]])"));
    const Json::Value documents = python(reader, url("documents.csv").toLocalFile());
    EXPECT_EQ(documents, Json::Value::parse(R"([["title","path","summary"],
                                                 ["Report, final","/pond/Report, final.txt","Two\nlines, \"quoted\""]])"));
}

TEST_F(GraphExportTest, JsonIsSortedWithEscapedSlashesAndNulls)
{
    const auto a = addDocument("Alpha", 1);
    const auto b = addDocument("Beta", 1);
    addDocument("Broken", 1, QStringLiteral("failed"));
    store->setSummary(*store->document(QStringLiteral("/pond/Beta.txt"))->id, QStringLiteral("and/or"));
    const Findings both = findings({{"Ann Lee", "Person"}, {"Acme", "Organization"}}, {{"Ann Lee", "works_for", "Acme"}});
    store->storeFindings(both, a[0]);
    // Storing the same findings under both documents adds no entities, but doubles the relations
    // and mentions: 2 entities, 2 relations and 2 * 2 = 4 mentions are expected below.
    store->storeFindings(both, b[0]); // the same relation from two documents
    markAllGraphed();
    const qint64 ann = idOf("Person", "Ann Lee");
    const qint64 acme = idOf("Organization", "Acme");

    const QString pond = QStringLiteral("Work/Life: 2024?");
    // Only the file name is cleaned. The "pond" member inside keeps the name as given.
    EXPECT_EQ(run(PondExport::json, pond), std::vector<QUrl>{url("Work Life 2024.json")});
    const QByteArray text = read(url("Work Life 2024.json"));
    EXPECT_TRUE(text.contains(R"("Work\/Life: 2024?")"));
    EXPECT_TRUE(text.contains(R"(\/pond\/Alpha.txt)"));
    EXPECT_TRUE(text.contains(R"("and\/or")"));
    // Visits every slash in the file and looks at the byte before it. JSON allows "\/" for "/", so
    // the parsed values further down show plain slashes again.
    for (qsizetype i = text.indexOf('/'); i >= 0; i = text.indexOf('/', i + 1))
        EXPECT_EQ(text[i - 1], '\\') << "an unescaped slash at " << i;
    EXPECT_TRUE(text.endsWith("\n"));

    // Members in ascending key order, at the top and in every nested object (the parsed value
    // keeps the order of the file).
    const auto parsedInOrder = Json::parse(text);
    ASSERT_TRUE(parsedInOrder);
    std::vector<std::string> keys;
    for (const auto &item : parsedInOrder->items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"documents", "entities", "mentions", "pond", "relations"}));
    // A std::function rather than auto, because the lambda captures itself by reference to recurse
    // into members and array items. Plain values end the recursion.
    const std::function<void(const Json::Value &)> sorted = [&sorted](const Json::Value &value) {
        if (value.is_object()) {
            std::vector<std::string> names;
            for (const auto &item : value.items()) {
                names.push_back(item.key());
                sorted(item.value());
            }
            EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        } else if (value.is_array()) {
            for (const auto &item : value)
                sorted(item);
        }
    };
    sorted(*parsedInOrder);

    const auto json = Json::parse(text);
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["pond"], "Work/Life: 2024?");
    const auto &documents = (*json)["documents"];
    ASSERT_EQ(documents.size(), 3u);
    EXPECT_EQ(documents[0]["title"], "Alpha");
    // A document without a summary gets null here, not an empty string.
    EXPECT_TRUE(documents[0]["summary"].is_null());
    EXPECT_EQ(documents[1]["summary"], "and/or");
    EXPECT_EQ(documents[2]["title"], "Broken"); // failed documents too
    const auto &entities = (*json)["entities"];
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(entities[1], Json::Value::parse(QStringLiteral(R"({"aliases":[],"id":%1,"mentions":2,"name":"Ann Lee","type":"Person"})")
                                                  .arg(ann).toStdString()));
    const auto &relations = (*json)["relations"];
    ASSERT_EQ(relations.size(), 2u);
    QStringList relationDocuments;
    for (const auto &r : relations) {
        EXPECT_EQ(r["source"], ann);
        EXPECT_EQ(r["target"], acme);
        EXPECT_EQ(r["type"], "works_for");
        relationDocuments << QString::fromStdString(r["document"].get<std::string>());
    }
    // The two relations differ only in their document, and their order is left open by sorting.
    relationDocuments.sort();
    EXPECT_EQ(relationDocuments, (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ((*json)["mentions"].size(), 4u);
}

TEST_F(GraphExportTest, GraphmlEscapesAndReadsBack)
{
    const auto a = addDocument("Alpha", 1);
    const auto b = addDocument("Beta", 1);
    const Findings both = findings({{"Bits & <Bytes>", "Organization"}, {"Tom \"T\" Ray", "Person"}},
                                   {{"Tom \"T\" Ray", "works_for", "Bits & <Bytes>"}});
    store->storeFindings(both, a[0]);
    store->storeFindings(both, b[0]);
    // The "&amp;" is part of the name, so its ampersand must be escaped once more for the name to
    // read back unchanged. U+0001 is not allowed in XML 1.0 and is dropped from the file, although
    // idOf still finds the entity under the full name.
    store->storeFindings(findings({{QStringLiteral("Already &amp; Escaped\u0001"), "Topic"}}), b[0]);
    markAllGraphed();
    const qint64 bits = idOf("Organization", "Bits & <Bytes>");
    const qint64 tom = idOf("Person", "Tom \"T\" Ray");
    const qint64 escaped = idOf("Topic", QStringLiteral("Already &amp; Escaped\u0001"));

    const QString pond = QStringLiteral("R&D <\"lab\">");
    const auto written = run(PondExport::graphml, pond);
    ASSERT_EQ(written.size(), 1u);
    // The angle brackets and quotes are removed from the file name, but "&" is allowed and stays.
    EXPECT_EQ(written[0], url("R&D lab.graphml"));
    const QByteArray text = read(written[0]);
    // Node ids are "n" plus the store's id, and edges are numbered from e0, one for each document
    // that states the relation. The topic comes last although its name would sort first, so the
    // nodes don't go by name alone. Only the tail is compared, because the empty pond test covers
    // the head.
    const QByteArray expectedTail =
        "  <graph id=\"R&amp;D &lt;&quot;lab&quot;&gt;\" edgedefault=\"directed\">\n"
        "    <node id=\"n" + QByteArray::number(bits) + "\"><data key=\"name\">Bits &amp; &lt;Bytes&gt;</data>"
        "<data key=\"type\">Organization</data><data key=\"mentions\">2</data></node>\n"
        "    <node id=\"n" + QByteArray::number(tom) + "\"><data key=\"name\">Tom &quot;T&quot; Ray</data>"
        "<data key=\"type\">Person</data><data key=\"mentions\">2</data></node>\n"
        "    <node id=\"n" + QByteArray::number(escaped) + "\"><data key=\"name\">Already &amp;amp; Escaped</data>"
        "<data key=\"type\">Topic</data><data key=\"mentions\">1</data></node>\n"
        "    <edge id=\"e0\" source=\"n" + QByteArray::number(tom) + "\" target=\"n" + QByteArray::number(bits) +
        "\"><data key=\"relation\">works_for</data></edge>\n"
        "    <edge id=\"e1\" source=\"n" + QByteArray::number(tom) + "\" target=\"n" + QByteArray::number(bits) +
        "\"><data key=\"relation\">works_for</data></edge>\n"
        "  </graph>\n</graphml>\n";
    EXPECT_TRUE(text.endsWith(expectedTail)) << text.toStdString();

    // Starts at -1 so that a missing xmllint, where runTool returns without setting it, can't pass
    // for success.
    int lint = -1;
    runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), written[0].toLocalFile()}, &lint);
    EXPECT_EQ(lint, 0);

    const QString reader = QStringLiteral(
        "import json, sys, networkx\n"
        "g = networkx.read_graphml(sys.argv[1])\n"
        "print(json.dumps({'directed': g.is_directed(),\n"
        "  'nodes': {n: d for n, d in g.nodes(data=True)},\n"
        "  'edges': sorted([u, v, d['relation']] for u, v, d in g.edges(data=True))}))\n");
    const Json::Value graph = python(reader, written[0].toLocalFile());
    EXPECT_EQ(graph["directed"], true);
    const std::string n = "n" + std::to_string(bits);
    EXPECT_EQ(graph["nodes"][n]["name"], "Bits & <Bytes>");
    // Arrives as a number because the key is declared with attr.type "int".
    EXPECT_EQ(graph["nodes"][n]["mentions"], 2);
    EXPECT_EQ(graph["nodes"]["n" + std::to_string(tom)]["name"], "Tom \"T\" Ray");
    EXPECT_EQ(graph["nodes"]["n" + std::to_string(escaped)]["name"], "Already &amp; Escaped");
    // Both edges between the same two nodes must survive the reading, not merge into one.
    EXPECT_EQ(graph["edges"].size(), 2u);
}

TEST_F(GraphExportTest, ARepeatedExportReplacesItsFiles)
{
    const auto p = addDocument("Alpha", 1);
    store->storeFindings(findings({{"Ann Lee", "Person"}}), p[0]);
    markAllGraphed();
    // A file the export doesn't write, placed in the folder beforehand, must outlast both exports.
    Files::writeAtomically(exportFolder + QStringLiteral("/keep.txt"), "mine");
    run(PondExport::csv);
    store->storeFindings(findings({{"Bob Ray", "Person"}}), p[0]);
    markAllGraphed();
    run(PondExport::csv);
    EXPECT_TRUE(read(url("entities.csv")).contains("Bob Ray"));
    EXPECT_EQ(read(url("keep.txt")), "mine");
}

TEST_F(GraphExportTest, PathsOutsideTheFolderAreRefused)
{
    EXPECT_EQ(pathInside("/a/b", "c/d.md"), "/a/b/c/d.md");
    // The result must lie below the folder, so "" and ".", which mean the folder itself, are
    // refused too. The last path starts inside but climbs out: /a/b/c, then /a/b, then /a, ending
    // at /a/d.
    for (const char *relative : {"../c.md", "..", "", ".", "c/../../d"})
        EXPECT_THROW(pathInside("/a/b", relative), ExportError) << relative;
}

} // namespace
