#pragma once

// What the chat screen needs of the training coordinator: the models the local Ollama server
// lists, the user's trained models that can write a pond's answers (locally or hosted), whether
// Ollama runs, and the ways to open or get it. The training coordinator stands behind it in the
// application; `ChatModelLists` is a plain implementation over given lists.

#include "File_Veskaroon/Ponds/PondsModel.h"
#include "VeskGraph/OllamaClient.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

class AnswerModels : public QObject {
    Q_OBJECT
public:
    enum class OllamaState {
        running, // Ollama answered with its model list
        closed,  // installed, but the server does not answer
        missing, // not installed
    };

    using QObject::QObject;

    // The client of the local Ollama server.
    virtual const OllamaClient &ollama() const = 0;
    // The model names Ollama last reported; none when it did not answer.
    virtual std::optional<std::vector<QString>> ollamaModels() const = 0;
    // Emits `changed` only when the value changes.
    virtual void setOllamaModels(std::optional<std::vector<QString>> models) = 0;
    // The trained models that Ollama holds, the pond's own first; empty while Ollama gives no list.
    virtual std::vector<PondsModel::LocalModel> localModels(const PondInfo &pond) const = 0;
    // The trained models hosted now, the pond's own first.
    virtual std::vector<PondsModel::HostedModel> hostedModels(const PondInfo &pond) const = 0;
    virtual OllamaState ollamaState() const = 0;
    // Fetches the account's trained models again; a failure is kept for the model tab, never thrown.
    virtual QCoro::Task<void> refreshTrainedModels(std::stop_token token) = 0;
    // Launches Ollama and waits for its model list (or opens the download page when it is missing).
    virtual void openOllama() = 0;
    // Opens Ollama's download page in the browser.
    virtual void getOllama() = 0;

    // Asks Ollama for its models and stores them (none when it does not answer). Never throws but
    // Async::Cancelled.
    static QCoro::Task<void> refreshOllama(QPointer<AnswerModels> models, std::stop_token token);

signals:
    // Any of the lists or the Ollama state changed.
    void changed();
};

// Over lists handed in: the trained models that could run locally (offered once Ollama lists
// them, also with ":latest" appended) and those hosted now.
class ChatModelLists final : public AnswerModels {
    Q_OBJECT
public:
    explicit ChatModelLists(OllamaClient ollama, QObject *parent = nullptr);

    const OllamaClient &ollama() const override { return m_ollama; }
    std::optional<std::vector<QString>> ollamaModels() const override { return m_ollamaModels; }
    void setOllamaModels(std::optional<std::vector<QString>> models) override;
    std::vector<PondsModel::LocalModel> localModels(const PondInfo &pond) const override;
    std::vector<PondsModel::HostedModel> hostedModels(const PondInfo &pond) const override;
    OllamaState ollamaState() const override;
    QCoro::Task<void> refreshTrainedModels(std::stop_token token) override;
    void openOllama() override;
    void getOllama() override;

    // The trained models by their Ollama names, whether Ollama holds them or not.
    void setTrainedLocal(std::vector<PondsModel::LocalModel> models);
    void setHosted(std::vector<PondsModel::HostedModel> models);
    void setOllamaInstalled(bool installed);
    // Called by openOllama and getOllama (tests record them); by default nothing happens.
    std::function<void()> onOpenOllama;
    std::function<void()> onGetOllama;
    int trainedRefreshes = 0;

private:
    OllamaClient m_ollama;
    std::optional<std::vector<QString>> m_ollamaModels;
    std::vector<PondsModel::LocalModel> m_trainedLocal;
    std::vector<PondsModel::HostedModel> m_hosted;
    bool m_installed = false;
};
