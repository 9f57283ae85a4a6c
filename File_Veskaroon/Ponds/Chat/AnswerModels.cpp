#include "File_Veskaroon/Ponds/Chat/AnswerModels.h"

#include "Base/Async.h"

#include <algorithm>

QCoro::Task<void> AnswerModels::refreshOllama(QPointer<AnswerModels> models, std::stop_token token)
{
    if (!models)
        co_return;
    const OllamaClient client = models->ollama();
    std::optional<std::vector<QString>> names;
    bool cancelled = false;
    try {
        names = co_await client.models(token);
    } catch (const Async::Cancelled &) {
        cancelled = true;
    } catch (...) {
        names.reset();
    }
    if (cancelled)
        throw Async::Cancelled();
    if (models)
        models->setOllamaModels(std::move(names));
}

ChatModelLists::ChatModelLists(OllamaClient ollama, QObject *parent) : AnswerModels(parent), m_ollama(std::move(ollama)) {}

void ChatModelLists::setOllamaModels(std::optional<std::vector<QString>> models)
{
    if (models == m_ollamaModels)
        return;
    m_ollamaModels = std::move(models);
    emit changed();
}

std::vector<PondsModel::LocalModel> ChatModelLists::localModels(const PondInfo &) const
{
    std::vector<PondsModel::LocalModel> out;
    if (!m_ollamaModels)
        return out;
    const auto &listed = *m_ollamaModels;
    for (const PondsModel::LocalModel &model : m_trainedLocal) {
        const bool held = std::find(listed.begin(), listed.end(), model.ollamaName) != listed.end()
                       || std::find(listed.begin(), listed.end(), model.ollamaName + QStringLiteral(":latest")) != listed.end();
        if (held)
            out.push_back(model);
    }
    return out;
}

std::vector<PondsModel::HostedModel> ChatModelLists::hostedModels(const PondInfo &) const
{
    return m_hosted;
}

AnswerModels::OllamaState ChatModelLists::ollamaState() const
{
    if (m_ollamaModels)
        return OllamaState::running;
    return m_installed ? OllamaState::closed : OllamaState::missing;
}

QCoro::Task<void> ChatModelLists::refreshTrainedModels(std::stop_token)
{
    ++trainedRefreshes;
    co_return;
}

void ChatModelLists::openOllama()
{
    if (onOpenOllama)
        onOpenOllama();
}

void ChatModelLists::getOllama()
{
    if (onGetOllama)
        onGetOllama();
}

void ChatModelLists::setTrainedLocal(std::vector<PondsModel::LocalModel> models)
{
    if (models == m_trainedLocal)
        return;
    m_trainedLocal = std::move(models);
    emit changed();
}

void ChatModelLists::setHosted(std::vector<PondsModel::HostedModel> models)
{
    if (models == m_hosted)
        return;
    m_hosted = std::move(models);
    emit changed();
}

void ChatModelLists::setOllamaInstalled(bool installed)
{
    if (installed == m_installed)
        return;
    m_installed = installed;
    emit changed();
}
