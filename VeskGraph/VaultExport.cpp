// The Markdown vault: one note per entity in a folder per entity kind, one note per document and
// a note for the pond, linked by wiki links.

#include "VeskGraph/GraphExport.h"
#include "Base/Text.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace GraphExport {

// Gives each id a file name that no other id and no name in `taken` shares, ignoring case. The
// order of `pairs` decides who keeps the plain name: if safeFileName leaves them as they are,
// "Anna" followed by "anna" become "Anna" and "anna 2".
QHash<qint64, QString> uniqueNoteNames(const std::vector<std::pair<qint64, QString>> &pairs, const QStringList &taken)
{
    // Holds lower-cased names only, since "Anna.md" and "anna.md" are one file on a file system
    // that ignores case. Lookups must lower-case too.
    QSet<QString> used;
    for (const QString &name : taken)
        used.insert(name.toLower());
    QHash<qint64, QString> names;
    for (const auto &[id, name] : pairs) {
        const QString base = safeFileName(name);
        QString candidate = base;
        // The number is put after the base, not after the last candidate, so a third "Anna"
        // becomes "Anna 3" and not "Anna 2 3".
        for (int counter = 2; used.contains(candidate.toLower()); ++counter)
            candidate = base + QLatin1Char(' ') + QString::number(counter);
        used.insert(candidate.toLower());
        names.insert(id, candidate);
    }
    return names;
}

namespace {

QString spaced(const QString &relationType)
{
    // QString::replace changes the string in place, hence the copy. A type such as "works_for"
    // reads "works for" in the note.
    return QString(relationType).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString link(const QString &noteName)
{
    // The link carries the bare note name without its folder, which is why names have to differ
    // across the folders and not just inside one.
    return QStringLiteral("[[") + noteName + QStringLiteral("]]");
}

QString joinedNote(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

std::vector<QUrl> writeVault(const GraphSnapshot &snapshot, const EntityIndex &index, const QString &pondName,
                             const QString &folder, const QDate &today, const QLocale &locale)
{
    std::vector<std::pair<qint64, QString>> entityPairs;
    for (const GraphEntity &entity : snapshot.entities)
        entityPairs.emplace_back(entity.id, entity.name);
    // All names are settled before the first note is written, because a note can link to one that
    // is written after it.
    const QHash<qint64, QString> entityNotes = uniqueNoteNames(entityPairs, {});

    std::vector<std::pair<qint64, QString>> documentPairs;
    for (const PondDocument &document : snapshot.documents) {
        // A document without an id gets no name here, and so no note and no links below.
        if (document.id)
            documentPairs.emplace_back(*document.id, document.title);
    }
    // Entity names count as taken: a document called "Apollo" beside an entity "Apollo" gets the
    // note "Apollo 2", so a link to either stays unambiguous.
    const QHash<qint64, QString> documentNotes = uniqueNoteNames(documentPairs, entityNotes.values());

    // The documents of each entity, ascending; the entities of each document in link order.
    std::map<qint64, std::vector<qint64>> documentsOf;
    std::map<qint64, std::vector<qint64>> entitiesOf;
    for (const GraphSnapshot::Link &l : snapshot.links) {
        documentsOf[l.entity].push_back(l.document);
        entitiesOf[l.document].push_back(l.entity);
    }

    std::vector<QUrl> written;
    for (const GraphEntity &entity : snapshot.entities) {
        const QString noteName = entityNotes.value(entity.id);
        // The front matter stands between the two "---" lines. Free text in it goes through
        // yamlQuoted; the mention count is a plain number.
        QStringList lines{QStringLiteral("---"), QStringLiteral("type: ") + yamlQuoted(entity.type),
                          QStringLiteral("mentions: ") + QString::number(entity.mentionCount)};
        if (!entity.aliases.isEmpty()) {
            QStringList quoted;
            for (const QString &alias : entity.aliases)
                quoted.push_back(yamlQuoted(alias));
            lines.push_back(QStringLiteral("aliases: [") + quoted.join(QStringLiteral(", ")) + QLatin1Char(']'));
        }
        lines.push_back(QStringLiteral("tags: [") + yamlQuoted(entity.type.toLower()) + QLatin1Char(']'));
        lines.push_back(QStringLiteral("---"));
        lines.push_back(QString());
        lines.push_back(QStringLiteral("# ") + entity.name);
        lines.push_back(QString());

        // Looks for a relation at either end first, so that an entity without relations gets no
        // heading.
        const bool related = std::any_of(snapshot.relations.begin(), snapshot.relations.end(), [&entity](const auto &r) {
            return r.source == entity.id || r.target == entity.id;
        });
        if (related) {
            lines.push_back(QStringLiteral("## Connections"));
            // Outgoing relations come first, incoming ones after. For A works_for B, A's note says
            // "works for [[B]]" and B's note says "[[A]] works for this". A relation whose other
            // end has no note name is passed over, as its link would lead nowhere.
            for (const GraphSnapshot::Relation &r : snapshot.relations) {
                if (r.source == entity.id && entityNotes.contains(r.target))
                    lines.push_back(QStringLiteral("- ") + spaced(r.type) + QLatin1Char(' ') + link(entityNotes.value(r.target)));
            }
            for (const GraphSnapshot::Relation &r : snapshot.relations) {
                if (r.target == entity.id && entityNotes.contains(r.source)) {
                    lines.push_back(QStringLiteral("- ") + link(entityNotes.value(r.source)) + QLatin1Char(' ') + spaced(r.type) +
                                    QStringLiteral(" this"));
                }
            }
            lines.push_back(QString());
        }

        if (const auto found = documentsOf.find(entity.id); found != documentsOf.end()) {
            // Sorted on a copy, and sorted before std::unique, which drops only neighbouring
            // duplicates: 7, 3, 7 becomes 3, 7.
            std::vector<qint64> documents = found->second;
            std::sort(documents.begin(), documents.end());
            documents.erase(std::unique(documents.begin(), documents.end()), documents.end());
            lines.push_back(QStringLiteral("## Mentioned in"));
            for (qint64 document : documents) {
                if (documentNotes.contains(document))
                    lines.push_back(QStringLiteral("- ") + link(documentNotes.value(document)));
            }
        }

        writeFile(folder, safeFileName(entity.type) + QLatin1Char('/') + noteName + QStringLiteral(".md"), joinedNote(lines),
                  written);
    }

    for (const PondDocument &document : snapshot.documents) {
        // The test for an id has to stay first, since the second test dereferences it.
        if (!document.id || !documentNotes.contains(*document.id))
            continue;
        QStringList lines{QStringLiteral("---"), QStringLiteral("source: ") + yamlQuoted(document.path), QStringLiteral("---"),
                          QString(), QStringLiteral("# ") + document.title, QString()};
        if (document.summary) {
            lines.push_back(*document.summary);
            lines.push_back(QString());
        }
        std::vector<GraphEntity> linked;
        if (const auto found = entitiesOf.find(*document.id); found != entitiesOf.end()) {
            for (qint64 id : found->second) {
                // The entity's type and mention count come from the index, so ids it does not hold
                // are left out.
                if (index.contains(id))
                    linked.push_back(index.value(id));
            }
        }
        // Most mentioned first. The stable sort keeps link order among equals: counts 3, 5, 3 come
        // out as 5, then the two 3s in the order they were linked.
        std::stable_sort(linked.begin(), linked.end(),
                         [](const GraphEntity &a, const GraphEntity &b) { return a.mentionCount > b.mentionCount; });
        if (!linked.empty()) {
            lines.push_back(QStringLiteral("## Things mentioned"));
            for (const GraphEntity &entity : linked) {
                // The index is a separate argument from the snapshot, so an entity found there
                // still needs a note name before it can be linked.
                if (entityNotes.contains(entity.id)) {
                    lines.push_back(QStringLiteral("- ") + link(entityNotes.value(entity.id)) + QStringLiteral(" (") +
                                    entity.type.toLower() + QLatin1Char(')'));
                }
            }
        }
        writeFile(folder, documentNotesFolder + QLatin1Char('/') + documentNotes.value(*document.id) + QStringLiteral(".md"),
                  joinedNote(lines), written);
    }

    const QString pondNote = QStringLiteral("# ") + pondName + QStringLiteral("\n\nExported from File Veskaroon on ") +
                             longDate(today, locale) + QStringLiteral(": ") + Text::counted(qint64(snapshot.entities.size()), u"entity", u"entities") +
                             QStringLiteral(" from ") + Text::counted(qint64(snapshot.documents.size()), u"document", u"documents") +
                             QStringLiteral(".\n");
    // No folder is put before the name, so the pond's note lies at the top of the vault, above the
    // entity and document folders.
    writeFile(folder, safeFileName(pondName) + QStringLiteral(".md"), pondNote, written);
    return written;
}

} // namespace GraphExport
