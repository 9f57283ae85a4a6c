#pragma once

// Where the batch keeps its private copies: each in a folder of its own inside the working folder.

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace PrivateCopies {

// The names of all files under `folder`, at any depth, hidden ones too, sorted.
inline QStringList namesUnder(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        names << it.fileName();
    }
    names.sort();
    return names;
}

// Whether `file` is called `name` and sits in a folder of its own directly inside `outputs`.
inline bool isCopyIn(const QString &outputs, const QUrl &file, const QString &name)
{
    const QFileInfo info(file.toLocalFile());
    return info.fileName() == name && QFileInfo(info.absolutePath()).absolutePath() == QDir(outputs).absolutePath();
}

} // namespace PrivateCopies
