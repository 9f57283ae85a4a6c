#include "VeskGraph/GraphPayload.h"

#include "Base/Json.h"
#include "VeskGraph/PondStore.h"

#include <QSet>

#include <algorithm>

namespace {

QString entityNode(qint64 id)
{
    return QLatin1Char('e') + QString::number(id);
}

QString documentNode(qint64 id)
{
    return QLatin1Char('d') + QString::number(id);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

GraphPayload GraphPayload::build(PondStore &store, const std::optional<QString> &kind, bool documents, int limit,
                                 const std::function<QString(const QString &)> &color)
{
    const Subgraph graph = store.subgraph(kind, limit);
    std::vector<DocumentLink> links;
    if (documents && !graph.entities.empty()) {
        std::vector<qint64> ids;
        ids.reserve(graph.entities.size());
        for (const GraphEntity &entity : graph.entities)
            ids.push_back(entity.id);
        links = store.documentLinks(ids);
    }
    return assemble(graph, links, kind.has_value(), color);
}

GraphPayload GraphPayload::assemble(const Subgraph &graph, const std::vector<DocumentLink> &links, bool filtered,
                                    const std::function<QString(const QString &)> &color)
{
    GraphPayload payload;
    for (const GraphEntity &entity : graph.entities) {
        payload.nodes.push_back({entityNode(entity.id), entity.name, QStringLiteral("entity"), entity.id, entity.type,
                                 std::max(entity.mentionCount, 1), color(entity.type)});
    }
    for (const GraphEdge &edge : graph.edges) {
        Edge out{entityNode(edge.source), entityNode(edge.target), std::max(edge.weight, 1), std::nullopt, 0,
                 QStringLiteral("entity")};
        if (edge.type) {
            out.label = QString(*edge.type).replace(QLatin1Char('_'), QLatin1Char(' '));
            out.stated = 1;
        }
        payload.edges.push_back(std::move(out));
    }

    QSet<qint64> shown;
    for (const DocumentLink &link : links) {
        if (!link.document.id)
            continue;
        const qint64 id = *link.document.id;
        if (!shown.contains(id)) {
            shown.insert(id);
            payload.nodes.push_back({documentNode(id), link.document.title, QStringLiteral("document"), id, documentType, 1,
                                     documentColor});
        }
        payload.edges.push_back(
            {documentNode(id), entityNode(link.entity), link.weight, std::nullopt, 0, QStringLiteral("document")});
    }

    if (graph.entities.empty())
        payload.emptyText = filtered ? emptyKindText : emptyGraphText;
    return payload;
}

QByteArray GraphPayload::json() const
{
    Json::Value nodeList = Json::Value::array();
    for (const Node &node : nodes) {
        nodeList.push_back({{"id", utf8(node.id)},
                            {"label", utf8(node.label)},
                            {"kind", utf8(node.kind)},
                            {"ref", node.ref},
                            {"type", utf8(node.type)},
                            {"weight", node.weight},
                            {"color", utf8(node.color)}});
    }
    Json::Value edgeList = Json::Value::array();
    for (const Edge &edge : edges) {
        Json::Value out = {{"source", utf8(edge.source)}, {"target", utf8(edge.target)}, {"weight", edge.weight}};
        if (edge.label)
            out["label"] = utf8(*edge.label);
        out["stated"] = edge.stated;
        out["kind"] = utf8(edge.kind);
        edgeList.push_back(std::move(out));
    }
    Json::Value root = {{"nodes", std::move(nodeList)}, {"edges", std::move(edgeList)}};
    if (emptyText)
        root["emptyText"] = utf8(*emptyText);
    return Json::serialize(root);
}
