#pragma once

// One result of a pond search: a passage with its document, the full-text snippet when the
// full-text part found it, and the fused score. Identified by `chunkId`.

#include "Base/Json.h"

#include <QString>

#include <optional>

struct SearchHit {
    qint64 chunkId = 0;
    qint64 documentId = 0;
    QString title;
    QString path;
    std::optional<int> page;        // counted from 1
    QString text;                   // the whole passage
    std::optional<QString> snippet; // matched words marked « »; absent for a vector-only hit
    double score = 0;

    bool operator==(const SearchHit &) const = default;

    // Keys "chunkId", "documentId", "title", "path", "page", "text", "snippet", "score" in this
    // order; "page" and "snippet" are left out when absent and may be missing when read.
    void toJson(Json::Writer &writer) const;
    static SearchHit fromJson(const Json::Reader &reader);
};
