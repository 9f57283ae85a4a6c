#include "File_Veskaroon/Ponds/Chat/PondTurnView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/DocViewer/DocumentViewer.h"
#include "File_Veskaroon/Ponds/Chat/InlineMarkdown.h"
#include "Base/Text.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The brand's colours as the turn uses them: the outline on the fixed light fills, the
// appearance's own inks on the card.
const BrandFill turnInk = Brand::outline;
const BrandFill turnAdaptiveInk = Brand::Surface::ink;
const BrandFill turnSecondaryInk = Brand::Surface::softInk;

} // namespace

PondTurnView::PondTurnView(PondChat::Turn turn, Inputs inputs, OpenDocument openDocument,
                           std::function<QWidget *(QWidget *)> makeHelp, QWidget *parent)
    : QWidget(parent), m_turn(std::move(turn)), m_inputs(std::move(inputs)), m_openDocument(std::move(openDocument)),
      m_makeHelp(std::move(makeHelp))
{
    setObjectName(QStringLiteral("pondTurn"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The question at the trailing edge, as typed.
    auto *questionRow = new QHBoxLayout;
    questionRow->addSpacing(80);
    questionRow->addStretch(1);
    m_question = Kit::label(m_turn.question, TextStyle::body, turnInk, this, true, QFont::Medium);
    m_question->setObjectName(QStringLiteral("question"));
    m_question->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_question->setContentsMargins(14, 10, 14, 10);
    Kit::setPanel(m_question, Brand::yellow50, 18, 2);
    questionRow->addWidget(m_question);
    column->addLayout(questionRow);

    auto *answerRow = new QHBoxLayout;
    answerRow->setSpacing(10);
    auto *eyes = new VeskEyes(38, this);
    eyes->setObjectName(QStringLiteral("veskEyes"));
    // Drawn for the moment the row is built, on the clock the mascots share (seconds since 2001).
    eyes->setTime(QDateTime::currentMSecsSinceEpoch() / 1000.0 - 978307200.0);
    answerRow->addWidget(eyes, 0, Qt::AlignTop);

    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("answerCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    Kit::setPanel(card, Brand::Surface::card, 18, 2);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 14, 14, 14);
    cardColumn->setSpacing(10);

    // Answer part.
    m_answer = new QLabel(card);
    m_answer->setObjectName(QStringLiteral("answer"));
    m_answer->setTextFormat(Qt::RichText);
    m_answer->setWordWrap(true);
    m_answer->setOpenExternalLinks(false);
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Kit::setTextStyle(m_answer, TextStyle::body);
    Kit::setInk(m_answer, turnAdaptiveInk);
    cardColumn->addWidget(m_answer);

    m_progress = new QWidget(card);
    auto *progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(8);
    auto *spinner = new QProgressBar(m_progress);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 8);
    progressRow->addWidget(spinner, 0, Qt::AlignVCenter);
    m_progressLine = Kit::label({}, TextStyle::body, turnSecondaryInk, m_progress, true);
    m_progressLine->setObjectName(QStringLiteral("progressLine"));
    progressRow->addWidget(m_progressLine, 1, Qt::AlignVCenter);
    cardColumn->addWidget(m_progress);

    m_status = Kit::label({}, TextStyle::body, turnAdaptiveInk, card, true);
    m_status->setObjectName(QStringLiteral("answerStatus"));
    cardColumn->addWidget(m_status);

    // Error part.
    m_errorPart = new QWidget(card);
    auto *errorColumn = new QVBoxLayout(m_errorPart);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(10);
    m_error = Kit::label({}, TextStyle::body, turnInk, m_errorPart, true, QFont::Medium);
    m_error->setObjectName(QStringLiteral("error"));
    Kit::setPanel(m_error, Brand::pink50, 10, 0, 8);
    errorColumn->addWidget(m_error);
    cardColumn->addWidget(m_errorPart);

    // Passages part.
    m_sourcesPart = new QWidget(card);
    auto *sourcesColumn = new QVBoxLayout(m_sourcesPart);
    sourcesColumn->setContentsMargins(0, 0, 0, 0);
    sourcesColumn->setSpacing(8);
    m_toggle = new QPushButton(m_sourcesPart);
    m_toggle->setObjectName(QStringLiteral("sourcesToggle"));
    m_toggle->setFlat(true);
    Kit::setTextOnly(m_toggle, turnSecondaryInk, TextStyle::caption, QFont::DemiBold);
    connect(m_toggle, &QPushButton::clicked, this, [this] {
        m_showSources = !m_showSources;
        updateSources();
    });
    sourcesColumn->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_rows = new QWidget(m_sourcesPart);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    sourcesColumn->addWidget(m_rows);
    cardColumn->addWidget(m_sourcesPart);

    answerRow->addWidget(card, 1);
    answerRow->addSpacing(40);
    column->addLayout(answerRow);

    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &PondTurnView::updateProgress);

    updateAnswer();
    updateError();
    updateSources();
}

void PondTurnView::setTurn(const PondChat::Turn &turn)
{
    if (turn == m_turn)
        return;
    const bool questionChanged = turn.question != m_turn.question;
    m_turn = turn;
    if (questionChanged)
        m_question->setText(m_turn.question);
    updateAnswer();
    updateError();
    updateSources();
}

void PondTurnView::setInputs(Inputs inputs)
{
    const bool same = inputs == m_inputs;
    m_inputs = std::move(inputs); // the fallback action itself may be new
    if (same)
        return;
    updateAnswer();
    m_errorBuiltFrom.reset();
    updateError();
    updateSources();
}

QString PondTurnView::progressLine(const PondChat::Turn &turn, const std::optional<QString> &wakingNote, qint64 elapsed)
{
    if (turn.sources.empty())
        return QStringLiteral("Searching the pond…");
    if (wakingNote && elapsed > 8)
        return *wakingNote;
    return QStringLiteral("Found ") + QString::number(turn.sources.size()) + QStringLiteral(" passages. Writing…");
}

QString PondTurnView::toggleText(const PondChat::Turn &turn)
{
    const auto cited = turn.citedSources();
    const auto total = qint64(turn.sources.size());
    if (!cited.empty())
        return QStringLiteral("Used ") + QString::number(cited.size()) + QStringLiteral(" of ") + QString::number(total)
             + QStringLiteral(" passages");
    return QStringLiteral("Read ") + QString::number(total) + (total == 1 ? QStringLiteral(" passage") : QStringLiteral(" passages"));
}

QString PondTurnView::excerpt(const SearchHit &hit)
{
    if (hit.snippet) {
        QString text = *hit.snippet;
        text.remove(QChar(u'«'));
        text.remove(QChar(u'»'));
        return text;
    }
    // Cut between characters as the reader sees them, never inside one.
    const QList<qsizetype> bounds = Text::characterBoundaries(hit.text);
    return bounds.size() - 1 > 220 ? hit.text.left(bounds[220]) : hit.text;
}

QString PondTurnView::titleLine(const SearchHit &hit)
{
    if (hit.page)
        return hit.title + QStringLiteral(", page ") + QString::number(*hit.page);
    return hit.title;
}

bool PondTurnView::expanded() const
{
    return m_showSources || (!m_inputs.writer && !m_inputs.answering);
}

void PondTurnView::updateAnswer()
{
    enum class Shown { answer, progress, status, nothing } shown = Shown::nothing;
    if (!m_turn.answer.isEmpty()) {
        shown = Shown::answer;
        m_answer->setText(InlineMarkdown::toHtml(m_turn.answer));
    } else if (m_inputs.answering) {
        shown = Shown::progress;
    } else if (!m_inputs.writer && !m_turn.sources.empty()) {
        shown = Shown::status;
        m_status->setText(QStringLiteral("Here's what the pond found:"));
        Kit::setInk(m_status, turnAdaptiveInk);
    } else if (m_turn.sources.empty() && m_turn.facts.empty() && !m_turn.error) {
        shown = Shown::status;
        m_status->setText(PondChat::nothingFound);
        Kit::setInk(m_status, turnSecondaryInk);
    }
    m_answer->setVisible(shown == Shown::answer);
    m_progress->setVisible(shown == Shown::progress);
    m_status->setVisible(shown == Shown::status);
    if (shown == Shown::progress) {
        updateProgress();
        if (!m_tick->isActive())
            m_tick->start();
    } else {
        m_tick->stop();
    }
}

void PondTurnView::updateProgress()
{
    const qint64 elapsed = std::max<qint64>(0, m_turn.askedAt.secsTo(QDateTime::currentDateTimeUtc()));
    m_progressLine->setText(progressLine(m_turn, m_inputs.wakingNote, elapsed));
}

void PondTurnView::updateError()
{
    const auto builtFrom = std::make_pair(m_turn.error, m_inputs);
    if (m_errorBuiltFrom && m_errorBuiltFrom->first == builtFrom.first && m_errorBuiltFrom->second == builtFrom.second)
        return;
    m_errorBuiltFrom = builtFrom;
    m_errorPart->setVisible(bool(m_turn.error));
    m_error->setText(m_turn.error.value_or(QString()));
    delete m_fallbackRow;
    m_fallbackRow = nullptr;
    if (!m_turn.error || !m_inputs.fallback)
        return;
    m_fallbackRow = new QWidget(m_errorPart);
    m_fallbackRow->setObjectName(QStringLiteral("fallbackRow"));
    auto *row = new QHBoxLayout(m_fallbackRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *button = new CartoonButton(QStringLiteral("Answer with File Vesk Instead"), {Brand::yellow50, false}, m_fallbackRow);
    button->setObjectName(QStringLiteral("fallbackButton"));
    connect(button, &QPushButton::clicked, this, [this] {
        // The action may change this very view; run a copy.
        const auto fallback = m_inputs.fallback;
        if (fallback)
            fallback();
    });
    row->addWidget(button, 0, Qt::AlignVCenter);
    if (m_inputs.fallbackSends) {
        auto *note = Kit::label(QStringLiteral("Sends the passages it finds to File Veskaroon."), TextStyle::caption,
                                turnSecondaryInk, m_fallbackRow, true);
        note->setObjectName(QStringLiteral("fallbackNote"));
        row->addWidget(note, 0, Qt::AlignVCenter);
    }
    if (m_inputs.fallbackHelp && m_makeHelp) {
        if (QWidget *help = m_makeHelp(m_fallbackRow))
            row->addWidget(help, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    m_errorPart->layout()->addWidget(m_fallbackRow);
}

void PondTurnView::updateSources()
{
    m_sourcesPart->setVisible(!m_turn.sources.empty());
    if (m_turn.sources.empty())
        return;
    const bool open = expanded();
    // The drawn chevron says open or closed; the text carries no chevron of its own.
    m_toggle->setText(toggleText(m_turn));
    m_toggle->setProperty("symbol", open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_rows->setVisible(open);

    std::set<int> cited;
    for (const auto &[number, hit] : m_turn.citedSources())
        cited.insert(number);
    if (m_rowsBuiltFrom == m_turn.sources && cited == m_rowsCited)
        return;
    m_rowsBuiltFrom = m_turn.sources;
    m_rowsCited = cited;
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto &[number, hit] : m_turn.sources) {
        auto *row = new QPushButton(m_rows);
        row->setObjectName(QStringLiteral("passage%1").arg(number));
        row->setProperty("passage", number);
        row->setFlat(true);
        row->setToolTip(QStringLiteral("Open ") + hit.title);
        Kit::setPanel(row, Brand::Surface::paleCard, 12);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(8);
        auto *badge = new QLabel(QString::number(number), row);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setProperty("cited", cited.count(number) > 0);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(22, 22);
        badge->setFont(Kit::font(TextStyle::caption, QFont::Bold));
        Kit::setInk(badge, Brand::outline);
        Kit::setPanel(badge, cited.count(number) ? Brand::green100 : Brand::water50, 11, 1);
        layout->addWidget(badge, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = Kit::label(titleLine(hit), TextStyle::body, turnAdaptiveInk, row, true, QFont::DemiBold);
        title->setObjectName(QStringLiteral("passageTitle"));
        texts->addWidget(title);
        auto *text = Kit::label(excerpt(hit), TextStyle::caption, turnSecondaryInk, row, true);
        text->setObjectName(QStringLiteral("passageExcerpt"));
        DocumentPassage::showWholeLines(text, 3);
        texts->addWidget(text);
        layout->addLayout(texts, 1);
        for (QLabel *label : {badge, title, text})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        const DocumentRef ref{hit.path, hit.title, hit.page, hit.text};
        connect(row, &QPushButton::clicked, this, [this, ref] {
            if (m_openDocument)
                m_openDocument(ref);
        });
        row->setMinimumHeight(layout->sizeHint().height());
        m_rowsLayout->addWidget(row);
    }
}
