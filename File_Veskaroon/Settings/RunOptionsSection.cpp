/*
 * Builds the controls for one RunOptions value and keeps them and the value in step both ways. A
 * user's edit goes through change, which edits a copy, stores it and emits optionsChanged only
 * when something differs. A value from outside comes in through setOptions and is drawn by
 * showOptions with the controls' signals blocked, so it is not announced back. The pickers carry
 * no data of their own: a combo box index is the position in the matching array, so items and
 * array must keep the same order.
 */
#include "File_Veskaroon/Settings/RunOptionsSection.h"

#include "File_Veskaroon/Settings/WheelGuard.h"

#include "File_Veskaroon/Settings/WordListEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The choices of each picker, in the order shown.
constexpr std::array piiGroups{PiiGroup::commonPii, PiiGroup::personalIdentifiers, PiiGroup::financial,
                               PiiGroup::governmentIds, PiiGroup::onlineIdentifiers};
// The two labels for these are written out by hand in the constructor, solid at index 0 and
// pixelate at 1. Reordering or extending the array means changing the addItem calls too, or a
// label would set the wrong style.
constexpr std::array imageStyles{ImageStyle::solid, ImageStyle::pixelate};
// Tied by position to the hand-written labels in the constructor in the same way: bleep is 0, mute
// is 1.
constexpr std::array audioModes{AudioMode::bleep, AudioMode::mute};
// The labels for these are made from the array itself, so its order can change without touching
// the constructor.
constexpr std::array summaryLengths{SummaryLength::short_, SummaryLength::medium, SummaryLength::long_};

// There is no default case, so a compiler can warn when a new group has no text here. A value
// outside the cases gives an empty string.
QString piiGroupText(PiiGroup group)
{
    switch (group) {
    case PiiGroup::commonPii: return QStringLiteral("Common PII");
    case PiiGroup::personalIdentifiers: return QStringLiteral("Personal identifiers");
    case PiiGroup::financial: return QStringLiteral("Financial");
    case PiiGroup::governmentIds: return QStringLiteral("Government IDs");
    case PiiGroup::onlineIdentifiers: return QStringLiteral("Online IDs");
    }
    return {};
}

// Raises the first character and leaves the rest alone: "medium" becomes "Medium". Empty text
// comes back as it is.
QString capitalised(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// Turns a value into its picker index: in summaryLengths, medium gives 1. A value that is not
// listed gives 0, so the picker shows its first entry while m_options keeps the unlisted value
// until the user picks another.
template <typename T, size_t N>
int indexOf(const std::array<T, N> &cases, T value)
{
    for (size_t i = 0; i < N; ++i) {
        if (cases[i] == value)
            return int(i);
    }
    return 0;
}

// The word list editors speak QStringList and RunOptions holds vectors; order and duplicates
// survive the conversion.
QStringList toList(const std::vector<QString> &words)
{
    return QStringList(words.begin(), words.end());
}

std::vector<QString> toVector(const QStringList &words)
{
    return std::vector<QString>(words.begin(), words.end());
}

} // namespace

RunOptionsSection::RunOptionsSection(const RunOptions &options, QWidget *parent) : QWidget(parent), m_options(options)
{
    WheelGuard::install();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // The group's form is kept as a member because the row for covering faces is shown and hidden
    // through it later.
    m_personal = new QGroupBox(QStringLiteral("Personal data"), this);
    m_personalForm = new QFormLayout(m_personal);
    m_lookFor = new QComboBox(m_personal);
    for (PiiGroup group : piiGroups)
        m_lookFor->addItem(piiGroupText(group));
    m_personalForm->addRow(QStringLiteral("Look for"), m_lookFor);
    m_faces = new QCheckBox(QStringLiteral("Find and cover faces"), m_personal);
    m_personalForm->addRow(m_faces);
    m_imageStyle = new QComboBox(m_personal);
    m_imageStyle->addItem(QStringLiteral("A solid block"));
    m_imageStyle->addItem(QStringLiteral("Pixels"));
    m_personalForm->addRow(QStringLiteral("Cover faces with"), m_imageStyle);
    m_audioMode = new QComboBox(m_personal);
    m_audioMode->addItem(QStringLiteral("Bleep it"));
    m_audioMode->addItem(QStringLiteral("Mute it"));
    m_personalForm->addRow(QStringLiteral("Speech in audio and video"), m_audioMode);
    m_include = new WordListEditor(QStringLiteral("Always catch these words"), m_personal);
    m_personalForm->addRow(m_include);
    m_keep = new WordListEditor(QStringLiteral("Never black out these words"), m_personal);
    m_personalForm->addRow(m_keep);
    column->addWidget(m_personal);

    m_summaries = new QGroupBox(QStringLiteral("Summaries and links"), this);
    auto *summaryForm = new QFormLayout(m_summaries);
    m_summaryLength = new QComboBox(m_summaries);
    for (SummaryLength length : summaryLengths)
        m_summaryLength->addItem(capitalised(rawValue(length)));
    summaryForm->addRow(QStringLiteral("Summary length"), m_summaryLength);
    m_shareExpiry = new QComboBox(m_summaries);
    for (ShareExpiry expiry : ShareExpiry::allCases())
        m_shareExpiry->addItem(expiry.label());
    summaryForm->addRow(QStringLiteral("Links sink after"), m_shareExpiry);
    column->addWidget(m_summaries);

    // Fills the controls from m_options before any of them is connected, so building the section
    // announces nothing.
    showOptions();

    // The index can be used on the array directly because the items were added by walking that
    // same array.
    connect(m_lookFor, &QComboBox::currentIndexChanged, this,
            [this](int i) { change([i](RunOptions &o) { o.piiGroup = piiGroups[size_t(i)]; }); });
    connect(m_faces, &QCheckBox::toggled, this, [this](bool on) { change([on](RunOptions &o) { o.faces = on; }); });
    connect(m_imageStyle, &QComboBox::currentIndexChanged, this,
            [this](int i) { change([i](RunOptions &o) { o.imageStyle = imageStyles[size_t(i)]; }); });
    connect(m_audioMode, &QComboBox::currentIndexChanged, this,
            [this](int i) { change([i](RunOptions &o) { o.audioMode = audioModes[size_t(i)]; }); });
    // The words are captured by reference, which holds because change runs the edit before it
    // returns and does not keep it.
    connect(m_include, &WordListEditor::wordsChanged, this,
            [this](const QStringList &words) { change([&words](RunOptions &o) { o.includeWords = toVector(words); }); });
    connect(m_keep, &WordListEditor::wordsChanged, this,
            [this](const QStringList &words) { change([&words](RunOptions &o) { o.keepWords = toVector(words); }); });
    connect(m_summaryLength, &QComboBox::currentIndexChanged, this,
            [this](int i) { change([i](RunOptions &o) { o.summaryLength = summaryLengths[size_t(i)]; }); });
    connect(m_shareExpiry, &QComboBox::currentIndexChanged, this, [this](int i) {
        change([i](RunOptions &o) { o.shareExpiry = ShareExpiry::allCases()[size_t(i)]; });
    });
}

// The early return matters when an owner answers optionsChanged by handing the same value back:
// m_options already equals it, so the controls are not refilled under the user's hands.
void RunOptionsSection::setOptions(const RunOptions &options)
{
    if (options == m_options)
        return;
    m_options = options;
    showOptions();
}

bool RunOptionsSection::coverFacesWithShown() const
{
    return m_personalForm->isRowVisible(m_imageStyle);
}

// Redraws every control from m_options. The blockers last until the method returns; without them
// each setter could run change and emit optionsChanged for a value that came from outside.
void RunOptionsSection::showOptions()
{
    const QSignalBlocker b1(m_lookFor), b2(m_faces), b3(m_imageStyle), b4(m_audioMode), b5(m_include), b6(m_keep),
        b7(m_summaryLength), b8(m_shareExpiry);
    m_lookFor->setCurrentIndex(indexOf(piiGroups, m_options.piiGroup));
    m_faces->setChecked(m_options.faces);
    m_imageStyle->setCurrentIndex(indexOf(imageStyles, m_options.imageStyle));
    // With the check box's signals blocked, change does not run, so the row has to be shown or
    // hidden here as well.
    m_personalForm->setRowVisible(m_imageStyle, m_options.faces);
    m_audioMode->setCurrentIndex(indexOf(audioModes, m_options.audioMode));
    m_include->setWords(toList(m_options.includeWords));
    m_keep->setWords(toList(m_options.keepWords));
    m_summaryLength->setCurrentIndex(indexOf(summaryLengths, m_options.summaryLength));
    m_shareExpiry->setCurrentIndex(indexOf(ShareExpiry::allCases(), m_options.shareExpiry));
}

// The one way for a control to alter the value. The edit works on a copy, so the old value is
// still there to compare with, and the fields it does not touch carry over.
void RunOptionsSection::change(const std::function<void(RunOptions &)> &edit)
{
    RunOptions next = m_options;
    edit(next);
    m_personalForm->setRowVisible(m_imageStyle, next.faces);
    if (next == m_options)
        return;
    // Stored before the signal goes out, so a listener that reads options() or calls setOptions
    // already meets the new value.
    m_options = std::move(next);
    emit optionsChanged(m_options);
}
