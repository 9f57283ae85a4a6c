#include "File_Veskaroon/Operations/OperationPicker.h"

#include "File_Veskaroon/Brand/Kit.h"

#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Operations/OperationColours.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int minimumTileWidth = 150;
constexpr int columnSpacing = 10;
constexpr int rowSpacing = 12;
// What the picker holds at the window's first width (1100, or 1024 on a small screen).
constexpr int firstColumns = 3;
} // namespace

OperationPicker::OperationPicker(Batch &batch, std::vector<Operation> operations, QWidget *parent)
    : QWidget(parent), m_batch(&batch), m_operations(std::move(operations))
{
    setObjectName(QStringLiteral("operationPicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(columnSpacing);
    m_grid->setVerticalSpacing(rowSpacing);
    column->addLayout(m_grid);
    // Never wider than one tile needs: the grid takes fewer columns as the column narrows.
    setMinimumWidth(minimumTileWidth);

    for (Operation op : m_operations) {
        auto *tile = new QToolButton(this);
        tile->setObjectName(QStringLiteral("tile-") + op.rawValue());
        tile->setText(op.title());
        tile->setToolTip(op.blurb());
        tile->setCheckable(true);
        tile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tile->setMinimumWidth(minimumTileWidth);
        connect(tile, &QToolButton::clicked, this, [this, op] {
            if (m_batch)
                m_batch->toggle(op);
            refresh(); // the check mark follows the batch, not the click
        });
        m_tiles.push_back(tile);
    }

    m_note = new QWidget(this);
    m_note->setObjectName(QStringLiteral("blockedNote"));
    auto *noteRow = new QHBoxLayout(m_note);
    noteRow->setContentsMargins(10, 6, 10, 6);
    auto *info = new QLabel(QStringLiteral("ⓘ"), m_note);
    info->setProperty("symbol", QStringLiteral("info.circle.fill"));
    m_noteText = new QLabel(m_note);
    m_noteText->setObjectName(QStringLiteral("noteText"));
    m_noteText->setTextFormat(Qt::PlainText);
    m_noteText->setWordWrap(true);
    QFont noteFont = m_noteText->font();
    noteFont.setPointSizeF(12);
    noteFont.setWeight(QFont::Medium);
    m_noteText->setFont(noteFont);
    m_note->setAttribute(Qt::WA_StyledBackground);
    Brand::follow(m_note, [this] {
        // Half-strength yellow over the light page; over deep water the soft text would not read on
        // it, so the note is full yellow with outline text there.
        const bool dark = Brand::isDark();
        const QColor noteFill = OperationColours::yellow50;
        Kit::setPanel(m_note, dark ? BrandFill(noteFill) : BrandFill(Brand::withAlpha(noteFill, 0.5)), 12);
        Kit::setInk(m_noteText, dark ? BrandFill(Brand::outline) : BrandFill(Brand::Surface::softInk));
    });
    noteRow->addWidget(info, 0, Qt::AlignTop);
    noteRow->addWidget(m_noteText, 1);
    column->addSpacing(10);
    column->addWidget(m_note);

    for (auto signal : {&Batch::selectedChanged, &Batch::itemsChanged, &Batch::runningChanged})
        connect(&batch, signal, this, &OperationPicker::refresh);
    layOut();
    Brand::follow(this, [this] { refresh(); });
}

QToolButton *OperationPicker::tile(Operation op) const
{
    for (std::size_t i = 0; i < m_operations.size(); ++i) {
        if (m_operations[i] == op)
            return m_tiles[i];
    }
    return nullptr;
}

std::optional<QString> OperationPicker::blockedNote(const Batch &batch)
{
    if (batch.items().empty())
        return std::nullopt;
    QStringList sentences;
    for (Operation op : batch.selected()) { // a set: operation order
        if (batch.anyItemAccepts(op))
            continue;
        if (op == Operation::piiRedact)
            sentences << op.title() + QStringLiteral(" works on PDF, Word, PowerPoint and text files, pictures, audio and video, "
                                                     "not on the files here.");
        else
            sentences << op.title() + QStringLiteral(" can't open the files here.");
    }
    if (sentences.isEmpty())
        return std::nullopt;
    return sentences.join(QLatin1Char(' '));
}

void OperationPicker::refresh()
{
    if (!m_batch)
        return;
    for (std::size_t i = 0; i < m_operations.size(); ++i) {
        const Operation op = m_operations[i];
        const bool selected = m_batch->selected().count(op) > 0;
        QToolButton *tile = m_tiles[i];
        if (tile->isChecked() != selected && tile->isVisible()) {
            Motion::springScale(tile, selected ? 1.04 : 1.0, Motion::tileSpring);
            Motion::wiggle(tile);
        }
        tile->setChecked(selected);
        tile->setEnabled(!m_batch->running());
        tile->setProperty("symbol", selected ? QStringLiteral("checkmark.circle.fill") : op.symbol());
        Kit::setButtonFace(tile, selected ? BrandFill(Brand::green100) : BrandFill(Brand::Surface::card),
                           selected ? BrandFill(Brand::outline) : BrandFill(Brand::Surface::ink), 12);
    }
    const std::optional<QString> note = blockedNote(*m_batch);
    m_noteText->setText(note.value_or(QString()));
    m_note->setVisible(note.has_value());
}

void OperationPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void OperationPicker::layOut()
{
    // As many columns of at least the tile width as fit. Until the drop screen has given the
    // picker its width, the columns it gets at the window's first size: the window's least height
    // is reckoned before that, and a single column would have made it open taller than the screen.
    const int columns = testAttribute(Qt::WA_Resized) ? std::max(1, (width() + columnSpacing) / (minimumTileWidth + columnSpacing))
                                                      : firstColumns;
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (QToolButton *tile : m_tiles)
        m_grid->removeWidget(tile);
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        m_grid->addWidget(m_tiles[i], int(i) / columns, int(i) % columns);
}
