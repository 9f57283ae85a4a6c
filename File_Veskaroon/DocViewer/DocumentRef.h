#pragma once

// What a document window is opened on: the file, its title and, when a passage was found, the page
// and the passage to find, show and mark.

#include <QString>

#include <functional>
#include <optional>

struct DocumentRef {
    QString path;
    QString title;
    std::optional<int> page;
    std::optional<QString> passage;

    bool operator==(const DocumentRef &) const = default;
};

// Opens (or brings forward) the document window for a value; the application installs it.
using OpenDocument = std::function<void(const DocumentRef &)>;
