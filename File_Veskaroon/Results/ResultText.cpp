#include "File_Veskaroon/Results/ResultText.h"

#include "File_Veskaroon/Brand/Kit.h"

#include <QHBoxLayout>

#include <optional>

namespace ResultText {

namespace {

void applyRole(QLabel *label, Role role)
{
    QFont font = label->font();
    // Inks by role, taken again at every appearance switch.
    std::optional<BrandFill> ink;
    switch (role) {
    case Role::body:
        break;
    case Role::secondary:
        ink = Brand::Surface::softInk;
        break;
    case Role::caption:
        font.setPointSizeF(font.pointSizeF() * 0.85);
        ink = Brand::Surface::softInk;
        break;
    case Role::callout:
        font.setPointSizeF(font.pointSizeF() * 0.95);
        break;
    case Role::red:
        ink = Brand::Surface::warning;
        break;
    case Role::green:
        ink = Brand::Surface::success;
        break;
    case Role::orange:
        ink = Brand::Surface::caution;
        break;
    }
    label->setFont(font);
    if (ink)
        Kit::setInk(label, *ink);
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
