#pragma once

// The card of one trained model: what it is, its scorecard, whether the service hosts it, its
// files, and deleting it.

#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Ponds/Model/ModelTabEnvironment.h"
#include "ServiceClient/ModelRecords.h"

#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;
class TrainingModel;

// One tally of the test as two chips; hidden when the tally is incomplete.
class ScoreRow : public QWidget {
    Q_OBJECT
public:
    ScoreRow(const QString &label, const TrainedModel::Tally &tally, const QString &help, QWidget *parent = nullptr);
};

// Whether the service hosts the model, with the button to its web page.
class HostingRow : public QWidget {
    Q_OBJECT
public:
    HostingRow(const TrainedModel &trained, const ModelTabEnvironment &env, QWidget *parent = nullptr);
};

class ModelCard : public CartoonCard {
    Q_OBJECT
public:
    ModelCard(TrainingModel &training, ModelTabEnvironment env, TrainedModel trained, QWidget *parent = nullptr);

    const TrainedModel &trained() const { return m_trained; }
    // Shows a newer value of the same model.
    void setTrained(const TrainedModel &trained);
    const std::optional<QString> &deleteError() const { return m_deleteError; }

private:
    void build();
    void confirmDelete();
    void showDeleteError(const QString &message);

    TrainingModel &m_training;
    ModelTabEnvironment m_env;
    TrainedModel m_trained;
    std::optional<QString> m_deleteError;
    QWidget *m_content = nullptr;
    QLabel *m_deleteErrorLabel = nullptr;
    QVBoxLayout *m_layout = nullptr;
};
