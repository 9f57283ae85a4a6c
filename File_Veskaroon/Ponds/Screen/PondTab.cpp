#include "File_Veskaroon/Ponds/Screen/PondTab.h"

namespace PondTabInfo {

QString title(PondTab tab)
{
    switch (tab) {
    case PondTab::chat: return QStringLiteral("Chat");
    case PondTab::graph: return QStringLiteral("Graph");
    case PondTab::things: return QStringLiteral("Things");
    case PondTab::timeline: return QStringLiteral("Timeline");
    case PondTab::review: return QStringLiteral("Review");
    case PondTab::documents: return QStringLiteral("Documents");
    case PondTab::model: return QStringLiteral("Model");
    }
    return {};
}

QString symbol(PondTab tab)
{
    switch (tab) {
    case PondTab::chat: return QStringLiteral("bubble.left.and.bubble.right.fill");
    case PondTab::graph: return QStringLiteral("point.3.connected.trianglepath.dotted");
    case PondTab::things: return QStringLiteral("circle.hexagongrid.fill");
    case PondTab::timeline: return QStringLiteral("calendar");
    case PondTab::review: return QStringLiteral("checkmark.seal.fill");
    case PondTab::documents: return QStringLiteral("doc.on.doc.fill");
    case PondTab::model: return QStringLiteral("brain.head.profile");
    }
    return {};
}

QString caseName(PondTab tab)
{
    return title(tab).toLower();
}

std::optional<PondTab> fromRawValue(const QString &raw)
{
    for (PondTab tab : allCases) {
        if (title(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

bool followsGraph(PondTab tab)
{
    return tab == PondTab::graph || tab == PondTab::things || tab == PondTab::timeline || tab == PondTab::review;
}

} // namespace PondTabInfo
