#include "VeskCore/ChatSession.h"

#include "Base/Error.h"
#include "Base/Text.h"
#include "VeskCore/VeskService.h"


ChatSession::ChatSession(std::shared_ptr<VeskService> service, std::vector<ChatDocument> documents, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_documents(std::move(documents)), m_task(new Async::TaskHandle(this))
{
}

// The task handle goes with the session and stops a running answer, which then ends quietly.
ChatSession::~ChatSession() = default;

void ChatSession::send(const QString &rawQuestion)
{
    const QString question = Text::trimmedWhitespaceAndNewlines(rawQuestion);
    if (question.isEmpty() || m_answering)
        return;

    setError(std::nullopt);
    m_turns.push_back({QUuid::createUuid(), ChatMessage::Role::user, question});
    m_messages.push_back({ChatMessage::Role::user, question});
    m_turns.push_back({QUuid::createUuid(), ChatMessage::Role::assistant, QString()});
    emit turnsChanged();
    emit messagesChanged();
    setAnswering(true);

    const quint64 exchange = ++m_exchange;
    QPointer<ChatSession> self(this);
    auto service = m_service;
    auto documents = m_documents;
    auto messages = m_messages;
    auto summary = m_conversationSummary;
    auto token = m_continuationToken;
    Async::TaskHandle::Body body = [self, exchange, service, documents, messages, summary,
                                    token](std::stop_token stop) {
        return answer(self, exchange, service, documents, messages, summary, token, stop);
    };
    m_task->start(std::move(body));
}

void ChatSession::cancel()
{
    m_task->cancel();
}

bool ChatSession::current(const QPointer<ChatSession> &self, quint64 exchange)
{
    return self && self->m_exchange == exchange;
}

QCoro::Task<void> ChatSession::answer(QPointer<ChatSession> self, quint64 exchange, std::shared_ptr<VeskService> service,
                                      std::vector<ChatDocument> documents, std::vector<ChatMessage> messages,
                                      std::optional<QString> summary, std::optional<QString> token, std::stop_token stop)
{
    QString answer;
    enum class Ending { finished, cancelled, failed } ending = Ending::finished;
    QString failure;
    try {
        Async::Receiver<ChatEvent> events =
            service->chat(std::move(documents), std::move(messages), std::move(summary), std::move(token), std::nullopt);
        while (true) {
            std::optional<ChatEvent> event = co_await Async::nextOrStop(events, stop);
            if (!current(self, exchange))
                co_return;
            if (!event)
                break;
            if (const auto *delta = event->as<ChatEvent::Delta>()) {
                answer += delta->text;
                self->setLastTurnText(answer);
            } else if (const auto *context = event->as<ChatEvent::Context>()) {
                self->applyContext(*context);
            } else if (const auto *done = event->as<ChatEvent::Done>()) {
                if (done->finishReason == QStringLiteral("length"))
                    self->setError(cutShortMessage);
            } else if (const auto *error = event->as<ChatEvent::Error>()) {
                self->setError(error->message);
            }
        }
    } catch (const Async::Cancelled &) {
        ending = Ending::cancelled;
    } catch (...) {
        ending = Ending::failed;
        failure = describeCurrentException();
    }
    if (!current(self, exchange))
        co_return;

    switch (ending) {
    case Ending::finished:
        if (answer.isEmpty())
            self->dropUnansweredExchange();
        else
            self->appendMessage({ChatMessage::Role::assistant, answer});
        break;
    case Ending::cancelled:
        // What has arrived is kept, even nothing, so the history alternates as the service expects.
        self->appendMessage({ChatMessage::Role::assistant, answer});
        break;
    case Ending::failed:
        self->setError(failure);
        self->dropUnansweredExchange();
        break;
    }
    self->setAnswering(false);
}

void ChatSession::setAnswering(bool answering)
{
    if (m_answering == answering)
        return;
    m_answering = answering;
    emit answeringChanged(answering);
}

void ChatSession::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void ChatSession::setLastTurnText(const QString &text)
{
    if (m_turns.empty() || m_turns.back().text == text)
        return;
    m_turns.back().text = text;
    const QUuid id = m_turns.back().id;
    emit turnTextChanged(id);
    emit turnsChanged();
}

void ChatSession::applyContext(const ChatEvent::Context &context)
{
    std::optional<QString> summary;
    if (!context.summary.isEmpty())
        summary = context.summary;
    if (m_conversationSummary != summary) {
        m_conversationSummary = std::move(summary);
        emit conversationSummaryChanged();
    }
    if (!context.continuationToken.isEmpty() && m_continuationToken != context.continuationToken) {
        m_continuationToken = context.continuationToken;
        emit continuationTokenChanged();
    }
    if (context.compactedMessages > 0 && !m_messages.empty()) {
        const auto drop = std::min<qint64>(context.compactedMessages, qint64(m_messages.size()));
        m_messages.erase(m_messages.begin(), m_messages.begin() + drop);
        emit messagesChanged();
    }
}

void ChatSession::appendMessage(ChatMessage message)
{
    m_messages.push_back(std::move(message));
    emit messagesChanged();
}

void ChatSession::dropUnansweredExchange()
{
    if (!m_turns.empty() && m_turns.back().role == ChatMessage::Role::assistant && m_turns.back().text.isEmpty()) {
        m_turns.pop_back();
        emit turnsChanged();
    }
    if (!m_messages.empty() && m_messages.back().role == ChatMessage::Role::user) {
        m_messages.pop_back();
        emit messagesChanged();
    }
}
