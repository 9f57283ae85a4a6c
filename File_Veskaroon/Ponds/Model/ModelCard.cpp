#include "File_Veskaroon/Ponds/Model/ModelCard.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Ponds/Model/ModelFileRow.h"
#include "File_Veskaroon/Ponds/Model/ModelTabText.h"
#include "File_Veskaroon/Ponds/Screen/Chip.h"
#include "File_Veskaroon/Ponds/Training/TrainingModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor lime(0xA6, 0xE6, 0x6F);

} // namespace

// ---- ScoreRow ----------------------------------------------------------------------------------

ScoreRow::ScoreRow(const QString &label, const TrainedModel::Tally &tally, const QString &help, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scoreRow"));
    setToolTip(help);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (!ModelTabText::showsTally(tally)) {
        hide();
        return;
    }
    QLabel *title = Kit::label(label, TextStyle::body, this);
    title->setObjectName(QStringLiteral("scoreLabel"));
    title->setFixedWidth(130);
    title->setFont(Kit::font(TextStyle::body, QFont::DemiBold));
    Kit::setInk(title, Brand::Surface::accent);
    row->addWidget(title);
    const ModelTabText::Verdict result = ModelTabText::resultChip(tally);
    auto *resultChip = new Chip(result.text, result.symbol, result.colour, this);
    resultChip->setObjectName(QStringLiteral("resultChip"));
    row->addWidget(resultChip);
    auto *scoreChip = new Chip(ModelTabText::scoreText(tally), QStringLiteral("chart.bar.fill"), Chip::paleBlue(), this);
    scoreChip->setObjectName(QStringLiteral("scoreChip"));
    row->addWidget(scoreChip);
    row->addStretch(1);
}

// ---- HostingRow --------------------------------------------------------------------------------

HostingRow::HostingRow(const TrainedModel &trained, const ModelTabEnvironment &env, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hostingRow"));
    Kit::setPanel(this, PanelStyle::softRow);
    const bool hosted = TrainingModel::isHosted(trained);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    QLabel *symbol = Kit::label(QString(), TextStyle::body, this);
    symbol->setObjectName(QStringLiteral("hostingSymbol"));
    symbol->setProperty("symbol", hosted ? QStringLiteral("checkmark.icloud.fill") : QStringLiteral("icloud"));
    Kit::setInk(symbol, hosted ? BrandFill(Brand::green300) : BrandFill(Brand::Surface::accent));
    symbol->setFixedSize(24, 24);
    row->addWidget(symbol);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = Kit::label(hosted ? QStringLiteral("Hosted by File Vesk") : QStringLiteral("Have File Vesk host it"), TextStyle::body, this);
    title->setObjectName(QStringLiteral("hostingTitle"));
    title->setFont(Kit::font(TextStyle::body, QFont::DemiBold));
    Kit::setInk(title, Brand::Surface::ink);
    QLabel *caption = Kit::label(hosted ? QStringLiteral("Pick it in pond chat on any of your computers: no download, no Ollama.")
               : QStringLiteral("Chat with it from any of your computers, with no download and no Ollama."), TextStyle::body, this);
    caption->setObjectName(QStringLiteral("hostingCaption"));
    caption->setWordWrap(true);
    caption->setFont(Kit::font(TextStyle::caption));
    Kit::setInk(caption, Brand::Surface::softInk);
    texts->addWidget(title);
    texts->addWidget(caption);
    row->addLayout(texts, 1);
    const QUrl base = env.baseURL;
    const std::function<void(const QUrl &)> open = env.open;
    if (hosted) {
        auto *manage = new CartoonButton(QStringLiteral("Manage…"), CartoonButtonStyle{Brand::Surface::card, false}, this);
        manage->setObjectName(QStringLiteral("manage"));
        manage->setToolTip(QStringLiteral("Cancel or keep hosting from your account"));
        connect(manage, &QPushButton::clicked, this, [base, open] { open(ModelTabText::accountPage(base)); });
        row->addWidget(manage);
    } else {
        const bool hostable = trained.hostable.value_or(false);
        auto *host = new CartoonButton(QStringLiteral("Host This Model…"), CartoonButtonStyle{lime, false}, this);
        host->setObjectName(QStringLiteral("host"));
        host->setEnabled(hostable);
        host->setToolTip(hostable ? QStringLiteral("Sets up hosting in your browser")
                                  : QStringLiteral("Only models trained on Qwen 3.5 9B can be hosted"));
        const QString id = trained.id;
        connect(host, &QPushButton::clicked, this, [base, open, id] { open(ModelTabText::hostPage(base, id)); });
        row->addWidget(host);
    }
}

// ---- ModelCard ---------------------------------------------------------------------------------

namespace {

QCoro::Task<void> deleteModel(QPointer<TrainingModel> training, QPointer<ModelCard> card, TrainedModel trained,
                              std::function<void(const QString &)> failed)
{
    if (!training)
        co_return;
    std::optional<QString> failure;
    try {
        co_await training->deleteModel(std::move(trained));
    } catch (...) {
        failure = describeCurrentException();
    }
    if (failure && card)
        failed(*failure);
}

} // namespace

ModelCard::ModelCard(TrainingModel &training, ModelTabEnvironment env, TrainedModel trained, QWidget *parent)
    : CartoonCard(Brand::Surface::card, 20, 4, parent), m_training(training), m_env(std::move(env)), m_trained(std::move(trained))
{
    setObjectName(QStringLiteral("modelCard-") + m_trained.id);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(18, 18, 18, 22);
    m_deleteErrorLabel = Kit::label(QString(), TextStyle::body, this);
    m_deleteErrorLabel->setObjectName(QStringLiteral("deleteError"));
    m_deleteErrorLabel->setWordWrap(true);
    m_deleteErrorLabel->setFont(Kit::font(TextStyle::caption, QFont::Medium));
    Kit::setInk(m_deleteErrorLabel, Brand::pink200);
    m_deleteErrorLabel->hide();
    build();
}

void ModelCard::setTrained(const TrainedModel &trained)
{
    if (trained == m_trained)
        return;
    m_trained = trained;
    build();
}

void ModelCard::build()
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *name = Kit::label(m_trained.name, TextStyle::body, m_content);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(Kit::font(TextStyle::heading, QFont::DemiBold));
    Kit::setInk(name, Brand::Surface::ink);
    name->setWordWrap(true);
    QLabel *details = Kit::label(ModelTabText::detailsLine(m_trained), TextStyle::body, m_content);
    details->setObjectName(QStringLiteral("details"));
    details->setFont(Kit::font(TextStyle::caption));
    Kit::setInk(details, Brand::Surface::accent);
    titles->addWidget(name);
    titles->addWidget(details);
    header->addLayout(titles, 1);
    auto *trash = new QToolButton(m_content);
    trash->setObjectName(QStringLiteral("delete"));
    trash->setText(QStringLiteral("Delete…"));
    trash->setAccessibleName(QStringLiteral("Delete…"));
    trash->setProperty("symbol", QStringLiteral("trash"));
    trash->setToolTip(QStringLiteral("Delete this model and its files"));
    trash->setAutoRaise(true);
    connect(trash, &QToolButton::clicked, this, &ModelCard::confirmDelete);
    header->addWidget(trash, 0, Qt::AlignTop);
    column->addLayout(header);

    const TrainedModel::Scorecard &score = m_trained.scorecard;
    if (!score.withPassages) {
        column->addWidget(new ScoreRow(QStringLiteral("Test questions"), score.flat,
                                       QStringLiteral("Questions it never saw, written from your documents and answered by "
                                                      "your model and the model it started from, then marked against the "
                                                      "right answer."),
                                       m_content));
    } else {
        column->addWidget(new ScoreRow(QStringLiteral("With your documents"), *score.withPassages,
                                       QStringLiteral("Test questions it never saw, asked the way pond chat asks them: with "
                                                      "the passages it found. Marked on whether the facts are right, not on "
                                                      "length."),
                                       m_content));
        if (score.fromMemory)
            column->addWidget(new ScoreRow(QStringLiteral("From memory"), *score.fromMemory,
                                           QStringLiteral("The same questions with no passages: what it has learned by heart."),
                                           m_content));
    }

    column->addWidget(new HostingRow(m_trained, m_env, m_content));

    bool learnedFrom = false;
    for (TrainedModel::FileKind kind : allCases<TrainedModel::FileKind>())
        if (isModelFile(kind)) {
            if (const auto file = m_trained.file(kind))
                column->addWidget(new ModelFileRow(m_training, m_env, m_trained, kind, *file, m_content));
        } else if (m_trained.file(kind)) {
            learnedFrom = true;
        }
    if (learnedFrom) {
        column->addSpacing(4);
        QLabel *heading = Kit::label(QStringLiteral("What it learned from"), TextStyle::body, m_content);
        heading->setObjectName(QStringLiteral("learnedFrom"));
        heading->setFont(Kit::font(TextStyle::body, QFont::DemiBold));
        Kit::setInk(heading, Brand::Surface::accent);
        column->addWidget(heading);
        for (TrainedModel::FileKind kind : allCases<TrainedModel::FileKind>())
            if (!isModelFile(kind))
                if (const auto file = m_trained.file(kind))
                    column->addWidget(new ModelFileRow(m_training, m_env, m_trained, kind, *file, m_content));
    }
    m_layout->insertWidget(0, m_content);
    m_layout->removeWidget(m_deleteErrorLabel);
    m_layout->addWidget(m_deleteErrorLabel);
}

void ModelCard::confirmDelete()
{
    // A refresh may replace this card while the question is open: the question belongs to the
    // window, and the answer works from copies.
    const auto confirm = m_env.confirm;
    const TrainedModel trained = m_trained;
    QPointer<TrainingModel> training(&m_training);
    QPointer<ModelCard> self(this);
    if (!confirm || !confirm(window(), QStringLiteral("Delete ") + trained.name + QStringLiteral("?"),
                             QStringLiteral("Its files are deleted from File Veskaroon now. Copies you've downloaded stay on "
                                            "your computer."),
                             QStringLiteral("Delete Model")))
        return;
    std::function<void(const QString &)> failed = [self](const QString &message) {
        if (self)
            self->showDeleteError(message);
    };
    Async::detach(deleteModel(training, self, trained, std::move(failed)));
}

void ModelCard::showDeleteError(const QString &message)
{
    m_deleteError = message;
    m_deleteErrorLabel->setText(message);
    m_deleteErrorLabel->show();
}
