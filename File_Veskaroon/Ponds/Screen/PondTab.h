#pragma once

// The seven tabs of a pond screen, in the order of the tab bar, with their titles and symbols.

#include <QString>

#include <array>
#include <optional>

enum class PondTab { chat, graph, things, timeline, review, documents, model };

namespace PondTabInfo {

inline constexpr std::array<PondTab, 7> allCases{PondTab::chat,   PondTab::graph,     PondTab::things, PondTab::timeline,
                                                 PondTab::review, PondTab::documents, PondTab::model};

// The raw value, which is also the title the tab bar shows ("Chat", "Graph", …).
QString title(PondTab tab);
// The symbol drawn before the title.
QString symbol(PondTab tab);
// The case name ("chat", "graph", …).
QString caseName(PondTab tab);
// The tab whose raw value is `raw`; nothing for any other text.
std::optional<PondTab> fromRawValue(const QString &raw);
// Whether the tab shows the knowledge graph and so follows it while it grows.
bool followsGraph(PondTab tab);

} // namespace PondTabInfo
