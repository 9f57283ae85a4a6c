#pragma once

// The Documents tab of a pond: the pond's documents that were read, in the store's order, with
// their summaries; a context menu that opens them (in a document window, in their default
// application, in the file manager); and, beside the table, the pond's own batch: the operation
// tiles (every operation but chat), the run bar and one card per batch item whose results unfold.
//
// Picking documents stages them into the batch (items of other files go, new files are added)
// unless a run is going on; with nothing picked the batch keeps the last run. The table is read
// again from the store whenever the pond's library or ingest state changes; a store that cannot be
// read gives an empty table and no message.
//
//     auto *tab = new PondDocumentsTab(appModel.ponds(), pond, actions);

#include "File_Veskaroon/DocViewer/DocumentRef.h"
#include "File_Veskaroon/Ponds/StoreRead.h"
#include "File_Veskaroon/Results/ResultActions.h"
#include "VeskCore/Batch.h"
#include "VeskGraph/PondDocument.h"
#include "VeskGraph/PondInfo.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class FeedBar;
class FileRow;
class OperationPicker;
class PondsModel;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class ResultCard;

// What the tab asks of the world outside it. Empty functions mean the desktop's own behaviour
// (opening with the default application, showing the files' folders) or nothing at all.
struct DocumentsTabActions {
    // Opens a document window; none: the document opens in its default application.
    OpenDocument openDocument;
    // Opens one file in its default application.
    std::function<void(const QUrl &file)> openFile;
    // Shows the files selected in the file manager, all at once.
    std::function<void(const QList<QUrl> &files)> revealFiles;
    // Awaited after every run (the account's usage); typically AppModel::refreshAccount.
    std::function<QCoro::Task<void>()> refreshAccount;
    // What the result cards use.
    ResultActions results;
};

// One batch item's card: the file's row with a chevron, a button that unfolds the item's results.
class PondItemCard final : public QFrame {
    Q_OBJECT
public:
    PondItemCard(const BatchItem &item, const ResultActions &actions, QWidget *parent = nullptr);

    const QUuid &itemId() const { return m_id; }
    void setItem(const BatchItem &item);
    void setExpanded(bool expanded);
    bool expanded() const { return m_expanded; }

    QPushButton *toggle() const { return m_toggle; }
    FileRow *row() const { return m_row; }
    QLabel *chevron() const { return m_chevron; }
    // The result cards, in operation order; empty while folded.
    std::vector<ResultCard *> resultCards() const;

signals:
    void toggled(const QUuid &id);

private:
    void rebuildResults();

    QUuid m_id;
    BatchItem m_item;
    ResultActions m_actions;
    bool m_expanded = false;
    QPushButton *m_toggle;
    FileRow *m_row;
    QLabel *m_chevron;
    QWidget *m_results;
    QVBoxLayout *m_resultsLayout;
};

class PondDocumentsTab final : public QWidget {
    Q_OBJECT
public:
    PondDocumentsTab(PondsModel &ponds, PondInfo pond, DocumentsTabActions actions = {}, QWidget *parent = nullptr);
    ~PondDocumentsTab() override;

    const PondInfo &pond() const { return m_pond; }

    // The listed documents: the pond's documents whose status is "ready", in the store's order.
    const std::vector<PondDocument> &documents() const { return m_documents; }
    // The listed documents whose ids are selected, in table order.
    std::vector<PondDocument> pickedDocuments() const;
    // Selects exactly these document ids (ids not listed are ignored).
    void setSelection(const std::set<qint64> &ids);
    // The expanded card's item, if any.
    const std::optional<QUuid> &expandedItem() const { return m_result; }
    // Expands the item's card, or folds it when it is the expanded one.
    void toggleResult(const QUuid &itemId);

    // Reads the documents again and redraws the table (keeping the selection by id). While the
    // pond's ingestor writes the pond the read runs off the main thread and the table follows
    // when it has answered.
    void reload();

    // The table's context menu for the given rows (by document id), as the table builds it.
    QMenu *contextMenuFor(const std::set<qint64> &ids, QWidget *parent = nullptr);
    // The three menu actions, over the documents whose ids are given, in table order.
    void openDocuments(const std::set<qint64> &ids);
    void openInDefaultApp(const std::set<qint64> &ids);
    void showInFiles(const std::set<qint64> &ids);

    // Makes the batch's items match the documents' files (nothing for an empty list).
    static void stage(const std::vector<PondDocument> &documents, Batch &batch);
    // What a document's row says of the pages its reader left out: "Pages 3 and 7 were left out:
    // they took too long to read."; empty when none was.
    static QString leftOutNote(const QList<int> &pages);
    // "1 document picked", "3 documents picked".
    static QString pickedTitle(qsizetype count);
    static const std::vector<Operation> &offeredOperations();

    QTreeWidget *table() const { return m_table; }
    Batch *batch() const { return m_batch; }
    QWidget *pane() const { return m_pane; } // null when the pond has no batch
    QFrame *hintCard() const { return m_hint; }
    QWidget *workArea() const { return m_work; }
    QLabel *title() const { return m_title; }
    OperationPicker *picker() const { return m_picker; }
    FeedBar *feedBar() const { return m_feedBar; }
    std::vector<PondItemCard *> itemCards() const { return m_cards; }

    // The run of the run bar: stages the picked documents into the batch, runs it afresh, then
    // refreshes the account.
    QCoro::Task<void> runPicked();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void splitWidth();
    static QCoro::Task<void> runPickedIn(QPointer<PondDocumentsTab> self, QPointer<Batch> batch,
                                         std::vector<PondDocument> picked,
                                         std::function<QCoro::Task<void>()> refreshAccount);
    std::vector<PondDocument> listed(const std::set<qint64> &ids) const;
    std::set<qint64> selectedIds() const;
    void showDocuments(std::vector<PondDocument> documents);
    void fillRow(QTreeWidgetItem *row, const PondDocument &document) const;
    void selectionChanged();
    void refreshPane();
    void rebuildCards();
    void itemChanged(const QUuid &id);

    QPointer<PondsModel> m_ponds;
    PondInfo m_pond;
    DocumentsTabActions m_actions;
    std::vector<PondDocument> m_documents;
    std::optional<QUuid> m_result;
    QPointer<Batch> m_batch;
    bool m_reloading = false;
    bool m_splitMoved = false; // the user dragged the divider: the split is theirs from then on
    StoreRead<std::vector<PondDocument>> m_rows{this};

    QSplitter *m_splitter;
    QTreeWidget *m_table;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_pane = nullptr;
    QFrame *m_hint = nullptr;
    QWidget *m_work = nullptr;
    QLabel *m_title = nullptr;
    OperationPicker *m_picker = nullptr;
    FeedBar *m_feedBar = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    std::vector<PondItemCard *> m_cards;
};
