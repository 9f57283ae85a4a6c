#pragma once

// The editor of one RunOptions value: the sections "Personal data" and "Summaries and links".
// Every control writes straight into the value and announces it; whoever owns the value stores
// it. The download limit has no control and is kept as it is.

#include "VeskCore/RunOptions.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class WordListEditor;

class RunOptionsSection : public QWidget {
    Q_OBJECT
public:
    explicit RunOptionsSection(const RunOptions &options = {}, QWidget *parent = nullptr);

    const RunOptions &options() const { return m_options; }
    // Shows a value given from outside; emits nothing.
    void setOptions(const RunOptions &options);

    QGroupBox *personalData() const { return m_personal; }
    QGroupBox *summariesAndLinks() const { return m_summaries; }
    QComboBox *lookFor() const { return m_lookFor; }
    QCheckBox *faces() const { return m_faces; }
    QComboBox *coverFacesWith() const { return m_imageStyle; }
    // Whether the "Cover faces with" row is shown (only while faces are on).
    bool coverFacesWithShown() const;
    QComboBox *speech() const { return m_audioMode; }
    WordListEditor *includeWords() const { return m_include; }
    WordListEditor *keepWords() const { return m_keep; }
    QComboBox *summaryLength() const { return m_summaryLength; }
    QComboBox *linksSinkAfter() const { return m_shareExpiry; }

signals:
    void optionsChanged(const RunOptions &options);

private:
    void showOptions();
    void change(const std::function<void(RunOptions &)> &edit);

    RunOptions m_options;
    QGroupBox *m_personal;
    QGroupBox *m_summaries;
    QFormLayout *m_personalForm;
    QComboBox *m_lookFor;
    QCheckBox *m_faces;
    QComboBox *m_imageStyle;
    QComboBox *m_audioMode;
    WordListEditor *m_include;
    WordListEditor *m_keep;
    QComboBox *m_summaryLength;
    QComboBox *m_shareExpiry;
};
