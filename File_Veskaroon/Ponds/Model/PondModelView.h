#pragma once

// The page under the pond screen's "Model" tab: what training a model on the pond means, whether
// the pond holds enough text, the service's estimate and the button to the train sheet; the
// pond's run, the runs started on other computers, the pond's trained models and the account's
// others. It keeps no training state: it reads the training coordinator and calls it.
//
// Made anew for each pond and each visit of the tab; from its construction it works out the
// pond's training set and estimate, reloads the models when the application becomes active and
// looks at the jobs elsewhere every 30 seconds, until it goes away.

#include "File_Veskaroon/Ponds/Model/ModelTabEnvironment.h"
#include "File_Veskaroon/Ponds/Training/TrainingModel.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <map>
#include <optional>
#include <stop_token>

class CartoonButton;
class Chip;
class ElsewhereCard;
class ModelCard;
class PondIngestor;
class QCheckBox;
class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;
class RunCard;
class TrainSheet;

class PondModelView : public QScrollArea {
    Q_OBJECT
public:
    PondModelView(TrainingModel &training, PondInfo pond, ModelTabEnvironment env = {}, QWidget *parent = nullptr);
    ~PondModelView() override;

    // How the train sheet is shown; default: as a modal dialog. Tests answer in its place.
    void setSheetPresenter(std::function<void(TrainSheet &)> present) { m_presentSheet = std::move(present); }

    const std::optional<TrainingSet::Summary> &summary() const { return m_summary; }
    const std::optional<FinetuneEstimate> &estimate() const { return m_estimate; }
    bool recordings() const { return m_recordings; }
    bool confirming() const { return m_confirming; }
    // Whether the pond is still reading its documents.
    bool reading() const;
    // The model cards on the page, the pond's own first.
    std::vector<ModelCard *> modelCards() const;
    // What the page says of the search model: empty while it serves or is being fetched.
    QString searchModelText() const;

private:
    void buildIntro();
    void buildTrainingCard();
    void buildModelsSection();
    void buildSearchModelCard();
    void showSearchModel();
    void refresh();
    void refreshTrainingCard();
    void refreshModels();
    void startTrainingSetTask();
    void presentSheet();
    void setRecordings(bool on);

    static QCoro::Task<void> trainingSetTask(QPointer<PondModelView> self, QPointer<TrainingModel> training, PondInfo pond,
                                             bool recordings, quint64 generation);
    static QCoro::Task<void> elsewhereTask(QPointer<TrainingModel> training, std::chrono::milliseconds interval,
                                           std::stop_token token);

    TrainingModel &m_training;
    const PondInfo m_pond;
    const ModelTabEnvironment m_env;
    std::function<void(TrainSheet &)> m_presentSheet;
    QPointer<PondIngestor> m_ingestor;

    // The page's own state.
    bool m_recordings = false;
    std::optional<TrainingSet::Summary> m_summary;
    std::optional<FinetuneEstimate> m_estimate;
    bool m_estimating = false; // an estimate for the current summary is on its way
    bool m_confirming = false;
    quint64 m_generation = 0;
    std::stop_source m_stop;

    QVBoxLayout *m_column = nullptr;
    RunCard *m_runCard = nullptr;
    ElsewhereCard *m_elsewhereCard = nullptr;
    QWidget *m_trainingBlock = nullptr; // the intro and the training card
    QVBoxLayout *m_trainingBlockLayout = nullptr;
    QWidget *m_trainAnother = nullptr;
    QToolButton *m_trainAnotherToggle = nullptr;
    QWidget *m_trainAnotherContent = nullptr;
    QVBoxLayout *m_trainAnotherLayout = nullptr;

    // Training card.
    QProgressBar *m_spinner = nullptr;
    QWidget *m_readiness = nullptr;
    QLabel *m_sizeLine = nullptr;
    QProgressBar *m_fullness = nullptr;
    Chip *m_verdict = nullptr;
    QLabel *m_leftOut = nullptr;
    QWidget *m_recordingsRow = nullptr;
    QCheckBox *m_recordingsBox = nullptr;
    QLabel *m_recordingsLabel = nullptr;
    QWidget *m_trainRow = nullptr;
    QLabel *m_duration = nullptr;
    CartoonButton *m_trainButton = nullptr;
    QLabel *m_message = nullptr;

    // Why the search model can't serve, above everything else while it can't.
    QWidget *m_searchModelCard = nullptr;
    QLabel *m_searchModelText = nullptr;

    // Models section.
    QWidget *m_modelsSection = nullptr;
    QLabel *m_ownHeading = nullptr;
    QVBoxLayout *m_ownLayout = nullptr;
    QWidget *m_othersGroup = nullptr;
    QToolButton *m_othersToggle = nullptr;
    QWidget *m_othersContent = nullptr;
    QVBoxLayout *m_othersLayout = nullptr;
    QLabel *m_modelsError = nullptr;
    std::map<QString, ModelCard *> m_cards;
};
