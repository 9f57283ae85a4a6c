#pragma once

// The plain text of documents: strict UTF-8 text files, and the rich documents read as formatted
// text (Word, OpenDocument, PowerPoint, RTF, HTML). Every reader is blocking: run it off the
// main thread. Each reading of a file holds its share of the process's reading budget
// (ReadingBudget::documents()) while it reads, and may wait for it.

#include "Base/Error.h"
#include "Base/RegularFile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

// A document that cannot be read; the sentence says why.
class DocumentReadError : public MessageError {
public:
    using MessageError::MessageError;
};

namespace DocumentText {

// Ceilings on reading one document, far above what real documents need (a manual of 1,600 pages
// gives 3.8 million characters) and low enough that reading any one document stays under 512 MB.
// Past any of them the reader stops with "The document is too large to be read.": a text is
// refused whole, never cut.
// Characters of text a reader gives, expanded runs of spaces and line breaks included.
constexpr qsizetype maxTextLength = 16 * 1024 * 1024;
// Entries in the directory of one archive, and the bytes of that directory: both are read from
// the archive's end record before the archive is opened.
constexpr qint64 maxArchiveEntries = 100'000;
constexpr qint64 maxArchiveDirectorySize = 16LL * 1024 * 1024;
// Bytes unpacked from one archive, all the parts read from it together.
constexpr qint64 maxUnpackedSize = 96LL * 1024 * 1024;
// Bytes the XML parser may take for the elements of one part.
constexpr std::size_t maxXmlParseMemory = std::size_t(192) * 1024 * 1024;
// Elements of one HTML page (the longest real pages hold a few hundred thousand), and the bytes
// of one of its tags, attributes included, or comments (a picture written into a page as an
// attribute takes a few megabytes).
constexpr qint64 maxHtmlElements = 5'000'000;
constexpr qint64 maxHtmlMarkupLength = 32LL * 1024 * 1024;
// The largest files read, refused unread past these: a plain text file (UTF-8 takes at most three
// bytes for each character of text, so a longer one gives more than maxTextLength), an RTF or
// HTML document.
constexpr qint64 maxPlainTextFileSize = 3LL * maxTextLength;
constexpr qint64 maxMarkupFileSize = 256LL * 1024 * 1024;

// The whole file as text, which must be valid UTF-8 (a leading byte-order mark is dropped).
// Throws Files::FileError when the file cannot be read (a FIFO or device in its place included),
// is not valid UTF-8, is longer than three bytes for each of maxTextLength characters (it is then
// not read at all) or gives more than maxTextLength characters.
QString readUtf8File(const QString &path);
// The same, read from a file already opened and checked (the name is not opened again).
QString readUtf8File(const Files::RegularFile &file);

// The plain text of a rich document, chosen by the lower-cased extension of `path`: "docx",
// "pptx", "odt", "html", "htm", "rtf", "rtfd" (a folder holding "TXT.rtf") and "doc". Paragraphs
// end up on lines of their own. Throws DocumentReadError.
QString readRichDocument(const QString &path);

// The readers behind readRichDocument. An archive whose parts overlap one another (the packed
// bytes of one entry lying inside another's), or whose end record declares more than
// maxArchiveEntries entries or a directory larger than maxArchiveDirectorySize, is refused as not
// in the correct format.
QString wordText(const QString &docxPath);
QString slidesText(const QString &pptxPath);
QString openDocumentText(const QString &odtPath);
QString htmlText(const QByteArray &html);
// The page read piece by piece from an open file of at most `limit` bytes.
QString htmlText(const Files::RegularFile &page, qint64 limit);
QString rtfText(const QByteArray &rtf);
// Old Word documents, read by the `antiword` program.
QString legacyWordText(const QString &docPath);

// How a Word document's conversion by a converter of the caller's ended, and its text.
struct LegacyWordConversion {
    enum class Outcome { converted, missing, tooLarge, overtime, failed };
    Outcome outcome = Outcome::failed;
    QString text;
};
// Runs antiword on `document` within `timeoutMs` and maxTextLength characters.
using LegacyWordConverter = LegacyWordConversion (*)(const Files::RegularFile &document, int timeoutMs);
// Has legacyWordText convert through `converter` (nullptr: antiword started by this process),
// for a process that may start none. Call before any reading.
void setLegacyWordConverter(LegacyWordConverter converter);

} // namespace DocumentText
