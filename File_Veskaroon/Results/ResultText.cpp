#include "File_Veskaroon/Results/ResultText.h"

#include <QHBoxLayout>

namespace ResultText {

namespace {

void applyRole(QLabel *label, Role role)
{
    QFont font = label->font();
    QPalette palette = label->palette();
    switch (role) {
    case Role::body:
        break;
    case Role::secondary:
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        break;
    case Role::caption:
        font.setPointSizeF(font.pointSizeF() * 0.85);
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        break;
    case Role::callout:
        font.setPointSizeF(font.pointSizeF() * 0.95);
        break;
    case Role::red:
        palette.setColor(QPalette::WindowText, QColor(0xD7, 0x00, 0x15));
        break;
    case Role::green:
        palette.setColor(QPalette::WindowText, QColor(0x24, 0x8A, 0x3D));
        break;
    case Role::orange:
        palette.setColor(QPalette::WindowText, QColor(0xC9, 0x34, 0x00));
        break;
    }
    label->setFont(font);
    label->setPalette(palette);
    label->setProperty("role", int(role));
}

} // namespace

QLabel *label(const QString &text, Role role, bool selectable, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    applyRole(label, role);
    return label;
}

QWidget *symbolLabel(const QString &text, const QString &symbol, Role role, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel *icon = label(QString(), role, false, row);
    icon->setObjectName(QStringLiteral("symbol"));
    icon->setProperty("symbol", symbol);
    QLabel *words = label(text, role, false, row);
    words->setObjectName(QStringLiteral("title"));
    layout->addWidget(icon);
    layout->addWidget(words, 1);
    row->setProperty("symbol", symbol);
    return row;
}

void letNarrow(QLabel *label)
{
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(label->wordWrap());
    label->setSizePolicy(policy);
}

QString counted(qint64 count, const QString &noun)
{
    return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace ResultText
