#pragma once

// The parser that reads files on this computer: PDF text (with text recognition for pages that
// carry little or no text), plain text, rich documents and pictures.

#include "VeskGraph/DocumentParser.h"

#include <memory>

class TextRecognizer;

class LocalParser : public DocumentParser {
public:
    // A PDF page whose text, trimmed, has at most this many characters is read as a scan.
    static constexpr qsizetype scanThreshold = 20;

    // Recognises text with the device's engine.
    LocalParser();
    // Recognises text with `recognizer` (tests give their own).
    explicit LocalParser(std::shared_ptr<const TextRecognizer> recognizer);

    bool canRead(const QUrl &url) const override;
    QCoro::Task<ParsedDocument> parse(const QUrl &url) const override;

    // The same work on the calling thread (blocking).
    ParsedDocument parseNow(const QUrl &url) const;

private:
    std::shared_ptr<const TextRecognizer> m_recognizer;
};
