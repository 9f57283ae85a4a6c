#include "File_Veskaroon/Ponds/Screen/Chip.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Symbols.h"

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
    // The chip fills are the fixed light colours: their text keeps its light value in both appearances.
    const QString ink = fill == paleBlue() ? QStringLiteral("@water700") : QStringLiteral("@outline");
    Brand::setStyle(this, QStringLiteral("QLabel { background: %1; color: %2; border: 2px solid @outline; border-radius: 11px;"
                                 " padding: 4px 10px; }")
                      .arg(fill.name(), ink));
    Symbols::draw(this); // the text may have come or gone
}
