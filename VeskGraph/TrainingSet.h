#pragma once

// A pond's passages as material for training a model of the user's own: a summary of how much
// there is, and the export as a JSON Lines file. Only text goes in: pictures never, recordings
// (audio and video) only when the user includes them, documents that failed to be read are
// counted apart. The repetition the chunker leaves at the start of a passage is removed first.
//
// `summary` and `exportSet` are synchronous, keep no state and may run on any thread; the
// application calls them through the background forms below, never on the main thread.

#include "VeskGraph/Masker.h"
#include "VeskGraph/PondDocument.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class PondStore;

namespace TrainingSet {

inline constexpr qint64 charactersPerToken = 4;
inline constexpr qint64 enoughTokens = 50'000;
inline constexpr qint64 plentyTokens = 250'000;
inline constexpr qint64 limitTokens = 2'500'000;

struct Summary {
    qint64 documents = 0;       // documents whose passages go into the training set
    qint64 chunks = 0;          // their passages, after overlap removal
    qint64 characters = 0;      // characters as the user sees them, after overlap removal, unmasked
    qint64 pages = 0;           // pages of the counted documents that are not recordings (1 when unknown)
    qint64 pictures = 0;        // documents whose file is a picture, whatever their status
    qint64 recordings = 0;      // readable audio and video documents with passages, included or not
    bool recordingsIncluded = false;
    qint64 unreadable = 0;      // documents, not pictures, that failed to be read

    // Characters divided by 4, a remainder counting as one more token.
    qint64 estimatedTokens() const { return (characters + charactersPerToken - 1) / charactersPerToken; }
    bool isEnough() const { return estimatedTokens() >= enoughTokens; }
    bool isPlenty() const { return estimatedTokens() >= plentyTokens; }
    bool exceedsLimit() const { return estimatedTokens() > limitTokens; }
    // How far the material goes toward plenty, from 0 to 1.
    double fullness() const;

    bool operator==(const Summary &) const = default;
};

// The result of an export.
struct Export {
    QUrl file;             // the JSON Lines file written
    qint64 chunks = 0;     // lines written, one per exported passage
    qint64 characters = 0; // characters of the exported texts, after masking
    qint64 bytes = 0;      // bytes written, line feeds included

    bool operator==(const Export &) const = default;
};

// One passage of the file: {"text": ..., "document": ..., "page": ...}, "page" left out when the
// passage has none.
struct Line {
    QString text;
    QString document;
    std::optional<int> page;

    bool operator==(const Line &) const = default;
};

// The line's JSON object on one line, UTF-8, forward slashes unescaped, without the line feed.
QByteArray encode(const Line &line);

// The passages of one document with the repetition removed: a later passage that begins with the
// last "\n\n"-separated piece of the previous passage (as stored) followed by "\n\n" loses that
// prefix. Everything else of the passages stays as it is.
std::vector<PondChunk> removeOverlap(std::vector<PondChunk> chunks);

// Counts the pond's trainable material. Throws the store's read error.
Summary summary(PondStore &store, bool includeRecordings);

// Writes the pond's passages into a new file "training-<UUID>.jsonl" in `folder` (created with
// owner-only permissions when missing). The file is created exclusively with owner-only
// permissions; `masker`, when given, masks each text before it is written. Throws when the folder
// or the file cannot be made, and on a failed read or write (the lines written so far stay).
Export exportSet(PondStore &store, const std::optional<PersonalDataMasker> &masker, bool includeRecordings,
                 const QString &folder);

// The same two operations on the worker pool, resuming on the caller's thread. The store is kept
// alive until the work is done. Export into a folder under Paths::privateTemp().
QCoro::Task<Summary> summaryInBackground(std::shared_ptr<PondStore> store, bool includeRecordings);
QCoro::Task<Export> exportInBackground(std::shared_ptr<PondStore> store, std::optional<PersonalDataMasker> masker,
                                       bool includeRecordings, QString folder);

} // namespace TrainingSet
