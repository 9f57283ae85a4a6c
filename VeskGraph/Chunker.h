#pragma once

// Splits the page texts of a document into passages of roughly equal size for embedding, full-text
// search and graph mapping. Sizes are estimated from characters as the user sees them, four to a
// token; paragraphs over the target are split at sentence boundaries, and groups far over it are
// cut into slices. With overlap on, the last piece of a passage opens the next one as well, unless
// that piece is the whole passage: a lone piece over the target then shares its passage with the next.

#include "VeskGraph/PondDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Chunker {
public:
    int targetTokens = 400; // at least 1
    bool overlap = true;

    // Characters (grapheme clusters) divided by 4, remainder dropped; under 4 characters counts 1.
    static int tokenEstimate(QStringView text);

    // The passages of the pages (one text per page, in page order): `ord` from 0, `page` the page
    // the passage starts on (from 1; absent for documents under two pages), `tokenCount` the
    // estimate of its text, no embedding (the ingest fills it in later).
    QList<PondChunk> chunk(const QStringList &pages) const;

    // The non-empty paragraphs of one page: "\r\n" becomes "\n", parts between "\n\n", trimmed.
    static QStringList paragraphs(const QString &page);

    // The pieces of one paragraph for this chunker's target.
    QStringList splitParagraph(const QString &paragraph) const;
};
