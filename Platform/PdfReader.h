#pragma once

// PDF text and page images, over poppler's core: one open document serves both. One document is
// read on one thread at a time.

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class GooFile;
class PDFDoc;

class PdfReader {
public:
    // A rendered page is kept within this many pixels in all and on either side; a larger page is
    // drawn at a lower scale, so a crafted page size cannot make us allocate gigabytes.
    static constexpr double maxPixels = 40'000'000.0;
    static constexpr double maxSide = 10'000.0;
    // Pages are drawn at twice their size in points when the budget allows it.
    static constexpr double renderScale = 2.0;
    // A page drawn for text recognition is kept within this many pixels: a page of A3 at twice
    // its size, which drawing and recognition take some 25 MB and a second for. A larger page is
    // drawn at a lower scale.
    static constexpr double maxRecognitionPixels = 4'200'000.0;

    // Opens the PDF at `path`; nothing when it is not a regular file (checked on the opened file,
    // which is never left waiting on a FIFO), not a readable PDF, or locked. The document is read
    // through the opened descriptor, whatever lies at `path` afterwards.
    static std::unique_ptr<PdfReader> open(const QString &path);
    ~PdfReader();

    int pageCount() const;

    // The plain text of a page (empty when it carries none); nothing when the page cannot be had.
    // A page's reading is not bounded here: the process that reads untrusted documents is held to
    // its limits by the system (see the reader process).
    std::optional<QString> pageText(int index) const;

    // Whether the page draws nothing at all: it has neither contents nor annotations (nor can it
    // be had), so that drawing it could only give a blank.
    bool drawsNothing(int index) const;

    // The page drawn on white for text recognition, in shades of grey, within
    // maxRecognitionPixels; nothing when the page cannot be had or its size gives no image.
    std::optional<QImage> renderPage(int index) const;
    // The pixel size renderPage draws the page at, found without drawing it.
    std::optional<QSize> renderPageSize(int index) const;

    // The pixel size a page of `points` is drawn at: twice its size, lowered to fit `pixels` and
    // maxSide; nothing when a side comes to less than one pixel or is not a finite size.
    static std::optional<QSize> renderSize(QSizeF points, double pixels = maxPixels);

private:
    PdfReader(std::unique_ptr<GooFile> file, std::unique_ptr<PDFDoc> document);
    // The page's size in points as it is shown (its rotation applied); nothing without the page.
    std::optional<QSizeF> pageSize(int index) const;
    // The file the document's stream reads; it outlives the document.
    std::unique_ptr<GooFile> m_file;
    std::unique_ptr<PDFDoc> m_document;
};
