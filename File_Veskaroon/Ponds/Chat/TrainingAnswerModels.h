#pragma once

// The chat screen's model lists as the training coordinator has them.

#include "File_Veskaroon/Ponds/Chat/AnswerModels.h"

#include <QPointer>

class TrainingModel;

class TrainingAnswerModels final : public AnswerModels {
    Q_OBJECT
public:
    explicit TrainingAnswerModels(TrainingModel *training, QObject *parent = nullptr);

    const OllamaClient &ollama() const override;
    std::optional<std::vector<QString>> ollamaModels() const override;
    void setOllamaModels(std::optional<std::vector<QString>> models) override;
    std::vector<PondsModel::LocalModel> localModels(const PondInfo &pond) const override;
    std::vector<PondsModel::HostedModel> hostedModels(const PondInfo &pond) const override;
    OllamaState ollamaState() const override;
    QCoro::Task<void> refreshTrainedModels(std::stop_token token) override;
    void openOllama() override;
    void getOllama() override;

private:
    static QCoro::Task<void> loadModels(QPointer<TrainingModel> training);
    static QCoro::Task<void> openOllamaIn(QPointer<TrainingModel> training);

    QPointer<TrainingModel> m_training;
};
