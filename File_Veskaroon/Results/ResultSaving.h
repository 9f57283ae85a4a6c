#pragma once

// What the result views save and how: the chunks file they build themselves, and the writing of
// a result (bytes held in memory, or a copy of a file the batch wrote) at a place the user chose.
//
// The user picks the place and the name in the save dialog, which asks before replacing a file.
// A confirmed replacement happens only once the new content is complete: a failed save leaves the
// earlier file as it was.

#include "Base/Files.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace ResultSaving {

// Asks where to save, proposing `suggestedName`; nothing when the user cancels. A path that names
// an existing file has been confirmed for replacement.
using Chooser = std::function<std::optional<QString>(const QString &suggestedName, QWidget *parent)>;

// The save dialog: the suggested name in its name field, folders can be made there, no file type
// imposed, confirmation before replacing a file. Starts in the Documents folder.
std::optional<QString> chooseWithDialog(const QString &suggestedName, QWidget *parent);

// The ".chunks.json" file: a pretty-printed JSON array with one object per chunk in order, holding
// "index" (from 0), "text" and, only where `contexts` holds an entry for that position, "context".
// Two-space indentation, a space on both sides of each colon, "/" written as "\/", other
// characters as themselves, no line end after the closing bracket.
QByteArray chunksJSON(const std::vector<QString> &chunks, const std::optional<std::vector<std::optional<QString>>> &contexts);

// Writes a result whole at `target`: a copy of `file` when given (it takes precedence), else
// `data`, else nothing. Blocking; throws Files::FileError with the sentence for the user.
// Saving a file onto itself leaves it untouched.
void writeResult(const std::optional<QByteArray> &data, const std::optional<QUrl> &file, const QString &target);

// writeResult off the main thread; gives the failure's sentence, or nothing when it worked.
QCoro::Task<std::optional<QString>> writeInBackground(std::optional<QByteArray> data, std::optional<QUrl> file, QString target);

} // namespace ResultSaving
