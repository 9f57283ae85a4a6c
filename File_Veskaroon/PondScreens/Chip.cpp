#include "File_Veskaroon/PondScreens/Chip.h"

#include <QFont>

Chip::Chip(const QString &text, std::optional<QString> symbol, QColor fill, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    QFont font = this->font();
    font.setPointSize(12);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setChip(text, std::move(symbol), fill);
}

void Chip::setChip(const QString &text, std::optional<QString> symbol, QColor fill)
{
    setText(text);
    m_symbol = std::move(symbol);
    m_fill = fill;
    setProperty("symbol", m_symbol.value_or(QString()));
    const QString ink = fill == paleBlue() ? QStringLiteral("#13405E") : QStringLiteral("#0A2A40");
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 2px solid #0A2A40; border-radius: 11px;"
                                 " padding: 4px 10px; }")
                      .arg(fill.name(), ink));
}
