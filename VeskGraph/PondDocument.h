#pragma once

// The records of a pond's documents and passages as the store reads and writes them.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// One row of `documents`; identified by `id` once stored.
struct PondDocument {
    std::optional<qint64> id;
    QString path;
    QString folder;
    QString title;
    QString contentHash;
    qint64 size = 0;
    QDateTime modifiedAt;
    std::optional<int> pages;
    QDateTime ingestedAt;
    std::optional<QString> summary;
    QString status = QStringLiteral("ready"); // "ready" or "failed"
    std::optional<QString> error;
    std::optional<QDateTime> graphAt;
    // The pages (from 1, ascending) its reader left out because they passed its limits; their
    // text is not among the passages. Empty when every page was read.
    QList<int> leftOutPages;

    QUrl url() const { return QUrl::fromLocalFile(path); }
    bool operator==(const PondDocument &) const = default;
};

// One passage being stored or read back. The database gives it its id when it is inserted.
struct PondChunk {
    int ord = 0;
    std::optional<int> page;
    QString text;
    int tokenCount = 0;
    std::optional<std::vector<float>> embedding;

    bool operator==(const PondChunk &) const = default;
};
