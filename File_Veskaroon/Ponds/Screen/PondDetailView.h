#pragma once

// The screen of one pond: the header, the bar of seven tabs and the selected tab's view, the card
// of an empty pond, the notice after documents were added, the "Pond" menu, drops of files and
// the folders and kinds-of-thing sheets. A locked pond not yet opened in this run shows only the
// lock view. The screen keeps view state only (tab, selected thing, refresh counter, notice);
// everything it shows is read afresh from the pond coordinator and the pond's store at each redraw.
//
// The tabs' own views come from a factory: it is asked when a tab is shown, again whenever the
// tab's identity changes (the graph-based tabs follow the refresh counter and the graph pass's
// count of mapped documents; the chat, documents and model tabs keep their view while selected),
// and a tab the factory gives nothing for shows an empty page. A tab view finds its screen with
// `PondDetailView::containing` (the graph canvas calls `showEntity`, the things list reads and
// sets `entity`).

#include "File_Veskaroon/Ponds/Screen/PondScreenActions.h"
#include "File_Veskaroon/Ponds/Screen/PondTab.h"
#include "File_Veskaroon/Ponds/StoreRead.h"
#include "VeskGraph/GraphExport.h"
#include "VeskGraph/PondFiles.h"
#include "VeskGraph/PondInfo.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppModel;
class EmptyPondCard;
class LockedPondView;
class PondFoldersSheet;
class PondHeader;
class PondIngestor;
class PondStore;
class PondTabs;
class PondsModel;
class QAction;
class QDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class PondDetailView : public QWidget {
    Q_OBJECT
public:
    using Tab = PondTab;
    // Builds a tab's view (owned by `parent`); nothing shows an empty page.
    using TabFactory = std::function<QWidget *(Tab tab, const PondInfo &pond, QWidget *parent)>;
    // Builds the kinds-of-thing editor for the pond's store as a dialog; `changed` is called after
    // a saved change. Nothing, or no factory, shows a note that can only be closed.
    using KindsEditorFactory = std::function<QDialog *(std::shared_ptr<PondStore> store, std::function<void()> changed, QWidget *parent)>;

    PondDetailView(AppModel &model, PondInfo pond, TabFactory tabs = {}, PondScreenActions actions = {}, QWidget *parent = nullptr);
    PondDetailView(PondsModel &ponds, PondInfo pond, TabFactory tabs = {}, PondScreenActions actions = {}, QWidget *parent = nullptr);
    ~PondDetailView() override;

    void setKindsEditorFactory(KindsEditorFactory factory) { m_kindsEditor = std::move(factory); }

    // The screen a tab view lies in, or none.
    static PondDetailView *containing(QWidget *widget);

    // ---- view state ------------------------------------------------------------------------------
    const PondInfo &pond() const { return m_pond; }
    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    const std::optional<qint64> &entity() const { return m_entity; }
    void setEntity(std::optional<qint64> entity);
    // Opens one thing on the Things tab.
    void showEntity(qint64 entity);
    int refresh() const { return m_refresh; }
    const std::optional<QString> &notice() const { return m_notice; }
    bool dropping() const { return m_dropping; }
    // Whether the lock view stands in for the screen.
    bool gated() const;

    // ---- parts, for the main window and for tests ------------------------------------------------
    PondHeader *header() const { return m_header; }
    PondTabs *tabs() const { return m_tabs; }
    EmptyPondCard *emptyCard() const { return m_emptyCard; }
    bool showsEmptyCard() const;
    LockedPondView *lockedView() const { return m_locked; }
    // What shows while the pond's database is opened (and brought up to date) in the background;
    // none once it is open.
    QWidget *openingView() const { return m_opening; }
    // What stands in the tabs' place while the database stays closed (another program holds it,
    // it is damaged or newer), and its sentence; none and empty otherwise.
    QWidget *problemView() const { return m_problem && !m_problem->isHidden() ? m_problem : nullptr; }
    QString problemText() const;
    QWidget *tabView() const { return m_tabView; }
    // The identity the current tab view was built for ("graph-2-5", "chat").
    const QString &tabIdentity() const { return m_tabIdentity; }
    // The "Pond" menu; none while the pond is locked.
    QMenu *pondMenu() const;
    QAction *menuAction(const QString &text) const;
    // The open sheets; none while closed.
    PondFoldersSheet *foldersSheet() const;
    QDialog *kindsSheet() const;

    // ---- commands ----------------------------------------------------------------------------------
    void pickDocuments();
    void addFiles(const std::vector<QUrl> &files);
    void showNotice(const QString &text);
    void showFolders();
    void editFolders();
    void editKinds();
    void updateNow();
    void toggleMapping();
    void newChat();
    // Empties the graph on a worker, then maps the pond again. While another program holds the
    // pond's database the notice says so (`StoreWrite::busyText`) and the reset is tried again
    // until it goes through; another failure is told in the notice, after `rebuildFailedText`.
    void rebuildGraph();
    static inline const QString rebuildFailedText = QStringLiteral("The graph couldn't be rebuilt. ");
    // Exports in the background; the notice says when it is done or why it failed.
    void exportGraph(PondExport format);
    // A tab changed the pond's graph (an answered merge): the header's counts and the review badge
    // are read again now, not at the engine's next change.
    void graphEdited();

    // The notice after adding: "Added 2 documents to Research. 1 was already in it."
    static QString addedMessage(const PondFiles::Added &added, const QString &pondName);
    static inline const QString pickMessage =
        QStringLiteral("Choose documents or folders. They're copied into the pond's folder; the originals stay where they are.");
    // How long a notice stays.
    static constexpr int noticeMilliseconds = 8000;
    // How often, at most, a tab that follows the graph brings itself up to date while mapping.
    static constexpr int followInterval = 3000;

signals:
    void tabChanged();
    void entityChanged();
    void refreshChanged();
    void noticeChanged();
    void droppingChanged();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    PondDetailView(PondsModel &ponds, AppModel *model, PondInfo pond, TabFactory tabs, PondScreenActions actions, QWidget *parent);
    void redraw();
    void buildOpenScreen();
    // Whether the screen waits for the database to open (starting the opening when needed).
    bool waitsForOpening();
    // Whether the screen tells why the database stays closed (showing that instead of the tabs).
    bool showsProblem();
    void buildProblem();
    void buildMenu();
    void watchIngestor(PondIngestor *ingestor);
    std::shared_ptr<PondStore> store() const;
    QString identityFor(Tab tab) const;
    void rebuildTabView(const QString &identity);
    void raiseRefresh();
    void graphGrew();
    void followGraphNow();
    void setDropping(bool dropping);
    void clearNotice(const QString &text);
    static std::vector<QUrl> fileUrls(const QList<QUrl> &urls);

    PondsModel &m_ponds;
    AppModel *m_model = nullptr;
    const PondInfo m_pond;
    TabFactory m_tabFactory;
    PondScreenActions m_actions;
    KindsEditorFactory m_kindsEditor;

    Tab m_tab = Tab::chat;
    std::optional<qint64> m_entity;
    int m_refresh = 0;
    // While mapping grows the graph the shown tab follows in place, at most once per interval.
    QTimer *m_followTimer = nullptr;
    bool m_followWanted = false;
    int m_followedDone = -1;
    std::optional<QString> m_notice;
    bool m_dropping = false;
    StoreWrite *m_graphWrites = nullptr;

    QPointer<PondIngestor> m_ingestor;
    QList<QMetaObject::Connection> m_ingestorConnections;
    // What the screen shows of the store: the review badge and whether the pond is empty.
    struct Counts {
        int reviews = 0;
        int documents = 0;
    };
    StoreRead<Counts> m_counts{this};

    QVBoxLayout *m_outer = nullptr;
    LockedPondView *m_locked = nullptr;
    QWidget *m_opening = nullptr;
    QWidget *m_problem = nullptr;
    QLabel *m_problemSymbol = nullptr;
    QLabel *m_problemTitle = nullptr;
    QLabel *m_problemText = nullptr;
    QProgressBar *m_problemWaiting = nullptr;
    QPushButton *m_problemRetry = nullptr;
    bool m_problemShown = false;
    QWidget *m_open = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_mappingAction = nullptr;
    PondHeader *m_header = nullptr;
    PondTabs *m_tabs = nullptr;
    QWidget *m_noticeCard = nullptr;
    QLabel *m_noticeText = nullptr;
    EmptyPondCard *m_emptyCard = nullptr;
    QWidget *m_emptyHolder = nullptr;
    QWidget *m_tabHost = nullptr;
    QVBoxLayout *m_tabLayout = nullptr;
    QWidget *m_tabView = nullptr;
    QString m_tabIdentity;
    QWidget *m_overlay = nullptr;
    QPointer<PondFoldersSheet> m_foldersSheet;
    QPointer<QDialog> m_kindsSheet;
};
