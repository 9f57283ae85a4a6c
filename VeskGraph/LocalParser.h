#pragma once

// The parser that reads files on this computer: PDF text (with text recognition for pages that
// carry little or no text), plain text, rich documents and pictures. The application's parser
// hands every file to a reader process (ReaderPool), which the system holds to its limits: the
// application itself never reads a document.

#include "VeskGraph/DocumentParser.h"

#include "VeskGraph/DocumentReading.h"

#include <functional>
#include <memory>

class ReaderPool;
class TextRecognizer;

class LocalParser : public DocumentParser {
public:
    // A PDF page whose text, trimmed, has at most this many characters is read as a scan.
    static constexpr qsizetype scanThreshold = DocumentReading::scanThreshold;
    // The pixels of all the pages of one PDF drawn for text recognition: a thousand pages of
    // Letter drawn at twice their size. Past it the document is refused as too large, as it is
    // past the ceiling of its text.
    static constexpr qint64 maxRecognitionPixels = DocumentReading::maxRecognitionPixels;

    // Reads through the application's reader processes (ReaderPool::shared()).
    LocalParser();
    // Reads through the readers of `pool`.
    explicit LocalParser(std::shared_ptr<ReaderPool> pool);
    // Reads in this very process, with `recognizer` (tests give their own), drawing at most
    // `recognitionPixels` of one PDF's pages for it: for trusted files only, as nothing but the
    // readers' own ceilings bounds the work.
    explicit LocalParser(std::shared_ptr<const TextRecognizer> recognizer, qint64 recognitionPixels = maxRecognitionPixels);

    // The largest picture file read: more than a picture of PdfReader::maxPixels takes
    // uncompressed, at any depth.
    static constexpr qint64 maxPictureFileSize = 512LL * 1024 * 1024;
    // The largest PDF or office document read: a thousand scanned pages (what the recognition
    // ceiling draws) in colour, and more than an old Word file may be.
    static constexpr qint64 maxPagedFileSize = 2LL * 1024 * 1024 * 1024;

    bool canRead(const QUrl &url) const override;
    QCoro::Task<ParsedDocument> parse(const QUrl &url) const override;
    // Hands the opened descriptor to the reader process, which never opens the path.
    QCoro::Task<ParsedDocument> parseFile(std::shared_ptr<const Files::RegularFile> file, QUrl url) const override;
    // By kind: plain text and RTF or HTML as their readers take them (DocumentText), pictures
    // and PDF or office documents as above; 0 for a file the parser cannot read.
    qint64 maxFileSize(const QUrl &url) const override;

    // The same work on the calling thread (blocking).
    ParsedDocument parseNow(const QUrl &url) const;

    // A PDF's page texts as its reader follows them: lines repeated at the head or foot of several
    // pages (running heads and feet, page numbers) are left out, and a word broken by a hyphen at
    // a line's (or page's) end is joined again when `isWord` knows the joined word ("cur-" and
    // "rent" give "current"); other hyphenated breaks stay as they are. One text per page, in order.
    static QStringList tidyPdfPages(QStringList pages, const std::function<bool(const QString &)> &isWord);

private:
    std::shared_ptr<ReaderPool> m_pool;
    std::shared_ptr<const TextRecognizer> m_recognizer;
    qint64 m_recognitionPixels = maxRecognitionPixels;
};
