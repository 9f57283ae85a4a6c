#include "File_Veskaroon/Operations/FileRow.h"

#include "File_Veskaroon/Brand/Kit.h"

#include "File_Veskaroon/Operations/OperationColours.h"
#include "File_Veskaroon/Results/WrapLayout.h"
#include "VeskCore/FileKinds.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// ---- OpChip -------------------------------------------------------------------------------------------

OpChip::OpChip(Operation op, const OpState &state, QWidget *parent) : QFrame(parent), m_op(op)
{
    setObjectName(QStringLiteral("opChip"));
    setAttribute(Qt::WA_TransparentForMouseEvents); // clicks belong to the card
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(7, 2, 7, 2);
    row->setSpacing(3);
    m_mark = new QLabel(this);
    m_mark->setObjectName(QStringLiteral("mark"));
    m_title = new QLabel(op.title(), this);
    m_title->setObjectName(QStringLiteral("title"));
    QFont font = m_title->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    m_title->setFont(font);
    row->addWidget(m_mark);
    row->addWidget(m_title);
    setState(state);
}

QString OpChip::markSymbol(OpState::Status status)
{
    switch (status) {
    case OpState::Status::queued: return QStringLiteral("circle.dotted");
    case OpState::Status::running: return QStringLiteral("progress");
    case OpState::Status::done: return QStringLiteral("checkmark.circle.fill");
    case OpState::Status::error: return QStringLiteral("exclamationmark.circle.fill");
    case OpState::Status::skipped: return QStringLiteral("minus.circle");
    }
    return {};
}

QColor OpChip::fill(OpState::Status status)
{
    switch (status) {
    case OpState::Status::queued:
    case OpState::Status::skipped: return OperationColours::blueCard;
    case OpState::Status::running: return OperationColours::yellow50;
    case OpState::Status::done: return OperationColours::green50;
    case OpState::Status::error: return OperationColours::pink50;
    }
    return OperationColours::blueCard;
}

void OpChip::setState(const OpState &state)
{
    m_status = state.status;
    setProperty("status", rawValue(state.status));
    // The mark sits on the chip's fill: dark ink on the fixed light fills, the text colour on blue.
    QColor colour = fill(state.status) == OperationColours::blueCard ? QColor(OperationColours::softInk) : Brand::outline;
    switch (state.status) {
    case OpState::Status::done: colour = Brand::green400; break;
    case OpState::Status::error: colour = Brand::outline; break;
    default: break;
    }
    m_mark->setFixedSize(14, 14);
    m_mark->setProperty("symbolColor", colour);
    m_mark->setProperty("symbol", markSymbol(state.status));
    Kit::setInk(m_title, fill(state.status) == OperationColours::blueCard ? BrandFill(Brand::Surface::ink) : BrandFill(Brand::outline));
    setToolTip(state.message.value_or(m_op.title()));
    update();
}

void OpChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setBrush(fill(m_status));
    QColor edge = OperationColours::outline;
    edge.setAlphaF(0.5);
    painter.setPen(QPen(edge, 1));
    painter.drawRoundedRect(box, radius, radius);
}

// ---- FileRow ---------------------------------------------------------------------------------------------

FileRow::FileRow(const BatchItem &item, QWidget *parent) : QWidget(parent), m_id(item.id)
{
    setObjectName(QStringLiteral("fileRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setFixedSize(28, 28);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_name = new MiddleElidedLabel(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setFont(Kit::font(TextStyle::body, QFont::Medium));
    Kit::setInk(m_name, Brand::Surface::ink);
    column->addWidget(m_name);

    // The chips go onto further lines in a narrow column.
    m_chipRow = new WrapLayout(nullptr, 4);
    m_size = new QLabel(this);
    m_size->setObjectName(QStringLiteral("size"));
    m_size->setForegroundRole(QPalette::PlaceholderText);
    m_chipRow->addWidget(m_size);
    column->addLayout(m_chipRow);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setForegroundRole(QPalette::PlaceholderText);
    m_note->hide();
    column->addWidget(m_note);
    row->addLayout(column, 1);

    const Shown shown = shownOf(item);
    draw(item, shown);
}

FileRow::Shown FileRow::shownOf(const BatchItem &item)
{
    Shown shown{item.file.url, item.file.filename, item.file.size, {}, {}};
    for (const auto &[op, state] : item.ops) { // a map: operation order
        shown.states.emplace_back(op, state.status);
        shown.messages.push_back(state.message);
    }
    return shown;
}

bool FileRow::setItem(const BatchItem &item)
{
    Shown shown = shownOf(item);
    if (shown == m_shown && item.id == m_id)
        return false;
    m_id = item.id;
    draw(item, shown);
    return true;
}

void FileRow::draw(const BatchItem &item, const Shown &shown)
{
    if (shown.url != m_shown.url) {
        static QFileIconProvider provider;
        const QFileInfo info(item.file.url.toLocalFile());
        QIcon icon = provider.icon(info);
        if (icon.isNull())
            icon = provider.icon(QFileIconProvider::File);
        m_icon->setPixmap(icon.pixmap(28, 28));
    }
    m_name->setFullText(item.file.filename);
    m_size->setText(FileKinds::byteCountText(item.file.size));

    // Chips keep their identity while their operation stays; the others come and go.
    std::vector<OpChip *> current = chips();
    std::vector<OpChip *> kept;
    for (OpChip *chip : current) {
        const OpState *state = item.state(chip->operation());
        if (!state) {
            m_chipRow->removeWidget(chip);
            delete chip;
            continue;
        }
        chip->setState(*state);
        kept.push_back(chip);
    }
    int position = 1; // after the size
    for (const auto &[op, state] : item.ops) {
        auto found = std::find_if(kept.begin(), kept.end(), [op](OpChip *c) { return c->operation() == op; });
        if (found == kept.end()) {
            auto *chip = new OpChip(op, state, this);
            m_chipRow->insertWidget(position, chip);
        }
        ++position;
    }

    const std::optional<QString> note = runningMessage(item);
    m_note->setText(note.value_or(QString()));
    m_note->setVisible(note.has_value());

    m_shown = shown;
    ++m_redraws;
}

std::vector<OpChip *> FileRow::chips() const
{
    std::vector<OpChip *> out;
    for (int i = 0; i < m_chipRow->count(); ++i) {
        if (auto *chip = qobject_cast<OpChip *>(m_chipRow->itemAt(i)->widget()))
            out.push_back(chip);
    }
    return out;
}

std::optional<QString> FileRow::runningMessage(const BatchItem &item)
{
    for (const auto &[op, state] : item.ops) {
        if (state.status == OpState::Status::running && state.message)
            return state.message;
    }
    return std::nullopt;
}
