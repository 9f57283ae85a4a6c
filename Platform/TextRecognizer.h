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
    // Loads the picture at `path` and recognises its text. Throws PictureLoadError when the file
    // is not a picture it can load, TextRecognitionError when recognition fails.
    virtual QString recognizePicture(const QString &path) const = 0;
};

// Recognition with tesseract and its English model; pictures are loaded with leptonica (PNG,
// JPEG, TIFF, BMP, WebP, GIF). A picture is refused when it is larger than the same pixel budget
// as a rendered PDF page. Each call builds its own engine, so calls may run on several threads.
class TesseractRecognizer : public TextRecognizer {
public:
    QString recognize(const QImage &image) const override;
    QString recognizePicture(const QString &path) const override;

    static std::shared_ptr<const TextRecognizer> shared();
};
