#pragma once

// The two cards of training in progress: this computer's run for the pond, and the runs the
// account's other computers started.

#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Ponds/Model/ModelTabEnvironment.h"
#include "File_Veskaroon/Ponds/Training/TrainingModel.h"

#include <vector>

class QLabel;
class QProgressBar;
class QVBoxLayout;

class RunCard : public CartoonCard {
    Q_OBJECT
public:
    enum class State { running, failed, finished };

    RunCard(TrainingModel &training, ModelTabEnvironment env, PondInfo pond, TrainingModel::Run run, QWidget *parent = nullptr);
    void setRun(const TrainingModel::Run &run);
    const TrainingModel::Run &run() const { return m_run; }
    static State state(const TrainingModel::Run &run);

private:
    void refresh();
    void confirmStop();

    TrainingModel &m_training;
    ModelTabEnvironment m_env;
    PondInfo m_pond;
    TrainingModel::Run m_run;
    QLabel *m_symbol = nullptr;
    QWidget *m_mascot = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_note = nullptr;
    CartoonButton *m_dismiss = nullptr;
    CartoonButton *m_stop = nullptr;
};

class ElsewhereCard : public CartoonCard {
    Q_OBJECT
public:
    ElsewhereCard(TrainingModel &training, ModelTabEnvironment env, std::vector<VideoJob> jobs, QWidget *parent = nullptr);
    void setJobs(const std::vector<VideoJob> &jobs);
    const std::vector<VideoJob> &jobs() const { return m_jobs; }

private:
    void rebuild();
    void confirmStop(const VideoJob &job);

    TrainingModel &m_training;
    ModelTabEnvironment m_env;
    std::vector<VideoJob> m_jobs;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_layout = nullptr;
};
