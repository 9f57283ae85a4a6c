#include "File_Veskaroon/Shell/Screens.h"

#include "File_Veskaroon/Results/ResultsView.h"
#include "File_Veskaroon/Shell/AppModel.h"

#include <QPointer>
#include <QVBoxLayout>

namespace Screens {

namespace {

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
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        rebuild();
        connect(&batch, &Batch::combinedSummaryChanged, this, &OverviewHost::rebuild);
    }

private:
    void rebuild()
    {
        if (m_view) {
            m_view->hide();
            m_view->deleteLater();
            m_view = nullptr;
        }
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

ResultActions resultActions(const AppModel &model)
{
    ResultActions actions;
    actions.client = model.client();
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
    hooks.resultView = [actions](Batch &batch, QUuid id, QWidget *parent) -> QWidget * {
        const BatchItem *item = batch.item(id);
        if (!item)
            return nullptr;
        auto *view = new ResultsView(*item, actions, parent);
        QPointer<Batch> source(&batch);
        QObject::connect(&batch, &Batch::itemChanged, view, [view, source, id](const QUuid &changed) {
            if (changed != id || !source)
                return;
            if (const BatchItem *now = source->item(id))
                view->setItem(*now);
        });
        return view;
    };
    hooks.combinedSummaryView = [actions](Batch &batch, QWidget *parent) -> QWidget * {
        return new OverviewHost(batch, actions, parent);
    };
    return hooks;
}

} // namespace Screens
