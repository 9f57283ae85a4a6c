#include "Platform/TextRecognizer.h"

#include "Platform/PdfReader.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QStringList>

#include <memory>
#include <mutex>

namespace {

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
