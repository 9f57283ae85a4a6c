/*
 * Builds the screens the shell shows and wires them to the application model. Control enters from
 * two sides: `pondViewHooks` returns callbacks that make the result, overview and chat views of a
 * batch, while `pondScreen` hands its screen a factory that makes each tab through `pondTab` when
 * asked. The tabs share small helpers for the store, the busy check and opening documents.
 * Callbacks that may outlive the model or the object they report to hold it in a `QPointer` and
 * test it on each call.
 */
#include "File_Veskaroon/Shell/Screens.h"

#include "File_Veskaroon/DocViewer/ChatAboutFilesView.h"
#include "File_Veskaroon/DocViewer/DocumentWindow.h"
#include "File_Veskaroon/Ponds/Graph/MergeReviewView.h"
#include "File_Veskaroon/Ponds/Graph/GraphCanvasView.h"
#include "File_Veskaroon/Ponds/Model/PondModelView.h"
#include "File_Veskaroon/Ponds/Graph/OntologyEditor.h"
#include "File_Veskaroon/Ponds/Graph/ThingsView.h"
#include "File_Veskaroon/Ponds/Graph/TimelineView.h"
#include "File_Veskaroon/Ponds/Chat/ChatCards.h"
#include "File_Veskaroon/Ponds/Chat/PondChatView.h"
#include "File_Veskaroon/Ponds/Chat/TrainingAnswerModels.h"
#include "File_Veskaroon/Ponds/NewPondSheet.h"
#include "File_Veskaroon/Ponds/Documents/PondDocumentsTab.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/Screen/PondTabs.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Results/ResultsView.h"
#include "File_Veskaroon/Shell/AppModel.h"

#include <QPointer>
#include <QVBoxLayout>

namespace Screens {

namespace {

// Takes the pointer by value so that the coroutine frame keeps its own copy while suspended. A
// model gone before the start ends the run quietly; nothing touches it after the await, so one
// test is enough.
QCoro::Task<void> refreshAfterRun(QPointer<AppModel> model)
{
    if (!model)
        co_return;
    co_await model->refreshAccount();
}

// The overview across files, made again whenever the batch's overview changes.
class OverviewHost final : public QWidget {
public:
    OverviewHost(Batch &batch, ResultActions actions, QWidget *parent)
        : QWidget(parent), m_batch(&batch), m_actions(std::move(actions))
    {
        // The layout must exist before the first `rebuild`, which adds the view to `layout()`.
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        rebuild();
        connect(&batch, &Batch::combinedSummaryChanged, this, &OverviewHost::rebuild);
    }

private:
    void rebuild()
    {
        if (m_view) {
            // Deletion waits for the event loop, so a change set off from inside the old view does
            // not destroy it while its code still runs. Hiding it at once keeps it from showing
            // beside its replacement until then.
            m_view->hide();
            m_view->deleteLater();
            // Needed because of the early return below: with no new overview, the next call would
            // otherwise reach for a deleted view.
            m_view = nullptr;
        }
        // A batch that is gone or has no overview leaves the host empty; the next change signal
        // fills it again.
        if (!m_batch || !m_batch->combinedSummary())
            return;
        m_view = new CombinedSummaryView(*m_batch->combinedSummary(), m_actions, this);
        layout()->addWidget(m_view);
    }

    QPointer<Batch> m_batch;
    ResultActions m_actions;
    QWidget *m_view = nullptr;
};

} // namespace

// The result is copied into views and hooks that can outlive this call, so the history is held
// weakly and a late revocation does nothing once it has gone.
ResultActions resultActions(const AppModel &model)
{
    ResultActions actions;
    actions.client = model.client();
    // A link sunk from its card is sunk in the history too.
    actions.revoked = [history = QPointer<History>(model.history())](const QString &shareId) {
        if (history)
            history->markShareRevoked(shareId);
    };
    return actions;
}

PondView::Hooks pondViewHooks(AppModel &model, QWidget *window)
{
    PondView::Hooks hooks;
    QPointer<AppModel> guarded(&model);
    QPointer<QWidget> parentWindow(window);
    hooks.chooseFiles = [guarded, parentWindow] {
        if (guarded)
            guarded->chooseFiles(parentWindow);
    };
    hooks.afterRun = [guarded] { return refreshAfterRun(guarded); };
    const ResultActions actions = resultActions(model);
    // Gives null for an id the batch does not hold, so the caller must be ready for no view.
    hooks.resultView = [actions](Batch &batch, QUuid id, QWidget *parent) -> QWidget * {
        const BatchItem *item = batch.item(id);
        if (!item)
            return nullptr;
        auto *view = new ResultsView(*item, actions, parent);
        QPointer<Batch> source(&batch);
        // The view is the context object, so the connection ends with it and the raw `view`
        // pointer is not used afterwards.
        QObject::connect(&batch, &Batch::itemChanged, view, [view, source, id](const QUuid &changed) {
            // The signal covers the whole batch: with items A and B, the view of A skips a change
            // to B.
            if (changed != id || !source)
                return;
            // The item is looked up afresh instead of keeping the earlier pointer. If it has left
            // the batch, the view keeps what it last showed.
            if (const BatchItem *now = source->item(id))
                view->setItem(*now);
        });
        return view;
    };
    hooks.combinedSummaryView = [actions](Batch &batch, QWidget *parent) -> QWidget * {
        return new OverviewHost(batch, actions, parent);
    };
    hooks.chatView = [](ChatSession &session, QWidget *parent) -> QWidget * {
        return new ChatAboutFilesView(session, parent);
    };
    return hooks;
}

namespace {

// The trained models the chat can answer with: one list for the whole application.
AnswerModels *answerModels(AppModel &model)
{
    // The model's own child list serves as the cache: the first call creates the object with the
    // model as parent, later calls find it, and it is destroyed with the model.
    auto *models = model.findChild<TrainingAnswerModels *>(QString(), Qt::FindDirectChildrenOnly);
    if (!models)
        models = new TrainingAnswerModels(model.training(), &model);
    return models;
}

std::shared_ptr<PondStore> storeOf(AppModel &model, const PondInfo &pond)
{
    return model.ponds()->storeOrNone(pond); // none: the views show their empty state
}

// Whether the pond is being written now; the graph views then read the store off the main thread.
std::function<bool()> screensPondBusy(AppModel &model, const PondInfo &pond)
{
    // The ingestor is looked up on every call, so a run that begins after the view was built still
    // counts. Once the ponds model has gone, the answer is not busy.
    return [ponds = QPointer<PondsModel>(model.ponds()), pond] {
        return ponds && StoreRead<int>::busy(ponds->existingIngestor(pond));
    };
}

// The graph views name a document by its parts; the document window takes a reference.
template <typename View>
void opensDocuments(View *view)
{
    // `View` must have an `openDocument` signal whose arguments fit these four; the opener is
    // fetched once, when connecting.
    QObject::connect(view, &View::openDocument, view,
                     [open = DocumentWindow::opener()](const QString &path, const QString &title, std::optional<int> page,
                                                       std::optional<QString> passage) {
                         open(DocumentRef{path, title, page, passage});
                     });
}

QWidget *pondTab(QPointer<AppModel> model, PondTab tab, const PondInfo &pond, QWidget *parent)
{
    if (!model)
        return nullptr;
    switch (tab) {
    case PondTab::things: {
        // Null when `parent` is not inside a pond screen; the view then starts with no entity and
        // its selection is reported to nobody.
        PondDetailView *screen = PondDetailView::containing(parent);
        auto *view = new ThingsView(storeOf(*model, pond), screen ? screen->entity() : std::nullopt, parent,
                                    screensPondBusy(*model, pond));
        view->setLocalPond(pond.mode == PondInfo::Mode::local);
        opensDocuments(view);
        if (screen) {
            QPointer<PondDetailView> guarded(screen);
            // Selection flows back to the screen, whose `entity()` is the starting point for a
            // things view built later.
            QObject::connect(view, &ThingsView::selectedChanged, view, [guarded](qint64 id) {
                if (guarded)
                    guarded->setEntity(id);
            });
        }
        return view;
    }
    case PondTab::timeline: {
        auto *view = new TimelineView(storeOf(*model, pond), parent, screensPondBusy(*model, pond));
        opensDocuments(view);
        return view;
    }
    case PondTab::review: {
        auto *view = new MergeReviewView(storeOf(*model, pond), parent, screensPondBusy(*model, pond));
        if (PondDetailView *screen = PondDetailView::containing(parent)) {
            // The badge counts what is left open after each answer, and the header the things left.
            QObject::connect(view, &MergeReviewView::answered, view, [guarded = QPointer<PondDetailView>(screen), view] {
                // The tabs can be missing while the screen lives, so they are tested apart from
                // it; `graphEdited` below runs either way.
                if (guarded && guarded->tabs())
                    guarded->tabs()->setReviews(view->count());
                if (guarded)
                    guarded->graphEdited();
            });
        }
        return view;
    }
    case PondTab::documents: {
        DocumentsTabActions actions;
        actions.refreshAccount = [model] { return refreshAfterRun(model); };
        actions.openDocument = DocumentWindow::opener();
        actions.results = resultActions(*model);
        return new PondDocumentsTab(*model->ponds(), pond, actions, parent);
    }
    case PondTab::chat:
        return new PondChatView(model->ponds(), answerModels(*model), pond, DocumentWindow::opener(), parent);
    case PondTab::graph:
        return new GraphCanvasView(storeOf(*model, pond), DocumentWindow::opener(), parent, screensPondBusy(*model, pond));
    case PondTab::model: {
        ModelTabEnvironment env;
        env.ponds = model->ponds();
        env.baseURL = model->baseURL();
        return new PondModelView(*model->training(), pond, env, parent);
    }
    }
    // Each case above returns, so only a value outside them arrives here.
    return nullptr;
}

} // namespace

QWidget *pondScreen(AppModel &model, const PondInfo &pond, QWidget *parent)
{
    QPointer<AppModel> guarded(&model);
    // Captures the guarded model alone and takes the pond from the screen's call; after the model
    // has gone, it yields null for every tab.
    auto tabs = [guarded](PondTab tab, const PondInfo &shown, QWidget *tabParent) {
        return pondTab(guarded, tab, shown, tabParent);
    };
    auto *screen = new PondDetailView(model, pond, tabs, {}, parent);
    // Copied out as a plain bool because the editor factory is kept beyond this call, when the
    // `pond` reference may no longer hold.
    const bool local = pond.mode == PondInfo::Mode::local;
    screen->setKindsEditorFactory([local](std::shared_ptr<PondStore> store, std::function<void()> changed, QWidget *dialogParent) {
        auto *editor = new OntologyEditor(std::move(store), dialogParent, local);
        // `changed` is copied into the connection, which lasts as long as the editor, and may be
        // empty.
        QObject::connect(editor, &OntologyEditor::changed, editor, [changed] {
            if (changed)
                changed();
        });
        return static_cast<QDialog *>(editor);
    });
    return screen;
}

void showNewPondSheet(AppModel &model, QWidget *parent, std::function<void(const PondInfo &)> created)
{
    NewPondSheet sheet(*model.ponds(), std::move(created), {}, parent);
    if (sheet.windowTitle().isEmpty())
        sheet.setWindowTitle(newPondTitle); // its own title, not the application's name
    // Blocks in a nested event loop until the sheet closes, which is why the sheet can live on the
    // stack; `model` must last until then.
    sheet.exec();
}

} // namespace Screens
