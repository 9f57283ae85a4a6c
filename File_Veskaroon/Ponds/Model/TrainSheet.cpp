#include "File_Veskaroon/Ponds/Model/TrainSheet.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Ponds/Model/ModelTabText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLabel *helpLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Kit::font(TextStyle::caption));
    label->setContentsMargins(20, 0, 0, 0);
    return label;
}

QCheckBox *checkBox(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    return box;
}

} // namespace

TrainSheet::TrainSheet(TrainingModel &training, PondInfo pond, TrainingSet::Summary summary, FinetuneEstimate estimate,
                       bool recordings, QWidget *parent)
    : QDialog(parent), m_training(training), m_pond(std::move(pond)), m_summary(summary), m_estimate(std::move(estimate)),
      m_recordings(recordings)
{
    setObjectName(QStringLiteral("trainSheet"));
    setModal(true);
    setWindowTitle(QStringLiteral("Train a model on ") + m_pond.name);
    setFixedWidth(520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("Train a model on ") + m_pond.name, this);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(Kit::font(TextStyle::title, QFont::Bold));
    column->addWidget(title);

    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(m_pond.name);
    form->addRow(QStringLiteral("Name"), m_name);
    column->addLayout(form);

    const bool pondMasks = m_pond.masking.has_value();
    const bool pondMasksNames = m_pond.masking == PondInfo::Masking::detailsAndNames;
    m_maskBox = checkBox(QStringLiteral("Mask personal data before it leaves this computer"), QStringLiteral("mask"), this);
    m_maskBox->setChecked(pondMasks || m_mask);
    m_maskBox->setEnabled(!pondMasks);
    m_namesBox = checkBox(QStringLiteral("Mask people's names too"), QStringLiteral("names"), this);
    m_namesBox->setChecked(pondMasksNames || m_names);
    m_maskingHelp = helpLine(QString(), this);
    m_maskingHelp->setObjectName(QStringLiteral("maskingHelp"));
    m_keepBox = checkBox(QStringLiteral("Keep the questions and answers so I can download them"), QStringLiteral("keepDataset"), this);
    m_keepBox->setChecked(true);
    m_notifyBox = checkBox(QStringLiteral("Email me when it's ready"), QStringLiteral("notify"), this);
    m_notifyBox->setChecked(true);
    column->addWidget(m_maskBox);
    column->addWidget(m_namesBox);
    column->addWidget(m_maskingHelp);
    column->addWidget(m_keepBox);
    column->addWidget(helpLine(QStringLiteral("Thousands of questions and answers written from your documents, as a spreadsheet: "
                                              "an FAQ, a test set for any AI tool, or training data you can take elsewhere. "
                                              "Kept with the model for 30 days."),
                               this));
    column->addWidget(m_notifyBox);

    // A check box's own label does not wrap: the consent sentence sits in a label beside it.
    auto *consentRow = new QHBoxLayout;
    m_consentBox = checkBox(QString(), QStringLiteral("consent"), this);
    auto *consentText = new QLabel(ModelTabText::consentText(m_summary.documents, m_recordings), this);
    consentText->setObjectName(QStringLiteral("consentText"));
    consentText->setTextFormat(Qt::PlainText);
    consentText->setWordWrap(true);
    consentText->setBuddy(m_consentBox);
    m_consentBox->setAccessibleName(consentText->text());
    consentRow->addWidget(m_consentBox, 0, Qt::AlignTop);
    consentRow->addWidget(consentText, 1);
    column->addLayout(consentRow);

    auto *row = new QHBoxLayout;
    auto *duration = new QLabel(QStringLiteral("about ") + QString::number(m_estimate.minutes) + QStringLiteral(" min"), this);
    duration->setObjectName(QStringLiteral("duration"));
    duration->setFont(Kit::font(TextStyle::body, QFont::DemiBold));
    row->addWidget(duration);
    row->addStretch(1);
    m_cancel = new CartoonButton(QStringLiteral("Cancel"), CartoonButtonStyle{Brand::Surface::card, false}, this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    m_start = new CartoonButton(QStringLiteral("Start Training"), CartoonButtonStyle{Brand::yellow50, false}, this);
    m_start->setObjectName(QStringLiteral("start"));
    m_start->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_start);
    column->addLayout(row);

    connect(m_maskBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_pond.masking)
            m_mask = on;
        refresh();
    });
    connect(m_namesBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_pond.masking != PondInfo::Masking::detailsAndNames)
            m_names = on;
    });
    connect(m_consentBox, &QCheckBox::toggled, this, &TrainSheet::refresh);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_start, &QPushButton::clicked, this, &TrainSheet::startTraining);
    refresh();
}

void TrainSheet::refresh()
{
    const bool pondMasksNames = m_pond.masking == PondInfo::Masking::detailsAndNames;
    m_namesBox->setEnabled(!pondMasksNames && (m_pond.masking || m_mask));
    m_maskingHelp->setText(ModelTabText::maskingHelp(m_pond.masking, m_mask));
    // Return does nothing until the consent box is ticked: a disabled default button is not pressed.
    m_start->setEnabled(m_consentBox->isChecked());
}

void TrainSheet::startTraining()
{
    if (!m_consentBox->isChecked())
        return;
    const auto [mask, names] = ModelTabText::maskingFlags(m_pond.masking, m_mask, m_names);
    TrainingModel::TrainOptions options;
    options.mask = mask;
    options.names = names;
    options.recordings = m_recordings;
    options.notify = m_notifyBox->isChecked();
    options.keepDataset = m_keepBox->isChecked();
    // The coordinator starts nothing when a run is registered for the pond; a store that does not
    // open is told on the run's card. The sheet closes either way.
    m_training.startRun(m_pond, m_name->text(), options);
    accept();
}
