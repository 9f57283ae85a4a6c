#pragma once

// Text recognition in images, and the loading of picture files for it.

#include "Base/Error.h"

#include <QImage>
#include <QString>

#include <memory>

// Recognition could not run (the engine or its language data is missing, or it failed).
class TextRecognitionError : public MessageError {
public:
    using MessageError::MessageError;
};

// A picture file that cannot be loaded (unknown format, damaged, or too large to decode).
class PictureLoadError : public MessageError {
public:
    using MessageError::MessageError;
};

// Reads the text of an image: one line of the result per recognised line of text, in reading
// order; an image without text gives an empty text.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    // Throws TextRecognitionError.
    virtual QString recognize(const QImage &image) const = 0;
};

// Recognition with tesseract and its English model. Calls may run on several threads at once:
// each thread keeps an engine of its own for the calls it makes.
class TesseractRecognizer : public TextRecognizer {
public:
    QString recognize(const QImage &image) const override;

    static std::shared_ptr<const TextRecognizer> shared();
};

namespace Pictures {

// Loads a picture file (PNG, JPEG, TIFF, BMP, WebP, GIF) for text recognition, as a PDF page is
// drawn for it: in shades of grey on white, shrunk to at most PdfReader::maxRecognitionPixels
// (while it is decoded: never held whole in colour), its resolution shrunk alike. Throws
// PictureLoadError: "not a picture" when it cannot be loaded, "not a regular file" when a FIFO,
// a device or a folder lies at `path` (never waited on), "the picture is too large" when its
// header declares more than the pixels of a rendered PDF page (checked before anything is
// decoded). Blocking; any thread.
QImage load(const QString &path);

// The most memory load() takes for the picture at `path`, told from its header alone; 0 when
// load() refuses it before decoding.
qint64 loadingBytes(const QString &path);

} // namespace Pictures
