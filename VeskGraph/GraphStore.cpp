// The writes of a pond's knowledge graph: its ontology, the passages still to map, the findings
// of each passage, and the bookkeeping of mention counts.

#include "VeskGraph/EntityName.h"
#include "VeskGraph/GraphRows.h"
#include "VeskGraph/PondStore.h"

#include "Base/Text.h"
#include "Platform/FirstNames.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>

using Db::Connection;
using Db::Statement;

namespace {

constexpr int maxAliasesAdded = 20;

std::vector<Ontology::Kind> readKinds(Connection &db, const char *sql)
{
    Statement rows = db.prepare(sql);
    std::vector<Ontology::Kind> kinds;
    while (rows.step())
        kinds.push_back({rows.value<QString>(0), rows.value<QString>(1)});
    return kinds;
}

// The lower-cased form under which a passage's entities are looked up by its relations.
QString lookupKey(const QString &name)
{
    return GraphRows::canonical(name.toLower());
}

void propose(Connection &db, qint64 id, qint64 other, const QString &type)
{
    const QString reason = QStringLiteral("Similar ") + type.toLower() + QStringLiteral(" names");
    db.execute("INSERT OR IGNORE INTO proposals(kind, a_id, b_id, reason) VALUES ('merge', ?, ?, ?)",
               std::min(id, other), std::max(id, other), reason);
}

} // namespace

struct PondStore::EntityIndex {
    // Keys are kept as 64-bit hashes of their text: two different keys sharing a hash would make
    // one more candidate, with odds far below one in a billion for a graph of a million names.
    using Buckets = QHash<quint64, std::vector<qint64>>;
    struct Kind {
        Buckets byKey;                // likeness key → ids, in the order stored
        Buckets byPart;               // likeness lookup of a leading or trailing run of words → ids
        QHash<qint64, QString> names; // id → normalised name; ids of deleted entities linger
        qint64 seen = 0;              // the highest id read or stored
    };
    QHash<QString, Kind> kinds; // by entity kind
    // Whether the connection notes, in a table of its own, the entities whose mentions went since
    // the last recount (set by the first `markGraphed`, whose recount is then a whole one).
    std::atomic<bool> notingGoneMentions = false;

    void clear() { kinds.clear(); }

    static quint64 hashOf(const QString &key) { return quint64(qHash(key, 0x5eedf00dULL)); }

    static void add(Kind &kind, const QString &type, qint64 id, const QString &normalized)
    {
        kind.names.insert(id, normalized);
        for (const QString &key : EntityName::likenessKeys(normalized, type))
            kind.byKey[hashOf(key)].push_back(id);
        for (const QString &key : EntityName::likenessPartLookups(normalized, type))
            kind.byPart[hashOf(key)].push_back(id);
        kind.seen = std::max(kind.seen, id);
    }

    // The kind's entry, with the entities stored since it last looked (all of them the first time).
    Kind &current(Connection &db, const QString &type)
    {
        Kind &kind = kinds[type];
        // "+type" keeps the kind's index out of it: the row ids after `seen` are few, the kind's rows many.
        Statement rows = db.prepare("SELECT id, normalized FROM entities WHERE id > ? AND +type = ? ORDER BY id");
        rows.bindAll(kind.seen, type);
        while (rows.step())
            add(kind, type, rows.value<qint64>(0), rows.value<QString>(1));
        return kind;
    }

    // The ids of the entities of the kind whose keys meet the lookups of `normalized`, or whose
    // lookups meet its keys (the symmetric ones are met through the keys); ascending.
    static std::vector<qint64> candidates(const Kind &kind, const QString &type, const QString &normalized, qint64 self)
    {
        std::vector<qint64> ids;
        auto collect = [&ids](const Buckets &map, const QStringList &keys) {
            for (const QString &key : keys) {
                const auto bucket = map.constFind(hashOf(key));
                if (bucket != map.constEnd())
                    ids.insert(ids.end(), bucket->begin(), bucket->end());
            }
        };
        collect(kind.byKey, EntityName::likenessLookups(normalized, type));
        collect(kind.byPart, EntityName::likenessKeys(normalized, type));
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        std::erase(ids, self);
        return ids;
    }
};

std::shared_ptr<PondStore::EntityIndex> PondStore::makeEntityIndex() { return std::make_shared<EntityIndex>(); }

namespace {

// Kinds of things a name is read as: a proper name (a person, an organisation, a place) is a
// stronger reading than a topic. The same name is not kept under both in one pond.
bool properKind(const QString &type)
{
    static const QSet<QString> kinds = {"Person", "Organization", "Company", "Place", "Location"};
    return kinds.contains(type);
}

bool topicKind(const QString &type)
{
    static const QSet<QString> kinds = {"Topic", "Concept", "Subject", "Theme"};
    return kinds.contains(type);
}

// The ids of the entities of these kinds stored under `normalized`, ascending. One look-up of the
// entities' key per kind: a list of kinds in the statement would build a temporary table each time.
std::vector<qint64> entitiesNamed(Connection &db, std::initializer_list<const char *> types, const QString &normalized)
{
    std::vector<qint64> ids;
    Statement row = db.prepare("SELECT id FROM entities WHERE type = ? AND normalized = ?");
    for (const char *type : types) {
        row.bindAll(QString::fromLatin1(type), normalized);
        if (row.step())
            ids.push_back(row.value<qint64>(0));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The proper-name entity that `name` names, if any (the first stored wins): a person, company or
// place stored under its plain key, or an organisation stored under its key without company
// suffixes ("Falcot Corp" is the organisation "falcot").
std::optional<qint64> properEntity(Connection &db, const QString &name)
{
    std::vector<qint64> ids = entitiesNamed(db, {"Person", "Company", "Place", "Location"}, EntityName::normalize(name, QString()));
    const std::vector<qint64> organisations =
        entitiesNamed(db, {"Organization"}, EntityName::normalize(name, QStringLiteral("Organization")));
    ids.insert(ids.end(), organisations.begin(), organisations.end());
    return ids.empty() ? std::nullopt : std::optional<qint64>(*std::min_element(ids.begin(), ids.end()));
}

// Folds the topics stored under `normalized` into the proper-name entity `keep`: their mentions
// and relations move to it and the topics go.
void absorbTopics(Connection &db, qint64 keep, const QString &normalized)
{
    const std::vector<qint64> topics = entitiesNamed(db, {"Topic", "Concept", "Subject", "Theme"}, normalized);
    for (const qint64 topic : topics) {
        db.execute("INSERT OR IGNORE INTO mentions(entity_id, chunk_id) SELECT ?, chunk_id FROM mentions WHERE entity_id = ?",
                   keep, topic);
        db.execute("UPDATE OR IGNORE relations SET source_id = ? WHERE source_id = ?", keep, topic);
        db.execute("UPDATE OR IGNORE relations SET target_id = ? WHERE target_id = ?", keep, topic);
        db.execute("DELETE FROM relations WHERE source_id = target_id");
        db.execute("DELETE FROM entities WHERE id = ?", topic);
    }
}

// Whether the entity `id` is still stored as `normalized` of kind `type` (the index keeps the ids
// of entities a recount or a merge has since deleted).
bool stillStored(Connection &db, qint64 id, const QString &type, const QString &normalized)
{
    Statement row = db.prepare("SELECT normalized FROM entities WHERE id = ? AND type = ?");
    row.bindAll(id, type);
    return row.step() && row.value<QString>(0) == normalized;
}

// A person's name of one word: a first name or a surname on its own.
bool loneName(const QString &normalized) { return !normalized.contains(QLatin1Char(' ')); }

// Whether one of two names is a lone name and the other a name of several words.
bool loneAndFull(const QString &a, const QString &b) { return loneName(a) != loneName(b); }

// A full name of kind `type` already stored (the one being stored is not yet in the index) that
// the lone name `lone` (entity `loneId`) is alike with; the first found.
std::optional<qint64> otherFullName(Connection &db, PondStore::EntityIndex::Kind &kind, const QString &type,
                                    qint64 loneId, const QString &lone)
{
    const auto bucket = kind.byPart.constFind(PondStore::EntityIndex::hashOf(QStringLiteral("n:") + lone));
    if (bucket == kind.byPart.constEnd())
        return std::nullopt;
    for (const qint64 id : *bucket) {
        if (id == loneId)
            continue;
        const auto name = kind.names.constFind(id);
        if (name == kind.names.constEnd() || loneName(*name)
            || !EntityName::likelySameMeeting(lone, *name, type))
            continue;
        if (stillStored(db, id, type, *name))
            return id;
    }
    return std::nullopt;
}

// Takes back the open proposal between two entities, if there is one; a settled one stays.
void withdraw(Connection &db, qint64 id, qint64 other)
{
    db.execute("DELETE FROM proposals WHERE kind = 'merge' AND a_id = ? AND b_id = ? AND status = 'open'",
               std::min(id, other), std::max(id, other));
}

// The id of the entity of kind `type` stored under `normalized`, created when missing (with merge
// proposals towards its look-alikes; a lone word of a person, organisation or place is proposed only with
// the one longer name it could mean, and not at all once there are two) or given `name` as a
// further alias when it exists.
qint64 upsertEntity(Connection &db, PondStore::EntityIndex &index, const QString &type, const QString &name,
                    const QString &normalized)
{
    Statement existing = db.prepare("SELECT id FROM entities WHERE type = ? AND normalized = ?");
    existing.bindAll(type, normalized);
    if (existing.step()) {
        const qint64 id = existing.value<qint64>(0);
        Statement row = db.prepare("SELECT name, aliases FROM entities WHERE id = ?");
        row.bindAll(id);
        if (!row.step())
            return id;
        const QString stored = row.value<QString>(0);
        QStringList aliases = GraphEntity::decodeAliases(row.value<std::optional<QString>>(1).value_or(QString()));
        const QString form = GraphRows::canonical(name);
        if (GraphRows::canonical(stored) == form)
            return id;
        for (const QString &alias : aliases) {
            if (GraphRows::canonical(alias) == form)
                return id;
        }
        if (aliases.size() < maxAliasesAdded) {
            aliases.push_back(name);
            db.execute("UPDATE entities SET aliases = ? WHERE id = ?", GraphEntity::encodeAliases(aliases), id);
        }
        return id;
    }

    // A topic whose name is already a person's, an organisation's or a place's is that entity.
    if (topicKind(type)) {
        if (const std::optional<qint64> proper = properEntity(db, name))
            return *proper;
    }

    PondStore::EntityIndex::Kind &kind = index.current(db, type);
    db.execute("INSERT INTO entities(type, name, normalized) VALUES (?, ?, ?)", type, name, normalized);
    const qint64 id = db.lastInsertRowId();
    if (properKind(type))
        absorbTopics(db, id, EntityName::normalize(name, QStringLiteral("Topic")));
    // A lone word is proposed only with the one longer name it could mean: a first name or surname
    // with a person's full name, "Debian" with one of "Debian Bullseye", "Debian Buster", ...
    const bool loneRule = properKind(type);
    std::vector<qint64> fullNames; // a lone name's alike full names
    for (const qint64 other : PondStore::EntityIndex::candidates(kind, type, normalized, id)) {
        const QString otherName = kind.names.value(other);
        if (!EntityName::likelySameMeeting(normalized, otherName, type))
            continue;
        if (!stillStored(db, other, type, otherName)) {
            kind.names.remove(other);
            continue;
        }
        if (loneRule && loneAndFull(normalized, otherName)) {
            if (loneName(normalized)) {
                fullNames.push_back(other);
            } else if (const std::optional<qint64> earlier = otherFullName(db, kind, type, other, otherName)) {
                // The lone name now could mean either: its proposal with the earlier one goes.
                withdraw(db, other, *earlier);
            } else {
                propose(db, id, other, type);
            }
            continue;
        }
        propose(db, id, other, type);
    }
    if (fullNames.size() == 1)
        propose(db, id, fullNames.front(), type);
    PondStore::EntityIndex::add(kind, type, id, normalized);
    return id;
}

} // namespace

Ontology PondStore::ontology()
{
    return db->read([](Connection &db) {
        Ontology ontology;
        ontology.entityTypes = readKinds(db, "SELECT name, description FROM entity_types ORDER BY position, name");
        ontology.relationTypes = readKinds(db, "SELECT name, description FROM relation_types ORDER BY position, name");
        return ontology;
    });
}

void PondStore::saveOntology(const Ontology &ontology)
{
    db->write([&ontology](Connection &db) {
        db.execute("DELETE FROM entity_types");
        db.execute("DELETE FROM relation_types");
        Statement entity = db.prepare("INSERT INTO entity_types(name, description, position) VALUES (?, ?, ?)");
        for (std::size_t i = 0; i < ontology.entityTypes.size(); ++i) {
            entity.bindAll(ontology.entityTypes[i].name, ontology.entityTypes[i].description, qint64(i));
            entity.run();
        }
        Statement relation = db.prepare("INSERT INTO relation_types(name, description, position) VALUES (?, ?, ?)");
        for (std::size_t i = 0; i < ontology.relationTypes.size(); ++i) {
            relation.bindAll(ontology.relationTypes[i].name, ontology.relationTypes[i].description, qint64(i));
            relation.run();
        }
    });
}

std::vector<PondDocument> PondStore::pendingGraphDocuments()
{
    return db->read([](Connection &db) {
        Statement rows = db.prepare("SELECT * FROM documents WHERE status = 'ready' AND "
                                    "(graph_at IS NULL OR graph_at < ingested_at) ORDER BY id");
        std::vector<PondDocument> documents;
        while (rows.step())
            documents.push_back(GraphRows::document(rows));
        return documents;
    });
}

std::vector<std::pair<qint64, QString>> PondStore::chunkTexts(qint64 documentId)
{
    return db->read([documentId](Connection &db) {
        Statement rows = db.prepare("SELECT id, text FROM chunks WHERE document_id = ? ORDER BY ord");
        rows.bindAll(documentId);
        return GraphRows::passageTexts(rows);
    });
}

namespace {

// The one year that the passage's dates write out, when they agree on it: a day written there
// without a year ("pay by 31 July" in a letter dated 3 March 2024) is a day of that year.
std::optional<int> passageYear(const Findings &findings)
{
    std::optional<int> year;
    for (const Findings::Entity &found : findings.entities) {
        if (found.type != QLatin1String("Date"))
            continue;
        if (const std::optional<QString> day = EntityName::isoDay(found.name)) {
            const int y = day->left(4).toInt();
            if (year && *year != y)
                return std::nullopt;
            year = y;
        }
    }
    return year;
}

// One passage's findings, inside the write that stores them.
void writeFindings(Connection &db, PondStore::EntityIndex &index, const Findings &findings, qint64 chunkId)
{
    QHash<QString, qint64> ids;
    Statement mention = db.prepare("INSERT OR IGNORE INTO mentions(entity_id, chunk_id) VALUES (?, ?)");
    const std::optional<int> year = passageYear(findings);
    for (const Findings::Entity &found : findings.entities) {
        const QString name = Text::trimmedWhitespaceAndNewlines(found.name);
        const QString normalized = EntityName::normalize(name, found.type, year);
        if (normalized.isEmpty())
            continue;
        const qint64 id = upsertEntity(db, index, found.type, name, normalized);
        mention.bindAll(id, chunkId);
        mention.run();
        ids.insert(lookupKey(name), id);
    }
    Statement relation = db.prepare(
        "INSERT OR IGNORE INTO relations(source_id, target_id, type, chunk_id) VALUES (?, ?, ?, ?)");
    for (const Findings::Relation &found : findings.relations) {
        const auto source = ids.constFind(lookupKey(found.source));
        const auto target = ids.constFind(lookupKey(found.target));
        if (source == ids.constEnd() || target == ids.constEnd() || *source == *target)
            continue;
        relation.bindAll(*source, *target, found.type, chunkId);
        relation.run();
    }
}

// Gives the entity `id` the further written form `name`, unless it has it or is full.
void addAlias(Connection &db, qint64 id, const QString &name)
{
    const std::optional<GraphEntity> entity = GraphRows::fetchEntity(db, id);
    if (!entity)
        return;
    const QString form = GraphRows::canonical(name);
    if (GraphRows::canonical(entity->name) == form || entity->aliases.size() >= maxAliasesAdded)
        return;
    for (const QString &alias : entity->aliases)
        if (GraphRows::canonical(alias) == form)
            return;
    db.execute("UPDATE entities SET aliases = ? WHERE id = ?", GraphEntity::encodeAliases(entity->aliases + QStringList{name}),
               id);
}

// Moves the mentions and relations of entity `from` in the document's passages to entity `to`.
void moveMentionsInDocument(Connection &db, qint64 from, qint64 to, qint64 documentId)
{
    const QByteArray inDocument = " AND chunk_id IN (SELECT id FROM chunks WHERE document_id = ?)";
    db.execute(("INSERT OR IGNORE INTO mentions(entity_id, chunk_id) SELECT ?, chunk_id FROM mentions "
                "WHERE entity_id = ?" + inDocument).constData(),
               to, from, documentId);
    for (const char *end : {"source_id", "target_id"})
        db.execute((QByteArray("UPDATE OR IGNORE relations SET ") + end + " = ? WHERE " + end + " = ?" + inDocument).constData(),
                   to, from, documentId);
    db.execute("DELETE FROM relations WHERE source_id = target_id");
    db.execute(("DELETE FROM relations WHERE (source_id = ? OR target_id = ?)" + inDocument).constData(), from, from,
               documentId);
    db.execute(("DELETE FROM mentions WHERE entity_id = ?" + inDocument).constData(), from, documentId);
}

// A day written without a year in a document whose dates all write out one year (a letter dated
// 3 March 2024 asking for payment by 31 July) is a day of that year there.
void placeDaysInDocument(Connection &db, qint64 documentId)
{
    struct Dated {
        qint64 id;
        QString name;
        QString normalized;
    };
    std::vector<Dated> dates;
    Statement rows = db.prepare(
        "SELECT DISTINCT e.id, e.name, e.normalized FROM chunks c JOIN mentions m ON m.chunk_id = c.id "
        "JOIN entities e ON e.id = m.entity_id WHERE c.document_id = ? AND e.type = 'Date' ORDER BY e.id");
    rows.bindAll(documentId);
    while (rows.step())
        dates.push_back({rows.value<qint64>(0), rows.value<QString>(1), rows.value<QString>(2)});
    std::optional<int> year;
    for (const Dated &date : dates) {
        if (const std::optional<QString> day = EntityName::isoDay(date.name)) {
            const int y = day->left(4).toInt();
            if (year && *year != y)
                return;
            year = y;
        }
    }
    if (!year)
        return;
    Statement holder = db.prepare("SELECT id FROM entities WHERE type = 'Date' AND normalized = ?");
    for (const Dated &date : dates) {
        const std::optional<QString> day = EntityName::isoDay(date.name, year);
        if (!day || *day == date.normalized)
            continue;
        holder.bindAll(*day);
        qint64 target = 0;
        if (holder.step()) {
            target = holder.value<qint64>(0);
        } else {
            db.execute("INSERT INTO entities(type, name, normalized) VALUES ('Date', ?, ?)", date.name, *day);
            target = db.lastInsertRowId();
        }
        holder.reset();
        moveMentionsInDocument(db, date.id, target, documentId);
        addAlias(db, target, date.name);
    }
}

// A person, organisation or place that a passage of the document mentions.
struct DocumentName {
    qint64 id;
    QString type;
    QString name;
    QString normalized;
};

// The people, organisations and places the document's passages mention, by id.
std::vector<DocumentName> namesInDocument(Connection &db, qint64 documentId)
{
    std::vector<DocumentName> names;
    Statement rows = db.prepare(
        "SELECT DISTINCT e.id, e.type, e.name, e.normalized FROM chunks c JOIN mentions m ON m.chunk_id = c.id "
        "JOIN entities e ON e.id = m.entity_id WHERE c.document_id = ? AND e.type IN "
        "('Person', 'Organization', 'Company', 'Place', 'Location') ORDER BY e.id");
    rows.bindAll(documentId);
    while (rows.step())
        names.push_back({rows.value<qint64>(0), rows.value<QString>(1), rows.value<QString>(2), rows.value<QString>(3)});
    return names;
}

// A person's first name or surname alone ("Bruno") in a document that also names one person of
// that first name or surname in full ("Bruno Le Floch") is that person there; so is an
// organisation's name cut short at its start ("Mathematical Society" of a PDF's line break) where
// the document names one organisation in full that way ("American Mathematical Society"). Its
// mentions in the document move to the full name, which takes it as an alias. With two such full
// names it stays.
void joinShortNames(Connection &db, qint64 documentId, const QString &type)
{
    const bool person = type == QLatin1String("Person");
    struct Named {
        qint64 id;
        QString name;
        QStringList words;
    };
    std::vector<Named> names;
    for (const DocumentName &found : namesInDocument(db, documentId))
        if (found.type == type)
            names.push_back({found.id, found.name, found.normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts)});
    auto shortOf = [person](const QStringList &brief, const QStringList &full) {
        if (brief.isEmpty() || brief.size() >= full.size() || (person && brief.size() != 1))
            return false;
        // An organisation's leading words may name another ("Acme Widgets" of "Acme Widgets Europe").
        return (person && full.mid(0, brief.size()) == brief) || full.mid(full.size() - brief.size()) == brief;
    };
    for (const Named &name : names) {
        std::optional<qint64> match;
        bool several = false;
        for (const Named &candidate : names) {
            if (!shortOf(name.words, candidate.words))
                continue;
            several = several || match.has_value();
            match = candidate.id;
        }
        if (!match || several)
            continue;
        moveMentionsInDocument(db, name.id, *match, documentId);
        addAlias(db, *match, name.name);
    }
}

// Ordinary words capitalised as a term in one place ("Volume Group", "Certification Authority")
// that the same document writes in small letters elsewhere ("a volume group") name a thing, not
// an organisation or a place: their mentions in the document go. A name of one word is left
// alone (a firm may be a word too), and so are people.
void dropTermsInDocument(Connection &db, qint64 documentId)
{
    Statement written = db.prepare("SELECT 1 FROM chunks WHERE document_id = ? AND instr(text, ?) > 0 LIMIT 1");
    for (const DocumentName &found : namesInDocument(db, documentId)) {
        if (found.type == QLatin1String("Person") || !found.name.contains(QLatin1Char(' ')))
            continue;
        const QString small = found.name.simplified().toLower();
        if (small == found.name.simplified())
            continue; // written so already
        written.bindAll(documentId, small);
        const bool lower = written.step();
        written.reset();
        if (!lower)
            continue;
        db.execute("DELETE FROM relations WHERE (source_id = ? OR target_id = ?) AND chunk_id IN "
                   "(SELECT id FROM chunks WHERE document_id = ?)",
                   found.id, found.id, documentId);
        db.execute("DELETE FROM mentions WHERE entity_id = ? AND chunk_id IN (SELECT id FROM chunks WHERE document_id = ?)",
                   found.id, documentId);
    }
}

// A given name alone ("Raphaël") is the one person of the pond with that given name, named in
// full in two documents or more ("Raphaël Hertzog" across the pages of a book): that person is
// the collection's own, and a page that calls them by their first name means them. A full name
// found in one document only proves nothing of the others (a letter's "Bruno" is not the "Bruno Le
// Floch" of a newsletter), nor does a given name that two full names of the pond share. Looked at
// for the given names of the document just mapped, alone or starting a full name, so the join
// happens whichever of the two was mapped first.
void joinGivenNamesAcrossPond(Connection &db, qint64 documentId)
{
    QSet<QString> given;
    for (const DocumentName &found : namesInDocument(db, documentId)) {
        if (found.type != QLatin1String("Person"))
            continue;
        const QString first = found.normalized.section(QLatin1Char(' '), 0, 0);
        if (!first.isEmpty() && FirstNames::contains(first))
            given.insert(first);
    }
    Statement lone = db.prepare("SELECT id, name FROM entities WHERE type = 'Person' AND normalized = ?");
    // Every key that starts with the word and a space sorts between "<word> " and "<word>!".
    Statement full = db.prepare(
        "SELECT id FROM entities WHERE type = 'Person' AND normalized >= ? AND normalized < ? LIMIT 2");
    Statement documents = db.prepare(
        "SELECT COUNT(DISTINCT c.document_id) FROM mentions m JOIN chunks c ON c.id = m.chunk_id WHERE m.entity_id = ?");
    for (const QString &first : std::as_const(given)) {
        lone.bindAll(first);
        if (!lone.step()) {
            lone.reset();
            continue;
        }
        const qint64 loneId = lone.value<qint64>(0);
        const QString loneName = lone.value<QString>(1);
        lone.reset();
        full.bindAll(first + QLatin1Char(' '), first + QLatin1Char('!'));
        std::vector<qint64> fullIds;
        while (full.step())
            fullIds.push_back(full.value<qint64>(0));
        full.reset();
        if (fullIds.size() != 1)
            continue;
        documents.bindAll(fullIds.front());
        const qint64 named = documents.step() ? documents.value<qint64>(0) : 0;
        documents.reset();
        if (named < 2)
            continue;
        if (GraphRows::mergeInto(db, fullIds.front(), loneId))
            addAlias(db, fullIds.front(), loneName);
    }
}

// The same for an organisation's name cut short at its start ("Mathematical Society" where a
// line break took "American"): it is the one organisation of the pond whose name it ends, when
// two documents or more name that one in full. A name of one word is left alone: "Society" or
// "Foundation" ends too many.
void joinCutOrganisationsAcrossPond(Connection &db, qint64 documentId)
{
    // The document's organisations as cut names, and the cut names of two words or more their
    // full names end with, so the join happens whichever was mapped first.
    QSet<QString> tails;
    for (const DocumentName &found : namesInDocument(db, documentId)) {
        if (found.type != QLatin1String("Organization"))
            continue;
        const QStringList words = found.normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (qsizetype k = 0; k + 2 <= words.size(); ++k)
            tails.insert(words.mid(k).join(QLatin1Char(' ')));
    }
    Statement cut = db.prepare("SELECT id, name FROM entities WHERE type = 'Organization' AND normalized = ?");
    Statement longer = db.prepare("SELECT id FROM entities WHERE type = 'Organization' AND length(normalized) > ? "
                                  "AND substr(normalized, -?) = ? LIMIT 2");
    Statement documents = db.prepare(
        "SELECT COUNT(DISTINCT c.document_id) FROM mentions m JOIN chunks c ON c.id = m.chunk_id WHERE m.entity_id = ?");
    for (const QString &tail : std::as_const(tails)) {
        cut.bindAll(tail);
        if (!cut.step()) {
            cut.reset();
            continue;
        }
        const qint64 cutId = cut.value<qint64>(0);
        const QString cutName = cut.value<QString>(1);
        cut.reset();
        const QString ending = QLatin1Char(' ') + tail;
        longer.bindAll(qint64(ending.size()), qint64(ending.size()), ending);
        std::vector<qint64> ids;
        while (longer.step())
            ids.push_back(longer.value<qint64>(0));
        longer.reset();
        if (ids.size() != 1)
            continue;
        documents.bindAll(ids.front());
        const qint64 named = documents.step() ? documents.value<qint64>(0) : 0;
        documents.reset();
        if (named >= 2 && GraphRows::mergeInto(db, ids.front(), cutId))
            addAlias(db, ids.front(), cutName);
    }
}

// One name is one kind of thing in a pond: a name of this document stored as a person and as a
// place ("Leslie Lamport"), or as an organisation and a person, becomes the kind more passages
// read it as (on a tie a person, then an organisation), with the other's mentions.
void oneKindPerName(Connection &db, qint64 documentId)
{
    static const char *const kinds[] = {"Person", "Organization", "Company", "Place", "Location"};
    auto rank = [](const QString &type) {
        return std::find_if(std::begin(kinds), std::end(kinds), [&type](const char *k) { return type == QLatin1String(k); })
               - std::begin(kinds);
    };
    const std::vector<DocumentName> names = namesInDocument(db, documentId);
    Statement count = db.prepare("SELECT COUNT(*) FROM mentions WHERE entity_id = ?");
    auto mentions = [&count](qint64 id) {
        count.bindAll(id);
        const qint64 n = count.step() ? count.value<qint64>(0) : 0;
        count.reset();
        return n;
    };
    for (const DocumentName &name : names) {
        for (const char *other : kinds) {
            if (name.type == QLatin1String(other))
                continue;
            const std::vector<qint64> same = entitiesNamed(db, {other}, name.normalized);
            if (same.empty() || !GraphRows::fetchEntity(db, name.id))
                continue;
            const qint64 here = mentions(name.id), there = mentions(same.front());
            const bool keepHere = here > there || (here == there && rank(name.type) < rank(QString::fromLatin1(other)));
            if (keepHere)
                GraphRows::mergeInto(db, name.id, same.front());
            else
                GraphRows::mergeInto(db, same.front(), name.id);
        }
    }
}

} // namespace

void PondStore::storeFindings(const Findings &findings, qint64 chunkId)
{
    EntityIndex &index = *entityIndex;
    try {
        db->write([&index, &findings, chunkId](Connection &db) { writeFindings(db, index, findings, chunkId); });
    } catch (...) {
        // The write was rolled back: ids the index took from it may name nothing, or other things.
        index.clear();
        throw;
    }
}

void PondStore::storeFindings(const std::vector<std::pair<qint64, Findings>> &passages)
{
    if (passages.empty())
        return;
    EntityIndex &index = *entityIndex;
    try {
        db->write([&index, &passages](Connection &db) {
            for (const auto &[chunkId, findings] : passages)
                writeFindings(db, index, findings, chunkId);
        });
    } catch (...) {
        index.clear();
        throw;
    }
}

void PondStore::markGraphed(qint64 documentId, const QDateTime &date)
{
    EntityIndex &index = *entityIndex;
    const bool noting = index.notingGoneMentions;
    db->write([documentId, &date, noting](Connection &db) {
        db.execute("UPDATE documents SET graph_at = ? WHERE id = ?", date, documentId);
        placeDaysInDocument(db, documentId);
        dropTermsInDocument(db, documentId);
        joinShortNames(db, documentId, QStringLiteral("Person"));
        joinGivenNamesAcrossPond(db, documentId);
        joinCutOrganisationsAcrossPond(db, documentId);
        joinShortNames(db, documentId, QStringLiteral("Organization"));
        oneKindPerName(db, documentId);
        if (!noting) {
            // From here on the connection notes every entity that loses a mention (a passage
            // replaced or removed, an entity merged), so that later recounts need only look at
            // those and at the entities of the document mapped. Until then, all are counted.
            db.execute("CREATE TEMP TABLE IF NOT EXISTS recount_entities(entity_id INTEGER PRIMARY KEY)");
            db.execute("CREATE TEMP TRIGGER IF NOT EXISTS mention_gone AFTER DELETE ON main.mentions BEGIN "
                       "INSERT OR IGNORE INTO recount_entities(entity_id) VALUES (old.entity_id); END");
            GraphRows::recount(db);
            db.execute("DELETE FROM temp.recount_entities");
            return;
        }
        db.execute("INSERT OR IGNORE INTO temp.recount_entities(entity_id) SELECT mentions.entity_id FROM chunks "
                   "JOIN mentions ON mentions.chunk_id = chunks.id WHERE chunks.document_id = ?",
                   documentId);
        db.execute("UPDATE entities SET mention_count = (SELECT COUNT(*) FROM mentions WHERE entity_id = entities.id) "
                   "WHERE id IN (SELECT entity_id FROM temp.recount_entities)");
        db.execute("DELETE FROM entities WHERE mention_count = 0 AND id IN (SELECT entity_id FROM temp.recount_entities)");
        db.execute("DELETE FROM temp.recount_entities");
    });
    index.notingGoneMentions = true;
}

void PondStore::resetGraph()
{
    db->write([this](Connection &db) {
        db.execute("DELETE FROM entities");
        if (entityIndex->notingGoneMentions)
            db.execute("DELETE FROM temp.recount_entities"); // none of them is left
        db.execute("UPDATE documents SET graph_at = NULL");
        entityIndex->clear();
    });
}

void PondStore::recountMentions()
{
    db->write([](Connection &db) { GraphRows::recount(db); });
}
