#include "Platform/PdfReader.h"

#include "Base/RegularFile.h"

#include <QFile>

#include <poppler-qt6.h>

// poppler's core, for the reading of a page that can be counted and stopped.
#include <GfxState.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <XRef.h>
#include <goo/GooString.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <set>

#include <time.h>

namespace {

// The processor time the calling thread has taken: a page's reading runs on the thread that asks
// for it, and its time on the processor, unlike the time on the wall, does not grow when the
// machine is busy with other work.
std::chrono::nanoseconds threadTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The count of one page's reading against its limits and the document's.
struct PageCount {
    PdfReader::Work &work;
    std::chrono::nanoseconds started = threadTime();
    qint64 steps = 0;

    // Asked by poppler between the page's operations: true stops the page.
    bool over()
    {
        if (work.spent())
            return true;
        if (steps > PdfReader::maxPageSteps || work.steps() + steps > PdfReader::maxDocumentSteps
            || threadTime() - started > PdfReader::maxPageTime) {
            work.spend();
            return true;
        }
        return false;
    }
};

// poppler's text output, counting the steps of the page it reads. poppler asks whether to stop
// only now and then (once a form, or every few operations), so the count is kept here, where
// every glyph, path, saved state and form passes.
class CountingTextOutput : public TextOutputDev {
public:
    CountingTextOutput(PageCount &count, XRef *xref)
        : TextOutputDev(nullptr, false, 0, false, false), m_count(count), m_xref(xref)
    {
    }

    void drawChar(GfxState *state, double x, double y, double dx, double dy, double originX, double originY, CharCode code,
                  int bytes, const Unicode *u, int uLen) override
    {
        ++m_count.steps;
        TextOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, bytes, u, uLen);
    }
    void stroke(GfxState *state) override
    {
        ++m_count.steps;
        TextOutputDev::stroke(state);
    }
    void fill(GfxState *state) override
    {
        ++m_count.steps;
        TextOutputDev::fill(state);
    }
    void eoFill(GfxState *state) override
    {
        ++m_count.steps;
        TextOutputDev::eoFill(state);
    }
    void saveState(GfxState *state) override
    {
        ++m_count.steps;
        TextOutputDev::saveState(state);
    }
    // A form loads each font of its resources anew each time it is drawn, which takes as long
    // as some thirty glyphs.
    void beginForm(Ref id) override
    {
        m_count.steps += 1 + 32 * qint64(fontsOf(id));
        TextOutputDev::beginForm(id);
    }
    // The text output looks a font up among every font object the page has used so far; a font
    // loaded anew by each of thousands of forms makes that search the page's longest work.
    void updateFont(GfxState *state) override
    {
        if (const std::shared_ptr<GfxFont> &font = state->getFont())
            m_fonts.insert(font.get());
        m_count.steps += 1 + qint64(m_fonts.size()) / 16;
        TextOutputDev::updateFont(state);
    }

    static bool stop(void *count) { return static_cast<PageCount *>(count)->over(); }

private:
    int fontsOf(Ref id) const
    {
        const Object form = m_xref->fetch(id);
        if (!form.isStream())
            return 0;
        const Object resources = form.streamGetDict()->lookup("Resources");
        const Object fonts = resources.isDict() ? resources.dictLookup("Font") : Object();
        return fonts.isDict() ? fonts.dictGetLength() : 0;
    }

    PageCount &m_count;
    XRef *m_xref;
    // The font objects met; each is held by the output until the page is done, so none comes
    // back at another's address.
    std::set<const GfxFont *> m_fonts;
};

// The drawing of a page for Poppler::Page::renderToImage, which tells nothing but that it goes
// on: each question counts as a step.
bool drawingGoesOn(const QVariant &closure)
{
    PageCount &count = *reinterpret_cast<PageCount *>(closure.value<quintptr>());
    ++count.steps;
    return count.over();
}

// The number of colour components of an image's colour space, as declared; 4 (the most of a
// device space) when it cannot be told.
int colourComponents(const Object &space, int depth = 0)
{
    if (space.isName("DeviceGray") || space.isName("G") || space.isName("CalGray") || space.isName("Indexed")
        || space.isName("I") || space.isName("Separation"))
        return 1;
    if (space.isName("DeviceRGB") || space.isName("RGB") || space.isName("CalRGB") || space.isName("Lab"))
        return 3;
    if (space.isName("DeviceCMYK") || space.isName("CMYK"))
        return 4;
    if (space.isArray() && space.arrayGetLength() > 0 && depth < 4) {
        const Object family = space.arrayGet(0);
        if (family.isName("ICCBased") && space.arrayGetLength() > 1) {
            const Object profile = space.arrayGet(1);
            if (profile.isStream()) {
                const Object n = profile.streamGetDict()->lookup("N");
                if (n.isInt() && n.getInt() >= 1 && n.getInt() <= 32)
                    return n.getInt();
            }
            return 4;
        }
        if (family.isName("Indexed") || family.isName("I") || family.isName("Separation") || family.isName("Pattern"))
            return 1;
        if (family.isName("DeviceN") && space.arrayGetLength() > 1) {
            const Object names = space.arrayGet(1);
            return names.isArray() ? std::clamp(names.arrayGetLength(), 1, 32) : 4;
        }
        return colourComponents(family, depth + 1);
    }
    return 4;
}

// The largest bitmap the segments at the start of a JBIG2 stream declare, in bytes of one bit a
// pixel: the page's (information segment) and those of its regions, which the decoder allocates
// whole whatever the image's own size. Reads at most the first MiB of the stream.
double jbig2Bytes(Stream *data)
{
    if (!data)
        return 0;
    constexpr int prefix = 1 << 20;
    int read = 0;
    bool ended = false;
    const auto byte = [&]() -> unsigned {
        if (ended || read >= prefix)
            return ended = true, 0;
        const int c = data->getChar();
        ++read;
        if (c == EOF)
            ended = true;
        return c == EOF ? 0 : unsigned(c);
    };
    const auto number = [&]() -> quint32 {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | byte();
        return value;
    };
    const auto skip = [&](quint64 count) {
        for (quint64 i = 0; i < count && !ended; ++i)
            byte();
    };
    data->reset();
    double most = 0;
    for (int segment = 0; segment < 10'000 && !ended; ++segment) {
        const quint32 segmentNumber = number();
        const unsigned flags = byte();
        const unsigned type = flags & 0x3f;
        const unsigned referred = byte();
        quint64 referredCount = referred >> 5;
        if (referredCount == 7) {
            referredCount = (quint64(referred & 0x1f) << 24) | (byte() << 16) | (byte() << 8) | byte();
            skip((referredCount + 8) / 8);
        }
        skip(referredCount * (segmentNumber <= 256 ? 1 : segmentNumber <= 65536 ? 2 : 4));
        skip((flags & 0x40) ? 4 : 1);
        const quint32 length = number();
        if (ended)
            break;
        const bool page = type == 48;
        const bool region = type == 4 || type == 6 || type == 7 || type == 20 || type == 22 || type == 23 || type == 36
            || type == 38 || type == 39 || type == 40 || type == 42 || type == 43;
        quint64 used = 0;
        if (page || region) {
            const double width = number();
            const double height = number();
            used = 8;
            // A striped page of unknown height grows as its stripes come: one stripe is the least.
            if (!ended && !(page && height == 0xffffffffu))
                most = std::max(most, std::ceil(width / 8) * height);
        }
        if (type == 51 || length == 0xffffffffu)
            break;
        skip(length - std::min<quint64>(length, used));
    }
    data->close();
    return most;
}

// The bytes an image XObject takes when decoded for drawing: a line of eight bits a component
// for each of its pixels at worst (poppler unpacks lines, and keeps whole images it scales or
// masks), whole planes of four bytes a sample for JPEG 2000, and a JBIG2 stream's bitmaps.
double imageBytes(const Object &image, int depth = 0)
{
    Dict *dict = image.streamGetDict();
    const auto number = [dict](const char *name, const char *shortName) {
        Object value = dict->lookup(name);
        if (value.isNull())
            value = dict->lookup(shortName);
        return value.isNum() ? std::max(0.0, value.getNum()) : 0.0;
    };
    const double pixels = number("Width", "W") * number("Height", "H");
    Object mask = dict->lookup("ImageMask");
    if (mask.isNull())
        mask = dict->lookup("IM");
    const bool isMask = mask.isBool() && mask.getBool();
    Object space = dict->lookup("ColorSpace");
    if (space.isNull())
        space = dict->lookup("CS");
    const int components = isMask ? 1 : colourComponents(space);
    double bytes = pixels * components;
    Object filter = dict->lookup("Filter");
    if (filter.isNull())
        filter = dict->lookup("F");
    const Object last = filter.isArray() && filter.arrayGetLength() > 0 ? filter.arrayGet(filter.arrayGetLength() - 1) : filter.copy();
    if (last.isName("JPXDecode"))
        bytes += pixels * std::max(components, 4) * 4;
    if (last.isName("JBIG2Decode") && image.getStream()->getKind() == strJBIG2)
        bytes += jbig2Bytes(image.getStream()->getNextStream());
    // A soft mask is an image of its own, decoded beside this one.
    const Object softMask = dict->lookup("SMask");
    if (depth == 0 && softMask.isStream())
        bytes += imageBytes(softMask, depth + 1);
    return bytes;
}

// The image bytes of the XObjects of `resources` and of the forms among them, each object once.
double resourceImageBytes(Dict *resources, std::set<Ref> &seen, int depth)
{
    if (!resources || depth > 32)
        return 0;
    const Object objects = resources->lookup("XObject");
    if (!objects.isDict())
        return 0;
    double bytes = 0;
    for (int i = 0; i < objects.dictGetLength(); ++i) {
        const Object &reference = objects.dictGetValNF(i);
        if (reference.isRef() && !seen.insert(reference.getRef()).second)
            continue;
        const Object object = objects.dictGetVal(i);
        if (!object.isStream())
            continue;
        const Object subtype = object.streamGetDict()->lookup("Subtype");
        if (subtype.isName("Image")) {
            bytes += imageBytes(object);
        } else if (subtype.isName("Form")) {
            const Object own = object.streamGetDict()->lookup("Resources");
            if (own.isDict())
                bytes += resourceImageBytes(own.getDict(), seen, depth + 1);
        }
    }
    return bytes;
}

} // namespace

bool PdfReader::Work::add(qint64 steps)
{
    if (m_steps.fetch_add(steps, std::memory_order_relaxed) + steps <= maxDocumentSteps)
        return true;
    spend();
    return false;
}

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
    auto pages = std::make_unique<PDFDoc>(std::make_unique<GooString>(QFile::encodeName(file->reopenPath()).toStdString()));
    if (!pages->isOk() || pages->getNumPages() != document->numPages())
        return nullptr;
    return std::unique_ptr<PdfReader>(new PdfReader(std::move(document), std::move(pages)));
}

PdfReader::PdfReader(std::unique_ptr<Poppler::Document> document, std::unique_ptr<PDFDoc> pages)
    : m_document(std::move(document)), m_pages(std::move(pages))
{
}

PdfReader::~PdfReader() = default;

int PdfReader::pageCount() const
{
    return std::max(0, m_document->numPages());
}

std::optional<QString> PdfReader::pageText(int index, Work *work) const
{
    Work own;
    PageCount count{work ? *work : own};
    if (index < 0 || index >= pageCount() || count.work.spent())
        return std::nullopt;
    ::Page *page = m_pages->getPage(index + 1);
    if (!page)
        return std::nullopt;
    // As Poppler::Page::text reads a page, with the count asked between operations.
    CountingTextOutput output(count, m_pages->getXRef());
    m_pages->displayPageSlice(&output, index + 1, 72, 72, 0, false, true, false, -1, -1, -1, -1, &CountingTextOutput::stop,
                              &count, nullptr, nullptr, true);
    if (count.over() || !count.work.add(count.steps))
        return std::nullopt;
    const PDFRectangle *box = page->getCropBox();
    const std::unique_ptr<GooString> text(output.getText(box->x1, box->y1, box->x2, box->y2));
    return text ? QString::fromUtf8(text->c_str()) : QString();
}

qint64 PdfReader::pageImageBytes(int index) const
{
    if (index < 0 || index >= pageCount())
        return 0;
    ::Page *page = m_pages->getPage(index + 1);
    if (!page)
        return 0;
    std::set<Ref> seen;
    const double bytes = resourceImageBytes(page->getResourceDict(), seen, 0);
    return bytes >= double(std::numeric_limits<qint64>::max() / 2) ? std::numeric_limits<qint64>::max() / 2 : qint64(bytes);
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

std::optional<QImage> PdfReader::renderPage(int index, Work *work) const
{
    Work own;
    PageCount count{work ? *work : own};
    if (count.work.spent())
        return std::nullopt;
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
    QImage image = page->renderToImage(xres, yres, 0, 0, size->width(), size->height(), Poppler::Page::Rotate0, nullptr,
                                       nullptr, &drawingGoesOn, QVariant::fromValue(quintptr(&count)))
                       .convertToFormat(QImage::Format_Grayscale8);
    if (count.over() || !count.work.add(count.steps))
        return std::nullopt;
    if (image.isNull())
        return std::nullopt;
    image.setDotsPerMeterX(qRound(xres / 0.0254));
    image.setDotsPerMeterY(qRound(yres / 0.0254));
    return image;
}
