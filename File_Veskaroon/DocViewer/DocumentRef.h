#pragma once

// What a document window is opened on: the file, its title and, when a passage was found, the page
// and the passage to find, show and mark.

#include "Base/Json.h"

#include <QString>

#include <functional>
#include <optional>

struct DocumentRef {
    QString path;
    QString title;
    std::optional<int> page;
    std::optional<QString> passage;

    bool operator==(const DocumentRef &) const = default;

    // As JSON: "path" and "title" always written and required when read; "page" and "passage"
    // written only when present and read as none when missing or null. A wrong type or a missing
    // required key throws Json::DecodeError naming the key's path.
    static constexpr auto jsonFields = std::tuple{
        Json::field("path", &DocumentRef::path),
        Json::field("title", &DocumentRef::title),
        Json::field("page", &DocumentRef::page),
        Json::field("passage", &DocumentRef::passage),
    };
};

// Opens (or brings forward) the document window for a value; the application installs it.
using OpenDocument = std::function<void(const DocumentRef &)>;
