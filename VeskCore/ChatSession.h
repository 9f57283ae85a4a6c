#pragma once

// One conversation with the service about a fixed set of documents: the questions asked, the
// answers as they stream in, and the history and compaction state the service needs to go on.
// Lives on the main thread; a new conversation is a new ChatSession.

#include "Base/Async.h"
#include "ServiceClient/ChatStream.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

class VeskService;

class ChatSession : public QObject {
    Q_OBJECT
public:
    // One entry of the conversation as shown: a question, or an answer as far as it has arrived.
    struct Turn {
        QUuid id;
        ChatMessage::Role role = ChatMessage::Role::user;
        QString text;
        bool operator==(const Turn &) const = default;
    };

    static inline const QString cutShortMessage = QStringLiteral("The vesk ran out of breath: this answer was cut short.");

    ChatSession(std::shared_ptr<VeskService> service, std::vector<ChatDocument> documents, QObject *parent = nullptr);
    ~ChatSession() override;

    const std::vector<ChatDocument> &documents() const { return m_documents; }
    const std::vector<Turn> &turns() const { return m_turns; }
    bool answering() const { return m_answering; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &conversationSummary() const { return m_conversationSummary; }
    const std::optional<QString> &continuationToken() const { return m_continuationToken; }
    const std::vector<ChatMessage> &messages() const { return m_messages; }

    // Asks a question; returns at once, the answer arrives through the fields. A blank question, or
    // one sent while an answer is still coming, is dropped.
    void send(const QString &question);
    // Stops the answer under way; what has arrived of it stays.
    void cancel();

signals:
    // A turn was added or removed, or a turn's text changed.
    void turnsChanged();
    // The text of one turn grew; turnsChanged follows as well.
    void turnTextChanged(QUuid id);
    void answeringChanged(bool answering);
    void errorChanged();
    void conversationSummaryChanged();
    void continuationTokenChanged();
    void messagesChanged();

private:
    static QCoro::Task<void> answer(QPointer<ChatSession> self, quint64 exchange, std::shared_ptr<VeskService> service,
                                    std::vector<ChatDocument> documents, std::vector<ChatMessage> messages,
                                    std::optional<QString> summary, std::optional<QString> token, std::stop_token stop);

    // The session is still there and still on the same question.
    static bool current(const QPointer<ChatSession> &self, quint64 exchange);

    void setAnswering(bool answering);
    void setError(std::optional<QString> error);
    void setLastTurnText(const QString &text);
    void applyContext(const ChatEvent::Context &context);
    void appendMessage(ChatMessage message);
    void dropUnansweredExchange();

    std::shared_ptr<VeskService> m_service;
    std::vector<ChatDocument> m_documents;
    std::vector<Turn> m_turns;
    bool m_answering = false;
    std::optional<QString> m_error;
    std::optional<QString> m_conversationSummary;
    std::optional<QString> m_continuationToken;
    std::vector<ChatMessage> m_messages;
    Async::TaskHandle *m_task = nullptr;
    quint64 m_exchange = 0;
};
