#pragma once

// One downloadable file of a trained model: its download, and once on disk, opening or showing
// it, how to run it in outside tools and, for the GGUF file, adding it to a local Ollama. Every
// state is read again from the training coordinator whenever it changes.

#include "File_Veskaroon/Ponds/Model/ModelTabEnvironment.h"
#include "ServiceClient/ModelRecords.h"

#include <QUrl>
#include <QWidget>

class CartoonButton;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class TrainingModel;

// The commands that run a downloaded model file elsewhere, each with a Copy button.
class RunHelp : public QWidget {
    Q_OBJECT
public:
    RunHelp(const QUrl &file, TrainedModel::FileKind kind, const QString &name, std::function<void(const QString &)> copy,
            QWidget *parent = nullptr);
    // The command blocks' texts, top to bottom.
    QStringList commands() const;

private:
    void addCommand(QVBoxLayout *layout, const QString &command);
    std::function<void(const QString &)> m_copy;
    QStringList m_commands;
};

// "Open Ollama" or "Get Ollama", after the coordinator's Ollama state.
class OllamaHelpButton : public QWidget {
    Q_OBJECT
public:
    OllamaHelpButton(TrainingModel &training, ModelTabEnvironment env, QWidget *parent = nullptr);
    void refresh();
    bool opening() const { return m_opening; }

private:
    TrainingModel &m_training;
    ModelTabEnvironment m_env;
    CartoonButton *m_open = nullptr;
    CartoonButton *m_get = nullptr;
    bool m_opening = false;
};

// The Ollama control of a downloaded GGUF file: "In Ollama", the import's progress, "Add to
// Ollama" or the help button; an import's failure is written under it.
class OllamaButton : public QWidget {
    Q_OBJECT
public:
    OllamaButton(TrainingModel &training, ModelTabEnvironment env, TrainedModel trained, QUrl file, QWidget *parent = nullptr);
    void setFile(const QUrl &file) { m_file = file; }
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TrainingModel &m_training;
    TrainedModel m_trained;
    QUrl m_file;
    QLabel *m_inOllama = nullptr;
    QLabel *m_importing = nullptr;
    CartoonButton *m_add = nullptr;
    OllamaHelpButton *m_help = nullptr;
    QLabel *m_error = nullptr;
};

class ModelFileRow : public QWidget {
    Q_OBJECT
public:
    ModelFileRow(TrainingModel &training, ModelTabEnvironment env, TrainedModel trained, TrainedModel::FileKind kind,
                 TrainedModel::File file, QWidget *parent = nullptr);

    TrainedModel::FileKind kind() const { return m_kind; }
    bool showingHelp() const { return m_showingHelp; }
    void refresh();

private:
    enum class State { notDownloaded, downloading, failed, downloaded };
    void startDownload();
    void toggleHelp();

    TrainingModel &m_training;
    ModelTabEnvironment m_env;
    TrainedModel m_trained;
    TrainedModel::FileKind m_kind;
    TrainedModel::File m_file;
    bool m_showingHelp = false;
    std::optional<QUrl> m_downloaded;

    CartoonButton *m_download = nullptr;
    QLabel *m_percent = nullptr;
    CartoonButton *m_stop = nullptr;
    OllamaButton *m_ollama = nullptr;
    CartoonButton *m_howTo = nullptr;
    CartoonButton *m_open = nullptr;
    CartoonButton *m_show = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QVBoxLayout *m_helpSlot = nullptr;
    RunHelp *m_help = nullptr;
};
