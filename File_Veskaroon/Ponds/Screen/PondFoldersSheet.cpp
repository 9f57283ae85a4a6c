#include "File_Veskaroon/Ponds/Screen/PondFoldersSheet.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "Base/Error.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "VeskGraph/PondFiles.h"
#include "VeskGraph/PondLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PondFoldersSheet::PondFoldersSheet(PondsModel &ponds, PondInfo pond, PondScreenActions actions, QWidget *parent)
    : QDialog(parent), m_ponds(ponds), m_pond(std::move(pond)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("pondFoldersSheet"));
    setModal(true);
    setWindowTitle(m_pond.name + QStringLiteral("'s folders"));
    setFixedWidth(520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(14);
    auto *heading = new QLabel(m_pond.name + QStringLiteral("'s folders"), this);
    heading->setObjectName(QStringLiteral("foldersHeading"));
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = heading->font();
    headingFont.setPointSize(22);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    auto *blurb = new QLabel(QStringLiteral("The pond reads everything in these folders, and keeps up as files are added, "
                                            "changed or removed."),
                             this);
    blurb->setWordWrap(true);
    Kit::setInk(blurb, Brand::Surface::softInk);
    column->addWidget(blurb);
    m_list = new QWidget(this);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    column->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Add Folder…"), this);
    m_add->setObjectName(QStringLiteral("addFolderButton"));
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &PondFoldersSheet::addFolder);
    buttons->addWidget(m_add);
    buttons->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_done);
    column->addLayout(buttons);

    connect(m_ponds.library(), &PondLibrary::pondsChanged, this, &PondFoldersSheet::redraw);
    redraw();
}

void PondFoldersSheet::redraw()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_remove.clear();
    m_show.clear();
    m_folders = m_ponds.library()->folders(m_ponds.currentPond(m_pond));
    for (const QUrl &folder : m_folders) {
        const QFileInfo info(QDir::cleanPath(folder.toLocalFile()));
        auto *row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("folderRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        Kit::setPanel(row, Brand::Surface::card, 12);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 10, 10, 10);
        auto *symbol = new QLabel(row);
        symbol->setProperty("symbol", QStringLiteral("folder.fill"));
        layout->addWidget(symbol);
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        auto *name = new QLabel(info.fileName(), row);
        name->setTextFormat(Qt::PlainText);
        QFont nameFont = name->font();
        nameFont.setPointSize(14);
        nameFont.setWeight(QFont::DemiBold);
        name->setFont(nameFont);
        names->addWidget(name);
        auto *where = new QLabel(PondFiles::displayPath(QUrl::fromLocalFile(info.absolutePath())), row);
        where->setTextFormat(Qt::PlainText);
        Kit::setInk(where, Brand::Surface::accent);
        names->addWidget(where);
        layout->addLayout(names, 1);
        auto *show = new QPushButton(QStringLiteral("Show in Files"), row);
        show->setFlat(true);
        show->setAutoDefault(false);
        connect(show, &QPushButton::clicked, this, [this, folder] { m_actions.open(folder); });
        layout->addWidget(show);
        auto *remove = new QPushButton(QStringLiteral("Remove"), row);
        remove->setFlat(true);
        remove->setAutoDefault(false);
        const bool last = m_folders.size() == 1;
        remove->setEnabled(!last);
        remove->setToolTip(last ? lastFolderHelp : removeHelp);
        connect(remove, &QPushButton::clicked, this, [this, folder] {
            // Never the last folder, even when a press slips past the disabled button.
            if (m_ponds.library()->folders(m_ponds.currentPond(m_pond)).size() > 1)
                m_ponds.removeFolder(folder, m_ponds.currentPond(m_pond));
        });
        layout->addWidget(remove);
        m_show.push_back(show);
        m_remove.push_back(remove);
        m_rows->addWidget(row);
    }
}

void PondFoldersSheet::addFolder()
{
    const std::optional<QUrl> folder = m_actions.folder(QStringLiteral("Add to Pond"), this);
    if (!folder)
        return;
    try {
        m_ponds.addFolder(*folder, m_ponds.currentPond(m_pond));
    } catch (const std::exception &error) {
        m_actions.fail(describeError(error), this);
    }
}
