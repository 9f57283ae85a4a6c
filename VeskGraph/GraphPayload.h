#pragma once

// What the graph page draws: a pond's most mentioned entities with the edges among them and,
// when asked, the documents that mention them; plus a short text for an empty graph.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class PondStore;
struct Subgraph;
struct DocumentLink;

struct GraphPayload {
    struct Node {
        QString id;    // "e" + entity id, or "d" + document id
        QString label; // the entity's name or the document's title
        QString kind;  // "entity" or "document"
        qint64 ref = 0;
        QString type;  // the entity's kind, or documentType
        int weight = 1;
        QString color;
        bool operator==(const Node &) const = default;
    };
    struct Edge {
        QString source;
        QString target;
        int weight = 1;
        std::optional<QString> label; // the relation type with blanks for "_"; none for a co-mention
        int stated = 0;               // 1 for a stated relation
        QString kind;                 // "entity" or "document"
        bool operator==(const Edge &) const = default;
    };

    std::vector<Node> nodes; // entity nodes, then document nodes
    std::vector<Edge> edges; // entity edges, then document edges
    std::optional<QString> emptyText;

    bool operator==(const GraphPayload &) const = default;

    static inline const QString documentType = QStringLiteral("Document");
    static inline const QString documentColor = QStringLiteral("#ffe27a");
    static inline const QString emptyGraphText =
        QStringLiteral("No graph yet: it grows as the vesk reads the pond's documents.");
    static inline const QString emptyKindText = QStringLiteral("Nothing of that kind yet.");

    // The `limit` most mentioned entities (of `kind` when given) and their edges; with
    // `documents`, also the documents that mention them. `color` is called once per entity.
    // Throws the store's errors.
    static GraphPayload build(PondStore &store, const std::optional<QString> &kind, bool documents, int limit,
                              const std::function<QString(const QString &)> &color);

    // The payload of a subgraph and the document links of its entities (empty without the
    // documents switch). `filtered` tells whether a kind filter was given.
    static GraphPayload assemble(const Subgraph &graph, const std::vector<DocumentLink> &links, bool filtered,
                                 const std::function<QString(const QString &)> &color);

    // Compact UTF-8 JSON of the payload; absent optionals are left out.
    QByteArray json() const;
};
