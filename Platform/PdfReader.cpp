#include "Platform/PdfReader.h"

#include "Base/RegularFile.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

std::unique_ptr<PdfReader> PdfReader::open(const QString &path)
{
    // Damaged files are the caller's to report, not poppler's to print.
    static std::once_flag quiet;
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant()); });
    // Only a regular file, opened without blocking and checked once open; poppler reads that
    // very file through the descriptor's name, whatever lies at `path` by then.
    std::optional<Files::RegularFile> file;
    try {
        file.emplace(Files::RegularFile::open(path));
    } catch (const Files::FileError &) {
        return nullptr;
    }
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file->reopenPath());
    if (!document || document->isLocked())
        return nullptr;
    return std::unique_ptr<PdfReader>(new PdfReader(std::move(document)));
}

PdfReader::PdfReader(std::unique_ptr<Poppler::Document> document) : m_document(std::move(document)) {}

PdfReader::~PdfReader() = default;

int PdfReader::pageCount() const
{
    return std::max(0, m_document->numPages());
}

std::optional<QString> PdfReader::pageText(int index) const
{
    std::unique_ptr<Poppler::Page> page = m_document->page(index);
    if (!page)
        return std::nullopt;
    return page->text(QRectF());
}

std::optional<QSize> PdfReader::renderSize(QSizeF points, double pixels)
{
    const double budget = std::min(pixels, maxPixels);
    const double width = points.width();
    const double height = points.height();
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return std::nullopt;
    double scale = renderScale;
    scale = std::min(scale, maxSide / width);
    scale = std::min(scale, maxSide / height);
    scale = std::min(scale, std::sqrt(budget / width / height));
    const double pixelWidth = std::trunc(width * scale);
    const double pixelHeight = std::trunc(height * scale);
    // Rounding may not carry the product over the budget, but a last check costs nothing.
    if (!(pixelWidth >= 1 && pixelHeight >= 1) || pixelWidth > maxSide || pixelHeight > maxSide
        || pixelWidth * pixelHeight > budget)
        return std::nullopt;
    return QSize(int(pixelWidth), int(pixelHeight));
}

std::optional<QSize> PdfReader::renderPageSize(int index) const
{
    std::unique_ptr<Poppler::Page> page = m_document->page(index);
    if (!page)
        return std::nullopt;
    return renderSize(page->pageSizeF(), maxRecognitionPixels);
}

std::optional<QImage> PdfReader::renderPage(int index) const
{
    std::unique_ptr<Poppler::Page> page = m_document->page(index);
    if (!page)
        return std::nullopt;
    const QSizeF points = page->pageSizeF();
    const std::optional<QSize> size = renderSize(points, maxRecognitionPixels);
    if (!size)
        return std::nullopt;
    // The resolution that gives the chosen pixel size: 72 dots per inch draw one pixel per point.
    const double xres = 72.0 * size->width() / points.width();
    const double yres = 72.0 * size->height() / points.height();
    m_document->setPaperColor(Qt::white);
    m_document->setRenderHint(Poppler::Document::Antialiasing, true);
    m_document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    // Recognition reads shades of grey: a quarter of the colour image's bytes, and no copy in
    // another layout for the engine.
    QImage image = page->renderToImage(xres, yres, 0, 0, size->width(), size->height())
                       .convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    image.setDotsPerMeterX(qRound(xres / 0.0254));
    image.setDotsPerMeterY(qRound(yres / 0.0254));
    return image;
}
