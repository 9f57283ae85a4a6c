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

// A tab view that follows the graph while the mapping pass grows it: the pond screen calls
// `followGraph` (main thread, at most every few seconds) and the view brings itself up to date in
// place, keeping what the user looks at (scroll, selection, the drawing's layout), instead of being
// built anew. Reads the store off the main thread while the pond is being written.
class GraphFollower {
public:
    virtual ~GraphFollower() = default;
    virtual void followGraph() = 0;
};
