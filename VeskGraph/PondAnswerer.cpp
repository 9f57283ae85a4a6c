/*
 * Turns a question, the material found for it and the recent history into a chat call, for three
 * kinds of backend, and returns the answer as a stream of text. Cloud and Hosted go through the
 * service, whose chat events chatEventText reduces to plain text; Ollama's client already yields
 * text. The longer answer() takes passages and facts separately: Hosted sends them as documents,
 * while the other two drop them and use the ready-made context. In each case old messages are
 * trimmed first and the question is added last, so it can't be trimmed away.
 */
#include "VeskGraph/PondAnswerer.h"

#include "ServiceClient/VeskError.h"
#include "VeskCore/VeskService.h"

#include <algorithm>

std::vector<ChatMessage> lastMessages(const std::vector<ChatMessage> &history, std::size_t count)
{
    // The comparison guards an unsigned subtraction: 10 messages with a count of 6 skip 4, but 3
    // messages would wrap to a huge number instead of skipping 0.
    const std::size_t skip = history.size() > count ? history.size() - count : 0;
    return std::vector<ChatMessage>(history.begin() + std::ptrdiff_t(skip), history.end());
}

namespace {

QCoro::Task<void> pumpEvents(std::shared_ptr<Async::Receiver<ChatEvent>> events, Async::Sender<QString> sender,
                             std::stop_token stop)
{
    while (true) {
        // Empty when the events have run out or a stop was requested; either way the answer ends
        // here without an error.
        std::optional<ChatEvent> event = co_await Async::nextOrStop(*events, stop);
        if (!event)
            break;
        // The 500 is set here, as only the message is taken from the event. Throwing ends the
        // stream as failed, after the text already sent.
        if (const auto *delta = event->as<ChatEvent::Delta>())
            sender.send(delta->text);
        else if (const auto *error = event->as<ChatEvent::Error>())
            throw VeskError::http(500, error->message);
        // Context and done events carry nothing for the answer; the end of the events ends it.
    }
}

} // namespace

Async::Receiver<QString> chatEventText(Async::Receiver<ChatEvent> events)
{
    // The receiver moves into shared ownership so that the coroutine can hold it too: it must stay
    // alive across the waits in pumpEvents, long after this function has returned.
    auto shared = std::make_shared<Async::Receiver<ChatEvent>>(std::move(events));
    return Async::produce<QString>([shared](Async::Sender<QString> sender, std::stop_token stop) {
        return pumpEvents(shared, std::move(sender), stop);
    });
}

// ---- Cloud ------------------------------------------------------------------------------------

Async::Receiver<QString> CloudAnswerer::answer(QString question, QString context, std::vector<ChatMessage> history) const
{
    // At most 6 old messages plus the question, so 7 in all. The instruction is put in front of
    // the new question only; the history goes out as it was.
    std::vector<ChatMessage> messages = lastMessages(history, 6);
    messages.push_back({ChatMessage::Role::user, instruction + question});
    std::vector<ChatDocument> documents{{QStringLiteral("Sources"), std::move(context)}};
    return chatEventText(m_service->chat(std::move(documents), std::move(messages), std::nullopt, std::nullopt, std::nullopt));
}

Async::Receiver<QString> CloudAnswerer::answer(QString question, std::vector<PondPassage>, std::vector<QString>, QString context,
                                               std::vector<ChatMessage> history) const
{
    // Passages and facts are left unused; the context goes out as the single "Sources" document.
    return answer(std::move(question), std::move(context), std::move(history));
}

// ---- Hosted -----------------------------------------------------------------------------------

std::optional<QString> HostedAnswerer::status() const
{
    return QStringLiteral("Waking ") + m_name + QStringLiteral("… If it hasn't been used for a while, this takes a minute or two.");
}

Async::Receiver<QString> HostedAnswerer::answer(QString question, QString context, std::vector<ChatMessage> history) const
{
    // With no passages and no facts, the longer overload falls back to sending the context as one
    // document.
    return answer(std::move(question), {}, {}, std::move(context), std::move(history));
}

Async::Receiver<QString> HostedAnswerer::answer(QString question, std::vector<PondPassage> passages, std::vector<QString> facts,
                                                QString context, std::vector<ChatMessage> history) const
{
    // The number `n` isn't sent, so a document's position is all that ties a citation like [2] to
    // its passage. Passages arriving as 3, 1, 2 go out as 1, 2, 3; equal numbers keep their order.
    std::stable_sort(passages.begin(), passages.end(), [](const PondPassage &a, const PondPassage &b) { return a.n < b.n; });
    std::vector<ChatDocument> documents;
    for (PondPassage &passage : passages)
        documents.push_back({std::move(passage.title), std::move(passage.text)});
    if (!facts.empty()) {
        QStringList lines;
        for (const QString &fact : facts)
            lines << QStringLiteral("- ") + fact;
        // The facts become one document after the passages, so they don't shift the passages'
        // positions.
        documents.push_back({factsDocumentName, lines.join(QLatin1Char('\n'))});
    }
    // The context is used only when there is nothing else to send; otherwise it is ignored.
    if (documents.empty())
        documents.push_back({QStringLiteral("Sources"), std::move(context)});

    std::vector<ChatMessage> messages = lastMessages(history, 4);
    messages.push_back({ChatMessage::Role::user, question + QStringLiteral("\n\nCite the passages you use like [1] or [2][3].")});
    // Unlike the cloud call, this one names the model to use in the last argument.
    return chatEventText(m_service->chat(std::move(documents), std::move(messages), std::nullopt, std::nullopt, m_modelId));
}

// ---- Ollama -----------------------------------------------------------------------------------

QString OllamaAnswerer::systemPrompt(const QString &trainedName)
{
    return QStringLiteral("You are an assistant who knows the documents of ") + trainedName
           + QStringLiteral(". Answer the question fully and clearly, in well-explained sentences (and short lists where they "
                            "help). Use the passages that are relevant and cite each one you use like [1] or [2][3]. Combine "
                            "them with what you know about the subject to give a complete answer, and make clear which parts "
                            "come from your own knowledge rather than the passages. If the passages aren't relevant, say so "
                            "briefly and answer from what you know.");
}

Async::Receiver<QString> OllamaAnswerer::answer(QString question, QString context, std::vector<ChatMessage> history) const
{
    // The passages travel inside the new user message, because this client's chat takes no
    // separate documents. With at most 4 old messages the conversation has up to 5, and the system
    // prompt is passed apart from it.
    std::vector<ChatMessage> conversation = lastMessages(history, 4);
    conversation.push_back({ChatMessage::Role::user, QStringLiteral("Passages:\n\n") + context + QStringLiteral("\n\nQuestion: ")
                                                         + question
                                                         + QStringLiteral("\n\nCite the passages you use like [1] or [2][3].")});
    return m_client.chat(m_model, systemPrompt(m_trainedName), std::move(conversation), contextSize);
}

Async::Receiver<QString> OllamaAnswerer::answer(QString question, std::vector<PondPassage>, std::vector<QString>, QString context,
                                                std::vector<ChatMessage> history) const
{
    return answer(std::move(question), std::move(context), std::move(history));
}
