#include "File_Veskaroon/Results/ResultSaving.h"

#include "Base/Async.h"
#include "Base/Json.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace ResultSaving {

using Files::FileError;

std::optional<QString> chooseWithDialog(const QString &suggestedName, QWidget *parent)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(folder);
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

namespace {

// A JSON string as the platform's writer puts it: the standard escapes, with the solidus escaped.
QByteArray jsonString(const QString &text)
{
    const Json::Value value = text.toStdString();
    QByteArray quoted = QByteArray::fromStdString(value.dump(-1, ' ', false, Json::Value::error_handler_t::replace));
    // Inside a written string a "/" can only be the character itself (no escape contains one).
    quoted.replace('/', "\\/");
    return quoted;
}

} // namespace

QByteArray chunksJSON(const std::vector<QString> &chunks, const std::optional<std::vector<std::optional<QString>>> &contexts)
{
    if (chunks.empty())
        return QByteArrayLiteral("[]");
    QByteArray out = "[\n";
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        out += "  {\n    \"index\" : " + QByteArray::number(qulonglong(i)) + ",\n    \"text\" : " + jsonString(chunks[i]);
        if (contexts && i < contexts->size() && (*contexts)[i])
            out += ",\n    \"context\" : " + jsonString(*(*contexts)[i]);
        out += "\n  }";
        out += i + 1 < chunks.size() ? ",\n" : "\n";
    }
    out += "]";
    return out;
}

namespace {

// A whole copy of `source` at `target`, which is replaced only once the copy is complete.
void copyFile(const QString &source, const QString &target)
{
    const QFileInfo from(source), to(target);
    if (to.exists() && from.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return; // the copy is already there; replacing a file with itself would lose it
    if (!QDir().mkpath(to.absolutePath()))
        throw FileError(QStringLiteral("Could not create the folder %1.").arg(to.absolutePath()));
    Files::copyAtomically(source, target);
}

} // namespace

void writeResult(const std::optional<QByteArray> &data, const std::optional<QUrl> &file, const QString &target)
{
    if (file) {
        if (!file->isLocalFile())
            throw FileError(QStringLiteral("Could not read %1: not a local file.").arg(file->toString()));
        copyFile(file->toLocalFile(), target);
    } else if (data) {
        Files::writeAtomically(target, *data);
    }
}

QCoro::Task<std::optional<QString>> writeInBackground(std::optional<QByteArray> data, std::optional<QUrl> file, QString target)
{
    std::optional<QString> failure;
    auto write = [data, file, target] { writeResult(data, file, target); };
    try {
        co_await Async::run(std::move(write));
    } catch (const std::exception &error) {
        failure = describeError(error);
    }
    co_return failure;
}

} // namespace ResultSaving
