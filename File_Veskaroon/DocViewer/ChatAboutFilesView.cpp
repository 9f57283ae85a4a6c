/*
 * Shows a chat about documents: a header naming them, a scrolling transcript, an error line and an
 * input bar. The ChatSession holds the turns and the view mirrors them, so a sent draft goes to
 * the session and comes back as signals that the sync methods turn into bubbles, text, buttons and
 * error. Bubbles are matched to turns by id, and m_bubbles keeps the order of the session's turns
 * as well as that of the list layout. Each bubble renders its text as HTML and limits its own
 * width, while the input field grows with its lines and signals when Return is pressed.
 */
#include "File_Veskaroon/DocViewer/ChatAboutFilesView.h"
#include "Base/Text.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Results/WrapLayout.h"
#include "File_Veskaroon/Ponds/Chat/InlineMarkdown.h"
#include "File_Veskaroon/Screens/EmptyStateView.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A font set in pixels reports a point size of -1; its size is then left as it is and just the
// weight changes.
QFont scaledFont(const QFont &base, qreal factor, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// The link handler that the view and each bubble start with, until setOpenLink replaces it.
void openWithDesktop(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

// A symbol-only tool button; the name shows as text when the desktop theme has no icon for it.
QToolButton *symbolButton(const QString &name, const QString &symbol, const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(name);
    button->setToolTip(name);
    button->setAccessibleName(name);
    // The null check below decides the style: without an icon the button falls back to its text
    // instead of showing up empty.
    const QIcon icon = symbolIcon(symbol);
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// ---- ChatBubble ---------------------------------------------------------------------------------

// The tinted rounded card behind a turn's text.
class ChatBubble::Content : public QFrame {
public:
    Content(QColor fill, QWidget *parent) : QFrame(parent), m_fill(fill) {}

protected:
    // The base class is not called, so the rounded fill is all that is painted. The corners
    // outside the path stay unpainted and show the background behind the card.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, m_fill);
    }

private:
    QColor m_fill;
};

ChatBubble::ChatBubble(const ChatSession::Turn &turn, bool thinking, QWidget *parent)
    : QWidget(parent), m_id(turn.id), m_role(turn.role), m_openLink(openWithDesktop)
{
    setObjectName(m_role == ChatMessage::Role::user ? QStringLiteral("questionBubble") : QStringLiteral("answerBubble"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    const bool user = m_role == ChatMessage::Role::user;
    const QColor fill = user ? Brand::withAlpha(Brand::accent(), 0.20) : Brand::withAlpha(QColor(128, 128, 128), 0.12);
    m_content = new Content(fill, this);
    auto *inner = new QVBoxLayout(m_content);
    inner->setContentsMargins(10, 10, 10, 10);

    m_label = new QLabel(m_content);
    m_label->setObjectName(QStringLiteral("turnText"));
    m_label->setTextFormat(Qt::RichText);
    m_label->setWordWrap(true);
    // Setting these flags replaces the label's defaults, so link access has to be named along with
    // selection or links could not be clicked.
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    // With external links on, QLabel would open the link itself and not emit linkActivated,
    // bypassing m_openLink.
    m_label->setOpenExternalLinks(false);
    // The handler is looked up at the click, not captured here, so a later replacement works
    // without connecting again. An empty handler makes links do nothing.
    connect(m_label, &QLabel::linkActivated, this, [this](const QString &link) {
        if (m_openLink)
            m_openLink(QUrl(link));
    });
    inner->addWidget(m_label);

    m_busy = new QProgressBar(m_content);
    m_busy->setObjectName(QStringLiteral("thinking"));
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(48, 8);
    inner->addWidget(m_busy);

    // At least 40 points stay free on the far side, so questions and answers sit apart.
    if (user)
        row->addSpacerItem(new QSpacerItem(40, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    // The card takes the stretch up to the maximum width that fitWidth sets; the spacer takes what
    // is left. It stands before the card for a question, pushing it right, and after it for an
    // answer.
    row->addWidget(m_content, 1);
    if (!user)
        row->addSpacerItem(new QSpacerItem(40, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    m_content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_text = turn.text;
    m_label->setText(InlineMarkdown::toHtml(m_text));
    m_thinking = !thinking; // force the first update
    setThinking(thinking);
}

// Safe to call repeatedly with the whole text: unchanged text returns before the Markdown
// conversion and the measuring, which matters because syncTurns passes every kept bubble its text
// again.
void ChatBubble::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_label->setText(InlineMarkdown::toHtml(m_text));
    fitWidth();
}

void ChatBubble::fitWidth()
{
    // As wide as the text wants on one line, at most the width left beside the free 40 points.
    int wanted = 48 + 20;
    // While thinking, the card needs the 48 pixel bar plus the 10 pixel margins on both sides.
    // Otherwise the text is laid out unwrapped in a scratch document with the label's font, and 2
    // spare pixels keep rounding from wrapping the last word.
    if (!m_thinking) {
        QTextDocument measure;
        measure.setDefaultFont(m_label->font());
        measure.setDocumentMargin(0);
        measure.setHtml(m_label->text());
        wanted = int(std::ceil(measure.idealWidth())) + 20 + 2;
    }
    // With a width of 400 and a spacing of 6, room is 354. Text with an ideal width of 100.2 wants
    // 101 + 22 = 123 and gets that; text of 500 wants 522, is held to 354 and wraps. The floor of
    // 60 keeps the limit positive before the bubble has a real width.
    const int room = std::max(60, width() - 40 - layout()->spacing());
    m_content->setMaximumWidth(std::min(wanted, room));
}

// The room for the card depends on the bubble's width, so the limit is worked out again at each
// resize.
void ChatBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitWidth();
}

void ChatBubble::setThinking(bool thinking)
{
    if (thinking == m_thinking)
        return;
    // Set before fitWidth, which reads it to choose between measuring the bar and measuring the
    // text.
    m_thinking = thinking;
    m_label->setVisible(!thinking);
    m_busy->setVisible(thinking);
    fitWidth();
}

// ---- ChatInputField -----------------------------------------------------------------------------

ChatInputField::ChatInputField(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("question"));
    setPlaceholderText(ChatAboutFilesView::placeholder);
    // Tab moves the focus on instead of entering a tab character.
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The vertical size policy is fixed, so the field grows or shrinks only through fitHeight, run
    // on each change of the text and once below for the empty field.
    connect(this, &QPlainTextEdit::textChanged, this, &ChatInputField::fitHeight);
    fitHeight();
}

// Height for a number of text lines, including document margins, contents margins, frame and 4
// spare pixels. With a line spacing of 16, a document margin of 4 and no other margins or frame,
// three lines give 48 + 8 + 4 = 60.
int ChatInputField::heightForLines(int lines) const
{
    const QMargins margins = contentsMargins();
    return fontMetrics().lineSpacing() * lines + int(2 * document()->documentMargin()) + margins.top() + margins.bottom()
           + 2 * frameWidth() + 4;
}

void ChatInputField::fitHeight()
{
    // The plain-text layout measures the document in lines.
    const int lines = std::clamp(int(document()->size().height()), 1, 5);
    // An empty field still gets one line and a text of seven lines gets the height of five.
    setFixedHeight(heightForLines(lines));
    // Beyond five lines the field scrolls.
    setVerticalScrollBarPolicy(document()->size().height() > 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// Reports the height fitHeight has fixed, so layouts agree with it instead of using the editor's
// much taller default.
QSize ChatInputField::sizeHint() const
{
    return QSize(QPlainTextEdit::sizeHint().width(), height());
}

QSize ChatInputField::minimumSizeHint() const
{
    return QSize(QPlainTextEdit::minimumSizeHint().width(), heightForLines(1));
}

void ChatInputField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Key_Enter is the one on the keypad. Only Shift and Alt prevent sending, so Ctrl+Return
    // submits too. Returning here keeps the editor from adding a line break of its own.
    if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
        emit submitted();
        event->accept();
        return;
    }
    if (enter) {
        // Shift+Return (or Alt+Return) starts a new line.
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---- ChatAboutFilesView -------------------------------------------------------------------------

QString ChatAboutFilesView::aboutLine(const std::vector<ChatDocument> &documents)
{
    QStringList names;
    for (const ChatDocument &document : documents)
        names << document.filename;
    return QStringLiteral("About ") + Text::andList(names);
}

// The widgets are all built before the session's signals are connected and the sync methods run,
// since those methods use the buttons, the error label and the list without null checks.
ChatAboutFilesView::ChatAboutFilesView(ChatSession &session, QWidget *parent)
    : QWidget(parent), m_session(&session), m_openLink(openWithDesktop)
{
    setObjectName(QStringLiteral("chatAboutFiles"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header.
    auto *header = new QWidget(this);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setSpacing(2);
    auto *title = Kit::label(QStringLiteral("Chat"), TextStyle::body, Brand::Surface::ink, header, false, QFont::DemiBold);
    title->setObjectName(QStringLiteral("chatTitle"));
    headerColumn->addWidget(title);
    // The files' names take two lines at most; what does not fit ends in an ellipsis and the whole
    // line is the tooltip.
    auto *about = new FitLabel(aboutLine(session.documents()), 2, header);
    about->setFont(Kit::font(TextStyle::caption));
    Kit::setInk(about, Brand::Surface::softInk);
    m_about = about;
    m_about->setObjectName(QStringLiteral("chatAbout"));
    headerColumn->addWidget(m_about);
    auto *note = Kit::captionLabel(privacyNote, header);
    note->setObjectName(QStringLiteral("chatPrivacy"));
    headerColumn->addWidget(note);
    column->addWidget(header);

    auto divider = [this] {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    };
    column->addWidget(divider());

    // The transcript.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("transcript"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(m_scroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setSpacing(12);
    // The stretch stays the last item and keeps a short transcript at the top. Bubbles are
    // inserted before it, so a bubble's index in m_bubbles is also its index in this layout.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);
    // New text raises the scroll maximum only after the layout has run, so the jump requested by
    // followAnswer is finished here. Clearing the flag lets later range changes, such as from a
    // resize, leave the reader's position alone.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (m_following) {
            m_scroll->verticalScrollBar()->setValue(max);
            m_following = false;
        }
    });

    // The error line.
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("chatError"));
    // Error text is shown literally; any markup in it is not interpreted.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(scaledFont(font(), 0.85));
    Kit::setInk(m_error, Brand::Surface::warning);
    m_error->setContentsMargins(11, 0, 11, 0);
    column->addWidget(m_error);

    column->addWidget(divider());

    // The input bar.
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    m_input = new ChatInputField(bar);
    row->addWidget(m_input, 1, Qt::AlignVCenter);
    m_stop = symbolButton(QStringLiteral("Stop"), QStringLiteral("stop.circle.fill"), QStringLiteral("stop"), bar);
    m_send = symbolButton(QStringLiteral("Send"), QStringLiteral("arrow.up.circle.fill"), QStringLiteral("send"), bar);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    row->addWidget(m_send, 0, Qt::AlignVCenter);
    column->addWidget(bar);

    connect(m_input, &QPlainTextEdit::textChanged, this, &ChatAboutFilesView::updateSendEnabled);
    connect(m_input, &ChatInputField::submitted, this, &ChatAboutFilesView::sendDraft);
    connect(m_send, &QToolButton::clicked, this, &ChatAboutFilesView::sendDraft);
    // Only asks the session to cancel; the buttons change when answeringChanged arrives.
    connect(m_stop, &QToolButton::clicked, this, [this] {
        if (m_session)
            m_session->cancel();
    });

    connect(&session, &ChatSession::turnsChanged, this, &ChatAboutFilesView::syncTurns);
    connect(&session, &ChatSession::turnTextChanged, this, &ChatAboutFilesView::syncTurnText);
    connect(&session, &ChatSession::answeringChanged, this, &ChatAboutFilesView::syncAnswering);
    connect(&session, &ChatSession::errorChanged, this, &ChatAboutFilesView::syncError);

    // Turns the session already holds get their bubbles here, because turnsChanged reports only
    // later changes.
    for (const ChatSession::Turn &turn : session.turns()) {
        ChatBubble *bubble = makeBubble(turn);
        m_listLayout->insertWidget(int(m_bubbles.size()), bubble);
        m_bubbles.push_back(bubble);
    }
    syncAnswering();
    syncError();
    updateSendEnabled();
}

QString ChatAboutFilesView::draft() const
{
    return m_input->toPlainText();
}

void ChatAboutFilesView::setDraft(const QString &text)
{
    m_input->setPlainText(text);
}

// The question is copied before the field is cleared. Clearing fires textChanged, which shrinks
// the field to one line and disables Send.
void ChatAboutFilesView::sendDraft()
{
    const QString question = draft();
    if (m_session)
        m_session->send(question);
    setDraft(QString());
}

// Kept for bubbles made later and passed on to those already shown.
void ChatAboutFilesView::setOpenLink(std::function<void(const QUrl &)> openLink)
{
    m_openLink = std::move(openLink);
    for (ChatBubble *bubble : m_bubbles)
        bubble->setOpenLink(m_openLink);
}

// True just for the last turn, while the session is answering and that turn has no text yet. The
// first piece of the answer makes it false. The check for no turns must come before back(), which
// is undefined on an empty vector.
bool ChatAboutFilesView::thinkingFor(const ChatSession::Turn &turn) const
{
    if (!m_session || !m_session->answering() || m_session->turns().empty())
        return false;
    return m_session->turns().back().id == turn.id && turn.text.isEmpty();
}

// The bubble belongs to m_list but is not in the layout yet; the caller inserts it and records it
// in m_bubbles.
ChatBubble *ChatAboutFilesView::makeBubble(const ChatSession::Turn &turn)
{
    auto *bubble = new ChatBubble(turn, thinkingFor(turn), m_list);
    bubble->setOpenLink(m_openLink);
    return bubble;
}

void ChatAboutFilesView::syncTurns()
{
    if (!m_session)
        return;
    const std::vector<ChatSession::Turn> &turns = m_session->turns();
    // Taken before m_bubbles is replaced, to tell below whether the last turn is a different one.
    // With no bubbles it is a null id, so a first turn counts as new.
    const QUuid lastBefore = m_bubbles.empty() ? QUuid() : m_bubbles.back()->id();

    // Bubbles are kept by turn id: only added and removed turns make or drop a bubble.
    QHash<QUuid, ChatBubble *> byId;
    for (ChatBubble *bubble : m_bubbles)
        byId.insert(bubble->id(), bubble);
    std::vector<ChatBubble *> next;
    next.reserve(turns.size());
    for (const ChatSession::Turn &turn : turns) {
        // A matched bubble is taken out of byId, so what remains after the loop belongs to removed
        // turns. With bubbles A, B, C and turns A, C, D, the bubbles A and C are reused, D is made
        // and B is left over.
        auto found = byId.find(turn.id);
        if (found != byId.end()) {
            next.push_back(found.value());
            found.value()->setText(turn.text);
            byId.erase(found);
        } else {
            next.push_back(makeBubble(turn));
        }
    }
    // Deletion waits for the event loop, as a bubble may still be handling an event; hiding makes
    // it disappear at once.
    for (ChatBubble *bubble : std::as_const(byId)) {
        m_listLayout->removeWidget(bubble);
        bubble->deleteLater();
        bubble->hide();
    }
    // Puts the layout in the order of next, leaving bubbles already in place untouched. In the
    // example above A and C match, and position 2 holds the stretch, which has no widget, so D
    // goes in before it. Removing a bubble that was never in the layout does nothing.
    for (int i = 0; i < int(next.size()); ++i) {
        QLayoutItem *item = m_listLayout->itemAt(i);
        if (item && item->widget() == next[size_t(i)])
            continue;
        m_listLayout->removeWidget(next[size_t(i)]);
        m_listLayout->insertWidget(i, next[size_t(i)]);
    }
    // Must precede syncThinking, which pairs bubbles and turns by index.
    m_bubbles = std::move(next);
    syncThinking();
    // Scrolls only when the last turn has changed, so a change further up does not move the
    // reader.
    if (!m_bubbles.empty() && m_bubbles.back()->id() != lastBefore)
        followAnswer();
}

// The lighter path for a growing answer: one bubble is updated and the layout's order is not
// touched. The busy bar gives way to the text as soon as that is not empty, and the view follows
// only if the turn is the last.
void ChatAboutFilesView::syncTurnText(QUuid id)
{
    if (!m_session)
        return;
    for (const ChatSession::Turn &turn : m_session->turns()) {
        if (turn.id != id)
            continue;
        for (ChatBubble *bubble : m_bubbles) {
            if (bubble->id() == id) {
                bubble->setText(turn.text);
                bubble->setThinking(thinkingFor(turn));
            }
        }
        break;
    }
    if (!m_bubbles.empty() && m_bubbles.back()->id() == id)
        followAnswer();
}

void ChatAboutFilesView::syncThinking()
{
    if (!m_session)
        return;
    const auto &turns = m_session->turns();
    // Both sizes bound the index, because the answering state can change while bubbles and turns
    // still differ in number.
    for (size_t i = 0; i < m_bubbles.size() && i < turns.size(); ++i)
        m_bubbles[i]->setThinking(thinkingFor(turns[i]));
}

// Stop and Send take turns in the bar: one is shown exactly when the other is hidden. Without a
// session it is Send.
void ChatAboutFilesView::syncAnswering()
{
    const bool answering = m_session && m_session->answering();
    m_stop->setVisible(answering);
    m_send->setVisible(!answering);
    syncThinking();
}

void ChatAboutFilesView::syncError()
{
    const std::optional<QString> error = m_session ? m_session->error() : std::nullopt;
    m_error->setText(error.value_or(QString()));
    // Hidden without an error, so the line then takes no room in the column.
    m_error->setVisible(error.has_value());
}

void ChatAboutFilesView::updateSendEnabled()
{
    // Only spaces and tabs count as blank here; the session also drops line breaks.
    const QString text = draft();
    // An empty draft counts as blank too, since all_of is true for an empty range.
    const bool blank = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
    m_send->setEnabled(!blank);
}

void ChatAboutFilesView::followAnswer()
{
    // Keep the end of the growing answer in view, now and once the layout has grown.
    m_following = true;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // This may still be the old maximum, say 300 when the new text will need 360; the rangeChanged
    // handler then moves on to 360.
    bar->setValue(bar->maximum());
}
