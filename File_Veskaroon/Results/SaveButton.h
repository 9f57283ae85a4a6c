#pragma once

// The button that saves a result where the user chooses: bytes held in memory, or a copy of a file
// the batch already wrote (the file takes precedence). Cancelling the dialog does nothing; a
// failed write shows its sentence. The write runs off the main thread, so a large copy does not
// freeze the window.

#include "File_Veskaroon/Results/ResultActions.h"

#include <QByteArray>
#include <QPushButton>
#include <QString>
#include <QUrl>

#include <optional>

class SaveButton final : public QPushButton {
    Q_OBJECT
public:
    SaveButton(std::optional<QByteArray> data, std::optional<QUrl> file, QString filename, const QString &label,
               ResultActions actions, QWidget *parent = nullptr);

    const std::optional<QByteArray> &data() const { return m_data; }
    const std::optional<QUrl> &file() const { return m_file; }
    // The name the save dialog proposes.
    const QString &filename() const { return m_filename; }

    // What a press does.
    void save();

signals:
    // A save ended: `path` was written, or `error` says why not. Not sent for a cancelled dialog.
    void saved(const QString &path);
    void failed(const QString &error);

private:
    std::optional<QByteArray> m_data;
    std::optional<QUrl> m_file;
    QString m_filename;
    ResultActions m_actions;
};
