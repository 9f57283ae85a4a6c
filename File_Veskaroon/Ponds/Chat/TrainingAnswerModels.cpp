#include "File_Veskaroon/Ponds/Chat/TrainingAnswerModels.h"

#include "File_Veskaroon/Ponds/Training/TrainingModel.h"

TrainingAnswerModels::TrainingAnswerModels(TrainingModel *training, QObject *parent) : AnswerModels(parent), m_training(training)
{
    for (auto signal : {&TrainingModel::ollamaModelsChanged, &TrainingModel::modelsChanged})
        connect(training, signal, this, &AnswerModels::changed);
}

const OllamaClient &TrainingAnswerModels::ollama() const
{
    return m_training->ollama();
}

std::optional<std::vector<QString>> TrainingAnswerModels::ollamaModels() const
{
    return m_training ? m_training->ollamaModels() : std::nullopt;
}

void TrainingAnswerModels::setOllamaModels(std::optional<std::vector<QString>> models)
{
    if (m_training)
        m_training->setOllamaModels(std::move(models));
}

std::vector<PondsModel::LocalModel> TrainingAnswerModels::localModels(const PondInfo &pond) const
{
    std::vector<PondsModel::LocalModel> out;
    if (m_training) {
        for (auto &[ollamaName, name] : m_training->localModels(pond))
            out.push_back({ollamaName, name});
    }
    return out;
}

std::vector<PondsModel::HostedModel> TrainingAnswerModels::hostedModels(const PondInfo &pond) const
{
    std::vector<PondsModel::HostedModel> out;
    if (m_training) {
        for (auto &[id, name] : m_training->hostedModels(pond))
            out.push_back({id, name});
    }
    return out;
}

AnswerModels::OllamaState TrainingAnswerModels::ollamaState() const
{
    if (!m_training)
        return OllamaState::missing;
    switch (m_training->ollamaState().kind) {
    case TrainingModel::OllamaState::Kind::running:
        return OllamaState::running;
    case TrainingModel::OllamaState::Kind::closed:
        return OllamaState::closed;
    case TrainingModel::OllamaState::Kind::missing:
        return OllamaState::missing;
    }
    return OllamaState::missing;
}

QCoro::Task<void> TrainingAnswerModels::loadModels(QPointer<TrainingModel> training)
{
    if (training)
        co_await training->loadModels();
}

QCoro::Task<void> TrainingAnswerModels::refreshTrainedModels(std::stop_token)
{
    return loadModels(m_training);
}

QCoro::Task<void> TrainingAnswerModels::openOllamaIn(QPointer<TrainingModel> training)
{
    if (training)
        co_await training->openOllama();
}

void TrainingAnswerModels::openOllama()
{
    Async::detach(openOllamaIn(m_training));
}

// The coordinator opens the download page when Ollama is not installed.
void TrainingAnswerModels::getOllama()
{
    Async::detach(openOllamaIn(m_training));
}
