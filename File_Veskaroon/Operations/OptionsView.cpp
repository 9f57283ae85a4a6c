#include "File_Veskaroon/Operations/OptionsView.h"

#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Results/WrapLayout.h"
#include "File_Veskaroon/Settings/WheelGuard.h"

#include "File_Veskaroon/Settings/WordListEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A labelled picker on one line; in a narrow column the picker goes under its label.
QWidget *pickerRow(const QString &label, QComboBox *picker, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new WrapLayout(row, 6);
    auto *text = new QLabel(label, row);
    text->setBuddy(picker);
    picker->setParent(row);
    picker->setAccessibleName(label);
    // The picker takes the width of its row, not of its longest entry: a narrow panel never
    // scrolls sideways for it.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setMinimumContentsLength(8);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addTrailing(picker);
    return row;
}

// Selects the entry whose data equals `value`; no entry when none does.
void selectData(QComboBox *picker, const QVariant &value)
{
    const QSignalBlocker quiet(picker);
    picker->setCurrentIndex(picker->findData(value));
}

QString capitalised(const QString &text) { return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1); }

QStringList toList(const std::vector<QString> &words) { return QStringList(words.begin(), words.end()); }
std::vector<QString> toVector(const QStringList &words) { return {words.begin(), words.end()}; }

} // namespace

OptionsView::OptionsView(Batch &batch, QWidget *parent) : QWidget(parent), m_batch(&batch)
{
    setObjectName(QStringLiteral("optionsView"));
    WheelGuard::install();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    scroll->setWidget(content);

    // Personal data.
    m_personalData = new QGroupBox(QStringLiteral("Personal data"), content);
    auto *pii = new QVBoxLayout(m_personalData);
    m_lookFor = new QComboBox;
    for (PiiGroup group : allCases<PiiGroup>())
        m_lookFor->addItem(title(group), int(group));
    pii->addWidget(pickerRow(QStringLiteral("Look for"), m_lookFor, m_personalData));
    m_faces = new WrapCheckBox(QStringLiteral("Find faces in pictures and videos"), m_personalData);
    pii->addWidget(m_faces);
    m_includeWords = new WordListEditor(QStringLiteral("Always catch these words"), m_personalData);
    m_includeWords->setObjectName(QStringLiteral("includeWords"));
    pii->addWidget(m_includeWords);
    m_keepWords = new WordListEditor(QStringLiteral("Never black out these words"), m_personalData);
    m_keepWords->setObjectName(QStringLiteral("keepWords"));
    pii->addWidget(m_keepWords);
    form->addWidget(m_personalData);

    // Redaction.
    m_redaction = new QGroupBox(QStringLiteral("Redaction"), content);
    auto *redaction = new QVBoxLayout(m_redaction);
    m_coverFaces = new QComboBox;
    m_coverFaces->addItem(QStringLiteral("A solid block"), int(ImageStyle::solid));
    m_coverFaces->addItem(QStringLiteral("Pixels"), int(ImageStyle::pixelate));
    m_coverFacesRow = pickerRow(QStringLiteral("Cover faces with"), m_coverFaces, m_redaction);
    redaction->addWidget(m_coverFacesRow);
    m_speech = new QComboBox;
    m_speech->addItem(QStringLiteral("Bleep it"), int(AudioMode::bleep));
    m_speech->addItem(QStringLiteral("Mute it"), int(AudioMode::mute));
    redaction->addWidget(pickerRow(QStringLiteral("Audio and video speech"), m_speech, m_redaction));
    form->addWidget(m_redaction);

    // Sharing.
    m_sharing = new QGroupBox(QStringLiteral("Sharing"), content);
    auto *sharing = new QVBoxLayout(m_sharing);
    m_expiry = new QComboBox;
    for (ShareExpiry expiry : ShareExpiry::allCases())
        m_expiry->addItem(expiry.label(), expiry.rawValue());
    sharing->addWidget(pickerRow(QStringLiteral("Link sinks after"), m_expiry, m_sharing));
    m_downloads = new QComboBox;
    m_downloads->addItem(QStringLiteral("No limit"), QVariant());
    for (qlonglong limit : {1, 3, 10, 100})
        m_downloads->addItem(QLocale().toString(limit), limit);
    sharing->addWidget(pickerRow(QStringLiteral("Downloads allowed"), m_downloads, m_sharing));
    m_shareSource = new QComboBox;
    m_shareSource->addItem(QStringLiteral("The redacted copy"), int(ShareSource::redacted));
    m_shareSource->addItem(QStringLiteral("The original"), int(ShareSource::original));
    m_shareSourceRow = pickerRow(QStringLiteral("Share"), m_shareSource, m_sharing);
    sharing->addWidget(m_shareSourceRow);
    form->addWidget(m_sharing);

    // Summaries.
    m_summaries = new QGroupBox(QStringLiteral("Summaries"), content);
    auto *summaries = new QVBoxLayout(m_summaries);
    m_length = new QComboBox;
    for (SummaryLength length : allCases<SummaryLength>())
        m_length->addItem(capitalised(rawValue(length)), int(length));
    summaries->addWidget(pickerRow(QStringLiteral("Length"), m_length, m_summaries));
    m_combine = new WrapCheckBox(QStringLiteral("Also write one overview across all files"), m_summaries);
    summaries->addWidget(m_combine);
    form->addWidget(m_summaries);

    // Chunks.
    m_chunks = new QGroupBox(QStringLiteral("Chunks"), content);
    auto *chunks = new QVBoxLayout(m_chunks);
    m_enrich = new WrapCheckBox(QStringLiteral("Add context to each chunk"), m_chunks);
    chunks->addWidget(m_enrich);
    m_windowRow = new QWidget(m_chunks);
    auto *windowRow = new QHBoxLayout(m_windowRow);
    windowRow->setContentsMargins(0, 0, 0, 0);
    m_windowLabel = new QLabel(m_windowRow);
    m_windowLabel->setWordWrap(true);
    m_window = new QSpinBox(m_windowRow);
    m_window->setRange(1, 5);
    m_window->setSingleStep(1);
    m_windowLabel->setBuddy(m_window);
    windowRow->addWidget(m_windowLabel);
    windowRow->addStretch(1);
    windowRow->addWidget(m_window);
    chunks->addWidget(m_windowRow);
    form->addWidget(m_chunks);

    // The hint.
    m_hint = new QLabel(QStringLiteral("Pick Sniff PII, Redact, Share, Summarise or Chunk to see their options. "
                                       "Select a file to see what the vesk made of it."),
                        content);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setWordWrap(true);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    form->addWidget(m_hint);
    form->addStretch(1);

    // Controls write the batch.
    auto data = [](QComboBox *picker) { return picker->currentData(); };
    connect(m_lookFor, &QComboBox::currentIndexChanged, this, [this, data] {
        if (m_batch && m_lookFor->currentIndex() >= 0)
            m_batch->setPiiGroup(PiiGroup(data(m_lookFor).toInt()));
    });
    connect(m_faces, &QCheckBox::toggled, this, [this](bool on) {
        if (m_batch)
            m_batch->setFaces(on);
    });
    connect(m_includeWords, &WordListEditor::wordsChanged, this, [this](const QStringList &words) {
        if (m_batch)
            m_batch->setIncludeWords(toVector(words));
    });
    connect(m_keepWords, &WordListEditor::wordsChanged, this, [this](const QStringList &words) {
        if (m_batch)
            m_batch->setKeepWords(toVector(words));
    });
    connect(m_coverFaces, &QComboBox::currentIndexChanged, this, [this, data] {
        if (m_batch && m_coverFaces->currentIndex() >= 0)
            m_batch->setImageStyle(ImageStyle(data(m_coverFaces).toInt()));
    });
    connect(m_speech, &QComboBox::currentIndexChanged, this, [this, data] {
        if (m_batch && m_speech->currentIndex() >= 0)
            m_batch->setAudioMode(AudioMode(data(m_speech).toInt()));
    });
    connect(m_expiry, &QComboBox::currentIndexChanged, this, [this, data] {
        if (!m_batch || m_expiry->currentIndex() < 0)
            return;
        if (const auto expiry = ShareExpiry::fromRawValue(data(m_expiry).toLongLong()))
            m_batch->setShareExpiry(*expiry);
    });
    connect(m_downloads, &QComboBox::currentIndexChanged, this, [this, data] {
        if (!m_batch || m_downloads->currentIndex() < 0)
            return;
        const QVariant limit = data(m_downloads);
        m_batch->setShareMaxDownloads(limit.isValid() ? std::optional<qint64>(limit.toLongLong()) : std::nullopt);
    });
    connect(m_shareSource, &QComboBox::currentIndexChanged, this, [this, data] {
        if (m_batch && m_shareSource->currentIndex() >= 0)
            m_batch->setShareSource(ShareSource(data(m_shareSource).toInt()));
    });
    connect(m_length, &QComboBox::currentIndexChanged, this, [this, data] {
        if (m_batch && m_length->currentIndex() >= 0)
            m_batch->setSummaryLength(SummaryLength(data(m_length).toInt()));
    });
    connect(m_combine, &QCheckBox::toggled, this, [this](bool on) {
        if (m_batch)
            m_batch->setCombineSummaries(on);
    });
    connect(m_enrich, &QCheckBox::toggled, this, [this](bool on) {
        if (m_batch)
            m_batch->setEnrichChunks(on);
    });
    connect(m_window, &QSpinBox::valueChanged, this, [this](int window) {
        if (m_batch)
            m_batch->setEnrichWindow(window);
    });

    // The batch drives the controls.
    for (auto signal : {&Batch::piiGroupChanged, &Batch::facesChanged, &Batch::includeWordsChanged, &Batch::keepWordsChanged,
                        &Batch::imageStyleChanged, &Batch::audioModeChanged, &Batch::shareExpiryChanged,
                        &Batch::shareMaxDownloadsChanged, &Batch::shareSourceChanged, &Batch::summaryLengthChanged,
                        &Batch::combineSummariesChanged, &Batch::enrichChunksChanged, &Batch::enrichWindowChanged})
        connect(&batch, signal, this, &OptionsView::readBatch);
    for (auto signal : {&Batch::selectedChanged, &Batch::facesChanged, &Batch::enrichChunksChanged})
        connect(&batch, signal, this, &OptionsView::showSections);
    readBatch();
    showSections();
}

QString OptionsView::windowText(int window)
{
    return QStringLiteral("Read ") + QString::number(window) + QStringLiteral(" chunks either side");
}

void OptionsView::readBatch()
{
    if (!m_batch)
        return;
    const Batch &b = *m_batch;
    selectData(m_lookFor, int(b.piiGroup()));
    {
        const QSignalBlocker quiet(m_faces);
        m_faces->setChecked(b.faces());
    }
    m_includeWords->setWords(toList(b.includeWords()));
    m_keepWords->setWords(toList(b.keepWords()));
    selectData(m_coverFaces, int(b.imageStyle()));
    selectData(m_speech, int(b.audioMode()));
    selectData(m_expiry, b.shareExpiry().rawValue());
    selectData(m_downloads, b.shareMaxDownloads() ? QVariant(qlonglong(*b.shareMaxDownloads())) : QVariant());
    selectData(m_shareSource, int(b.shareSource()));
    selectData(m_length, int(b.summaryLength()));
    {
        const QSignalBlocker quiet(m_combine);
        m_combine->setChecked(b.combineSummaries());
    }
    {
        const QSignalBlocker quiet(m_enrich);
        m_enrich->setChecked(b.enrichChunks());
    }
    {
        const QSignalBlocker quiet(m_window);
        m_window->setValue(b.enrichWindow());
    }
    m_windowLabel->setText(windowText(b.enrichWindow()));
}

void OptionsView::showSections()
{
    if (!m_batch)
        return;
    const OperationSet &s = m_batch->selected();
    auto has = [&s](Operation op) { return s.count(op) > 0; };
    const bool redact = has(Operation::piiRedact);
    m_personalData->setVisible(has(Operation::piiDetect) || redact);
    m_keepWords->setVisible(redact);
    m_redaction->setVisible(redact);
    m_coverFacesRow->setVisible(m_batch->faces());
    m_sharing->setVisible(has(Operation::share));
    m_shareSourceRow->setVisible(redact);
    m_summaries->setVisible(has(Operation::summarise));
    m_chunks->setVisible(has(Operation::chunk));
    m_windowRow->setVisible(m_batch->enrichChunks());
    m_hint->setVisible(!has(Operation::chunk) && !has(Operation::summarise) && !has(Operation::piiDetect) && !redact &&
                       !has(Operation::share));
}
