#include "Platform/TextRecognizer.h"

#include "Platform/PdfReader.h"

#include "Base/RegularFile.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QFile>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace {

struct PixDeleter {
    void operator()(Pix *pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Runs the engine on the image it was given and joins the recognised lines.
QString readLines(tesseract::TessBaseAPI &api)
{
    if (api.Recognize(nullptr) != 0)
        throw TextRecognitionError(QStringLiteral("The text could not be recognised."));
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    QStringList lines;
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            QString line = QString::fromUtf8(text.get());
            while (line.endsWith(QLatin1Char('\n')))
                line.chop(1);
            if (!line.trimmed().isEmpty())
                lines.append(line);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    return lines.join(QLatin1Char('\n'));
}

void startEngine(tesseract::TessBaseAPI &api)
{
    if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        throw TextRecognitionError(QStringLiteral("Text recognition is not available: the English model is missing."));
    // Find every line on the page, whatever the layout.
    api.SetPageSegMode(tesseract::PSM_AUTO);
    // Keep the engine's messages out of the program's output.
    api.SetVariable("debug_file", "/dev/null");
}

// Starting an engine reads its model (a good part of a short page's time): each thread keeps one
// and reuses it. The line recogniser learns nothing from one page for the next, so a reused engine
// reads every page as a new one would. An engine whose start failed is not kept, and
// one whose page failed is dropped, so that no state of a failure reaches the next page.
struct RecognizerEngine {
    std::unique_ptr<tesseract::TessBaseAPI> api;

    tesseract::TessBaseAPI &ready()
    {
        if (!api) {
            auto started = std::make_unique<tesseract::TessBaseAPI>();
            startEngine(*started);
            api = std::move(started);
        }
        return *api;
    }
};

thread_local RecognizerEngine recognizerThreadEngine;

// Leptonica reports every unreadable file on the standard error; our caller gets an error instead.
void quietLeptonica()
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

bool withinBudget(double width, double height)
{
    return width >= 1 && height >= 1 && width <= PdfReader::maxSide && height <= PdfReader::maxSide
        && width * height <= PdfReader::maxPixels;
}

// Whether every pixel of the image is the same: a blank page, which holds no text. The engine
// would take as long over it as over a page of print.
bool uniform(const QImage &image)
{
    if (image.format() != QImage::Format_Grayscale8)
        return false;
    const uchar first = image.constScanLine(0)[0];
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

} // namespace

QString TesseractRecognizer::recognize(const QImage &image) const
{
    if (image.isNull() || !withinBudget(image.width(), image.height()))
        throw TextRecognitionError(QStringLiteral("The image could not be read for text recognition."));
    if (uniform(image))
        return QString();
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const QImage pixels = grey ? image : image.convertToFormat(QImage::Format_RGB888);
    tesseract::TessBaseAPI &api = recognizerThreadEngine.ready();
    try {
        api.SetImage(pixels.constBits(), pixels.width(), pixels.height(), grey ? 1 : 3, int(pixels.bytesPerLine()));
        // The resolution the image says it has, when it is a plausible one.
        const int dpi = qRound(image.dotsPerMeterX() * 0.0254);
        api.SetSourceResolution(dpi >= 70 && dpi <= 2400 ? dpi : 300);
        QString text = readLines(api);
        // The page and its results go; the model stays for the next page.
        api.Clear();
        return text;
    } catch (...) {
        recognizerThreadEngine.api.reset();
        throw;
    }
}

std::shared_ptr<const TextRecognizer> TesseractRecognizer::shared()
{
    static const std::shared_ptr<const TextRecognizer> recognizer = std::make_shared<TesseractRecognizer>();
    return recognizer;
}

namespace {

// Opens the picture at `path` into `opened` and reads the size its header declares, nothing
// decoded; gives the name leptonica reads the opened file by. Throws PictureLoadError.
QByteArray openPicture(const QString &path, std::optional<Files::RegularFile> &opened, l_int32 &width, l_int32 &height)
{
    quietLeptonica();
    // Leptonica opens files by name: it is given the name of the file opened and checked here.
    try {
        opened.emplace(Files::RegularFile::open(path));
    } catch (const Files::FileError &) {
        throw PictureLoadError(Files::isOtherThanRegularFile(path) ? QStringLiteral("not a regular file")
                                                                                      : QStringLiteral("not a picture"));
    }
    const QByteArray file = QFile::encodeName(opened->reopenPath());
    l_int32 format = 0, bitsPerSample = 0, samplesPerPixel = 0, colourMap = 0;
    if (pixReadHeader(file.constData(), &format, &width, &height, &bitsPerSample, &samplesPerPixel, &colourMap) != 0)
        throw PictureLoadError(QStringLiteral("not a picture"));
    return file;
}

} // namespace

QImage Pictures::load(const QString &path)
{
    std::optional<Files::RegularFile> opened;
    l_int32 width = 0, height = 0;
    const QByteArray file = openPicture(path, opened, width, height);
    if (!withinBudget(width, height))
        throw PictureLoadError(QStringLiteral("the picture is too large"));
    PixPtr pix(pixRead(file.constData()));
    if (!pix)
        throw PictureLoadError(QStringLiteral("not a picture"));
    PixPtr rgb(pixConvertTo32(pix.get()));
    if (!rgb || pixGetWidth(rgb.get()) != width || pixGetHeight(rgb.get()) != height)
        throw PictureLoadError(QStringLiteral("not a picture"));
    // Leptonica keeps 32-bit pixels as 0xRRGGBBAA words.
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw PictureLoadError(QStringLiteral("the picture is too large"));
    const l_uint32 *data = pixGetData(rgb.get());
    const l_int32 wordsPerLine = pixGetWpl(rgb.get());
    for (int y = 0; y < height; ++y) {
        const l_uint32 *line = data + qsizetype(y) * wordsPerLine;
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            l_int32 r = 0, g = 0, b = 0;
            extractRGBValues(line[x], &r, &g, &b);
            out[x] = qRgb(r, g, b);
        }
    }
    const l_int32 xres = pixGetXRes(pix.get());
    const l_int32 yres = pixGetYRes(pix.get());
    if (xres > 0 && yres > 0) {
        image.setDotsPerMeterX(qRound(xres / 0.0254));
        image.setDotsPerMeterY(qRound(yres / 0.0254));
    } else {
        image.setDotsPerMeterX(0);
        image.setDotsPerMeterY(0);
    }
    return image;
}

qint64 Pictures::pixelCount(const QString &path)
{
    std::optional<Files::RegularFile> opened;
    l_int32 width = 0, height = 0;
    try {
        openPicture(path, opened, width, height);
    } catch (const PictureLoadError &) {
        return 0;
    }
    return withinBudget(width, height) ? qint64(width) * height : 0;
}
