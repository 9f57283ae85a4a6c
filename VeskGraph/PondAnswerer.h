#pragma once

// Who writes a pond chat's answers: the cloud service's chat, a hosted trained model, or a local
// Ollama model. The chat hands over the question, the numbered passages, the graph facts, the
// assembled context text and the recent history, and appends the text that streams back.

#include "Base/Async.h"
#include "ServiceClient/ChatStream.h"
#include "VeskGraph/OllamaClient.h"

#include <QString>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class VeskService;

// One numbered passage handed to an answerer.
struct PondPassage {
    int n = 0;     // the number cited in answers, as in "[3]"
    QString title; // the document's title, then ", page " and the page when the passage has one
    QString text;

    bool operator==(const PondPassage &) const = default;
};

class PondAnswerer {
public:
    virtual ~PondAnswerer() = default;

    // The most characters of context text (as the user counts them) the answerer accepts.
    virtual int contextBudget() const = 0;
    // A note for the user while the answer is awaited.
    virtual std::optional<QString> status() const = 0;
    // Both return the stream at once; every failure arrives through it. Dropping the stream
    // cancels the request behind it.
    virtual Async::Receiver<QString> answer(QString question, QString context, std::vector<ChatMessage> history) const = 0;
    virtual Async::Receiver<QString> answer(QString question, std::vector<PondPassage> passages, std::vector<QString> facts,
                                            QString context, std::vector<ChatMessage> history) const = 0;
};

// Answers through the service's chat without naming a model, from the context text alone.
class CloudAnswerer final : public PondAnswerer {
public:
    static inline const QString instruction = QStringLiteral(
        "You answer questions about the user's own documents, using only the numbered sources given. Cite the sources you "
        "use like [1] or [2][3] right after the sentence they support. If the sources don't answer the question, say so "
        "plainly; never guess or use outside knowledge. Be concise.\n\nQuestion: ");

    explicit CloudAnswerer(std::shared_ptr<VeskService> service) : m_service(std::move(service)) {}

    int contextBudget() const override { return 60000; }
    std::optional<QString> status() const override { return std::nullopt; }
    Async::Receiver<QString> answer(QString question, QString context, std::vector<ChatMessage> history) const override;
    Async::Receiver<QString> answer(QString question, std::vector<PondPassage> passages, std::vector<QString> facts,
                                    QString context, std::vector<ChatMessage> history) const override;

    const std::shared_ptr<VeskService> &service() const { return m_service; }

private:
    std::shared_ptr<VeskService> m_service;
};

// Answers through the service's chat with a model the user trained and had hosted; each passage
// and the graph facts go as documents of their own.
class HostedAnswerer final : public PondAnswerer {
public:
    static inline const QString factsDocumentName = QStringLiteral("What the pond's graph knows");

    HostedAnswerer(std::shared_ptr<VeskService> service, QString modelId, QString name)
        : m_service(std::move(service)), m_modelId(std::move(modelId)), m_name(std::move(name))
    {
    }

    int contextBudget() const override { return 36000; }
    // "Waking <name>… If it hasn't been used for a while, this takes a minute or two."
    std::optional<QString> status() const override;
    Async::Receiver<QString> answer(QString question, QString context, std::vector<ChatMessage> history) const override;
    Async::Receiver<QString> answer(QString question, std::vector<PondPassage> passages, std::vector<QString> facts,
                                    QString context, std::vector<ChatMessage> history) const override;

    const std::shared_ptr<VeskService> &service() const { return m_service; }
    const QString &modelId() const { return m_modelId; }
    const QString &name() const { return m_name; }

private:
    std::shared_ptr<VeskService> m_service;
    QString m_modelId;
    QString m_name;
};

// Answers through a model on the local Ollama server, from the context text alone.
class OllamaAnswerer final : public PondAnswerer {
public:
    static constexpr int contextSize = 8192;

    OllamaAnswerer(OllamaClient client, QString model, QString trainedName)
        : m_client(std::move(client)), m_model(std::move(model)), m_trainedName(std::move(trainedName))
    {
    }

    int contextBudget() const override { return 16000; }
    std::optional<QString> status() const override { return std::nullopt; }
    Async::Receiver<QString> answer(QString question, QString context, std::vector<ChatMessage> history) const override;
    Async::Receiver<QString> answer(QString question, std::vector<PondPassage> passages, std::vector<QString> facts,
                                    QString context, std::vector<ChatMessage> history) const override;

    // The system prompt naming the owner of the documents.
    static QString systemPrompt(const QString &trainedName);

    const OllamaClient &client() const { return m_client; }
    const QString &model() const { return m_model; }
    const QString &trainedName() const { return m_trainedName; }

private:
    OllamaClient m_client;
    QString m_model;
    QString m_trainedName;
};

// The service's chat events as answer text: deltas are handed on, an error event ends the text
// with VeskError::http(500, its text), context and done events are passed over, and the end or
// failure of the events ends the text alike. Dropping the text stream drops the events.
Async::Receiver<QString> chatEventText(Async::Receiver<ChatEvent> events);

// The last `count` items of the list (all of them when there are fewer), in their order.
std::vector<ChatMessage> lastMessages(const std::vector<ChatMessage> &history, std::size_t count);

