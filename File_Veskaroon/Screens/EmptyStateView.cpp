#include "File_Veskaroon/Screens/EmptyStateView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Symbols.h"

#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

QIcon symbolIcon(const QString &symbol)
{
    if (!Symbols::iconName(symbol).isEmpty())
        return Symbols::icon(symbol, Brand::softInk());
    // Symbol names to the freedesktop icon names closest to them.
    static const QHash<QString, QString> themeNames = {
        {QStringLiteral("clock"), QStringLiteral("appointment-soon")},
        {QStringLiteral("trash"), QStringLiteral("user-trash")},
        {QStringLiteral("film"), QStringLiteral("video-x-generic")},
        {QStringLiteral("film.stack"), QStringLiteral("folder-videos")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select")},
    };
    return QIcon::fromTheme(themeNames.value(symbol, symbol));
}

EmptyStateView::EmptyStateView(QString title, QString symbol, QString description, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_symbol(std::move(symbol)), m_description(std::move(description))
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("symbol"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(48, 48);
    icon->setForegroundRole(QPalette::PlaceholderText);
    if (!Symbols::iconName(m_symbol).isEmpty()) {
        icon->setProperty("symbol", m_symbol); // drawn in the appearance's colours
    } else if (const QIcon image = symbolIcon(m_symbol); !image.isNull()) {
        icon->setPixmap(image.pixmap(48, 48));
    }
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    auto *heading = new QLabel(m_title, this);
    heading->setObjectName(QStringLiteral("title"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(Kit::font(TextStyle::title, QFont::DemiBold));
    layout->addWidget(heading);

    auto *text = new QLabel(m_description, this);
    text->setObjectName(QStringLiteral("description"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(text);

    layout->addStretch(1);
}
