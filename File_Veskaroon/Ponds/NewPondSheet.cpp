#include "File_Veskaroon/Ponds/NewPondSheet.h"

#include "File_Veskaroon/Brand/Kit.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "Base/Text.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Settings/SettingsView.h" // MiddleElidedLabel
#include "VeskCore/FolderBookmarks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString addPrompt = QStringLiteral("Add to Pond");
const QString privacyCaption = QStringLiteral(
    "Masked details are replaced before anything is stored, so the pond never holds them. Locked ponds are "
    "never shared with AI tools.");

QLabel *caption(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

const std::array<NewPondSheet::TemplateChoice, 5> &NewPondSheet::templateChoices()
{
    static const std::array<TemplateChoice, 5> choices{{
        {QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("People, organisations, places, dates and topics")},
        {QStringLiteral("legal"), QStringLiteral("Legal"), QStringLiteral("Parties, contracts, clauses, obligations, dates and amounts")},
        {QStringLiteral("finance"), QStringLiteral("Finance"), QStringLiteral("Invoices, vendors, amounts and due dates")},
        {QStringLiteral("research"), QStringLiteral("Research"), QStringLiteral("Papers, authors, claims, methods and datasets")},
        {QStringLiteral("hr"), QStringLiteral("People & HR"), QStringLiteral("People, roles, teams and reviews")},
    }};
    return choices;
}

QString NewPondSheet::trimmedName(const QString &name) { return Text::trimmedSpacesAndTabs(name); }

QString NewPondSheet::displayPath(const QUrl &folder)
{
    QString path = folder.toLocalFile();
    return path.replace(QDir::homePath(), QStringLiteral("~"));
}

QString NewPondSheet::modeCaption(PondInfo::Mode mode)
{
    if (mode == PondInfo::Mode::local)
        return QStringLiteral("Free and private: nothing leaves this computer. Scanned and complex documents are read less well.");
    return QStringLiteral("Read and summarised by File Veskaroon's own GPUs, never stored there or used for training.") +
           u' ' + QStringLiteral("The pond is still kept only on this computer.");
}

NewPondSheet::NewPondSheet(PondsModel &ponds, Created created, FolderPicker::Chooser chooser, QWidget *parent)
    : QDialog(parent), m_ponds(&ponds), m_createdCallback(std::move(created)), m_chooser(std::move(chooser))
{
    setObjectName(QStringLiteral("newPondSheet"));
    setModal(true);
    setFixedSize(500, 560);

    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);

    // Name
    auto *nameRow = new QFormLayout;
    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(QStringLiteral("Contracts"));
    nameRow->addRow(QStringLiteral("Name"), m_name);
    column->addLayout(nameRow);
    connect(m_name, &QLineEdit::textChanged, this, &NewPondSheet::refreshMake);

    // Folders
    auto *folders = new QGroupBox(QStringLiteral("Folders"), form);
    auto *foldersLayout = new QVBoxLayout(folders);
    auto *rows = new QWidget(folders);
    m_folderRows = new QVBoxLayout(rows);
    m_folderRows->setContentsMargins(0, 0, 0, 0);
    foldersLayout->addWidget(rows);
    m_addFolder = new QPushButton(QStringLiteral("Add Folder…"), folders);
    m_addFolder->setObjectName(QStringLiteral("addFolderButton"));
    foldersLayout->addWidget(m_addFolder, 0, Qt::AlignLeft);
    column->addWidget(folders);
    connect(m_addFolder, &QPushButton::clicked, this, &NewPondSheet::addFolder);

    // Where the work happens
    auto *where = new QGroupBox(QStringLiteral("Where the work happens"), form);
    auto *whereLayout = new QVBoxLayout(where);
    m_modeGroup = new QButtonGroup(this);
    m_local = new QRadioButton(QStringLiteral("On this computer only"), where);
    m_local->setObjectName(QStringLiteral("localChoice"));
    m_cloud = new QRadioButton(QStringLiteral("Cloud-enhanced"), where);
    m_cloud->setObjectName(QStringLiteral("cloudChoice"));
    m_modeGroup->addButton(m_local);
    m_modeGroup->addButton(m_cloud);
    m_local->setChecked(true);
    m_modeCaption = caption(where, QStringLiteral("modeCaption"));
    whereLayout->addWidget(m_local);
    whereLayout->addWidget(m_cloud);
    whereLayout->addWidget(m_modeCaption);
    column->addWidget(where);
    auto followMode = [this] { m_modeCaption->setText(modeCaption(mode())); };
    connect(m_local, &QRadioButton::toggled, this, followMode);
    followMode();

    // What's in it
    auto *what = new QGroupBox(QStringLiteral("What's in it"), form);
    auto *whatLayout = new QFormLayout(what);
    m_kind = new QComboBox(what);
    m_kind->setObjectName(QStringLiteral("kindPicker"));
    for (const TemplateChoice &choice : templateChoices())
        m_kind->addItem(choice.title, choice.name);
    m_kindCaption = caption(what, QStringLiteral("kindCaption"));
    whatLayout->addRow(QStringLiteral("Kind"), m_kind);
    whatLayout->addRow(m_kindCaption);
    column->addWidget(what);
    auto followKind = [this] {
        QString description;
        for (const TemplateChoice &choice : templateChoices()) {
            if (choice.name == templateName())
                description = choice.description;
        }
        m_kindCaption->setText(description);
    };
    connect(m_kind, &QComboBox::currentIndexChanged, this, followKind);
    followKind();

    // Privacy
    auto *privacy = new QGroupBox(QStringLiteral("Privacy"), form);
    auto *privacyLayout = new QFormLayout(privacy);
    m_masking = new QComboBox(privacy);
    m_masking->setObjectName(QStringLiteral("maskingPicker"));
    m_masking->addItem(QStringLiteral("No"), QString());
    m_masking->addItem(QStringLiteral("Contact details and ID numbers"), QStringLiteral("details"));
    m_masking->addItem(QStringLiteral("Those, and people's names"), QStringLiteral("detailsAndNames"));
    m_lock = new QCheckBox(QStringLiteral("Lock with my password"), privacy);
    m_lock->setObjectName(QStringLiteral("lockSwitch"));
    auto *privacyNote = caption(privacy, QStringLiteral("privacyCaption"));
    privacyNote->setText(privacyCaption);
    privacyLayout->addRow(QStringLiteral("Mask personal data"), m_masking);
    privacyLayout->addRow(m_lock);
    privacyLayout->addRow(privacyNote);
    column->addWidget(privacy);

    m_errorLabel = new QLabel(form);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    Kit::setInk(m_errorLabel, Brand::Surface::warning);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    column->addStretch(1);
    m_form = form;
    scroll->setWidget(form);
    outer->addWidget(scroll);

    // The bar of buttons
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAutoDefault(false);
    m_make = new QPushButton(QStringLiteral("Make Pond"), this);
    m_make->setObjectName(QStringLiteral("makeButton"));
    m_make->setDefault(true);
    bar->addWidget(m_cancel);
    bar->addWidget(m_make);
    outer->addLayout(bar);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_make, &QPushButton::clicked, this, &NewPondSheet::make);

    refreshMake();
}

QString NewPondSheet::name() const { return m_name->text(); }

PondInfo::Mode NewPondSheet::mode() const { return m_cloud->isChecked() ? PondInfo::Mode::cloud : PondInfo::Mode::local; }

QString NewPondSheet::templateName() const { return m_kind->currentData().toString(); }

std::optional<PondInfo::Masking> NewPondSheet::masking() const
{
    const QString raw = m_masking->currentData().toString();
    if (raw == QStringLiteral("details"))
        return PondInfo::Masking::details;
    if (raw == QStringLiteral("detailsAndNames"))
        return PondInfo::Masking::detailsAndNames;
    return std::nullopt;
}

bool NewPondSheet::locked() const { return m_lock->isChecked(); }

std::vector<QPushButton *> NewPondSheet::removeButtons() const
{
    std::vector<QPushButton *> out;
    for (int i = 0; i < m_folderRows->count(); ++i) {
        if (QWidget *row = m_folderRows->itemAt(i)->widget())
            out.push_back(row->findChild<QPushButton *>(QStringLiteral("removeButton")));
    }
    return out;
}

void NewPondSheet::addFolder()
{
    const std::optional<QUrl> folder = m_chooser ? m_chooser(addPrompt) : FolderPicker::chooseFolder(addPrompt, this);
    if (!folder)
        return;
    m_folders.push_back(*folder);
    if (m_name->text().isEmpty())
        m_name->setText(QDir(folder->toLocalFile()).dirName());
    rebuildFolders();
    refreshMake();
}

void NewPondSheet::removeFolder(const QUrl &folder)
{
    std::erase(m_folders, folder);
    rebuildFolders();
    refreshMake();
}

void NewPondSheet::rebuildFolders()
{
    while (QLayoutItem *old = m_folderRows->takeAt(0)) {
        if (QWidget *widget = old->widget())
            widget->deleteLater(); // a row's own button may be what was pressed
        delete old;
    }
    QWidget *rows = m_folderRows->parentWidget();
    for (const QUrl &folder : m_folders) {
        auto *row = new QWidget(rows);
        row->setObjectName(QStringLiteral("folderRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *symbol = new QLabel(QStringLiteral("📁"), row);
        symbol->setProperty("symbol", QStringLiteral("folder"));
        auto *path = new MiddleElidedLabel(row);
        path->setObjectName(QStringLiteral("folderPath"));
        path->setFullText(displayPath(folder));
        auto *remove = new QPushButton(QStringLiteral("Remove"), row);
        remove->setObjectName(QStringLiteral("removeButton"));
        remove->setFlat(true);
        remove->setCursor(Qt::PointingHandCursor);
        line->addWidget(symbol);
        line->addWidget(path, 1);
        line->addWidget(remove);
        connect(remove, &QPushButton::clicked, this, [this, folder] { removeFolder(folder); });
        m_folderRows->addWidget(row);
    }
}

void NewPondSheet::refreshMake()
{
    m_make->setEnabled(!m_making && !trimmedName(m_name->text()).isEmpty() && !m_folders.empty());
}

void NewPondSheet::reject()
{
    // The pond is listed already while its database is made: the sheet stays until it is done.
    if (!m_making)
        QDialog::reject();
}

void NewPondSheet::setMaking(bool making)
{
    m_making = making;
    m_form->setEnabled(!making);
    m_cancel->setEnabled(!making);
    m_make->setText(making ? makingText : QStringLiteral("Make Pond"));
    refreshMake();
}

void NewPondSheet::showFailure(const QString &message)
{
    m_error = message;
    m_errorLabel->setText(message);
    m_errorLabel->show();
}

void NewPondSheet::make()
{
    if (!m_ponds || !m_make->isEnabled() || m_making)
        return;
    const QString pondName = trimmedName(m_name->text());

    std::vector<QByteArray> bookmarks;
    try {
        for (const QUrl &folder : m_folders)
            bookmarks.push_back(FolderBookmarks::bookmark(folder));
    } catch (const std::exception &error) {
        showFailure(describeError(error));
        return;
    }

    PondInfo pond = PondInfo::make(pondName, std::move(bookmarks), mode(), templateName());
    pond.masking = masking();
    if (locked())
        pond.locked = true;
    m_error.reset();
    m_errorLabel->hide();
    setMaking(true);
    Async::detach(makeIn(QPointer<NewPondSheet>(this), std::move(pond), locked()));
}

QCoro::Task<void> NewPondSheet::makeIn(QPointer<NewPondSheet> self, PondInfo pond, bool locked)
{
    QPointer<PondsModel> ponds = self->m_ponds;
    PondInfo recorded;
    std::optional<QString> failure;
    try {
        // The database is made on a worker: the window goes on answering meanwhile.
        QCoro::Task<PondInfo> adding = ponds->library()->addInBackground(pond);
        recorded = co_await std::move(adding);
    } catch (...) {
        failure = describeCurrentException();
    }
    if (!self || !ponds)
        co_return;
    self->setMaking(false);
    if (failure) {
        self->showFailure(*failure);
        co_return;
    }
    if (locked) {
        std::set<QUuid> unlocked = ponds->unlocked();
        unlocked.insert(recorded.id);
        ponds->setUnlocked(std::move(unlocked));
    }
    ponds->startWatching(recorded);
    ponds->publishAIToolsPolicy();
    self->m_created = recorded;
    if (self->m_createdCallback)
        self->m_createdCallback(recorded);
    if (!self)
        co_return;
    emit self->pondCreated(recorded.id);
    if (self)
        self->accept();
}
