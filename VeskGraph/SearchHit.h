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

    // "page" and "snippet" are left out when absent and may be missing when read.
    static constexpr auto jsonFields = std::tuple{
        Json::field("chunkId", &SearchHit::chunkId),
        Json::field("documentId", &SearchHit::documentId),
        Json::field("title", &SearchHit::title),
        Json::field("path", &SearchHit::path),
        Json::field("page", &SearchHit::page),
        Json::field("text", &SearchHit::text),
        Json::field("snippet", &SearchHit::snippet),
        Json::field("score", &SearchHit::score),
    };
};
