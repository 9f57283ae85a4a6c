#pragma once

// The reading of one document on this computer, as the reader process does it: a PDF page by
// page (its own text, or the text recognised on the drawn page for a scan), and every other kind
// whole. Blocking; it bounds nothing but what its readers bound themselves: untrusted documents
// are read so only inside a process the system holds to its limits (ReaderPool).

#include <QString>

#include <memory>

class PdfReader;
class TextRecognizer;

namespace DocumentReading {

// A PDF page whose text, trimmed, has at most this many characters is read as a scan.
constexpr qsizetype scanThreshold = 20;
// The pixels of all the pages of one PDF drawn for text recognition: a thousand pages of Letter
// drawn at twice their size. Past it the document is refused as too large.
constexpr qint64 maxRecognitionPixels = 2'000'000'000;

enum class Kind { pdf, plainText, richDocument, picture, unsupported };
// The kind read for a lower-cased extension.
Kind kindOf(const QString &extension);

// The pages of one open PDF, read one at a time.
class PdfPages {
public:
    // Throws ParseError::unreadable "not a PDF, or it's locked".
    PdfPages(const QString &path, std::shared_ptr<const TextRecognizer> recognizer, qint64 recognitionPixels = maxRecognitionPixels);
    ~PdfPages();
    int count() const;
    // The text of page `index` (from 0): its own text, untrimmed, when it has more than
    // scanThreshold characters; else what recognition reads on the drawn page, or an empty text
    // when it cannot be drawn or recognised. A page that draws nothing is not drawn. Throws ParseError "too large" once the pages drawn
    // pass the document's ceiling of pixels.
    QString page(int index);

private:
    std::unique_ptr<PdfReader> m_pdf;
    std::shared_ptr<const TextRecognizer> m_recognizer;
    qint64 m_pixelsLeft;
};

// The single page of a file of any other kind, read from `path` (whose name gives the kind).
// Throws what LocalParser's parse throws for that kind: the platform's error for plain text,
// ParseError::unreadable for rich documents and pictures, the recognition error as it is, and
// ParseError::unsupported for a kind not read here.
QString readWhole(const QString &path, const QString &extension, const TextRecognizer &recognizer);

// The sentence of a document past a ceiling of size, memory or work.
QString tooLargeSentence();

} // namespace DocumentReading
