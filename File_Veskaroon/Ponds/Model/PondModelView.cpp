#include "File_Veskaroon/Ponds/Model/PondModelView.h"
#include "Base/Text.h"

#include "Base/Async.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Ponds/Model/ModelCard.h"
#include "File_Veskaroon/Ponds/Model/ModelTabText.h"
#include "File_Veskaroon/Ponds/Model/RunCards.h"
#include "File_Veskaroon/Ponds/Model/TrainSheet.h"
#include "File_Veskaroon/Ponds/Screen/Chip.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/SearchModel.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Takes a widget off the page; it goes once control is back in the event loop, so a button may
// remove its own card.
void retire(QWidget *widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

struct Point {
    const char *symbol;
    QColor colour;
    const char *title;
    const char *text;
};

QToolButton *disclosure(const QString &text, qreal size, QWidget *parent)
{
    auto *toggle = new QToolButton(parent);
    toggle->setText(text);
    toggle->setCheckable(true);
    toggle->setChecked(false);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setFont(Brand::brandFont(size, QFont::DemiBold));
    QObject::connect(toggle, &QToolButton::toggled, toggle,
                     [toggle](bool open) { toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });
    return toggle;
}

} // namespace

PondModelView::PondModelView(TrainingModel &training, PondInfo pond, ModelTabEnvironment env, QWidget *parent)
    : QScrollArea(parent), m_training(training), m_pond(std::move(pond)), m_env(env.completed())
{
    setObjectName(QStringLiteral("pondModelView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_presentSheet = [](TrainSheet &sheet) { sheet.exec(); };

    auto *outer = new QWidget;
    auto *centring = new QHBoxLayout(outer);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget(outer);
    page->setMaximumWidth(760);
    centring->addStretch(1);
    centring->addWidget(page, 100);
    centring->addStretch(1);
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(22, 22, 22, 22);
    m_column->setSpacing(20);
    setWidget(outer);

    m_trainingBlock = new QWidget(page);
    m_trainingBlock->setObjectName(QStringLiteral("trainingBlock"));
    m_trainingBlockLayout = new QVBoxLayout(m_trainingBlock);
    m_trainingBlockLayout->setContentsMargins(0, 0, 0, 0);
    m_trainingBlockLayout->setSpacing(20);
    buildSearchModelCard();
    buildIntro();
    buildTrainingCard();
    buildModelsSection();

    m_trainAnother = new QWidget(page);
    m_trainAnother->setObjectName(QStringLiteral("trainAnother"));
    auto *group = new QVBoxLayout(m_trainAnother);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(12);
    m_trainAnotherToggle = disclosure(QStringLiteral("Train Another Model"), 15, m_trainAnother);
    m_trainAnotherToggle->setObjectName(QStringLiteral("trainAnotherToggle"));
    m_trainAnotherToggle->setProperty("symbol", QStringLiteral("plus.circle.fill"));
    group->addWidget(m_trainAnotherToggle, 0, Qt::AlignLeft);
    m_trainAnotherContent = new QWidget(m_trainAnother);
    m_trainAnotherLayout = new QVBoxLayout(m_trainAnotherContent);
    m_trainAnotherLayout->setContentsMargins(0, 0, 0, 0);
    m_trainAnotherContent->hide();
    group->addWidget(m_trainAnotherContent);
    connect(m_trainAnotherToggle, &QToolButton::toggled, m_trainAnotherContent, &QWidget::setVisible);

    m_column->addWidget(m_searchModelCard);
    m_column->addWidget(m_trainingBlock);
    m_column->addWidget(m_modelsSection);
    m_column->addWidget(m_trainAnother);
    m_column->addStretch(1);

    if (m_env.ponds) {
        m_ingestor = m_env.ponds->openIngestor(m_pond); // the tab is built once the pond is open
        if (m_ingestor)
            connect(m_ingestor, &PondIngestor::readingChanged, this, &PondModelView::refreshTrainingCard);
    }
    connect(&m_training, &TrainingModel::runsChanged, this, &PondModelView::refresh);
    connect(&m_training, &TrainingModel::modelsChanged, this, &PondModelView::refresh);
    connect(&m_training, &TrainingModel::modelsErrorChanged, this, &PondModelView::refresh);
    connect(&m_training, &TrainingModel::elsewhereChanged, this, &PondModelView::refresh);
    // The models are loaded again each time the application becomes active.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            Async::detach(m_training.loadModels());
    });
    refresh();

    startTrainingSetTask();
    Async::detach(elsewhereTask(QPointer<TrainingModel>(&m_training), m_env.elsewhereInterval, m_stop.get_token()));
}

PondModelView::~PondModelView()
{
    m_stop.request_stop();
}

bool PondModelView::reading() const
{
    return m_ingestor && m_ingestor->reading();
}

void PondModelView::buildSearchModelCard()
{
    auto *card = new CartoonCard(Brand::Surface::pinkCard, 20, 4, m_trainingBlock->parentWidget());
    card->setObjectName(QStringLiteral("searchModelCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(8);
    QLabel *heading = Kit::label(QStringLiteral("Search model unavailable"), TextStyle::heading, Kit::defaultInk(TextStyle::heading),
                                 card, false, QFont::DemiBold);
    Kit::setInk(heading, Brand::Surface::ink);
    column->addWidget(heading);
    m_searchModelText = Kit::label(QString(), TextStyle::body, Kit::defaultInk(TextStyle::body), card, true);
    m_searchModelText->setObjectName(QStringLiteral("searchModelText"));
    m_searchModelText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Kit::setInk(m_searchModelText, Brand::Surface::ink);
    column->addWidget(m_searchModelText);
    m_searchModelCard = card;
    if (m_env.ponds)
        if (SearchModel *model = m_env.ponds->searchModel()) {
            connect(model, &SearchModel::errorChanged, this, &PondModelView::showSearchModel);
            connect(model, &SearchModel::statusChanged, this, &PondModelView::showSearchModel);
        }
    showSearchModel();
}

void PondModelView::showSearchModel()
{
    const SearchModel *model = m_env.ponds ? m_env.ponds->searchModel() : nullptr;
    const QString text = model ? ModelTabText::searchModelDetails(*model) : QString();
    m_searchModelText->setText(text);
    m_searchModelCard->setVisible(!text.isEmpty());
}

QString PondModelView::searchModelText() const
{
    return m_searchModelCard->isHidden() ? QString() : m_searchModelText->text();
}

void PondModelView::buildIntro()
{
    static const Point points[] = {
        {"brain.head.profile", Brand::green100, "Your own AI model",
         "A small open model (Qwen 3.5, 9 billion parameters) trained to speak this pond's language: its terms, its facts and "
         "its house style. Download it and run it in Ollama or LM Studio, on your computer, offline."},
        {"wand.and.stars", Brand::yellow50, "How it learns",
         "The vesk writes thousands of questions and writing tasks from your documents, trains the model on them, then tests "
         "it against the original on questions it hasn't seen. It takes an hour or more; you can close the app meanwhile."},
        {"building.columns.fill", Brand::yellow50, "Best with your own documents",
         "Train it on what a general AI can't already know: your organisation's contracts, procedures, research, notes and "
         "records. Public material, like Wikipedia articles or well-known books, is already known to the model it starts "
         "from, so training on it adds little or nothing."},
        {"scope", Brand::water100, "What to expect",
         "It learns your domain, not every detail. For exact figures and quotes, ask the pond: its chat searches your "
         "documents and shows where each answer came from. Each model comes with a scorecard showing how it compares with "
         "the model it started from, on questions it never saw."},
        {"lock.fill", Brand::pink50, "Your text, only for your model",
         "The pond's text (never the files) is uploaded, with personal data masked first. It's deleted once the questions "
         "are written. Keep those questions and answers to download as a spreadsheet if you like, or they're deleted once "
         "the model is trained. The model is yours: kept 30 days for you to download, never shared, never used for anything "
         "else."},
    };
    auto *intro = new QWidget(m_trainingBlock);
    intro->setObjectName(QStringLiteral("intro"));
    auto *column = new QVBoxLayout(intro);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    QLabel *title = Kit::label(QStringLiteral("Teach a model your pond"), TextStyle::display, Kit::defaultInk(TextStyle::display), intro, false, QFont::Bold);
    title->setObjectName(QStringLiteral("introTitle"));
    Kit::setInk(title, Brand::Surface::ink);
    column->addWidget(title);
    for (const Point &point : points) {
        auto *row = new QHBoxLayout;
        row->setSpacing(14);
        auto *tile = new CartoonCard(point.colour, 12, 3, intro);
        tile->setFixedSize(40, 43);
        tile->setProperty("symbol", QString::fromUtf8(point.symbol));
        row->addWidget(tile, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        QLabel *heading = Kit::label(QString::fromUtf8(point.title), TextStyle::heading, Kit::defaultInk(TextStyle::heading), intro, false, QFont::DemiBold);
        heading->setObjectName(QStringLiteral("pointTitle"));
        Kit::setInk(heading, Brand::Surface::ink);
        QLabel *text = Kit::label(QString::fromUtf8(point.text), TextStyle::body, Kit::defaultInk(TextStyle::body), intro, false);
        text->setWordWrap(true);
        Kit::setInk(text, Brand::Surface::softInk);
        texts->addWidget(heading);
        texts->addWidget(text);
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    m_trainingBlockLayout->addWidget(intro);
}

void PondModelView::buildTrainingCard()
{
    auto *card = new CartoonCard(Brand::Surface::card, 20, 4, m_trainingBlock);
    card->setObjectName(QStringLiteral("trainingCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 22);
    column->setSpacing(12);
    QLabel *needs = Kit::label(QStringLiteral("What it needs"), TextStyle::heading, Kit::defaultInk(TextStyle::heading), card, false, QFont::DemiBold);
    Kit::setInk(needs, Brand::Surface::ink);
    column->addWidget(needs);
    QLabel *needsText = Kit::label(
        QStringLiteral("At least ") + QString::number(ModelTabText::enoughTokens / ModelTabText::tokensPerPage) +
            QStringLiteral(" pages of text to train on, and ") +
            QString::number(ModelTabText::plentyTokens / ModelTabText::tokensPerPage) +
            QStringLiteral("+ for a model that really knows the pond. Your own, unpublished documents make the biggest "
                           "difference. Only documents count: pictures are left out (text read from photos is too patchy)."), TextStyle::body, Kit::defaultInk(TextStyle::body), card, false);
    needsText->setWordWrap(true);
    Kit::setInk(needsText, Brand::Surface::softInk);
    column->addWidget(needsText);

    m_spinner = new QProgressBar(card);
    m_spinner->setObjectName(QStringLiteral("summarySpinner"));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumSize(80, 6);
    column->addWidget(m_spinner);

    m_readiness = new QWidget(card);
    auto *readiness = new QVBoxLayout(m_readiness);
    readiness->setContentsMargins(0, 0, 0, 0);
    readiness->setSpacing(6);
    m_sizeLine = Kit::label(QString(), TextStyle::body, Kit::defaultInk(TextStyle::body), m_readiness, false, QFont::DemiBold);
    m_sizeLine->setObjectName(QStringLiteral("sizeLine"));
    Kit::setInk(m_sizeLine, Brand::Surface::ink);
    m_fullness = new QProgressBar(m_readiness);
    m_fullness->setObjectName(QStringLiteral("fullness"));
    m_fullness->setRange(0, 1000);
    m_fullness->setTextVisible(false);
    m_fullness->setMaximumHeight(8);
    m_verdict = new Chip(QString(), std::nullopt, Brand::pink100, m_readiness);
    m_verdict->setObjectName(QStringLiteral("verdict"));
    readiness->addWidget(m_sizeLine);
    readiness->addWidget(m_fullness);
    readiness->addWidget(m_verdict, 0, Qt::AlignLeft);
    column->addWidget(m_readiness);

    m_leftOut = Kit::label(QString(), TextStyle::caption, Kit::defaultInk(TextStyle::caption), card, false, QFont::Medium);
    m_leftOut->setObjectName(QStringLiteral("leftOut"));
    m_leftOut->setProperty("symbol", QStringLiteral("line.3.horizontal.decrease.circle"));
    m_leftOut->setWordWrap(true);
    Kit::setInk(m_leftOut, Brand::Surface::accent);
    column->addWidget(m_leftOut);

    m_recordingsRow = new QWidget(card);
    auto *recordingsRow = new QHBoxLayout(m_recordingsRow);
    recordingsRow->setContentsMargins(0, 0, 0, 0);
    m_recordingsBox = new QCheckBox(m_recordingsRow);
    m_recordingsBox->setObjectName(QStringLiteral("recordings"));
    auto *recordingsTexts = new QVBoxLayout;
    recordingsTexts->setSpacing(2);
    m_recordingsLabel = Kit::label(QString(), TextStyle::body, Kit::defaultInk(TextStyle::body), m_recordingsRow, false, QFont::DemiBold);
    m_recordingsLabel->setObjectName(QStringLiteral("recordingsLabel"));
    m_recordingsLabel->setBuddy(m_recordingsBox);
    QLabel *recordingsHelp = Kit::label(QStringLiteral("Meetings and calls can hold a lot of what a team knows, but they're "
                                                       "chatty (the model may sound more like speech) and spoken names are "
                                                       "harder to mask."), TextStyle::caption, Kit::defaultInk(TextStyle::caption), m_recordingsRow, false);
    recordingsHelp->setWordWrap(true);
    Kit::setInk(recordingsHelp, Brand::Surface::softInk);
    recordingsTexts->addWidget(m_recordingsLabel);
    recordingsTexts->addWidget(recordingsHelp);
    recordingsRow->addWidget(m_recordingsBox, 0, Qt::AlignTop);
    recordingsRow->addLayout(recordingsTexts, 1);
    column->addWidget(m_recordingsRow);
    connect(m_recordingsBox, &QCheckBox::toggled, this, &PondModelView::setRecordings);

    m_trainRow = new QWidget(card);
    auto *trainRow = new QHBoxLayout(m_trainRow);
    trainRow->setContentsMargins(0, 0, 0, 0);
    trainRow->setSpacing(12);
    m_duration = Kit::label(QString(), TextStyle::body, Kit::defaultInk(TextStyle::body), m_trainRow, false, QFont::DemiBold);
    m_duration->setObjectName(QStringLiteral("duration"));
    Kit::setInk(m_duration, Brand::Surface::ink);
    m_trainButton = new CartoonButton(QStringLiteral("Train a Model…"), CartoonButtonStyle{Brand::yellow50, true}, m_trainRow);
    m_trainButton->setObjectName(QStringLiteral("trainButton"));
    trainRow->addWidget(m_duration);
    trainRow->addStretch(1);
    trainRow->addWidget(m_trainButton);
    column->addWidget(m_trainRow);
    connect(m_trainButton, &QPushButton::clicked, this, &PondModelView::presentSheet);

    m_message = Kit::label(QString(), TextStyle::caption, Kit::defaultInk(TextStyle::caption), card, false, QFont::Medium);
    m_message->setObjectName(QStringLiteral("trainMessage"));
    m_message->setWordWrap(true);
    Kit::setInk(m_message, Brand::Surface::accent);
    column->addWidget(m_message);

    m_trainingBlockLayout->addWidget(card);
}

void PondModelView::buildModelsSection()
{
    m_modelsSection = new QWidget;
    m_modelsSection->setObjectName(QStringLiteral("modelsSection"));
    auto *column = new QVBoxLayout(m_modelsSection);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_ownHeading = Kit::label(QStringLiteral("This pond's models"), TextStyle::heading, Kit::defaultInk(TextStyle::heading), m_modelsSection, false, QFont::DemiBold);
    m_ownHeading->setObjectName(QStringLiteral("ownHeading"));
    Kit::setInk(m_ownHeading, Brand::Surface::ink);
    column->addWidget(m_ownHeading);
    auto *own = new QWidget(m_modelsSection);
    m_ownLayout = new QVBoxLayout(own);
    m_ownLayout->setContentsMargins(0, 0, 0, 0);
    m_ownLayout->setSpacing(14);
    column->addWidget(own);

    m_othersGroup = new QWidget(m_modelsSection);
    auto *group = new QVBoxLayout(m_othersGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(8);
    m_othersToggle = disclosure(QString(), 14, m_othersGroup);
    m_othersToggle->setObjectName(QStringLiteral("othersToggle"));
    group->addWidget(m_othersToggle, 0, Qt::AlignLeft);
    m_othersContent = new QWidget(m_othersGroup);
    m_othersLayout = new QVBoxLayout(m_othersContent);
    m_othersLayout->setContentsMargins(0, 0, 0, 0);
    m_othersLayout->setSpacing(14);
    m_othersContent->hide();
    group->addWidget(m_othersContent);
    connect(m_othersToggle, &QToolButton::toggled, m_othersContent, &QWidget::setVisible);
    column->addWidget(m_othersGroup);

    m_modelsError = Kit::label(QString(), TextStyle::caption, Kit::defaultInk(TextStyle::caption), m_modelsSection, false, QFont::Medium);
    m_modelsError->setObjectName(QStringLiteral("modelsError"));
    m_modelsError->setWordWrap(true);
    Kit::setInk(m_modelsError, Brand::Surface::accent);
    column->addWidget(m_modelsError);
}

void PondModelView::refresh()
{
    // The run card, for a run in any state.
    const auto run = m_training.runs().find(m_pond.id);
    if (run != m_training.runs().end()) {
        if (m_runCard) {
            m_runCard->setRun(run->second);
        } else {
            m_runCard = new RunCard(m_training, m_env, m_pond, run->second);
            m_column->insertWidget(1, m_runCard); // below the search model's card
        }
    } else if (m_runCard) {
        retire(m_runCard);
        m_runCard = nullptr;
    }

    // The jobs started elsewhere, for any pond of the account.
    const std::vector<VideoJob> &elsewhere = m_training.elsewhere();
    if (!elsewhere.empty()) {
        if (m_elsewhereCard) {
            m_elsewhereCard->setJobs(elsewhere);
        } else {
            m_elsewhereCard = new ElsewhereCard(m_training, m_env, elsewhere);
            m_column->insertWidget(m_runCard ? 2 : 1, m_elsewhereCard);
        }
    } else if (m_elsewhereCard) {
        retire(m_elsewhereCard);
        m_elsewhereCard = nullptr;
    }

    refreshModels();

    // The main content: the models alone while a run is in progress; the models and then the
    // training group when the pond has models; else the training block and then the models.
    const bool inProgress = run != m_training.runs().end() && !run->second.error && !run->second.modelId;
    const bool hasModels = !m_training.models(m_pond).first.empty();
    const bool inGroup = !inProgress && hasModels;
    if (inGroup && m_trainingBlock->parentWidget() != m_trainAnotherContent) {
        m_column->removeWidget(m_trainingBlock);
        m_trainAnotherLayout->addWidget(m_trainingBlock);
    } else if (!inGroup && m_trainingBlock->parentWidget() == m_trainAnotherContent) {
        m_trainAnotherLayout->removeWidget(m_trainingBlock);
        m_column->insertWidget(m_column->indexOf(m_modelsSection), m_trainingBlock);
    }
    m_trainingBlock->setVisible(!inProgress);
    m_trainAnother->setVisible(inGroup);
    refreshTrainingCard();
}

void PondModelView::refreshModels()
{
    auto [own, others] = m_training.models(m_pond);
    std::map<QString, ModelCard *> kept;
    auto place = [&](const std::vector<TrainedModel> &models, QVBoxLayout *layout) {
        int index = 0;
        for (const TrainedModel &model : models) {
            ModelCard *card = nullptr;
            if (auto it = m_cards.find(model.id); it != m_cards.end()) {
                card = it->second;
                m_cards.erase(it);
                card->setTrained(model);
            } else {
                card = new ModelCard(m_training, m_env, model);
            }
            if (layout->indexOf(card) != index) {
                if (card->parentWidget())
                    card->parentWidget()->layout()->removeWidget(card);
                layout->insertWidget(index, card);
            }
            card->show();
            kept[model.id] = card;
            ++index;
        }
    };
    place(own, m_ownLayout);
    place(others, m_othersLayout);
    for (auto &[id, card] : m_cards)
        retire(card);
    m_cards = std::move(kept);

    m_ownHeading->setVisible(!own.empty());
    m_othersGroup->setVisible(!others.empty());
    m_othersToggle->setText(QStringLiteral("Other models on your account (") + QString::number(others.size()) + QStringLiteral(")"));
    const std::optional<QString> &error = m_training.modelsError();
    m_modelsError->setVisible(error.has_value());
    m_modelsError->setText(error ? QStringLiteral("Couldn't load your models: ") + *error : QString());
}

std::vector<ModelCard *> PondModelView::modelCards() const
{
    std::vector<ModelCard *> cards;
    for (QVBoxLayout *layout : {m_ownLayout, m_othersLayout})
        for (int i = 0; i < layout->count(); ++i)
            if (auto *card = qobject_cast<ModelCard *>(layout->itemAt(i)->widget()))
                cards.push_back(card);
    return cards;
}

void PondModelView::refreshTrainingCard()
{
    m_spinner->setVisible(!m_summary);
    for (QWidget *w : {m_readiness, m_trainRow})
        w->setVisible(m_summary.has_value());
    if (!m_summary) {
        m_leftOut->hide();
        m_recordingsRow->hide();
        m_message->hide();
        return;
    }
    const TrainingSet::Summary &summary = *m_summary;
    const qint64 tokens = ModelTabText::tokens(summary);
    const ModelTabText::Verdict verdict = ModelTabText::verdict(tokens);
    m_sizeLine->setText(ModelTabText::sizeLine(summary));
    m_fullness->setValue(int(std::min<qint64>(tokens, ModelTabText::plentyTokens) * 1000 / ModelTabText::plentyTokens));
    Kit::setProgressFill(m_fullness, verdict.colour == Brand::pink100 ? Brand::pink200 : Brand::green200);
    m_verdict->setChip(verdict.text, verdict.symbol, verdict.colour);

    const std::optional<QString> leftOut = ModelTabText::leftOutLine(summary, m_recordings);
    m_leftOut->setVisible(leftOut.has_value());
    m_leftOut->setText(leftOut.value_or(QString()));

    m_recordingsRow->setVisible(summary.recordings >= 1);
    m_recordingsLabel->setText(ModelTabText::recordingsToggleText(summary.recordings));
    {
        const QSignalBlocker quiet(m_recordingsBox);
        m_recordingsBox->setChecked(m_recordings);
    }

    m_duration->setVisible(m_estimate.has_value());
    m_duration->setText(m_estimate ? QStringLiteral("about ") + Text::counted(m_estimate->minutes, u"minute", u"minutes")
                                   : QString());
    m_trainButton->setEnabled(ModelTabText::canTrain(reading(), m_estimate, tokens));
    // No verdict on the price while it is being worked out.
    const std::optional<QString> message =
        m_estimating && !reading() ? std::nullopt : ModelTabText::trainMessage(reading(), m_estimate, m_summary);
    m_message->setVisible(message.has_value());
    m_message->setText(message.value_or(QString()));
}

void PondModelView::setRecordings(bool on)
{
    if (on == m_recordings)
        return;
    m_recordings = on;
    // What was worked out for the other choice no longer holds.
    m_estimate.reset();
    m_estimating = true;
    refreshTrainingCard();
    startTrainingSetTask();
}

void PondModelView::startTrainingSetTask()
{
    // A new run of the task replaces the one under way: its results are dropped.
    ++m_generation;
    Async::detach(trainingSetTask(QPointer<PondModelView>(this), QPointer<TrainingModel>(&m_training), m_pond, m_recordings,
                                  m_generation));
}

QCoro::Task<void> PondModelView::trainingSetTask(QPointer<PondModelView> self, QPointer<TrainingModel> training, PondInfo pond,
                                                 bool recordings, quint64 generation)
{
    if (!training)
        co_return;
    std::optional<TrainingSet::Summary> summary = co_await training->summary(pond, recordings);
    if (!self || self->m_generation != generation || !training)
        co_return;
    self->m_summary = summary;
    // The estimate belongs to the summary before: "Train" waits for the new one.
    self->m_estimate.reset();
    self->m_estimating = summary && summary->chunks > 0;
    if (summary && summary->chunks > 0) {
        self->refreshTrainingCard();
        std::optional<FinetuneEstimate> estimate;
        try {
            estimate = co_await training->estimate(summary->chunks, summary->characters);
        } catch (...) {
        }
        if (!self || self->m_generation != generation || !training)
            co_return;
        self->m_estimate = estimate;
        self->m_estimating = false;
    } else {
        self->m_estimate.reset();
    }
    self->refreshTrainingCard();
    co_await training->loadModels();
}

QCoro::Task<void> PondModelView::elsewhereTask(QPointer<TrainingModel> training, std::chrono::milliseconds interval,
                                               std::stop_token token)
{
    while (!token.stop_requested() && training) {
        co_await training->refreshElsewhere();
        try {
            co_await Async::sleep(interval, token);
        } catch (const Async::Cancelled &) {
        }
    }
}

void PondModelView::presentSheet()
{
    if (!m_summary || !m_estimate || m_confirming)
        return;
    m_confirming = true;
    // The page may go while the sheet is up: the sheet is its child, and the presenter a copy.
    const QPointer<TrainSheet> sheet = new TrainSheet(m_training, m_pond, *m_summary, *m_estimate, m_recordings, this);
    const QPointer<PondModelView> self(this);
    const std::function<void(TrainSheet &)> present = m_presentSheet;
    present(*sheet);
    delete sheet.data();
    if (self)
        m_confirming = false;
}
