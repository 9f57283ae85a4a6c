#include "File_Veskaroon/Brand/Brand.h"
#include "Base/Text.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Settings/HotFoldersView.h"

#include "File_Veskaroon/Settings/AnywhereValues.h"
#include "File_Veskaroon/Settings/RunOptionsSection.h"
#include "VeskCore/HotFolders.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The switches of the editor, in the order shown (chat is not offered).
constexpr std::array<Operation::Case, 6> editorOperations{Operation::piiRedact, Operation::piiDetect, Operation::extract,
                                                          Operation::chunk,     Operation::summarise, Operation::share};

QString folderName(const QByteArray &bookmark)
{
    const std::optional<QUrl> folder = HotFolders::resolveBookmark(bookmark);
    if (!folder)
        return QStringLiteral("?");
    return folder->adjusted(QUrl::StripTrailingSlash).fileName();
}

QString lastComponent(const QUrl &folder)
{
    return folder.adjusted(QUrl::StripTrailingSlash).fileName();
}

} // namespace

// ---- editor ------------------------------------------------------------------------------------

HotFolderEditor::HotFolderEditor(const HotFolderRule &rule, Save save, QWidget *parent)
    : QDialog(parent), m_rule(rule), m_saveRule(std::move(save))
{
    setWindowTitle(rule.name);
    resize(480, 560);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *form = new QWidget(scroll);
    auto *formColumn = new QVBoxLayout(form);

    auto *nameForm = new QFormLayout;
    m_name = new QLineEdit(rule.name, form);
    nameForm->addRow(QStringLiteral("Name"), m_name);
    formColumn->addLayout(nameForm);

    auto *operations = new QGroupBox(QStringLiteral("Do this to every file that arrives"), form);
    auto *opsColumn = new QVBoxLayout(operations);
    for (Operation::Case c : editorOperations) {
        const Operation op(c);
        auto *box = new QCheckBox(op.title(), operations);
        box->setChecked(m_rule.operations.contains(op));
        connect(box, &QCheckBox::toggled, this, [this, op](bool on) {
            if (on)
                m_rule.operations.insert(op);
            else
                m_rule.operations.erase(op);
            refresh();
        });
        m_switches.emplace(op, box);
        opsColumn->addWidget(box);
    }
    m_sharesOriginal = new QLabel(QStringLiteral("Shares the original. Tick Redact to share the redacted copy instead."), operations);
    m_sharesOriginal->setWordWrap(true);
    Kit::setInk(m_sharesOriginal, Brand::Surface::warning);
    opsColumn->addWidget(m_sharesOriginal);
    formColumn->addWidget(operations);

    m_options = new RunOptionsSection(rule.options, form);
    formColumn->addWidget(m_options);
    formColumn->addStretch(1);
    scroll->setWidget(form);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 12, 12, 12);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) { m_rule.name = text; });
    connect(m_options, &RunOptionsSection::optionsChanged, this, [this](const RunOptions &o) { m_rule.options = o; });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_rule.operations.empty())
            return;
        if (m_saveRule)
            m_saveRule(m_rule);
        accept();
    });
    refresh();
}

QCheckBox *HotFolderEditor::operationSwitch(Operation op) const
{
    const auto it = m_switches.find(op);
    return it == m_switches.end() ? nullptr : it->second;
}

bool HotFolderEditor::sharesOriginalShown() const
{
    return !m_sharesOriginal->isHidden();
}

void HotFolderEditor::refresh()
{
    m_sharesOriginal->setVisible(m_rule.operations.contains(Operation::share)
                                 && !m_rule.operations.contains(Operation::piiRedact));
    m_save->setEnabled(!m_rule.operations.empty());
}

// ---- pane --------------------------------------------------------------------------------------

HotFoldersView::HotFoldersView(HotFolders &hotFolders, Settings &settings, QWidget *parent)
    : QWidget(parent), m_hot(hotFolders), m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    auto *section = new QGroupBox(this);
    auto *sectionColumn = new QVBoxLayout(section);

    m_empty = Kit::captionLabel(emptyText, section);
    sectionColumn->addWidget(m_empty);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    sectionColumn->addLayout(m_rowsLayout);

    m_notice = new QLabel(section);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    Kit::setInk(m_notice, Brand::Surface::warning);
    m_notice->hide();
    sectionColumn->addWidget(m_notice);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_addButton = new QPushButton(QStringLiteral("Add Hot Folder…"), section);
    footer->addWidget(m_addButton);
    sectionColumn->addLayout(footer);

    column->addWidget(section);
    column->addStretch(1);

    connect(m_addButton, &QPushButton::clicked, this, &HotFoldersView::addHotFolder);
    connect(&m_hot, &HotFolders::rulesChanged, this, &HotFoldersView::rebuild);
    connect(&m_hot, &HotFolders::lastActivityChanged, this, &HotFoldersView::rebuild);
    rebuild();
}

QString HotFoldersView::description(const HotFolderRule &rule)
{
    QStringList titles;
    for (Operation op : rule.operations) // a set keeps the system's order
        titles << op.title();
    return Text::andList(titles) + QStringLiteral(": ") + folderName(rule.watchBookmark)
        + QStringLiteral(" → ") + folderName(rule.outputBookmark);
}

QWidget *HotFoldersView::row(const QUuid &id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second;
}

void HotFoldersView::rebuild()
{
    // Old rows go later: this may run inside a click on one of their own controls.
    for (auto &[id, widget] : m_rows) {
        m_rowsLayout->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    m_rows.clear();
    for (const HotFolderRule &rule : m_hot.rules()) {
        if (m_rows.contains(rule.id))
            continue; // two rules sharing an id show once, as the first
        QWidget *widget = makeRow(rule);
        m_rowsLayout->addWidget(widget);
        m_rows.emplace(rule.id, widget);
    }
    m_empty->setVisible(m_hot.rules().empty());
}

QWidget *HotFoldersView::makeRow(const HotFolderRule &rule)
{
    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("rule"));
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 4, 0, 4);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *name = new QLabel(rule.name, widget);
    name->setObjectName(QStringLiteral("name"));
    name->setTextFormat(Qt::PlainText);
    lines->addWidget(name);
    auto *description = Kit::captionLabel(HotFoldersView::description(rule), widget);
    description->setObjectName(QStringLiteral("description"));
    lines->addWidget(description);
    const auto activity = m_hot.lastActivity().find(rule.id);
    if (activity != m_hot.lastActivity().end()) {
        auto *status = Kit::captionLabel(activity->second, widget);
        status->setObjectName(QStringLiteral("status"));
        lines->addWidget(status);
    }
    row->addLayout(lines, 1);

    auto *enabled = new QCheckBox(widget);
    enabled->setObjectName(QStringLiteral("enabled"));
    enabled->setAccessibleName(QStringLiteral("On"));
    enabled->setToolTip(QStringLiteral("On"));
    enabled->setChecked(rule.enabled);
    row->addWidget(enabled);
    auto *edit = new QPushButton(QStringLiteral("Edit"), widget);
    edit->setObjectName(QStringLiteral("edit"));
    row->addWidget(edit);
    auto *remove = new QPushButton(QStringLiteral("Remove"), widget);
    remove->setObjectName(QStringLiteral("remove"));
    row->addWidget(remove);

    const QUuid id = rule.id;
    connect(enabled, &QCheckBox::toggled, this, [this, id](bool on) {
        for (const HotFolderRule &stored : m_hot.rules()) {
            if (stored.id == id) {
                HotFolderRule copy = stored;
                copy.enabled = on;
                store(copy);
                return;
            }
        }
    });
    connect(edit, &QPushButton::clicked, this, [this, id] {
        for (const HotFolderRule &stored : m_hot.rules()) {
            if (stored.id == id) {
                this->edit(stored);
                return;
            }
        }
    });
    connect(remove, &QPushButton::clicked, this, [this, id] { m_hot.remove(id); });
    return widget;
}

void HotFoldersView::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

void HotFoldersView::store(const HotFolderRule &rule)
{
    if (m_hot.update(rule)) {
        showNotice({});
        return;
    }
    // A rule removed meanwhile stores nothing and says nothing.
    if (const std::optional<QString> why = HotFolders::refusal(rule))
        showNotice(*why);
    rebuild(); // the switch goes back to what is stored
}

void HotFoldersView::addHotFolder()
{
    const FolderPicker::Chooser chooser = m_chooser ? m_chooser : FolderPicker::dialogChooser(this);
    const std::optional<QUrl> watched = chooser(QStringLiteral("Watch This Folder"));
    if (!watched)
        return;
    const std::optional<QUrl> output = chooser(QStringLiteral("Save Results Here"));
    if (!output)
        return;
    const std::optional<QByteArray> watchBookmark = FolderPicker::bookmark(*watched);
    if (!watchBookmark)
        return;
    const std::optional<QByteArray> outputBookmark = FolderPicker::bookmark(*output);
    if (!outputBookmark)
        return;

    const HotFolderRule rule =
        HotFolderRule::make(lastComponent(*watched) + QStringLiteral(" → ") + lastComponent(*output), *watchBookmark,
                            *outputBookmark, {Operation::piiRedact}, AnywhereValues::read(m_settings).options);
    if (!m_hot.add(rule)) {
        showNotice(HotFolders::refusal(rule).value_or(QString()));
        return;
    }
    showNotice({});
    edit(rule);
}

void HotFoldersView::edit(const HotFolderRule &rule)
{
    if (m_editor)
        m_editor->close();
    m_editor = new HotFolderEditor(rule, [this](const HotFolderRule &edited) { store(edited); }, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}
