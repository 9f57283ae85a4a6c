/*
 * Shows one pond's chat as a stack of three pages (opening, failed, open) and keeps its widgets in
 * step with the chat, the store and the chosen writer. Showing the view runs openChat, then
 * showChat picks the page and attach wires a newly obtained chat to the view. From then on the
 * chat's signals drive the updates: a changed turn list goes to syncTurns, a single changed turn
 * to updateTurn, a changed writer to refreshWriter. m_writer is the shared copy of the stored
 * choice, read by the cards and the turn inputs, so refreshWriter must set it before they are
 * updated.
 */
#include "File_Veskaroon/Ponds/Chat/PondChatView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Ponds/Chat/ChatCards.h"
#include "File_Veskaroon/Ponds/Chat/ModelPicker.h"
#include "File_Veskaroon/Ponds/Chat/PondTurnView.h"
#include "VeskGraph/PondChat.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPushButton *chatButton(const QString &text, const BrandFill &fill, QWidget *parent)
{
    return new CartoonButton(text, {fill, false}, parent);
}

// Spaces and tabs only, as the Ask button counts emptiness.
bool blank(const QString &text)
{
    for (QChar c : text) {
        // A line break counts as content: "" and " \t" are blank, while "\n" is not.
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

} // namespace

// ---- composer field -----------------------------------------------------------------------------

ComposerField::ComposerField(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("composerField"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the buttons instead of typing a tab, which keeps the composer usable by
    // keyboard alone. A tab can still arrive by pasting.
    setTabChangesFocus(true);
    setFont(Kit::font(TextStyle::body));
    Kit::setInk(this, Brand::Surface::ink);
    Kit::setFill(viewport(), Brand::Surface::card);
    connect(this, &QPlainTextEdit::textChanged, this, &ComposerField::fitHeight);
    // An empty field has sent no textChanged yet, so the first height is set by hand.
    fitHeight();
}

// Return and the keypad's Enter are swallowed here, so no line break reaches the text. The test
// looks at the Shift bit alone because keypad Enter carries a modifier of its own; a check for no
// modifiers at all would let it through as a new line.
void ComposerField::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Fixes the height from the number of laid-out lines, so a wrapped paragraph counts once for each
// line it fills. With a line spacing of 20 and a document margin of 4, three lines give 60 + 8 + 4
// = 72 pixels.
void ComposerField::fitHeight()
{
    int lines = 0;
    // A block that has not been laid out yet reports no lines; it is counted as one so that the
    // field does not shrink under its text.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // Seven lines are treated as five; the rest is reached through the vertical scroll bar.
    lines = std::clamp(lines, 1, 5);
    const int height = fontMetrics().lineSpacing() * lines + int(document()->documentMargin() * 2) + 4;
    setFixedHeight(height);
}

// ---- the chat screen ----------------------------------------------------------------------------

PondChatView::PondChatView(PondsModel *ponds, AnswerModels *models, PondInfo pond, OpenDocument openDocument, QWidget *parent)
    : QWidget(parent), m_ponds(ponds), m_models(models), m_pond(std::move(pond)), m_openDocument(std::move(openDocument)),
      m_ollamaRefresh(new Async::TaskHandle(this))
{
    setObjectName(QStringLiteral("pondChatView"));
    m_pages = new QStackedLayout(this);

    // Opening.
    m_openingPage = new QWidget(this);
    {
        auto *column = new QVBoxLayout(m_openingPage);
        column->setSpacing(10);
        column->addStretch(1);
        column->addWidget(new ChompingVesk(m_openingPage), 0, Qt::AlignHCenter);
        auto *text = Kit::label(QStringLiteral("Opening the chat…"), TextStyle::body, Brand::Surface::softInk, m_openingPage, true, QFont::Medium);
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    m_pages->addWidget(m_openingPage);

    // Failed.
    m_failedPage = new QWidget(this);
    {
        auto *column = new QVBoxLayout(m_failedPage);
        column->setSpacing(8);
        column->addStretch(1);
        auto *symbol = new QLabel(QStringLiteral("!"), m_failedPage);
        symbol->setProperty("symbol", QStringLiteral("exclamationmark.bubble"));
        symbol->setAlignment(Qt::AlignHCenter);
        Kit::setTextStyle(symbol, TextStyle::display);
        Kit::setInk(symbol, Brand::Surface::softInk);
        column->addWidget(symbol, 0, Qt::AlignHCenter);
        // Both texts of this page stay empty until showChat knows why the chat could not be
        // opened.
        m_failedTitle = Kit::label(QString(), TextStyle::heading, Brand::Surface::ink, m_failedPage, true, QFont::Bold);
        m_failedTitle->setObjectName(QStringLiteral("failedTitle"));
        m_failedTitle->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_failedTitle, 0, Qt::AlignHCenter);
        m_failedText = Kit::label(QString(), TextStyle::body, Brand::Surface::softInk, m_failedPage, true);
        m_failedText->setObjectName(QStringLiteral("failedText"));
        m_failedText->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_failedText, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    m_pages->addWidget(m_failedPage);

    // Open: the conversation over the bottom bar.
    m_openPage = new QWidget(this);
    auto *openColumn = new QVBoxLayout(m_openPage);
    openColumn->setContentsMargins(0, 0, 0, 0);
    openColumn->setSpacing(0);
    m_scroll = new QScrollArea(m_openPage);
    m_scroll->setObjectName(QStringLiteral("conversation"));
    // The content takes the width of the viewport, which the conversation needs because the
    // horizontal scroll bar is switched off just below.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(18);
    // This stretch stays the last item of the column: cards and turns are inserted before it by
    // index. It takes up the spare height, so a short conversation sits at the top.
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    openColumn->addWidget(m_scroll, 1);

    auto *bar = new QWidget(m_openPage);
    bar->setObjectName(QStringLiteral("chatBottomBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    Kit::setFill(bar, Brand::Surface::background);
    auto *barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(20, 10, 20, 16);
    barColumn->setSpacing(6);

    auto *composer = new QWidget(bar);
    composer->setObjectName(QStringLiteral("composer"));
    composer->setAttribute(Qt::WA_StyledBackground);
    Kit::setPanel(composer, Brand::Surface::card, 20, 2);
    auto *composerRow = new QHBoxLayout(composer);
    composerRow->setContentsMargins(12, 12, 12, 12);
    composerRow->setSpacing(10);
    m_field = new ComposerField(composer);
    m_field->setPlaceholderText(QStringLiteral("Ask ") + m_pond.name + QStringLiteral(" anything…"));
    // The field and the buttons share the bottom edge, so the buttons stay beside the last line
    // while the field grows.
    composerRow->addWidget(m_field, 1, Qt::AlignBottom);
    m_stop = chatButton(QStringLiteral("Stop"), Brand::pink50, composer);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setProperty("symbol", QStringLiteral("stop.fill"));
    composerRow->addWidget(m_stop, 0, Qt::AlignBottom);
    // The drawn pencil is its only face; the name is for assistive tools.
    // On the blue card of the appearance shown: a fixed pale fill stays a light pill at night.
    m_newChat = chatButton(QString(), Brand::Surface::blueCard, composer);
    m_newChat->setObjectName(QStringLiteral("newChatButton"));
    m_newChat->setAccessibleName(QStringLiteral("New Chat"));
    m_newChat->setProperty("symbol", QStringLiteral("square.and.pencil"));
    m_newChat->setToolTip(QStringLiteral("Start a new chat with ") + m_pond.name + QStringLiteral(" (this one is forgotten)"));
    composerRow->addWidget(m_newChat, 0, Qt::AlignBottom);
    m_ask = chatButton(QStringLiteral("Ask"), Brand::yellow50, composer);
    m_ask->setObjectName(QStringLiteral("askButton"));
    m_ask->setProperty("symbol", QStringLiteral("arrow.up"));
    composerRow->addWidget(m_ask, 0, Qt::AlignBottom);
    barColumn->addWidget(composer);

    auto *footer = new QWidget(bar);
    footer->setObjectName(QStringLiteral("chatFooter"));
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(8, 0, 0, 0);
    footerRow->setSpacing(6);
    auto *lock = new QLabel(QStringLiteral("🛡"), footer);
    lock->setProperty("symbol", QStringLiteral("lock.shield.fill"));
    Kit::setTextStyle(lock, TextStyle::caption);
    Kit::setInk(lock, Brand::green300);
    footerRow->addWidget(lock);
    m_footer = Kit::label({}, TextStyle::caption, Brand::Surface::softInk, footer, true, QFont::Medium);
    m_footer->setObjectName(QStringLiteral("footerText"));
    footerRow->addWidget(m_footer, 1);
    m_stopAnswering = new QPushButton(QStringLiteral("Stop answering"), footer);
    m_stopAnswering->setObjectName(QStringLiteral("stopAnswering"));
    Kit::setTextOnly(m_stopAnswering, Brand::Surface::accent, TextStyle::caption, QFont::Medium);
    footerRow->addWidget(m_stopAnswering);
    footerRow->addStretch(0);
    m_picker = new ModelPicker(m_ponds, m_models, m_pond, footer);
    Kit::setTextStyle(m_picker, TextStyle::caption, QFont::Medium);
    footerRow->addWidget(m_picker);
    barColumn->addWidget(footer);
    openColumn->addWidget(bar);
    m_pages->addWidget(m_openPage);
    // The opening page stands until the first show event leads to showChat.
    m_pages->setCurrentWidget(m_openingPage);

    connect(m_field, &ComposerField::submitted, this, &PondChatView::send);
    connect(m_field, &QPlainTextEdit::textChanged, this, &PondChatView::updateComposer);
    connect(m_ask, &QPushButton::clicked, this, &PondChatView::send);
    // The buttons are wired once, to the view and not to a chat. m_chat is looked up at each
    // click, so they follow whichever chat is attached and do nothing without one.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_chat)
            m_chat->stop();
    });
    connect(m_newChat, &QPushButton::clicked, this, [this] {
        if (m_chat)
            m_chat->clear();
    });
    connect(m_stopAnswering, &QPushButton::clicked, this, [this] {
        // The choice is stored first, because refreshWriter reads the writer back from the ponds
        // model.
        m_ponds->setCloudAnswers(false, m_pond);
        refreshWriter();
    });
    connect(m_picker, &ModelPicker::chosen, this, &PondChatView::refreshWriter);
    // The chat opens by itself once its database does (or says why it stays closed).
    connect(m_ponds, &PondsModel::storeStateChanged, this, [this](const QUuid &id) {
        // A null id is taken to concern this pond too. A hidden view can ignore the signal, since
        // its next show event runs openChat, and a view that already has a chat has nothing left
        // to wait for.
        if ((id.isNull() || id == m_pond.id) && isVisible() && !m_chat)
            showChat();
    });
    // The model lists are optional. When they are given, a change rebuilds the consent card, which
    // is made from them.
    if (m_models)
        connect(m_models, &AnswerModels::changed, this, &PondChatView::updateCards);
}

PondChatView::~PondChatView() = default;

// Derived on each call, with an attached chat taking precedence over m_failed. m_chat is a
// QPointer, so it reads as null once the chat object is destroyed.
PondChatView::State PondChatView::state() const
{
    if (m_chat)
        return State::open;
    return m_failed ? State::failed : State::opening;
}

QString PondChatView::draft() const
{
    return m_field->toPlainText();
}

void PondChatView::setDraft(const QString &text)
{
    // Setting the text fires textChanged, which refits the field's height and updates the Ask
    // button as typing does.
    m_field->setPlainText(text);
}

ChatWelcome *PondChatView::welcome() const { return m_welcome; }

AskConsent *PondChatView::consent() const { return m_consent; }

// The views come in the order of the conversation, oldest position first in the list as syncTurns
// built it.
std::vector<PondTurnView *> PondChatView::turnViews() const
{
    std::vector<PondTurnView *> out;
    for (const auto &[id, view] : m_turnViews)
        out.push_back(view);
    return out;
}

void PondChatView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    openChat();
}

void PondChatView::hideEvent(QHideEvent *event)
{
    // Ends the refresh that openChat started; the next show starts another.
    m_ollamaRefresh->cancel();
    QWidget::hideEvent(event);
}

void PondChatView::openChat()
{
    // Each look tries a database that could not be opened once more (in the background).
    if (PondsModel::closedByProblem(m_ponds->storeState(m_pond.id)) || m_ponds->storeState(m_pond.id) == PondsModel::StoreState::closed)
        m_ponds->openStore(m_pond);
    showChat();

    // The task gets a guarded pointer of its own rather than the view, so it does not depend on
    // this object while it runs.
    QPointer<AnswerModels> models = m_models;
    if (models)
        m_ollamaRefresh->start([models](std::stop_token token) { return AnswerModels::refreshOllama(models, token); });
}

void PondChatView::showChat()
{
    // Never opens the database here: a chat is made only from an open store.
    PondChat *chat = m_ponds->openChat(m_pond);
    const PondsModel::StoreState state = m_ponds->storeState(m_pond.id);
    // An open store that still yields no chat counts as a failure, because no later opening would
    // resolve it. A closed or still opening store without a problem leaves m_failed false, which
    // keeps the opening page up.
    m_failed = !chat && (PondsModel::closedByProblem(state) || state == PondsModel::StoreState::open);
    // Showing the same chat again skips attach and so keeps its turn views.
    if (chat != m_chat)
        attach(chat);
    // Problems with an explanation of their own show the ponds model's title and text. The plain
    // failed state, and an open store without a chat, get the general wording below.
    if (m_failed && PondsModel::closedByProblem(state) && state != PondsModel::StoreState::failed) {
        m_failedTitle->setText(m_ponds->storeProblemTitle(m_pond.id));
        m_failedText->setText(m_ponds->storeProblemText(m_pond.id));
    } else {
        m_failedTitle->setText(QStringLiteral("The vesk couldn't open this pond's chat"));
        m_failedText->setText(QStringLiteral("Its database couldn't be read. Try Update Now from the pond menu, or quit "
                                             "and reopen File Veskaroon."));
    }
    m_pages->setCurrentWidget(m_chat ? m_openPage : (m_failed ? m_failedPage : m_openingPage));
    if (m_chat) {
        // The first look shows the end of the conversation.
        scrollToEnd();
    }
}

// Moves the view from one chat to another; null detaches it.
void PondChatView::attach(PondChat *chat)
{
    // Drops every connection from the old chat to this view, the lambda's included since it has
    // the view as its context. Otherwise the old chat would go on changing the new one's display.
    if (m_chat)
        disconnect(m_chat, nullptr, this, nullptr);
    // Deleting a view also takes it out of the column, so no separate removal is needed.
    for (auto &[id, view] : m_turnViews)
        delete view;
    m_turnViews.clear();
    m_chat = chat;
    if (chat) {
        connect(chat, &PondChat::turnsChanged, this, &PondChatView::syncTurns);
        connect(chat, &PondChat::turnChanged, this, &PondChatView::updateTurn);
        connect(chat, &PondChat::answeringChanged, this, [this] {
            updateComposer();
            updateTurnInputs();
        });
        connect(chat, &PondChat::answererChanged, this, &PondChatView::refreshWriter);
    }
    // Needed ahead of syncTurns: for a chat without turns, syncTurns finds zero turns and zero
    // views, returns early and leaves the cards alone. The welcome then comes from this call.
    refreshWriter();
    syncTurns();
    updateComposer();
}

std::optional<PondsModel::Answerer> PondChatView::writer() const
{
    return m_ponds->answerer(m_pond);
}

void PondChatView::refreshWriter()
{
    // Comes first, since updateCards and updateTurnInputs work from m_writer.
    m_writer = writer();
    m_footer->setText(footerText());
    // Offered just where cloud answers are switched on for a pond in local mode.
    m_stopAnswering->setVisible(m_writer == PondsModel::Answerer::vesk && m_pond.mode == PondInfo::Mode::local);
    m_picker->setChoice(m_writer);
    updateCards();
    updateTurnInputs();
}

QString PondChatView::footerText() const
{
    const auto current = writer();
    if (!current)
        return QStringLiteral("Searching only: nothing leaves this computer.");
    switch (*current) {
    case PondsModel::Answerer::vesk:
        return QStringLiteral("Answers by File Veskaroon's own model: never stored, never used for training.");
    case PondsModel::Answerer::device: {
        const auto local = m_ponds->localModel(m_pond);
        // The name falls back to "your model" when the ponds model has no record for the chosen
        // one.
        return QStringLiteral("Answers by ") + (local ? local->trainedName : QStringLiteral("your model"))
             + QStringLiteral(" on this computer: nothing leaves it.");
    }
    case PondsModel::Answerer::hosted: {
        const auto hosted = m_ponds->hostedModel(m_pond);
        return QStringLiteral("Answers by ") + (hosted ? hosted->name : QStringLiteral("your model"))
             + QStringLiteral(", hosted by File Veskaroon: never stored, never used for training.");
    }
    }
    return {};
}

void PondChatView::updateCards()
{
    // Having no chat counts as having no turns, so the welcome is ready before the first chat is.
    const bool noTurns = !m_chat || m_chat->turns().empty();
    if (noTurns && !m_welcome) {
        QPointer<PondChatView> self = this;
        m_welcome = new ChatWelcome(m_ponds, m_pond, [self](const QString &question) {
            if (self && self->m_chat)
                self->m_chat->ask(question);
        });
        m_column->insertWidget(0, m_welcome);
    } else if (!noTurns && m_welcome) {
        // The card leaves the column and m_welcome is cleared at once, because syncTurns counts
        // both cards to find where turns begin. Deletion waits for the event loop: the card's own
        // callback asks the question that can lead here, so it may still be running.
        m_column->removeWidget(m_welcome);
        m_welcome->hide();
        m_welcome->deleteLater();
        m_welcome = nullptr;
    }

    // The consent card is built anew: the model lists it offers may have changed.
    if (m_consent) {
        m_column->removeWidget(m_consent);
        m_consent->hide();
        m_consent->deleteLater();
        m_consent = nullptr;
    }
    // No writer means the pond is searching without written answers, which is when the card
    // offering a choice belongs here.
    if (!m_writer) {
        m_consent = new AskConsent(m_ponds, m_models, m_pond);
        // Queued, so the card finishes sending its signal before refreshWriter takes it away and
        // hides it.
        connect(m_consent, &AskConsent::chosen, this, &PondChatView::refreshWriter, Qt::QueuedConnection);
        // The order is welcome, consent card, turns: the card goes to index 1 below a welcome,
        // else to index 0.
        m_column->insertWidget(m_welcome ? 1 : 0, m_consent);
    }
}

// Brings the turn views in line with the chat's list, reusing the view of each turn that is still
// there.
void PondChatView::syncTurns()
{
    const std::vector<PondChat::Turn> empty;
    const auto &turns = m_chat ? m_chat->turns() : empty;
    bool sameIds = turns.size() == m_turnViews.size();
    for (std::size_t i = 0; sameIds && i < turns.size(); ++i)
        sameIds = turns[i].id == m_turnViews[i].first;
    // Same turns in the same order: the views just take the new contents, and the layout and
    // scroll position stay as they are.
    if (sameIds) {
        for (std::size_t i = 0; i < turns.size(); ++i)
            m_turnViews[i].second->setTurn(turns[i]);
        return;
    }

    // Holds the old views by id while the list is rebuilt. Going from turns A, B to B, C reuses
    // B's view, makes one for C and leaves A's in the map to be deleted at the end.
    std::map<QUuid, PondTurnView *> existing(m_turnViews.begin(), m_turnViews.end());
    for (auto &[id, view] : m_turnViews)
        m_column->removeWidget(view);
    m_turnViews.clear();
    // With both cards shown the turns start at index 2, so the second turn goes to 2 + 1 = 3.
    const int base = (m_welcome ? 1 : 0) + (m_consent ? 1 : 0);
    for (const PondChat::Turn &turn : turns) {
        PondTurnView *view = nullptr;
        if (auto it = existing.find(turn.id); it != existing.end()) {
            view = it->second;
            existing.erase(it);
            view->setTurn(turn);
        } else {
            QPointer<PondChatView> self = this;
            // The turn view receives makeHelp as a callback; null from it means there is no help
            // to show.
            view = new PondTurnView(turn, {}, m_openDocument, [self](QWidget *parent) {
                return self ? self->makeHelp(parent) : nullptr;
            });
        }
        m_column->insertWidget(base + int(m_turnViews.size()), view);
        m_turnViews.emplace_back(turn.id, view);
    }
    for (auto &[id, view] : existing)
        delete view;
    // Runs after the turns are placed with the old cards counted. On a first question the welcome
    // is at 0 and the turn goes to 1; removing the welcome here then moves the turn up to 0.
    updateCards();
    updateTurnInputs();
    updateComposer();
    scrollToEnd();
}

// Refreshes a single turn without touching the layout, which suits answers that arrive in pieces.
// An id without a view is ignored.
void PondChatView::updateTurn(const QUuid &id)
{
    if (!m_chat)
        return;
    for (std::size_t i = 0; i < m_turnViews.size(); ++i) {
        if (m_turnViews[i].first != id)
            continue;
        for (const PondChat::Turn &turn : m_chat->turns()) {
            if (turn.id == id) {
                m_turnViews[i].second->setTurn(turn);
                break;
            }
        }
        // Follows the growing text at the end of the conversation; a change to an earlier turn
        // does not move the reader.
        if (i + 1 == m_turnViews.size())
            scrollToEnd();
        return;
    }
}

void PondChatView::updateTurnInputs()
{
    if (!m_chat)
        return;
    const auto &turns = m_chat->turns();
    const bool answering = m_chat->answering();
    const std::optional<QString> wakingNote = m_chat->answerer() ? m_chat->answerer()->status() : std::nullopt;
    const bool modelWriter = m_writer == PondsModel::Answerer::device || m_writer == PondsModel::Answerer::hosted;
    // Views and turns are paired by index and may differ in number until syncTurns has run, hence
    // both bounds. With three turns and two views, neither view counts as last.
    for (std::size_t i = 0; i < m_turnViews.size() && i < turns.size(); ++i) {
        const PondChat::Turn &turn = turns[i];
        const bool last = i + 1 == turns.size();
        PondTurnView::Inputs inputs;
        inputs.answering = answering && last;
        inputs.writer = m_writer;
        inputs.wakingNote = wakingNote;
        // Another writer is offered for the newest turn alone, once it has failed under a trained
        // model and nothing is being answered.
        if (modelWriter && turn.error && last && !answering) {
            QPointer<PondChatView> self = this;
            const QString question = turn.question;
            inputs.fallback = [self, question] {
                if (self)
                    self->answerWithVeskInstead(question);
            };
        }
        inputs.fallbackSends = m_pond.mode == PondInfo::Mode::local;
        // Of the writers, the device one is the one that runs in the local Ollama.
        inputs.fallbackHelp = m_writer == PondsModel::Answerer::device;
        m_turnViews[i].second->setInputs(std::move(inputs));
    }
}

// Stop and Ask take turns in the same row: Stop shows during an answer, Ask otherwise. New Chat
// joins Ask once there is a turn to forget.
void PondChatView::updateComposer()
{
    const bool answering = m_chat && m_chat->answering();
    const bool hasTurns = m_chat && !m_chat->turns().empty();
    m_stop->setVisible(answering);
    m_newChat->setVisible(!answering && hasTurns);
    m_ask->setVisible(!answering);
    m_ask->setEnabled(!blank(draft()));
}

void PondChatView::send()
{
    // Taken before the field is cleared below.
    const QString text = draft();
    if (PondChat *chat = m_ponds->openChat(m_pond))
        chat->ask(text);
    m_field->clear();
    updateComposer();
}

void PondChatView::answerWithVeskInstead(const QString &question)
{
    // The writer is switched and the view refreshed before the question is asked again, so the new
    // turn starts under the new writer.
    m_ponds->useVeskAnswers(m_pond);
    refreshWriter();
    if (m_chat)
        m_chat->ask(question);
}

// Builds the button that gets Ollama going, according to its state: open it when closed, get it
// when missing. Null means nothing to offer, either because Ollama is running or because there are
// no model lists. The button is a child of the given parent, which owns it.
QWidget *PondChatView::makeHelp(QWidget *parent)
{
    if (!m_models)
        return nullptr;
    QPointer<AnswerModels> models = m_models;
    switch (m_models->ollamaState()) {
    case AnswerModels::OllamaState::running:
        return nullptr;
    case AnswerModels::OllamaState::closed: {
        auto *button = chatButton(QStringLiteral("Open Ollama"), Brand::water50, parent);
        button->setObjectName(QStringLiteral("ollamaHelp"));
        // The button is the connection's context, so the connection ends with it; the guarded
        // pointer covers the model lists going away first.
        connect(button, &QPushButton::clicked, button, [models] {
            if (models)
                models->openOllama();
        });
        return button;
    }
    case AnswerModels::OllamaState::missing: {
        auto *button = chatButton(QStringLiteral("Get Ollama"), Brand::water50, parent);
        button->setObjectName(QStringLiteral("ollamaHelp"));
        connect(button, &QPushButton::clicked, button, [models] {
            if (models)
                models->getOllama();
        });
        return button;
    }
    }
    return nullptr;
}

void PondChatView::scrollToEnd()
{
    if (!m_chat || m_chat->turns().empty())
        return;
    QPointer<QScrollArea> scroll = m_scroll;
    // Waits for the next pass of the event loop so the column can be laid out first. Read right
    // away, the scroll bar's maximum would still be that of the content before the new text.
    QTimer::singleShot(0, this, [scroll] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
}
