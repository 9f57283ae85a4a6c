#pragma once

// PDF text and page images, over poppler.

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace Poppler {
class Document;
}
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

    // A page's reading is a count of steps: each glyph, path painted, state saved, form and image
    // poppler meets while it reads the text or draws the page. The densest real pages take a few
    // thousand; a page of forms that draw one another takes millions, and would be read for ever.
    static constexpr qint64 maxPageSteps = 100'000;
    // The steps of all of a document's pages: ten times those of a manual of 1,200 pages.
    static constexpr qint64 maxDocumentSteps = 25'000'000;
    // A page whose steps are slow (thousands of glyphs piled in one place) is stopped after this
    // long on the processor, whatever its count.
    static constexpr std::chrono::seconds maxPageTime{10};
    // The most memory the images a page draws may need when decoded, told by their declarations
    // before the page is drawn: a scan of A3 in colour at 600 dots per inch fits.
    static constexpr qint64 maxPageImageBytes = 256LL * 1024 * 1024;

    // The work of a document's pages, shared by the readers of one document on several workers.
    // Once a page passes its limits, or the pages together pass the document's, it is spent, and a
    // page asked for afterwards is not read.
    class Work {
    public:
        bool spent() const { return m_spent.load(std::memory_order_relaxed); }
        qint64 steps() const { return m_steps.load(std::memory_order_relaxed); }
        void spend() { m_spent.store(true, std::memory_order_relaxed); }
        // Adds the steps of one page; false (and spent) once the document's pass their limit.
        bool add(qint64 steps);

    private:
        std::atomic<qint64> m_steps{0};
        std::atomic<bool> m_spent{false};
    };

    // Opens the PDF at `path`; nothing when it is not a regular file (checked on the opened file,
    // which is never left waiting on a FIFO), not a readable PDF, or locked.
    static std::unique_ptr<PdfReader> open(const QString &path);
    ~PdfReader();

    int pageCount() const;

    // The plain text of a page (empty when it carries none); nothing when the page cannot be had
    // or its reading passes the limits of `work` (which is then spent; without one the page's own
    // limits hold). Stops as soon as a limit is passed.
    std::optional<QString> pageText(int index, Work *work = nullptr) const;

    // The page drawn on white for text recognition, in shades of grey, within
    // maxRecognitionPixels; nothing when the page cannot be had, its size gives no image, or its
    // drawing passes the limits of `work` as pageText's reading does.
    std::optional<QImage> renderPage(int index, Work *work = nullptr) const;
    // The bytes the images a page draws (in its forms too) take when decoded for drawing, as their
    // declarations tell: width, height, components and depth, and the page size a JBIG2 stream
    // declares. Nothing is decoded.
    qint64 pageImageBytes(int index) const;
    // The pixel size renderPage draws the page at, found without drawing it.
    std::optional<QSize> renderPageSize(int index) const;

    // The pixel size a page of `points` is drawn at: twice its size, lowered to fit `pixels` and
    // maxSide; nothing when a side comes to less than one pixel or is not a finite size.
    static std::optional<QSize> renderSize(QSizeF points, double pixels = maxPixels);

private:
    PdfReader(std::unique_ptr<Poppler::Document> document, std::unique_ptr<PDFDoc> pages);
    std::unique_ptr<Poppler::Document> m_document;
    // The same file read by poppler's core, whose reading of a page can be counted and stopped;
    // it goes first, while the document above keeps poppler's shared settings alive.
    std::unique_ptr<PDFDoc> m_pages;
};
