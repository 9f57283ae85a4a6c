#pragma once

// The Things tab: on the left the things of a pond's knowledge graph with a kind menu and a filter
// field, on the right the details of the selected thing. The selection belongs to the pond screen:
// the view starts from the one it is given, reports the user's choices through `selectedChanged`
// and follows `setSelected`. Every change of kind, filter or selection reads the store again (the
// list off the main thread while the pond is being written).

#include "File_Veskaroon/Ponds/Screen/PondTab.h"
#include "File_Veskaroon/Ponds/StoreRead.h"
#include "VeskGraph/GraphRecords.h"
#include "VeskGraph/Ontology.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EntityDetailView;
class PondStore;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;

class ThingsView : public QWidget, public GraphFollower {
    Q_OBJECT
public:
    static constexpr int listLimit = 500;

    // `store` is the pond's open store, or null when it could not be opened. `busy` tells whether
    // the pond is being written now (unset: never busy).
    ThingsView(std::shared_ptr<PondStore> store, std::optional<qint64> selected = std::nullopt,
               QWidget *parent = nullptr, std::function<bool()> busy = {});

    std::optional<qint64> selected() const { return m_selected; }
    // Shows that thing (or none); reports nothing.
    void setSelected(std::optional<qint64> id);
    // The kind the list is limited to; none for every kind.
    std::optional<QString> kind() const { return m_kind; }
    void setKind(const std::optional<QString> &kind);
    QString filter() const;
    void setFilter(const QString &filter);
    // Reads the kinds, the list and the selected thing again.
    void reload();
    // Reads the list again, keeping the selection, the details and the scroll position.
    void followGraph() override;
    // Whether the pond is local: its empty list then says when the kind shown is one such a pond
    // does not map.
    void setLocalPond(bool local);
    // The sentence under the empty list's title.
    QString emptyText() const;

    // The ids of the listed things, in list order.
    QList<qint64> listedIds() const;
    // The shown detail view; null while nothing is selected.
    EntityDetailView *detail() const { return m_detail; }

signals:
    // The user picked a thing in the list or among the connected things of the details.
    void selectedChanged(qint64 id);
    // A passage of the details was clicked.
    void openDocument(const QString &path, const QString &title, std::optional<int> page, std::optional<QString> passage);

private:
    void reloadKinds();
    void fillKinds(const std::vector<Ontology::Kind> &kinds);
    void reloadList();
    void fillList(const std::vector<GraphEntity> &entities);
    void showDetail();
    void choose(qint64 id);
    void balancePanes();

    std::shared_ptr<PondStore> m_store;
    std::function<bool()> m_busy;
    bool m_localPond = false;
    StoreRead<std::vector<GraphEntity>> m_listRead{this};
    StoreRead<std::vector<Ontology::Kind>> m_kindsRead{this};
    std::optional<qint64> m_selected;
    std::optional<QString> m_kind;
    QComboBox *m_kindMenu = nullptr;
    QLineEdit *m_filter = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QListWidget *m_list = nullptr;
    QVBoxLayout *m_detailPane = nullptr;
    QSplitter *m_split = nullptr;
    bool m_paneDragged = false; // the user set the panes' widths: they stay as set
    QWidget *m_detailContent = nullptr;
    EntityDetailView *m_detail = nullptr;
    bool m_filling = false; // the list or menu is being refilled: its signals are not the user's
};
