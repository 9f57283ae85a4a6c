#include "Platform/TextRecognizer.h"

#include "Platform/PdfReader.h"

#include "Base/RegularFile.h"

#include <leptonica/allheaders.h>
#include <png.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A picture is read for recognition as a PDF page is drawn for it: in grey on white, within the
// pixels of a page drawn for recognition. A larger picture is shrunk as it is decoded, so that
// its reading never holds it whole in colour: PNG row by row (libpng), JPEG at a reduced scale
// (the decoder's own), the other formats whole at their own depth (leptonica), then shrunk.

namespace {

struct PixDeleter {
    void operator()(Pix *pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Leptonica reports every unreadable file on the standard error; our caller gets an error instead.
void quietLeptonica()
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

// Whether a picture of this declared size is one we read at all.
bool accepted(qint64 width, qint64 height)
{
    return width >= 1 && height >= 1 && width <= qint64(PdfReader::maxSide) && height <= qint64(PdfReader::maxSide)
        && double(width) * double(height) <= PdfReader::maxPixels;
}

// The size a picture of width by height pixels is read at: itself, or shrunk alike on both sides
// to fit the pixels of a page drawn for recognition.
QSize shrunkSize(int width, int height)
{
    const double pixels = double(width) * double(height);
    if (pixels <= PdfReader::maxRecognitionPixels)
        return QSize(width, height);
    const double scale = std::sqrt(PdfReader::maxRecognitionPixels / pixels);
    return QSize(std::max(1, int(width * scale)), std::max(1, int(height * scale)));
}

// A shade of grey from a colour, and over white where it is partly transparent.
inline uint8_t greyOf(unsigned red, unsigned green, unsigned blue)
{
    return uint8_t((red * 11 + green * 16 + blue * 5) / 32);
}
inline uint8_t overWhite(unsigned grey, unsigned alpha)
{
    return uint8_t((grey * alpha + 255 * (255 - alpha) + 127) / 255);
}

// The grey picture being read: each of its pixels the mean of the picture's pixels that fall on
// it (the picture's columns and rows are shared out evenly among the shrunk ones). Pixels come
// in rows, or in the sparse rows of an interlaced picture's passes, in any order.
class GreyCanvas {
public:
    GreyCanvas(int width, int height)
        : m_size(shrunkSize(width, height)), m_columns(std::size_t(width)), m_rows(std::size_t(height)),
          m_columnCounts(std::size_t(m_size.width())), m_rowCounts(std::size_t(m_size.height())),
          m_sums(std::size_t(m_size.width()) * std::size_t(m_size.height()))
    {
        for (int x = 0; x < width; ++x) {
            m_columns[std::size_t(x)] = uint32_t(qint64(x) * m_size.width() / width);
            ++m_columnCounts[m_columns[std::size_t(x)]];
        }
        for (int y = 0; y < height; ++y) {
            m_rows[std::size_t(y)] = uint32_t(qint64(y) * m_size.height() / height);
            ++m_rowCounts[m_rows[std::size_t(y)]];
        }
    }

    // What a canvas for a picture of width by height pixels holds: a sum for each of its pixels
    // and the image made of them, and the maps of the picture's columns and rows.
    static qint64 bytesFor(int width, int height)
    {
        const QSize size = shrunkSize(width, height);
        return 5 * qint64(size.width()) * size.height() + 8 * (qint64(width) + height);
    }

    // The shades of `count` pixels of row `y`, at columns first, first + step, ...
    void addRow(int y, const uint8_t *grey, int count, int first = 0, int step = 1)
    {
        uint32_t *sums = m_sums.data() + std::size_t(m_rows[std::size_t(y)]) * std::size_t(m_size.width());
        for (int i = 0, x = first; i < count; ++i, x += step)
            sums[m_columns[std::size_t(x)]] += grey[i];
    }

    // The picture in grey, at `dotsPerMeter` of the picture as it was declared (`declaredWidth`).
    QImage image(qint64 dotsPerMeter, int declaredWidth) const
    {
        QImage image(m_size, QImage::Format_Grayscale8);
        if (image.isNull())
            throw PictureLoadError(QStringLiteral("the picture is too large"));
        for (int y = 0; y < m_size.height(); ++y) {
            const uint32_t *sums = m_sums.data() + std::size_t(y) * std::size_t(m_size.width());
            uchar *line = image.scanLine(y);
            for (int x = 0; x < m_size.width(); ++x) {
                const uint32_t count = m_columnCounts[std::size_t(x)] * m_rowCounts[std::size_t(y)];
                line[x] = uchar((sums[x] + count / 2) / count);
            }
        }
        // A shrunk picture holds its text at a lower resolution.
        const int resolution = dotsPerMeter > 0 ? int(std::lround(double(dotsPerMeter) * m_size.width() / declaredWidth)) : 0;
        image.setDotsPerMeterX(resolution);
        image.setDotsPerMeterY(resolution);
        return image;
    }

private:
    QSize m_size;
    std::vector<uint32_t> m_columns, m_rows;           // picture column (row) → canvas column (row)
    std::vector<uint32_t> m_columnCounts, m_rowCounts; // picture columns (rows) on each canvas column (row)
    std::vector<uint32_t> m_sums;
};

// ---- PNG, row by row ----

struct PngSource {
    const Files::RegularFile *file = nullptr;
    qint64 offset = 0;
};

void pngFailed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {}

void pngReadBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    qint64 got = -1;
    try {
        got = source->file->readAt(source->offset, reinterpret_cast<char *>(data), qint64(length));
    } catch (const Files::FileError &) {
        got = -1;
    }
    if (got != qint64(length))
        png_error(png, "cut short");
    source->offset += got;
}

// One PNG being read. libpng reports its failures by a long jump back to where the work began:
// the functions that start work set that point and hold nothing that must be destroyed.
class PngReader {
public:
    explicit PngReader(const Files::RegularFile &file)
    {
        m_source.file = &file;
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
        if (m_png)
            m_info = png_create_info_struct(m_png);
        if (!m_png || !m_info)
            throw PictureLoadError(QStringLiteral("not a picture"));
        png_set_read_fn(m_png, &m_source, pngReadBytes);
        // Nothing but the pixels and their resolution is wanted.
        png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
        png_set_user_limits(m_png, png_uint_32(PdfReader::maxSide), png_uint_32(PdfReader::maxSide));
    }
    ~PngReader() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    PngReader(const PngReader &) = delete;
    PngReader &operator=(const PngReader &) = delete;

    // Reads the header and sets the rows to come as 8-bit grey, grey and alpha, colour, or colour
    // and alpha; false when it cannot be read.
    bool start()
    {
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        png_read_info(m_png, m_info);
        m_width = int(png_get_image_width(m_png, m_info));
        m_height = int(png_get_image_height(m_png, m_info));
        m_interlaced = png_get_interlace_type(m_png, m_info) != PNG_INTERLACE_NONE;
        png_uint_32 xres = 0, yres = 0;
        int unit = 0;
        if (png_get_pHYs(m_png, m_info, &xres, &yres, &unit) && unit == PNG_RESOLUTION_METER && xres == yres)
            m_dotsPerMeter = xres;
        png_set_expand(m_png);
        png_set_strip_16(m_png);
        // An interlaced picture's passes are read as the small pictures they are, not put together.
        png_read_update_info(m_png, m_info);
        m_channels = png_get_channels(m_png, m_info);
        return m_channels >= 1 && m_channels <= 4 && png_get_bit_depth(m_png, m_info) == 8;
    }

    // Reads every pixel into `canvas`, with room for a row of colour in `row` and of grey in
    // `grey`; false when the picture is damaged or cut short.
    bool read(GreyCanvas &canvas, uint8_t *row, uint8_t *grey)
    {
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        for (int pass = 0; pass < (m_interlaced ? 7 : 1); ++pass) {
            const int columns = m_interlaced ? int(PNG_PASS_COLS(png_uint_32(m_width), pass)) : m_width;
            const int rows = m_interlaced ? int(PNG_PASS_ROWS(png_uint_32(m_height), pass)) : m_height;
            if (columns == 0 || rows == 0)
                continue;
            const int firstColumn = m_interlaced ? int(PNG_PASS_START_COL(pass)) : 0;
            const int columnStep = m_interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
            for (int r = 0; r < rows; ++r) {
                png_read_row(m_png, row, nullptr);
                toGrey(row, grey, columns);
                const int y = m_interlaced ? int(PNG_ROW_FROM_PASS_ROW(png_uint_32(r), pass)) : r;
                canvas.addRow(y, grey, columns, firstColumn, columnStep);
            }
        }
        return true;
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    qint64 dotsPerMeter() const { return m_dotsPerMeter; }

private:
    void toGrey(const uint8_t *row, uint8_t *grey, int count) const
    {
        for (int x = 0; x < count; ++x) {
            const uint8_t *p = row + std::size_t(x) * std::size_t(m_channels);
            switch (m_channels) {
            case 1: grey[x] = p[0]; break;
            case 2: grey[x] = overWhite(p[0], p[1]); break;
            case 3: grey[x] = greyOf(p[0], p[1], p[2]); break;
            default: grey[x] = overWhite(greyOf(p[0], p[1], p[2]), p[3]); break;
            }
        }
    }

    PngSource m_source;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    int m_width = 0, m_height = 0, m_channels = 0;
    bool m_interlaced = false;
    qint64 m_dotsPerMeter = 0;
};

QImage loadPng(const Files::RegularFile &file)
{
    PngReader png(file);
    if (!png.start())
        throw PictureLoadError(QStringLiteral("not a picture"));
    if (!accepted(png.width(), png.height()))
        throw PictureLoadError(QStringLiteral("the picture is too large"));
    GreyCanvas canvas(png.width(), png.height());
    std::vector<uint8_t> row(std::size_t(png.width()) * 4), grey(std::size_t(png.width()));
    if (!png.read(canvas, row.data(), grey.data()))
        throw PictureLoadError(QStringLiteral("not a picture"));
    return canvas.image(png.dotsPerMeter(), png.width());
}

// ---- Other formats, decoded by leptonica ----

// The picture's shades of grey, row by row, into `canvas`, whatever its depth and colour map.
void addPix(GreyCanvas &canvas, Pix *pix)
{
    const int width = int(pixGetWidth(pix));
    const int height = int(pixGetHeight(pix));
    const int depth = int(pixGetDepth(pix));
    const bool alpha = depth == 32 && pixGetSpp(pix) == 4;
    uint8_t palette[256];
    PIXCMAP *colours = pixGetColormap(pix);
    const int entries = colours ? std::min(256, int(pixcmapGetCount(colours))) : 0;
    for (int i = 0; i < 256; ++i) {
        l_int32 r = 255, g = 255, b = 255, a = 255;
        if (i < entries)
            pixcmapGetRGBA(colours, i, &r, &g, &b, &a);
        palette[i] = overWhite(greyOf(unsigned(r), unsigned(g), unsigned(b)), unsigned(a));
    }
    std::vector<uint8_t> grey(static_cast<std::size_t>(width));
    const l_uint32 *data = pixGetData(pix);
    const l_int32 wordsPerLine = pixGetWpl(pix);
    for (int y = 0; y < height; ++y) {
        const l_uint32 *line = data + std::size_t(y) * std::size_t(wordsPerLine);
        for (int x = 0; x < width; ++x) {
            unsigned value = 0;
            switch (depth) {
            case 1: value = colours ? palette[GET_DATA_BIT(line, x)] : (GET_DATA_BIT(line, x) ? 0 : 255); break;
            case 2: value = colours ? palette[GET_DATA_DIBIT(line, x)] : GET_DATA_DIBIT(line, x) * 85; break;
            case 4: value = colours ? palette[GET_DATA_QBIT(line, x)] : GET_DATA_QBIT(line, x) * 17; break;
            case 8: value = colours ? palette[GET_DATA_BYTE(line, x)] : GET_DATA_BYTE(line, x); break;
            case 16: value = GET_DATA_TWO_BYTES(line, x) >> 8; break;
            default: {
                // Leptonica keeps 32-bit pixels as 0xRRGGBBAA words.
                const l_uint32 word = line[x];
                value = greyOf(word >> 24, (word >> 16) & 0xFF, (word >> 8) & 0xFF);
                if (alpha)
                    value = overWhite(value, word & 0xFF);
            }
            }
            grey[std::size_t(x)] = uint8_t(value);
        }
        canvas.addRow(y, grey.data(), width);
    }
}

// The JPEG scale that decodes no fewer pixels than the picture is read at: libjpeg decodes at
// 1/2, 1/4 or 1/8 of the size without ever holding the whole picture.
int jpegReduction(int width, int height)
{
    const QSize wanted = shrunkSize(width, height);
    int reduction = 1;
    while (reduction < 8 && width / (2 * reduction) >= wanted.width() && height / (2 * reduction) >= wanted.height())
        reduction *= 2;
    return reduction;
}

// Bytes of one decoded pixel as leptonica holds it.
int pixBytes(l_int32 bitsPerSample, l_int32 samplesPerPixel)
{
    if (samplesPerPixel >= 3)
        return 4;
    return bitsPerSample * samplesPerPixel > 8 ? 2 : 1;
}

struct Header {
    l_int32 format = 0, width = 0, height = 0, bitsPerSample = 0, samplesPerPixel = 0, colourMap = 0;
};

// Opens the picture at `path` into `opened` and reads what its header declares, nothing
// decoded. Throws PictureLoadError.
Header openPicture(const QString &path, std::optional<Files::RegularFile> &opened)
{
    quietLeptonica();
    try {
        opened.emplace(Files::RegularFile::open(path));
    } catch (const Files::FileError &) {
        throw PictureLoadError(Files::isOtherThanRegularFile(path) ? QStringLiteral("not a regular file")
                                                                   : QStringLiteral("not a picture"));
    }
    // Leptonica opens files by name: it is given the name of the file opened and checked here.
    const QByteArray file = QFile::encodeName(opened->reopenPath());
    Header header;
    if (pixReadHeader(file.constData(), &header.format, &header.width, &header.height, &header.bitsPerSample,
                      &header.samplesPerPixel, &header.colourMap)
        != 0)
        throw PictureLoadError(QStringLiteral("not a picture"));
    return header;
}

} // namespace

QImage Pictures::load(const QString &path)
{
    std::optional<Files::RegularFile> opened;
    const Header header = openPicture(path, opened);
    if (!accepted(header.width, header.height))
        throw PictureLoadError(QStringLiteral("the picture is too large"));
    if (header.format == IFF_PNG)
        return loadPng(*opened);
    const QByteArray file = QFile::encodeName(opened->reopenPath());
    PixPtr pix;
    if (header.format == IFF_JFIF_JPEG) {
        const int reduction = jpegReduction(header.width, header.height);
        l_int32 warned = 0;
        pix.reset(pixReadJpeg(file.constData(), 0, reduction, &warned, L_JPEG_READ_LUMINANCE));
        // A picture in CMYK has no luminance of its own to read.
        if (!pix)
            pix.reset(pixReadJpeg(file.constData(), 0, reduction, &warned, 0));
    } else {
        pix.reset(pixRead(file.constData()));
    }
    if (!pix || !accepted(pixGetWidth(pix.get()), pixGetHeight(pix.get())))
        throw PictureLoadError(QStringLiteral("not a picture"));
    GreyCanvas canvas(int(pixGetWidth(pix.get())), int(pixGetHeight(pix.get())));
    addPix(canvas, pix.get());
    const l_int32 resolution = pixGetXRes(pix.get()) == pixGetYRes(pix.get()) ? pixGetXRes(pix.get()) : 0;
    return canvas.image(resolution > 0 ? std::lround(resolution / 0.0254) : 0, header.width);
}

qint64 Pictures::loadingBytes(const QString &path)
{
    std::optional<Files::RegularFile> opened;
    Header header;
    try {
        header = openPicture(path, opened);
    } catch (const PictureLoadError &) {
        return 0;
    }
    if (!accepted(header.width, header.height))
        return 0;
    if (header.format == IFF_PNG)
        return GreyCanvas::bytesFor(header.width, header.height) + 5 * qint64(header.width);
    if (header.format == IFF_JFIF_JPEG) {
        // Colour when the luminance alone cannot be had.
        const int reduction = jpegReduction(header.width, header.height);
        const int width = (header.width + reduction - 1) / reduction;
        const int height = (header.height + reduction - 1) / reduction;
        return 4 * qint64(width) * height + GreyCanvas::bytesFor(width, height);
    }
    // Some of leptonica's readers (BMP, WebP) hold the whole file while they decode it.
    return opened->size() + qint64(pixBytes(header.bitsPerSample, header.samplesPerPixel)) * header.width * header.height
        + GreyCanvas::bytesFor(header.width, header.height);
}
