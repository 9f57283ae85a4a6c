// Makes the Ponds folder the end-to-end test serves: real pond databases written by the pond
// store, with passages embedded by the on-device embedder, the pond list and the sharing policy.
//
//   vesk-mcp-make-ponds <folder>

#include "McpPonds.h"

#include "VeskGraph/DeviceEmbedder.h"

#include <QCoreApplication>

#include <cstdio>

// Builds a small, fixed set of ponds in the folder given as the one argument. Only the first pond
// gets content: its passages are stored first, because the entities refer to them through what
// addDocument returns, and the relation in turn needs the entities' ids. The sharing policy comes
// last, once the three ponds have been added. Exit status 2 means wrong usage, 1 an exception
// while building.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: vesk-mcp-make-ponds <folder>\n", stderr);
        return 2;
    }
    try {
        McpPonds::Folder folder(QString::fromLocal8Bit(argv[1]));
        const auto embedder = DeviceEmbedder::create();
        // The stored text and its vector come from the same string, so a passage cannot carry
        // another text's embedding.
        auto passage = [&embedder](const QString &text, std::optional<int> page) {
            return McpPonds::Passage{text, page, embedder->embedOne(text)};
        };

        const PondInfo research = folder.add(QStringLiteral("Harbour Research"));
        {
            auto store = folder.open(research);
            // This identifier comes from the same embedder object that makes the vectors below, so
            // the two agree.
            store->setMeta(QStringLiteral("embedder"), embedder->identifier());
            const auto survey = McpPonds::Folder::addDocument(
                *store, QStringLiteral("Harbour survey"),
                {passage(QStringLiteral("Ada Lovelace inspected the harbour wall on 12 March 2024."), 1),
                 passage(QStringLiteral("The granite quay was rebuilt by Northern Works."), 2)});
            // The letter's passage has no page number, unlike the survey's pages 1 and 2.
            const auto letter = McpPonds::Folder::addDocument(
                *store, QStringLiteral("Letter to the council"),
                {passage(QStringLiteral("Northern Works asked Ada Lovelace for the survey on 2 April 2024."), std::nullopt)});
            using McpPonds::Folder;
            // Both linked passages name her; survey[1] does not, so it is left out.
            const qint64 ada = Folder::addEntity(*store, QStringLiteral("Person"), QStringLiteral("Ada Lovelace"),
                                                 {survey[0], letter[0]}, {QStringLiteral("A. Lovelace")});
            const qint64 works = Folder::addEntity(*store, QStringLiteral("Organization"), QStringLiteral("Northern Works"),
                                                   {survey[1], letter[0]});
            // The last argument gives the date in year-month-day form: 12 March 2024 becomes
            // 2024-03-12.
            Folder::addEntity(*store, QStringLiteral("Date"), QStringLiteral("12 March 2024"), {survey[0]}, {},
                              QStringLiteral("2024-03-12"));
            Folder::addEntity(*store, QStringLiteral("Date"), QStringLiteral("2 April 2024"), {letter[0]}, {},
                              QStringLiteral("2024-04-02"));
            // letter[0] is the one passage that names both ends of the relation.
            Folder::relate(*store, ada, QStringLiteral("works_with"), works, letter[0]);
        }
        const PondInfo letters = folder.add(QStringLiteral("Letters"), QStringLiteral("correspondence"));
        const PondInfo diary = folder.add(QStringLiteral("Diary"), QStringLiteral("general"), true);
        // The policy names the locked pond too; it must still not be served.
        folder.share({research, letters, diary});
    } catch (const std::exception &error) {
        std::fprintf(stderr, "vesk-mcp-make-ponds: %s\n", error.what());
        return 1;
    }
    return 0;
}
