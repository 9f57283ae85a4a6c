#pragma once

// Copying what the user dropped on a pond into one of its folders, and the short path the pond
// screens show for a file. Touches only the file system.

#include "Base/Files.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <vector>

namespace PondFiles {

struct Added {
    // Every regular file placed in the folder: a dropped file's copy, or each regular file of a
    // copied folder (hidden files are copied but not listed); in drop order, then folder order.
    std::vector<QUrl> copied;
    // Dropped items that already lay inside the folder and were left alone.
    int alreadyThere = 0;
    // File names of the entries of `copied` that `canRead` rejected, in the same order.
    QStringList unreadable;

    bool operator==(const Added &) const = default;
};

// Copies each dropped item into `folder` under a free name ("report 2.pdf"), never overwriting
// anything; symbolic links are copied as links. An item that resolves into the folder is counted
// in `alreadyThere`. Throws Files::FileError when the drop holds the folder itself or a folder
// containing it (nothing is copied then), and when a copy fails: that item's partial copy is
// removed, earlier copies stay, later items are not copied.
Added addFiles(const std::vector<QUrl> &urls, const QUrl &folder, const std::function<bool(const QUrl &)> &canRead);

// "Documents › Reports › q1.pdf" for a file under the user's home folder; any other path whole,
// split the same way.
QString displayPath(const QUrl &url);

} // namespace PondFiles
