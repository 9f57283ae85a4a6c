#include "File_Veskaroon/Results/ResultCard.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Results/ChunksResult.h"
#include "File_Veskaroon/Results/PiiResultView.h"
#include "File_Veskaroon/Results/RedactedResult.h"
#include "File_Veskaroon/Results/ResultText.h"
#include "File_Veskaroon/Results/ShareResult.h"
#include "File_Veskaroon/Results/TextResult.h"
#include "VeskCore/OutputWriter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace ResultBody {

std::optional<QString> pageNote(std::optional<qint64> pageCount)
{
    if (!pageCount)
        return std::nullopt;
    return ResultText::counted(*pageCount, QStringLiteral("page"));
}

QString chatLine(qint64 tokens)
{
    return QStringLiteral("Ready to chat: ") + QLocale().toString(tokens) + QStringLiteral(" tokens of text.");
}

QWidget *make(const OpResult &result, const BatchItem &item, const ResultActions &actions, QWidget *parent)
{
    const QString base = OutputWriter::baseName(item.file.filename);
    const OpResult::Value &value = result.value();
    if (const auto *extract = std::get_if<OpResult::Extract>(&value))
        return new TextResult(extract->markdown, base + QStringLiteral(".md"), pageNote(extract->pageCount), actions, parent);
    if (const auto *chunk = std::get_if<OpResult::Chunk>(&value))
        return new ChunksResult(chunk->chunks, chunk->contexts, base + QStringLiteral(".chunks.json"), actions, parent);
    if (const auto *summary = std::get_if<OpResult::Summarise>(&value))
        return new TextResult(summary->summary, base + QStringLiteral(".summary.md"), std::nullopt, actions, parent, true);
    if (const auto *chat = std::get_if<OpResult::Chat>(&value)) {
        QLabel *line = ResultText::label(chatLine(chat->tokens), ResultText::Role::secondary, false, parent);
        line->setObjectName(QStringLiteral("chatReady"));
        return line;
    }
    if (const auto *found = std::get_if<OpResult::PiiDetect>(&value))
        return new PiiResultView(found->entities, found->faces, parent);
    if (const auto *redacted = std::get_if<OpResult::Redacted>(&value))
        return new RedactedResult(*redacted, actions, parent);
    const auto &shared = std::get<OpResult::Shared>(value);
    return new ShareResult(shared, actions, parent);
}

} // namespace ResultBody

ResultCard::ResultCard(BatchItem item, Operation op, ResultActions actions, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_op(op), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("resultCard"));
    m_layout = new QVBoxLayout(this);
    // 16 points inside the card, 4 more below it for the shadow.
    m_layout->setContentsMargins(16, 16, 16, 16 + 4);
    m_layout->setSpacing(10);

    QWidget *title = ResultText::symbolLabel(op.title(), op.symbol(), ResultText::Role::body, this);
    title->setObjectName(QStringLiteral("operation"));
    if (auto *words = title->findChild<QLabel *>(QStringLiteral("title"))) {
        QFont font = words->font();
        font.setPixelSize(16);
        font.setWeight(QFont::DemiBold);
        words->setFont(font);
    }
    m_layout->addWidget(title);
    rebuild();
}

OpState ResultCard::state() const
{
    const OpState *state = m_item.state(m_op);
    return state ? *state : OpState();
}

void ResultCard::setItem(BatchItem item)
{
    const bool same = item.file == m_item.file && item.state(m_op) && m_item.state(m_op) && *item.state(m_op) == *m_item.state(m_op);
    m_item = std::move(item);
    if (!same)
        rebuild();
}

QColor ResultCard::cardFill(OpState::Status status, bool dark)
{
    switch (status) {
    case OpState::Status::done: return Brand::color(Brand::Surface::card, dark);
    case OpState::Status::error: return Brand::color(Brand::Surface::pinkCard, dark);
    default: return Brand::color(Brand::Surface::paleCard, dark);
    }
}

void ResultCard::rebuild()
{
    delete m_content;
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("stateContent"));
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(8);

    const OpState state = this->state();
    const auto messageOr = [&](const char *fallback) { return state.message ? *state.message : QString::fromUtf8(fallback); };
    switch (state.status) {
    case OpState::Status::queued: {
        QLabel *line = ResultText::label(messageOr("Waiting…"), ResultText::Role::secondary, false, m_content);
        line->setObjectName(QStringLiteral("status"));
        content->addWidget(line);
        break;
    }
    case OpState::Status::running: {
        auto *row = new QHBoxLayout;
        auto *spinner = new QProgressBar(m_content);
        spinner->setObjectName(QStringLiteral("progress"));
        spinner->setRange(0, 0); // indeterminate
        spinner->setTextVisible(false);
        spinner->setMaximumSize(40, 12);
        row->addWidget(spinner);
        QLabel *line = ResultText::label(messageOr("Chewing…"), ResultText::Role::body, false, m_content);
        line->setObjectName(QStringLiteral("status"));
        row->addWidget(line, 1);
        content->addLayout(row);
        break;
    }
    case OpState::Status::done: {
        if (state.result) {
            QWidget *body = ResultBody::make(*state.result, m_item, m_actions, m_content);
            body->setProperty("resultBody", true);
            content->addWidget(body);
        }
        if (state.message) {
            QLabel *line = ResultText::label(*state.message, ResultText::Role::caption, false, m_content);
            line->setObjectName(QStringLiteral("status"));
            content->addWidget(line);
        }
        break;
    }
    case OpState::Status::error: {
        QWidget *line = ResultText::symbolLabel(messageOr("Something went wrong"), QStringLiteral("exclamationmark.triangle"),
                                                ResultText::Role::red, m_content);
        line->setObjectName(QStringLiteral("status"));
        content->addWidget(line);
        break;
    }
    case OpState::Status::skipped: {
        QWidget *line = ResultText::symbolLabel(messageOr("Something went wrong"), QStringLiteral("minus.circle"),
                                                ResultText::Role::secondary, m_content);
        line->setObjectName(QStringLiteral("status"));
        content->addWidget(line);
        break;
    }
    }
    m_layout->addWidget(m_content);
    setProperty("fill", cardFill(state.status, false));
    update();
}

void ResultCard::paintEvent(QPaintEvent *)
{
    // The cartoon card: a hard shadow 4 points below, the fill, a 3-point outline inside the edge.
    const bool dark = Brand::isDark();
    const QColor outline = Brand::outline;
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -4); // the shadow takes the 4 points below
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor shadow = outline;
    shadow.setAlphaF(0.35);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawRoundedRect(card.translated(0, 4), 20, 20);
    painter.setBrush(cardFill(state().status, dark));
    painter.drawRoundedRect(card, 20, 20);
    painter.setPen(QPen(outline, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(1.5, 1.5, -1.5, -1.5), 18.5, 18.5);
}
