#include "File_Veskaroon/Ponds/Screen/EmptyPondCard.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "VeskGraph/PondFiles.h"
#include "VeskGraph/PondLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EmptyPondCard::EmptyPondCard(PondsModel &ponds, PondInfo pond, std::function<void()> add, PondScreenActions actions, QWidget *parent)
    : QWidget(parent), m_ponds(ponds), m_pond(std::move(pond)), m_addAction(std::move(add)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("emptyPondCard"));
    setAttribute(Qt::WA_StyledBackground);
    Kit::setPanel(this, Brand::water100, 18, 2);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto *symbol = new QLabel(this);
    symbol->setProperty("symbol", QStringLiteral("tray.and.arrow.down.fill"));
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    // Outline ink on the pale water, which stays pale in both appearances.
    auto *heading = Kit::label(QStringLiteral("This pond is empty"), TextStyle::heading, Brand::outline, this);
    column->addWidget(heading);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("emptyText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    Kit::setInk(m_text, Brand::outline);
    column->addWidget(m_text);
    auto *buttons = new QHBoxLayout;
    // Fixed fills: the card stays pale in both appearances, and so do its buttons.
    m_add = new CartoonButton(QStringLiteral("Add Documents…"), {Brand::yellow50, false}, this);
    m_add->setObjectName(QStringLiteral("addDocumentsButton"));
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_addAction)
            m_addAction();
    });
    buttons->addWidget(m_add);
    m_show = new CartoonButton(QStringLiteral("Show Folder"), {Brand::water50, false}, this);
    m_show->setObjectName(QStringLiteral("showFolderButton"));
    connect(m_show, &QPushButton::clicked, this, [this] {
        const std::vector<QUrl> folders = m_ponds.library()->folders(m_ponds.currentPond(m_pond));
        if (!folders.empty())
            m_actions.open(folders.front());
    });
    buttons->addWidget(m_show);
    buttons->addStretch(1);
    column->addLayout(buttons);
    row->addLayout(column, 1);

    connect(m_ponds.library(), &PondLibrary::pondsChanged, this, &EmptyPondCard::redraw);
    redraw();
}

void EmptyPondCard::redraw()
{
    const std::vector<QUrl> folders = m_ponds.library()->folders(m_ponds.currentPond(m_pond));
    m_text->setText(textFor(folders));
    m_show->setVisible(!folders.empty());
}

QString EmptyPondCard::text() const
{
    return m_text->text();
}

QString EmptyPondCard::textFor(const std::vector<QUrl> &folders)
{
    if (folders.empty())
        return QStringLiteral("Its folder can't be found. Add a folder for it to watch.");
    QStringList named;
    for (const QUrl &folder : folders) {
        const QFileInfo info(QDir::cleanPath(folder.toLocalFile()));
        named << info.fileName() + QStringLiteral(" (") + PondFiles::displayPath(QUrl::fromLocalFile(info.absolutePath())) + QStringLiteral(")");
    }
    return QStringLiteral("It reads whatever is in ") + named.join(QStringLiteral(" and "))
        + QStringLiteral(". Add documents here, drop files on this window, or put them in that folder in Files.");
}
