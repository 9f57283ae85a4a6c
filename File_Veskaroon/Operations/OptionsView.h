#pragma once

// The panel of the batch's options. It keeps no option of its own: every control reads and writes
// a property of the batch, and follows the batch when the property changes elsewhere. Which groups
// show follows the selected operations; with none that has options, a one-line hint shows instead.

#include "VeskCore/Batch.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class WordListEditor;

class OptionsView : public QWidget {
    Q_OBJECT
public:
    explicit OptionsView(Batch &batch, QWidget *parent = nullptr);

    // The sections, in order: "Personal data", "Redaction", "Sharing", "Summaries", "Chunks".
    QGroupBox *personalData() const { return m_personalData; }
    QGroupBox *redaction() const { return m_redaction; }
    QGroupBox *sharing() const { return m_sharing; }
    QGroupBox *summaries() const { return m_summaries; }
    QGroupBox *chunks() const { return m_chunks; }
    QLabel *hint() const { return m_hint; }

    QComboBox *lookFor() const { return m_lookFor; }
    QCheckBox *faces() const { return m_faces; }
    WordListEditor *includeWords() const { return m_includeWords; }
    WordListEditor *keepWords() const { return m_keepWords; }
    QComboBox *coverFacesWith() const { return m_coverFaces; }
    QComboBox *speech() const { return m_speech; }
    QComboBox *linkSinksAfter() const { return m_expiry; }
    QComboBox *downloadsAllowed() const { return m_downloads; }
    QComboBox *shareSource() const { return m_shareSource; }
    QComboBox *length() const { return m_length; }
    QCheckBox *combine() const { return m_combine; }
    QCheckBox *enrich() const { return m_enrich; }
    QSpinBox *windowStepper() const { return m_window; }
    QLabel *windowLabel() const { return m_windowLabel; }

    // The stepper's label: "Read 2 chunks either side".
    static QString windowText(int window);

private:
    void showSections();
    void readBatch();

    QPointer<Batch> m_batch;
    QGroupBox *m_personalData;
    QGroupBox *m_redaction;
    QGroupBox *m_sharing;
    QGroupBox *m_summaries;
    QGroupBox *m_chunks;
    QLabel *m_hint;

    QComboBox *m_lookFor;
    QCheckBox *m_faces;
    WordListEditor *m_includeWords;
    WordListEditor *m_keepWords;
    QWidget *m_coverFacesRow;
    QComboBox *m_coverFaces;
    QComboBox *m_speech;
    QComboBox *m_expiry;
    QComboBox *m_downloads;
    QWidget *m_shareSourceRow;
    QComboBox *m_shareSource;
    QComboBox *m_length;
    QCheckBox *m_combine;
    QCheckBox *m_enrich;
    QWidget *m_windowRow;
    QLabel *m_windowLabel;
    QSpinBox *m_window;
};
