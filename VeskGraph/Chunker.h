#pragma once

// Splits the page texts of a document into passages of roughly equal size for embedding, full-text
// search and graph mapping. Sizes are estimated from characters as the user sees them, four to a
// token; paragraphs over the target are split at sentence boundaries, and groups far over it are
// cut into slices. With overlap on, the last piece of a passage opens the next one as well.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Chunker {
public:
    // One passage as the pond stores it (the embedding is filled in later by the ingest).
    struct Passage {
        int ord = 0;              // position in the result, from 0
        std::optional<int> page;  // the page it starts on, from 1; absent for documents under two pages
        QString text;
        int tokenCount = 0;       // tokenEstimate(text)
        bool operator==(const Passage &) const = default;
    };

    int targetTokens = 400; // at least 1
    bool overlap = true;

    // Characters (grapheme clusters) divided by 4, remainder dropped; under 4 characters counts 1.
    static int tokenEstimate(QStringView text);

    // The passages of the pages (one text per page, in page order).
    QList<Passage> chunk(const QStringList &pages) const;

    // The non-empty paragraphs of one page: "\r\n" becomes "\n", parts between "\n\n", trimmed.
    static QStringList paragraphs(const QString &page);

    // The pieces of one paragraph for this chunker's target.
    QStringList splitParagraph(const QString &paragraph) const;
};
