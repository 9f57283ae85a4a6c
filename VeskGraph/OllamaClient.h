#pragma once

#include "Base/Async.h"
#include "Base/Error.h"
#include "ServiceClient/ChatStream.h"
#include "ServiceClient/Transfer.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The client of a local Ollama server: its installed models, adding a downloaded model file, and
// chatting with a model (thinking text removed from the answer).
class OllamaClient {
public:
    class Failure : public Error {
    public:
        enum class Kind { refused, notRunning };
        static Failure refused(QString text) { return Failure(Kind::refused, std::move(text)); }
        static Failure notRunning() { return Failure(Kind::notRunning, {}); }
        Kind kind() const { return m_kind; }
        QString text() const { return m_text; }
        QString description() const override;
        bool operator==(const Failure &other) const { return m_kind == other.m_kind && m_text == other.m_text; }

    private:
        Failure(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
        Kind m_kind;
        QString m_text;
    };

    // http://127.0.0.1:11434
    static QUrl defaultBaseURL();

    OllamaClient(QUrl baseURL, QNetworkAccessManager *manager);

    QCoro::Task<std::vector<QString>> models(std::stop_token token = {}) const;
    // Uploads the file as a blob unless Ollama holds it already, then creates the model from it.
    // `progress` gets fractions from 0 to 1.
    QCoro::Task<void> createModel(QString file, QString sha256Hex, QString name, std::function<void(double)> progress,
                                  std::stop_token token = {}) const;
    // The answer as visible text pieces; a refusal or a lost server ends the stream.
    Async::Receiver<QString> chat(QString model, std::optional<QString> systemPrompt, std::vector<ChatMessage> conversation,
                                  int contextSize) const;

    // Removes thinking text ("<think>" … "</think>") from one piece; `thinking` carries over.
    static QString removeThinking(const QString &content, bool &thinking);

    const QUrl &baseURL() const { return m_baseURL; }

private:
    HttpRequest request(const QString &path, QByteArray method) const;
    HttpSession session(std::chrono::seconds timeout) const;

    QUrl m_baseURL;
    QNetworkAccessManager *m_manager;
};
