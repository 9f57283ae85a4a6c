#include "File_Veskaroon/Ponds/Chat/ModelPicker.h"

#include <QAction>
#include <QMenu>
#include <QStyleOptionToolButton>

namespace {

// A model's or pond's name on a button or in a menu: an "&" in it is shown, not read as a shortcut.
QString escapedForButtons(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

ModelPicker::ModelPicker(PondsModel *ponds, AnswerModels *models, PondInfo pond, QWidget *parent)
    : QToolButton(parent), m_ponds(ponds), m_models(models), m_pond(std::move(pond)), m_menu(new QMenu(this)),
      m_refresh(new Async::TaskHandle(this))
{
    setObjectName(QStringLiteral("modelPicker"));
    setToolTip(QStringLiteral("Which model writes the answers"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &ModelPicker::rebuildMenu);
    if (m_models)
        connect(m_models, &AnswerModels::changed, this, [this] {
            if (m_menu->isVisible())
                rebuildMenu();
        });
    m_choice = m_ponds->answerer(m_pond);
    updateLabel();
    rebuildMenu();
}

void ModelPicker::setChoice(std::optional<PondsModel::Answerer> choice)
{
    m_choice = choice;
    updateLabel();
}

QString ModelPicker::labelText() const
{
    if (m_choice == PondsModel::Answerer::device) {
        const auto local = m_ponds->localModel(m_pond);
        return local ? local->trainedName : QStringLiteral("Your model");
    }
    if (m_choice == PondsModel::Answerer::hosted) {
        const auto hosted = m_ponds->hostedModel(m_pond);
        return hosted ? hosted->name : QStringLiteral("Your model");
    }
    return QStringLiteral("File Vesk");
}

QString ModelPicker::labelSymbol() const
{
    if (m_choice == PondsModel::Answerer::device)
        return QStringLiteral("laptopcomputer");
    if (m_choice == PondsModel::Answerer::hosted)
        return QStringLiteral("cloud.fill");
    return QStringLiteral("cloud");
}

QString ModelPicker::suffix() const
{
    return m_pond.mode == PondInfo::Mode::local ? QStringLiteral(" (sends the passages it finds)") : QString();
}

void ModelPicker::initStyleOption(QStyleOptionToolButton *option) const
{
    QToolButton::initStyleOption(option);
    option->features &= ~QStyleOptionToolButton::HasMenu;
}

void ModelPicker::updateLabel()
{
    setText(escapedForButtons(labelText()) + QStringLiteral(" ▾"));
    setProperty("symbol", labelSymbol());
    adjustSize();
}

std::vector<ModelPicker::Entry> ModelPicker::entries() const
{
    using Kind = Entry::Kind;
    std::vector<Entry> out;
    const QString check = QStringLiteral("checkmark");
    PondsModel *ponds = m_ponds;
    const PondInfo pond = m_pond;
    QPointer<AnswerModels> models = m_models;

    out.push_back({Kind::button, QStringLiteral("File Vesk") + suffix(),
                   m_choice == PondsModel::Answerer::vesk ? check : QStringLiteral("cloud"),
                   [ponds, pond] { ponds->useVeskAnswers(pond); }});

    const auto hosted = m_models ? m_models->hostedModels(m_pond) : std::vector<PondsModel::HostedModel>{};
    const auto storedHosted = m_ponds->hostedModel(m_pond);
    if (!hosted.empty() || m_choice == PondsModel::Answerer::hosted) {
        out.push_back({Kind::section, QStringLiteral("Hosted by File Vesk"), {}, {}});
        bool storedListed = false;
        for (const auto &model : hosted) {
            const bool chosen = storedHosted == model;
            storedListed = storedListed || chosen;
            out.push_back({Kind::button, model.name + suffix(), chosen ? check : QStringLiteral("cloud.fill"),
                           [ponds, pond, model] { ponds->setHostedModel(model, pond); }});
        }
        if (storedHosted && !storedListed)
            out.push_back({Kind::text, storedHosted->name + QStringLiteral(" (not hosted now)"), check, {}});
    }

    out.push_back({Kind::section, QStringLiteral("On this computer"), {}, {}});
    const auto local = m_models ? m_models->localModels(m_pond) : std::vector<PondsModel::LocalModel>{};
    switch (m_models ? m_models->ollamaState() : AnswerModels::OllamaState::missing) {
    case AnswerModels::OllamaState::closed:
        out.push_back({Kind::button, QStringLiteral("Open Ollama"), {}, [models] {
                           if (models)
                               models->openOllama();
                       }});
        break;
    case AnswerModels::OllamaState::running:
        if (local.empty())
            out.push_back({Kind::text, QStringLiteral("Add a trained model to Ollama from the Model tab"), {}, {}});
        break;
    case AnswerModels::OllamaState::missing:
        out.push_back({Kind::button, getOllamaText, {}, [models] {
                           if (models)
                               models->getOllama();
                       }});
        break;
    }
    const auto storedLocal = m_ponds->localModel(m_pond);
    for (const auto &model : local)
        out.push_back({Kind::button, model.trainedName, storedLocal == model ? check : QStringLiteral("laptopcomputer"),
                       [ponds, pond, model] { ponds->setLocalModel(model, pond); }});
    return out;
}

void ModelPicker::rebuildMenu()
{
    m_menu->clear();
    for (const Entry &entry : entries()) {
        if (entry.kind == Entry::Kind::section) {
            m_menu->addSection(escapedForButtons(entry.text));
            continue;
        }
        QAction *action = m_menu->addAction(escapedForButtons(entry.text));
        action->setProperty("symbol", entry.symbol);
        if (entry.symbol == QLatin1String("checkmark")) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (entry.kind == Entry::Kind::text) {
            action->setEnabled(false);
            continue;
        }
        const auto act = entry.act;
        connect(action, &QAction::triggered, this, [this, act] {
            if (act)
                act();
            setChoice(m_ponds->answerer(m_pond));
            emit chosen();
        });
    }
}

QCoro::Task<void> ModelPicker::refresh(QPointer<AnswerModels> models, std::stop_token token)
{
    co_await AnswerModels::refreshOllama(models, token);
    if (!models)
        co_return;
    co_await models->refreshTrainedModels(token);
}

void ModelPicker::showEvent(QShowEvent *event)
{
    QToolButton::showEvent(event);
    QPointer<AnswerModels> models = m_models;
    m_refresh->start([models](std::stop_token token) { return refresh(models, token); });
}

void ModelPicker::hideEvent(QHideEvent *event)
{
    m_refresh->cancel();
    QToolButton::hideEvent(event);
}
