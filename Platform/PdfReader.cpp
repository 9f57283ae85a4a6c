#include "Platform/PdfReader.h"

#include "Base/RegularFile.h"

#include <QFile>

#include <Error.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <TextOutputDev.h>
#include <Stream.h>
#include <goo/GooString.h>
#include <goo/gfile.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <optional>

namespace {

// poppler's shared settings, made once; damaged files are the caller's to report, not poppler's
// to print.
void preparePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!globalParams)
            globalParams = std::make_unique<GlobalParams>();
        setErrorCallback([](ErrorCategory, Goffset, const char *) {});
    });
}

} // namespace

std::unique_ptr<PdfReader> PdfReader::open(const QString &path)
{
    preparePoppler();
    // Only a regular file, opened without blocking and checked once open; poppler reads that
    // very file through a descriptor of its own, whatever lies at `path` by then, and never
    // opens a name (a confined reader may open no document by its name).
    std::optional<Files::RegularFile> file;
    try {
        file.emplace(Files::RegularFile::open(path));
    } catch (const Files::FileError &) {
        return nullptr;
    }
    const int own = ::fcntl(file->descriptor(), F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    std::unique_ptr<GooFile> goo = GooFile::open(own);
    if (!goo)
        return nullptr;
    auto *stream = new FileStream(goo.get(), 0, false, goo->size(), Object(objNull));
    auto document = std::make_unique<PDFDoc>(stream);
    if (!document->isOk())
        return nullptr;
    return std::unique_ptr<PdfReader>(new PdfReader(std::move(goo), std::move(document)));
}

PdfReader::PdfReader(std::unique_ptr<GooFile> file, std::unique_ptr<PDFDoc> document)
    : m_file(std::move(file)), m_document(std::move(document))
{
}

PdfReader::~PdfReader() = default;

int PdfReader::pageCount() const
{
    return std::max(0, m_document->getNumPages());
}

std::optional<QSizeF> PdfReader::pageSize(int index) const
{
    if (index < 0 || index >= pageCount())
        return std::nullopt;
    ::Page *page = m_document->getPage(index + 1);
    if (!page)
        return std::nullopt;
    const QSizeF size(page->getCropWidth(), page->getCropHeight());
    const int rotation = ((page->getRotate() % 360) + 360) % 360;
    return rotation == 90 || rotation == 270 ? size.transposed() : size;
}

std::optional<QString> PdfReader::pageText(int index) const
{
    if (index < 0 || index >= pageCount())
        return std::nullopt;
    ::Page *page = m_document->getPage(index + 1);
    if (!page)
        return std::nullopt;
    TextOutputDev output(nullptr, false, 0, false, false);
    // Read on the document's own cross-reference table: a copy for each page (what readers of one
    // document on several threads need) costs a pass over every object of the file, so a manual
    // of a thousand pages took half again pdftotext's time.
    m_document->displayPageSlice(&output, index + 1, 72, 72, 0, false, true, false, -1, -1, -1, -1, nullptr, nullptr,
                                 nullptr, nullptr, false);
    const PDFRectangle *box = page->getCropBox();
    const std::unique_ptr<GooString> text(output.getText(box->x1, box->y1, box->x2, box->y2));
    return text ? QString::fromUtf8(text->c_str()) : QString();
}

bool PdfReader::drawsNothing(int index) const
{
    ::Page *page = index >= 0 && index < pageCount() ? m_document->getPage(index + 1) : nullptr;
    if (!page)
        return true;
    if (!page->getContents().isNull())
        return false;
    const Object annotations = page->getAnnotsObject();
    return annotations.isNull() || (annotations.isArray() && annotations.arrayGetLength() == 0);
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
    const std::optional<QSizeF> points = pageSize(index);
    return points ? renderSize(*points, maxRecognitionPixels) : std::nullopt;
}

std::optional<QImage> PdfReader::renderPage(int index) const
{
    const std::optional<QSizeF> points = pageSize(index);
    if (!points)
        return std::nullopt;
    const std::optional<QSize> size = renderSize(*points, maxRecognitionPixels);
    if (!size)
        return std::nullopt;
    // The resolution that gives the chosen pixel size: 72 dots per inch draw one pixel per point.
    const double xres = 72.0 * size->width() / points->width();
    const double yres = 72.0 * size->height() / points->height();
    // Recognition reads shades of grey: a quarter of the colour image's bytes, drawn so at once.
    SplashColor paper;
    paper[0] = 255;
    SplashOutputDev output(splashModeMono8, 4, false, paper);
    output.setFontAntialias(true);
    output.setVectorAntialias(true);
    output.startDoc(m_document.get());
    m_document->displayPageSlice(&output, index + 1, xres, yres, 0, false, true, false, 0, 0, size->width(),
                                 size->height());
    SplashBitmap *bitmap = output.getBitmap();
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return std::nullopt;
    QImage image(bitmap->getWidth(), bitmap->getHeight(), QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    const SplashColorPtr data = bitmap->getDataPtr();
    const int row = bitmap->getRowSize();
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), data + qsizetype(y) * row, size_t(image.width()));
    image.setDotsPerMeterX(qRound(xres / 0.0254));
    image.setDotsPerMeterY(qRound(yres / 0.0254));
    return image;
}
