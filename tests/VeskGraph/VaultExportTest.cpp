#include "GraphFixture.h"

#include "Base/Files.h"
#include "VeskGraph/GraphExport.h"

#include <QDirIterator>

using namespace GraphExport;

namespace {

class VaultExportTest : public GraphFixture {
protected:
    QString chosen = dir.filePath(QStringLiteral("chosen"));
    QString folder = chosen + QStringLiteral("/Pond (obsidian)");

    std::vector<QUrl> run(const QString &pond = QStringLiteral("Pond"))
    {
        return store->exportGraph(PondExport::obsidian, pond, folder);
    }
    QString note(const QString &relative) const
    {
        return QString::fromUtf8(Files::readAll(folder + QLatin1Char('/') + relative));
    }
    // Every file below the temporary folder, relative to it, without the pond database.
    QStringList filesBelowTemp() const
    {
        QStringList out;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(dir.path()).relativeFilePath(it.next());
            if (!path.startsWith(QStringLiteral("pond.vesk")))
                out << path;
        }
        out.sort();
        return out;
    }
};

TEST(UniqueNoteNamesTest, CountsFromTheBaseAcrossLetterCase)
{
    const auto names = uniqueNoteNames({{1, "Paris"}, {2, "paris"}, {3, "Paris 2"}, {4, "PARIS"}, {5, "a/b"}, {6, "a b"}},
                                       {"A B"});
    EXPECT_EQ(names.value(1), "Paris");
    EXPECT_EQ(names.value(2), "paris 2");
    EXPECT_EQ(names.value(3), "Paris 2 2"); // "paris 2" is taken by then
    EXPECT_EQ(names.value(4), "PARIS 3");
    EXPECT_EQ(names.value(5), "a b 2");
    EXPECT_EQ(names.value(6), "a b 3");
}

TEST_F(VaultExportTest, NotesFoldersAndLinks)
{
    const auto zeta = addDocument("Zeta", 3);  // id 1
    const auto alpha = addDocument("Alpha", 1); // id 2
    const auto paris = addDocument("Paris", 1); // a title equal to entity names
    store->setSummary(*store->document(QStringLiteral("/pond/Zeta.txt"))->id, QStringLiteral("All about Paris."));

    store->storeFindings(findings({{"Paris", "Person"}, {"Acme", "Organization"}}, {{"Paris", "works_for", "Acme"}}), zeta[0]);
    store->storeFindings(findings({{"Paris", "Person"}, {"Dr Paris", "Person"}, {"Acme", "Organization"}},
                                  {{"Paris", "works_for", "Acme"}}),
                         alpha[0]);
    store->storeFindings(findings({{"Paris", "Person"}}), zeta[1]);
    store->storeFindings(findings({{"paris", "Landmark"}, {"Ann A B Lee", "Person"}, {"Ann \"A\\B\" Lee", "Person"}}), zeta[2]);
    store->storeFindings(findings({{"Lone: Wolf", "Topic/Theme: X"}}), paris[0]);
    markAllGraphed();
    const qint64 person = idOf("Person", "Paris");
    relate(person, person, "is_known_as", zeta[0]); // a relation from an entity to itself

    const auto written = run();
    QStringList relative;
    for (const QUrl &url : written)
        relative << QDir(folder).relativeFilePath(url.toLocalFile());
    // Entity notes most mentioned first, then document notes by title, then the pond note.
    EXPECT_EQ(relative, (QStringList{"Person/Paris.md", "Organization/Acme.md", "Person/Ann A B Lee.md",
                                     "Topic Theme X/Lone Wolf.md", "Landmark/paris 2.md", "Documents/Alpha.md",
                                     "Documents/Paris 3.md", "Documents/Zeta.md", "Pond.md"}));

    EXPECT_EQ(note("Person/Paris.md"), "---\n"
                                       "type: \"Person\"\n"
                                       "mentions: 3\n"
                                       "aliases: [\"Dr Paris\"]\n"
                                       "tags: [\"person\"]\n"
                                       "---\n"
                                       "\n"
                                       "# Paris\n"
                                       "\n"
                                       "## Connections\n"
                                       "- is known as [[Paris]]\n"
                                       "- works for [[Acme]]\n"
                                       "- works for [[Acme]]\n"
                                       "- [[Paris]] is known as this\n"
                                       "\n"
                                       "## Mentioned in\n"
                                       "- [[Zeta]]\n" // id 1 before id 2, whatever the titles
                                       "- [[Alpha]]\n");
    EXPECT_EQ(note("Organization/Acme.md"), "---\n"
                                            "type: \"Organization\"\n"
                                            "mentions: 2\n"
                                            "tags: [\"organization\"]\n"
                                            "---\n"
                                            "\n"
                                            "# Acme\n"
                                            "\n"
                                            "## Connections\n"
                                            "- [[Paris]] works for this\n"
                                            "- [[Paris]] works for this\n"
                                            "\n"
                                            "## Mentioned in\n"
                                            "- [[Zeta]]\n"
                                            "- [[Alpha]]\n");
    EXPECT_TRUE(note("Person/Ann A B Lee.md").contains("aliases: [\"Ann \\\"A\\\\B\\\" Lee\"]\n"))
        << note("Person/Ann A B Lee.md").toStdString();
    EXPECT_TRUE(note("Landmark/paris 2.md").contains("\n# paris\n"));
    // A hostile kind keeps its text in the front matter; only the folder name changes.
    EXPECT_TRUE(note("Topic Theme X/Lone Wolf.md").startsWith("---\ntype: \"Topic/Theme: X\"\nmentions: 1\ntags: [\"topic/theme: x\"]\n"));
    EXPECT_TRUE(note("Topic Theme X/Lone Wolf.md").endsWith("\n# Lone: Wolf\n\n## Mentioned in\n- [[Paris 3]]\n"));

    EXPECT_EQ(note("Documents/Zeta.md"), "---\n"
                                         "source: \"/pond/Zeta.txt\"\n"
                                         "---\n"
                                         "\n"
                                         "# Zeta\n"
                                         "\n"
                                         "All about Paris.\n"
                                         "\n"
                                         "## Things mentioned\n"
                                         "- [[Paris]] (person)\n"
                                         "- [[Acme]] (organization)\n"
                                         "- [[paris 2]] (landmark)\n" // equal counts: in link order
                                         "- [[Ann A B Lee]] (person)\n");
    EXPECT_EQ(note("Pond.md"), QStringLiteral("# Pond\n\nExported from File Veskaroon on ") +
                                   longDate(QDate::currentDate(), QLocale::system()) +
                                   QStringLiteral(": 5 entities from 3 documents.\n"));
}

TEST_F(VaultExportTest, BareNotes)
{
    addDocument("Broken \"one\"", 1, QStringLiteral("failed"));
    const auto p = addDocument("Plain", 1);
    store->storeFindings(findings({{"Solo", "Topic"}}), p[0]);
    markAllGraphed();
    store->db->write([](Db::Connection &db) { db.execute("DELETE FROM mentions"); }); // no links left

    run(QStringLiteral("My pond"));
    // A document without summary and entities: six lines.
    EXPECT_EQ(note("Documents/Broken one.md"), "---\nsource: \"/pond/Broken \\\"one\\\".txt\"\n---\n\n# Broken \"one\"\n\n");
    EXPECT_EQ(note("Documents/Broken one.md").count('\n'), 6);
    // An entity without relations and documents ends with its heading and an empty line.
    EXPECT_TRUE(note("Topic/Solo.md").endsWith("---\n\n# Solo\n\n"));
    EXPECT_TRUE(note("My pond.md").endsWith(": 1 entity from 2 documents.\n"));
}

TEST_F(VaultExportTest, HostileNamesStayInsideTheChosenFolder)
{
    const auto p = addDocument("../../escape", 1);
    store->storeFindings(findings({{"Up", ".."}, {"Sideways", "../x"}, {"Deep", "../../.."}}), p[0]);
    insertEntity("Person", "..", "dots", {}, {p[0]});
    markAllGraphed();

    for (const PondExport &format : PondExport::allCases()) {
        const QString target = format.folderIn(chosen, QStringLiteral("../x"));
        EXPECT_EQ(target, chosen + QStringLiteral("/.. x (") + format.rawValue() + QLatin1Char(')'));
        const auto written = store->exportGraph(format, QStringLiteral("../x"), target);
        EXPECT_FALSE(written.empty());
        for (const QUrl &url : written)
            EXPECT_TRUE(url.toLocalFile().startsWith(chosen + QLatin1Char('/'))) << url.toLocalFile().toStdString();
    }
    for (const QString &file : filesBelowTemp())
        EXPECT_TRUE(file.startsWith(QStringLiteral("chosen/"))) << file.toStdString();

    const QString vault = chosen + QStringLiteral("/.. x (obsidian)/");
    for (const char *path : {"Untitled/Up.md", ".. x/Sideways.md", ".. .. ../Deep.md", "Person/Untitled.md",
                             "Documents/.. .. escape.md", ".. x.md"})
        EXPECT_TRUE(QFileInfo::exists(vault + QString::fromUtf8(path))) << path;
}

} // namespace
