#pragma once

// The dialog in which the user names a model, chooses the masking and what the service keeps,
// consents to the upload and starts training on one pond. Starting registers the run with the
// training coordinator and closes; the run card shows the rest.

#include "File_Veskaroon/Ponds/Training/TrainingModel.h"

#include <QDialog>

class CartoonButton;
class QCheckBox;
class QLabel;
class QLineEdit;

class TrainSheet : public QDialog {
    Q_OBJECT
public:
    TrainSheet(TrainingModel &training, PondInfo pond, TrainingSet::Summary summary, FinetuneEstimate estimate, bool recordings,
               QWidget *parent = nullptr);

    // Registers the run (unless one runs for the pond or its store does not open) and closes.
    void startTraining();

    QLineEdit *nameField() const { return m_name; }
    QCheckBox *maskBox() const { return m_maskBox; }
    QCheckBox *namesBox() const { return m_namesBox; }
    QCheckBox *keepBox() const { return m_keepBox; }
    QCheckBox *notifyBox() const { return m_notifyBox; }
    QCheckBox *consentBox() const { return m_consentBox; }
    QLabel *maskingHelpLabel() const { return m_maskingHelp; }
    CartoonButton *startButton() const { return m_start; }
    CartoonButton *cancelButton() const { return m_cancel; }

private:
    void refresh();

    TrainingModel &m_training;
    const PondInfo m_pond;
    const TrainingSet::Summary m_summary;
    const FinetuneEstimate m_estimate;
    const bool m_recordings;
    // The sheet's own choices.
    bool m_mask = true;
    bool m_names = false;

    QLineEdit *m_name = nullptr;
    QCheckBox *m_maskBox = nullptr;
    QCheckBox *m_namesBox = nullptr;
    QLabel *m_maskingHelp = nullptr;
    QCheckBox *m_keepBox = nullptr;
    QCheckBox *m_notifyBox = nullptr;
    QCheckBox *m_consentBox = nullptr;
    CartoonButton *m_cancel = nullptr;
    CartoonButton *m_start = nullptr;
};
