#include "File_Veskaroon/Ponds/Model/ModelFileRow.h"

#include "Base/Async.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Ponds/Model/ModelTabText.h"
#include "File_Veskaroon/Ponds/Training/TrainingModel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor lightGreen(0xA6, 0xE6, 0x6F);
const QColor yellow(0xFF, 0xE2, 0x7A);

CartoonButton *button(const QString &text, BrandFill fill, const QString &objectName, QWidget *parent)
{
    auto *b = new CartoonButton(text, CartoonButtonStyle{fill, false}, parent);
    b->setObjectName(objectName);
    return b;
}

QLabel *symbolLabel(const QString &symbol, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("symbol"));
    label->setProperty("symbol", symbol);
    label->setFixedSize(22, 22);
    return label;
}

QFont semiboldDigits(qreal size)
{
    QFont font = Brand::brandFont(size, QFont::DemiBold);
    return font;
}

} // namespace

// ---- RunHelp -----------------------------------------------------------------------------------

RunHelp::RunHelp(const QUrl &file, TrainedModel::FileKind kind, const QString &name, std::function<void(const QString &)> copy,
                 QWidget *parent)
    : QWidget(parent), m_copy(std::move(copy))
{
    setObjectName(QStringLiteral("runHelp"));
    Kit::setPanel(this, PanelStyle::helpBox);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    const QString path = file.toLocalFile();
    if (kind == TrainedModel::FileKind::gguf) {
        QLabel *ollama = Kit::label(QStringLiteral("Ollama (") + ModelTabText::ollamaSite + QStringLiteral("): in Terminal, run"), TextStyle::body, this);
        ollama->setFont(Kit::font(TextStyle::caption, QFont::DemiBold));
        layout->addWidget(ollama);
        addCommand(layout, ModelTabText::ollamaCommands(path, name));
        QLabel *lms = Kit::label(QStringLiteral("LM Studio (") + ModelTabText::lmStudioSite +
                                     QStringLiteral("): open My Models and drag the .gguf file in, or run"), TextStyle::body, this);
        lms->setFont(Kit::font(TextStyle::caption, QFont::DemiBold));
        lms->setWordWrap(true);
        layout->addWidget(lms);
        addCommand(layout, ModelTabText::lmStudioCommand(path));
    } else {
        QLabel *text = Kit::label(QStringLiteral("A LoRA adapter (PEFT format) for the base model it names. Unpack it, then load "
                                                 "it with Hugging Face PEFT, or serve it with vLLM's --enable-lora."), TextStyle::body, this);
        text->setWordWrap(true);
        text->setFont(Kit::font(TextStyle::caption));
        layout->addWidget(text);
        addCommand(layout, ModelTabText::unpackCommand(path));
    }
}

QStringList RunHelp::commands() const
{
    return m_commands;
}

void RunHelp::addCommand(QVBoxLayout *layout, const QString &command)
{
    m_commands << command;
    auto *block = new QWidget(this);
    block->setObjectName(QStringLiteral("commandBlock"));
    Kit::setPanel(block, PanelStyle::commandBlock);
    auto *row = new QHBoxLayout(block);
    row->setContentsMargins(10, 8, 6, 8);
    QLabel *text = Kit::label(command, TextStyle::body, block);
    text->setObjectName(QStringLiteral("command"));
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row->addWidget(text, 1);
    auto *copy = new QToolButton(block);
    copy->setObjectName(QStringLiteral("copy"));
    copy->setText(QStringLiteral("Copy"));
    copy->setToolTip(QStringLiteral("Copy"));
    copy->setProperty("symbol", QStringLiteral("doc.on.doc"));
    copy->setAutoRaise(true);
    row->addWidget(copy, 0, Qt::AlignTop);
    connect(copy, &QToolButton::clicked, this, [this, command] {
        if (m_copy)
            m_copy(command);
    });
    layout->addWidget(block);
}

// ---- OllamaHelpButton --------------------------------------------------------------------------

namespace {

QCoro::Task<void> openOllamaThenReset(QPointer<TrainingModel> training, QPointer<OllamaHelpButton> button,
                                      std::function<void()> reset)
{
    if (training)
        co_await training->openOllama();
    if (button)
        reset();
}

} // namespace

OllamaHelpButton::OllamaHelpButton(TrainingModel &training, ModelTabEnvironment env, QWidget *parent)
    : QWidget(parent), m_training(training), m_env(std::move(env))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_open = button(QStringLiteral("Open Ollama"), lightGreen, QStringLiteral("openOllama"), this);
    m_open->setToolTip(QStringLiteral("Ollama runs the model on this computer. It's installed but not open."));
    m_get = button(QStringLiteral("Get Ollama"), lightGreen, QStringLiteral("getOllama"), this);
    m_get->setToolTip(QStringLiteral("Ollama (free, from ") + ModelTabText::ollamaSite +
                      QStringLiteral(") runs models on this computer. Install it, open it, then come back."));
    layout->addWidget(m_open);
    layout->addWidget(m_get);
    connect(m_open, &QPushButton::clicked, this, [this] {
        m_opening = true;
        refresh();
        QPointer<OllamaHelpButton> self(this);
        std::function<void()> reset = [self] {
            if (!self)
                return;
            self->m_opening = false;
            self->refresh();
        };
        Async::detach(openOllamaThenReset(QPointer<TrainingModel>(&m_training), self, std::move(reset)));
    });
    connect(m_get, &QPushButton::clicked, this, [this] {
        // The same page the coordinator opens when no Ollama is installed.
        m_env.open(QUrl(QStringLiteral("https://ollama.com/download")));
    });
    refresh();
}

void OllamaHelpButton::refresh()
{
    const TrainingModel::OllamaState::Kind state = m_training.ollamaState().kind;
    m_open->setVisible(state == TrainingModel::OllamaState::Kind::closed);
    m_open->setText(m_opening ? QStringLiteral("Opening Ollama…") : QStringLiteral("Open Ollama"));
    m_open->setEnabled(!m_opening);
    m_get->setVisible(state == TrainingModel::OllamaState::Kind::missing);
}

// ---- OllamaButton ------------------------------------------------------------------------------

OllamaButton::OllamaButton(TrainingModel &training, ModelTabEnvironment env, TrainedModel trained, QUrl file, QWidget *parent)
    : QWidget(parent), m_training(training), m_trained(std::move(trained)), m_file(std::move(file))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    m_inOllama = Kit::label(QStringLiteral("In Ollama"), TextStyle::body, this);
    m_inOllama->setObjectName(QStringLiteral("inOllama"));
    m_inOllama->setProperty("symbol", QStringLiteral("checkmark.circle.fill"));
    m_inOllama->setFont(Kit::font(TextStyle::body, QFont::DemiBold));
    Kit::setInk(m_inOllama, Brand::green300);
    m_inOllama->setToolTip(QStringLiteral("Pick it in the chat's model menu to answer on this computer."));
    m_importing = Kit::label(QString(), TextStyle::body, this);
    m_importing->setObjectName(QStringLiteral("importing"));
    m_importing->setFont(semiboldDigits(13));
    m_add = button(QStringLiteral("Add to Ollama"), lightGreen, QStringLiteral("addToOllama"), this);
    m_add->setToolTip(QStringLiteral("Copies the model into Ollama so pond chat can answer with it on this computer."));
    m_help = new OllamaHelpButton(training, std::move(env), this);
    row->addWidget(m_inOllama);
    row->addWidget(m_importing);
    row->addWidget(m_add);
    row->addWidget(m_help);
    m_error = Kit::label(QString(), TextStyle::body, this);
    m_error->setObjectName(QStringLiteral("ollamaError"));
    m_error->setFont(Kit::font(TextStyle::caption, QFont::Medium));
    Kit::setInk(m_error, Brand::Surface::warning);
    column->addWidget(m_error);
    connect(m_add, &QPushButton::clicked, this, [this] { m_training.addToOllama(m_trained, m_file); });
    connect(&m_training, &TrainingModel::ollamaModelsChanged, this, &OllamaButton::refresh);
    connect(&m_training, &TrainingModel::ollamaImportsChanged, this, &OllamaButton::refresh);
    refresh();
}

void OllamaButton::refresh()
{
    const auto &imports = m_training.ollamaImports();
    const auto import = imports.find(m_trained.id);
    const bool inOllama = m_training.isInOllama(m_trained);
    const bool importing = !inOllama && import != imports.end() && !import->second.file && !import->second.error;
    const bool ready = !inOllama && !importing && m_training.ollamaState() == TrainingModel::OllamaState::running();
    m_inOllama->setVisible(inOllama);
    m_importing->setVisible(importing);
    if (importing)
        m_importing->setText(QStringLiteral("Adding to Ollama… ") + QString::number(ModelTabText::percent(import->second.progress)) +
                             QStringLiteral("%"));
    m_add->setVisible(ready);
    m_help->setVisible(!inOllama && !importing && !ready);
    m_help->refresh();
    const bool failed = import != imports.end() && import->second.error;
    m_error->setVisible(failed);
    m_error->setText(failed ? *import->second.error : QString());
}

void OllamaButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the control comes on screen, ask Ollama again which models it has.
    Async::detach(m_training.checkOllama());
}

// ---- ModelFileRow ------------------------------------------------------------------------------

ModelFileRow::ModelFileRow(TrainingModel &training, ModelTabEnvironment env, TrainedModel trained, TrainedModel::FileKind kind,
                           TrainedModel::File file, QWidget *parent)
    : QWidget(parent), m_training(training), m_env(std::move(env)), m_trained(std::move(trained)), m_kind(kind),
      m_file(std::move(file))
{
    setObjectName(QStringLiteral("fileRow-") + rawValue(kind));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    column->addLayout(row);
    row->addWidget(symbolLabel(ModelTabText::fileKindSymbol(kind), this));
    auto *labels = new QVBoxLayout;
    labels->setSpacing(1);
    QLabel *title = Kit::label(ModelTabText::fileKindTitle(kind), TextStyle::body, this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Kit::font(TextStyle::body, QFont::DemiBold));
    title->setWordWrap(true);
    QLabel *caption = Kit::label(ModelTabText::fileCaption(m_file), TextStyle::body, this);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setFont(Kit::font(TextStyle::caption));
    labels->addWidget(title);
    labels->addWidget(caption);
    row->addLayout(labels, 1);

    const bool gguf = kind == TrainedModel::FileKind::gguf;
    m_download = button(QStringLiteral("Download ") + ModelTabText::sizeText(m_file.bytes),
                        gguf ? BrandFill(yellow) : BrandFill(Brand::Surface::card), QStringLiteral("download"), this);
    m_percent = Kit::label(QString(), TextStyle::body, this);
    m_percent->setObjectName(QStringLiteral("percent"));
    m_percent->setFont(semiboldDigits(13));
    m_stop = button(QStringLiteral("Stop"), Brand::Surface::card, QStringLiteral("stop"), this);
    if (gguf) {
        m_ollama = new OllamaButton(training, m_env, m_trained, QUrl(), this);
        row->addWidget(m_ollama);
    }
    m_howTo = button(QStringLiteral("How to Run It"), Brand::Surface::blueCard, QStringLiteral("howToRun"), this);
    m_open = button(QStringLiteral("Open"), Brand::Surface::blueCard, QStringLiteral("open"), this);
    m_show = button(QStringLiteral("Show in Files"), lightGreen, QStringLiteral("showInFiles"), this);
    for (QWidget *w : {static_cast<QWidget *>(m_download), static_cast<QWidget *>(m_percent), static_cast<QWidget *>(m_stop),
                       static_cast<QWidget *>(m_howTo), static_cast<QWidget *>(m_open), static_cast<QWidget *>(m_show)})
        row->addWidget(w);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    Kit::setProgressFill(m_progress, Brand::green200);
    column->addWidget(m_progress);
    m_error = Kit::label(QString(), TextStyle::body, this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->setFont(Kit::font(TextStyle::caption, QFont::Medium));
    Kit::setInk(m_error, Brand::Surface::warning);
    column->addWidget(m_error);
    m_helpSlot = new QVBoxLayout;
    m_helpSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_helpSlot);

    connect(m_download, &QPushButton::clicked, this, &ModelFileRow::startDownload);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_training.cancelDownload(m_trained, m_kind); });
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_downloaded)
            m_env.open(*m_downloaded);
    });
    connect(m_show, &QPushButton::clicked, this, [this] {
        if (m_downloaded)
            m_env.reveal(*m_downloaded);
    });
    connect(m_howTo, &QPushButton::clicked, this, &ModelFileRow::toggleHelp);
    connect(&m_training, &TrainingModel::downloadsChanged, this, &ModelFileRow::refresh);
    refresh();
}

void ModelFileRow::startDownload()
{
    const std::optional<QUrl> folder = m_env.chooseFolder(QStringLiteral("Download Here"));
    if (folder)
        m_training.download(m_trained, m_kind, *folder);
}

void ModelFileRow::toggleHelp()
{
    m_showingHelp = !m_showingHelp;
    refresh();
}

void ModelFileRow::refresh()
{
    const auto &downloads = m_training.downloads();
    const auto entry = downloads.find(TrainingModel::downloadKey(m_trained, m_kind));
    State state = State::notDownloaded;
    if (entry != downloads.end())
        state = entry->second.file ? State::downloaded : entry->second.error ? State::failed : State::downloading;
    const std::optional<QUrl> file = state == State::downloaded ? entry->second.file : std::nullopt;

    m_download->setVisible(state == State::notDownloaded || state == State::failed);
    m_percent->setVisible(state == State::downloading);
    m_stop->setVisible(state == State::downloading);
    m_progress->setVisible(state == State::downloading);
    if (state == State::downloading) {
        m_percent->setText(QString::number(ModelTabText::percent(entry->second.progress)) + QStringLiteral("%"));
        m_progress->setValue(int(std::lround(std::clamp(entry->second.progress, 0.0, 1.0) * 1000)));
    }
    m_error->setVisible(state == State::failed);
    m_error->setText(state == State::failed ? *entry->second.error : QString());

    const bool downloaded = state == State::downloaded;
    const bool modelFile = isModelFile(m_kind);
    if (m_ollama) {
        m_ollama->setFile(file.value_or(QUrl()));
        m_ollama->setVisible(downloaded);
        m_ollama->refresh();
    }
    m_howTo->setVisible(downloaded && modelFile);
    m_open->setVisible(downloaded && !modelFile);
    m_show->setVisible(downloaded);

    // The run help follows the downloaded file; it is made again when the file changes.
    const bool wantHelp = downloaded && m_showingHelp && modelFile;
    if (m_help && (!wantHelp || m_downloaded != file)) {
        m_help->hide();
        m_help->setParent(nullptr);
        m_help->deleteLater();
        m_help = nullptr;
    }
    m_downloaded = file;
    if (wantHelp && !m_help) {
        m_help = new RunHelp(*file, m_kind, m_trained.name, m_env.copy, this);
        m_helpSlot->addWidget(m_help);
    }
}
