#pragma once

// The values the knowledge graph hands out: entities, edges between them, the passages that
// mention them, merge proposals and dated mentions; and the findings of one passage that the
// graph pass stores.

#include "VeskGraph/PondDocument.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One row of `entities`.
struct GraphEntity {
    qint64 id = 0;
    QString type;        // the kind exactly as stored ("Person", "Date", …)
    QString name;        // the first written form; never changes
    QStringList aliases; // later written forms, and forms taken over in merges
    int mentionCount = 0;

    bool operator==(const GraphEntity &) const = default;

    // The column text of an alias list: a compact JSON array, UTF-8, "/" written as "\/";
    // "[]" when the list cannot be encoded.
    static QString encodeAliases(const QStringList &aliases);
    // The list in the column text; anything but a JSON array of strings reads as no aliases.
    static QStringList decodeAliases(const QString &text);
};

// A line between two entities: a stated relation (with its type) or a co-mention (no type).
struct GraphEdge {
    qint64 source = 0;
    qint64 target = 0;
    std::optional<QString> type;
    int weight = 0; // passages behind the edge

    bool operator==(const GraphEdge &) const = default;
};

// One passage that mentions an entity, with its document. Identified by `chunkId` within one
// entity's mentions.
struct Mention {
    qint64 chunkId = 0;
    qint64 documentId = 0;
    QString title;
    QString path;
    std::optional<int> page;
    QString text;

    bool operator==(const Mention &) const = default;
};

// An open merge proposal with both entities; `a` has the smaller id.
struct Proposal {
    qint64 id = 0;
    GraphEntity a;
    GraphEntity b;
    QString reason;

    bool operator==(const Proposal &) const = default;
};

// One mention of a dated entity in one passage.
struct TimelineEvent {
    QString day;   // "yyyy-MM-dd"
    QString label; // the date as first written
    qint64 chunkId = 0;
    QString title;
    QString path;
    QStringList with; // other, non-date entities of the passage, each once, sorted

    // The day, "-" and the passage id, for example "2024-05-01-812".
    QString identity() const { return day + QLatin1Char('-') + QString::number(chunkId); }
    bool operator==(const TimelineEvent &) const = default;
};

// An entity of a neighbourhood, with the edge that joins it to the asked entity.
struct Neighbour {
    GraphEntity entity;
    GraphEdge edge;
    bool operator==(const Neighbour &) const = default;
};

// The entities the graph view draws and the edges between them.
struct Subgraph {
    std::vector<GraphEntity> entities;
    std::vector<GraphEdge> edges;
    bool operator==(const Subgraph &) const = default;
};

// How often an entity is mentioned in one document.
struct DocumentLink {
    PondDocument document;
    qint64 entity = 0;
    int weight = 0;
    bool operator==(const DocumentLink &) const = default;
};

// What a graph extractor found in one passage.
struct Findings {
    struct Entity {
        QString name; // as written, possibly with white space around it
        QString type;
        bool operator==(const Entity &) const = default;
    };
    struct Relation {
        QString source; // the name of the first entity as written among the passage's entities
        QString type;
        QString target;
        bool operator==(const Relation &) const = default;
    };

    std::vector<Entity> entities;
    std::vector<Relation> relations;

    bool operator==(const Findings &) const = default;
};

size_t qHash(const GraphEntity &entity, size_t seed = 0) noexcept;
size_t qHash(const GraphEdge &edge, size_t seed = 0) noexcept;
size_t qHash(const Findings::Entity &entity, size_t seed = 0) noexcept;
size_t qHash(const Findings::Relation &relation, size_t seed = 0) noexcept;
