#pragma once

// The plain text of documents: strict UTF-8 text files, and the rich documents read as formatted
// text (Word, OpenDocument, PowerPoint, RTF, HTML). Every reader is blocking: run it off the
// main thread.

#include "Base/Error.h"

#include <QByteArray>
#include <QString>

// A document that cannot be read; the sentence says why.
class DocumentReadError : public MessageError {
public:
    using MessageError::MessageError;
};

namespace DocumentText {

// The whole file as text, which must be valid UTF-8 (a leading byte-order mark is dropped).
// Throws Files::FileError when the file cannot be read or is not valid UTF-8.
QString readUtf8File(const QString &path);

// The plain text of a rich document, chosen by the lower-cased extension of `path`: "docx",
// "pptx", "odt", "html", "htm", "rtf", "rtfd" (a folder holding "TXT.rtf") and "doc". Paragraphs
// end up on lines of their own. Throws DocumentReadError.
QString readRichDocument(const QString &path);

// The readers behind readRichDocument.
QString wordText(const QString &docxPath);
QString slidesText(const QString &pptxPath);
QString openDocumentText(const QString &odtPath);
QString htmlText(const QByteArray &html);
QString rtfText(const QByteArray &rtf);
// Old Word documents, read by the `antiword` program.
QString legacyWordText(const QString &docPath);

} // namespace DocumentText
