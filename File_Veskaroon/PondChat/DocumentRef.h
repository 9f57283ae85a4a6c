#pragma once

// The value a document window opens at: a document, optionally a page and a passage to mark.

#include <QString>

#include <functional>
#include <optional>

struct DocumentRef {
    QString path;
    QString title;
    std::optional<int> page;         // counted from 1
    std::optional<QString> passage;  // the passage to find, show and mark

    bool operator==(const DocumentRef &) const = default;
};

// Opens (or brings forward) the document window for a value.
using OpenDocument = std::function<void(const DocumentRef &)>;
