// Word (docx), PowerPoint (pptx) and OpenDocument (odt) files: zip archives of XML parts.

#include "Platform/DocumentText.h"
#include "Platform/ReadingBudget.h"

#include <QCollator>
#include <QRegularExpression>
#include <QStringList>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace DocumentText {

// The helpers of the office readers; named, so that they meet no other reader's helpers.
namespace OfficeXml {

// Real documents nest their elements a few dozen levels deep (tables in tables included); the
// walk goes no deeper than this, so a crafted document cannot exhaust the stack.
constexpr int maxElementDepth = 256;

[[noreturn]] void throwTooDeep()
{
    throw DocumentReadError(QStringLiteral("The document is nested too deeply to be read."));
}

[[noreturn]] void throwTooLarge()
{
    throw DocumentReadError(QStringLiteral("The document is too large to be read."));
}

QString notInFormat()
{
    return QStringLiteral("The file couldn\u2019t be opened because it isn\u2019t in the correct format.");
}

// What the XML parser may still take on this thread; none while no office part is parsed.
thread_local std::size_t *parseMemoryLeft = nullptr;

// pugixml takes all its memory through these: the pages of its elements and attributes, and the
// copy it makes of a part in another encoding. A refused allocation ends the parse with
// status_out_of_memory.
void *allocateCounted(std::size_t size)
{
    if (parseMemoryLeft) {
        if (size > *parseMemoryLeft)
            return nullptr;
        *parseMemoryLeft -= size;
    }
    return std::malloc(size);
}

void releaseCounted(void *pointer)
{
    std::free(pointer);
}

void installCountedAllocator()
{
    static std::once_flag installed;
    std::call_once(installed, [] { pugi::set_memory_management_functions(allocateCounted, releaseCounted); });
}

struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// Little-endian numbers of the zip records.
quint64 littleEndian(const char *at, int bytes)
{
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint64(static_cast<unsigned char>(at[i]));
    return value;
}

// What an archive's end record declares of its directory.
struct DirectoryExtent {
    quint64 entries = 0;
    quint64 size = 0;
    quint64 offset = 0;
};

// Whether a directory of this extent is one we read: few enough entries and bytes, each entry
// at least the 46 bytes of its header, and the whole of it within the file.
bool narrowDirectory(const DirectoryExtent &extent, qint64 fileSize)
{
    return extent.entries <= quint64(maxArchiveEntries) && extent.size <= quint64(maxArchiveDirectorySize)
        && extent.entries * 46 <= extent.size && extent.offset <= quint64(fileSize)
        && extent.size <= quint64(fileSize) - extent.offset;
}

// Judges the end records of an archive without reading its directory. The zip library takes
// every end record it finds in the archive's tail (the last 64 KB and 22 bytes) as a candidate
// and reads the directory of each, so that one hidden before the last record, or in its comment,
// is read as well: the last record must describe a narrow directory, and no other record in the
// tail may describe a wide one that the library would read. A record the library would not read
// (its directory reaching past the record, or a zip64 record that cannot be had) is left aside.
bool endRecordsNarrow(const Files::RegularFile &file)
{
    constexpr qint64 endRecordSize = 22;
    constexpr qint64 maxCommentSize = 0xFFFF;
    constexpr qint64 locatorSize = 20;
    constexpr qint64 zip64RecordSize = 56;
    const qint64 fileSize = file.size();
    if (fileSize < endRecordSize)
        return false;
    const qint64 tailStart = std::max<qint64>(0, fileSize - endRecordSize - maxCommentSize);
    std::vector<char> tail(std::size_t(fileSize - tailStart));
    if (file.readAt(tailStart, tail.data(), qint64(tail.size())) != qint64(tail.size()))
        return false;
    bool last = true;
    for (qint64 at = qint64(tail.size()) - endRecordSize; at >= 0; --at) {
        const char *record = tail.data() + at;
        if (std::memcmp(record, "PK\x05\x06", 4) != 0)
            continue;
        const bool isLast = last;
        last = false;
        const qint64 recordAt = tailStart + at;
        std::optional<DirectoryExtent> extent;
        qint64 directoryEnd = recordAt; // where the directory must end at the latest
        char locator[locatorSize];
        if (recordAt >= locatorSize && file.readAt(recordAt - locatorSize, locator, locatorSize) == locatorSize
            && std::memcmp(locator, "PK\x06\x07", 4) == 0) {
            const quint64 zip64At = littleEndian(locator + 8, 8);
            char zip64[zip64RecordSize];
            if (zip64At <= quint64(fileSize - zip64RecordSize)
                && file.readAt(qint64(zip64At), zip64, zip64RecordSize) == zip64RecordSize
                && std::memcmp(zip64, "PK\x06\x06", 4) == 0) {
                extent = DirectoryExtent{littleEndian(zip64 + 32, 8), littleEndian(zip64 + 40, 8), littleEndian(zip64 + 48, 8)};
                directoryEnd = qint64(zip64At);
            }
        } else {
            const DirectoryExtent plain{littleEndian(record + 10, 2), littleEndian(record + 12, 4), littleEndian(record + 16, 4)};
            if (plain.entries != 0xFFFF && plain.size != 0xFFFFFFFF && plain.offset != 0xFFFFFFFF)
                extent = plain;
        }
        if (isLast) {
            if (!extent || !narrowDirectory(*extent, fileSize))
                return false;
            continue;
        }
        const bool readByLibrary = extent && extent->offset <= quint64(directoryEnd)
            && extent->size <= quint64(directoryEnd) - extent->offset;
        if (readByLibrary && !narrowDirectory(*extent, fileSize))
            return false;
    }
    return !last;
}

// One open archive and what may still be unpacked from it.
class Archive {
public:
    explicit Archive(const QString &path)
    {
        installCountedAllocator();
        // Opened once, as a regular file, and read only through this descriptor.
        std::optional<Files::RegularFile> file;
        try {
            file.emplace(Files::RegularFile::open(path));
        } catch (const Files::FileError &error) {
            if (Files::isOtherThanRegularFile(path))
                throw DocumentReadError(error.description());
            throw DocumentReadError(QStringLiteral("The file couldn\u2019t be opened."));
        }
        refuseWideDirectory(*file);
        const int own = ::fcntl(file->descriptor(), F_DUPFD_CLOEXEC, 0);
        if (own < 0)
            throw DocumentReadError(QStringLiteral("The file couldn\u2019t be opened."));
        int error = 0;
        m_zip.reset(zip_fdopen(own, ZIP_RDONLY, &error));
        if (!m_zip) {
            ::close(own); // taken by the library only when it opens
            if (error == ZIP_ER_OPEN || error == ZIP_ER_READ)
                throw DocumentReadError(QStringLiteral("The file couldn\u2019t be opened."));
            throw DocumentReadError(notInFormat());
        }
        refuseOverlappingEntries(file->size());
    }

    zip_t *get() const { return m_zip.get(); }

    // The size a part declares for its unpacked bytes (readPart holds it to that); 0 when it is
    // missing or declares none.
    qint64 declaredSize(const char *partName) const
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(m_zip.get(), partName, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return 0;
        return qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(maxUnpackedSize) + 1));
    }

    // Takes the share of the documents' reading budget for reading parts of `unpacked` bytes in
    // all: their bytes, the parser's elements and the text they give. Waits while other readings
    // hold the budget; held as long as the archive is open.
    void takeShare(qint64 unpacked)
    {
        unpacked = std::min(unpacked, maxUnpackedSize);
        const qint64 parse = std::min<qint64>(qint64(maxXmlParseMemory), 8 * unpacked);
        m_share = ReadingBudget::documents().take(16 * ReadingBudget::MiB + unpacked + parse + 4 * std::min<qint64>(unpacked, maxTextLength));
    }

    // The unpacked bytes of one part; throws when it is missing or damaged, or when it would take
    // the archive past maxUnpackedSize.
    std::vector<char> readPart(const char *partName)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(m_zip.get(), partName, 0, &stat) != 0)
            throw DocumentReadError(notInFormat());
        const bool sizeKnown = stat.valid & ZIP_STAT_SIZE;
        if (sizeKnown && stat.size > m_unpackedLeft)
            throwTooLarge();
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(m_zip.get(), partName, 0));
        if (!file)
            throw DocumentReadError(notInFormat());
        std::vector<char> bytes;
        if (sizeKnown)
            bytes.reserve(stat.size);
        char buffer[64 * 1024];
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
            if (got < 0)
                throw DocumentReadError(notInFormat());
            if (got == 0)
                break;
            // The stated size is not trusted: stop at the limit whatever the header said.
            if (zip_uint64_t(got) > m_unpackedLeft)
                throwTooLarge();
            m_unpackedLeft -= zip_uint64_t(got);
            // A part that unpacks to more than it declares is damaged; its declared size is
            // what the reading's share was taken for.
            if (sizeKnown && bytes.size() + std::size_t(got) > stat.size)
                throw DocumentReadError(notInFormat());
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }

private:
    // The zip library reads the whole directory into a table of its own before any check of
    // ours: a directory of millions of entries would take gigabytes and many seconds. Its size
    // is declared in the end record, and checked there first.
    static void refuseWideDirectory(const Files::RegularFile &file)
    {
        if (!endRecordsNarrow(file))
            throw DocumentReadError(notInFormat());
    }

    // Entries that do not overlap pack into no more than the archive's own bytes. More means
    // entries share packed data, which only archives made to unpack without end do.
    void refuseOverlappingEntries(qint64 archiveSize) const
    {
        const zip_int64_t entries = zip_get_num_entries(m_zip.get(), 0);
        zip_uint64_t packedLeft = archiveSize > 0 ? zip_uint64_t(archiveSize) : 0;
        for (zip_int64_t i = 0; i < entries; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(m_zip.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_SIZE))
                continue;
            if (stat.comp_size > packedLeft)
                throw DocumentReadError(notInFormat());
            packedLeft -= stat.comp_size;
        }
    }

    std::unique_ptr<zip_t, ZipCloser> m_zip;
    ReadingBudget::Share m_share;
    zip_uint64_t m_unpackedLeft = zip_uint64_t(maxUnpackedSize);
};

// Parses a part in place into `document`; the parser's memory is counted against
// maxXmlParseMemory.
void parseXml(pugi::xml_document &document, std::vector<char> &bytes)
{
    std::size_t left = maxXmlParseMemory;
    parseMemoryLeft = &left;
    const pugi::xml_parse_result result = document.load_buffer_inplace(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    parseMemoryLeft = nullptr;
    if (result.status == pugi::status_out_of_memory)
        throwTooLarge();
    if (!result)
        throw DocumentReadError(notInFormat());
}

// The element's name without its namespace prefix.
const char *localName(const pugi::xml_node &node)
{
    const char *name = node.name();
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node &node, const char *name)
{
    return std::strcmp(localName(node), name) == 0;
}

// Collects text paragraph by paragraph; paragraphs are joined by line breaks. Counts every
// character it is given and stops the reading past maxTextLength.
class ParagraphWriter {
public:
    void append(const QString &text)
    {
        count(text.size());
        m_current += text;
    }
    void appendRepeated(QChar character, qsizetype times)
    {
        count(times);
        m_current += QString(times, character);
    }
    // The text of a part as UTF-8; one that could not fit even at three bytes a character is
    // refused before it is converted.
    void appendUtf8(const char *text) { append(fromUtf8(text)); }
    // As appendUtf8, each run of white space in the markup counting as one space.
    void appendCollapsed(const char *text)
    {
        static const QRegularExpression whiteSpace(QStringLiteral("[ \\t\\r\\n]+"));
        append(fromUtf8(text).replace(whiteSpace, QStringLiteral(" ")));
    }
    void endParagraph()
    {
        if (m_paragraphs > 0) {
            count(1);
            m_text += QLatin1Char('\n');
        }
        m_text += m_current;
        m_current.clear();
        ++m_paragraphs;
    }
    QString text()
    {
        if (!m_current.isEmpty())
            endParagraph();
        return m_text;
    }

private:
    void count(qsizetype more)
    {
        if (more > maxTextLength - m_length)
            throwTooLarge();
        m_length += more;
    }
    QString fromUtf8(const char *text) const
    {
        const std::size_t bytes = std::strlen(text);
        if (bytes / 3 > std::size_t(maxTextLength - m_length))
            throwTooLarge();
        return QString::fromUtf8(text, qsizetype(bytes));
    }

    QString m_text;
    QString m_current;
    qsizetype m_paragraphs = 0;
    qsizetype m_length = 0;
};

// WordprocessingML and DrawingML share their shape: text runs ("t"), tabs, breaks, paragraphs ("p").
void walkOfficeXml(const pugi::xml_node &node, ParagraphWriter &out, int depth = 0)
{
    if (depth > maxElementDepth)
        throwTooDeep();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (is(child, "t")) {
            out.appendUtf8(child.child_value());
        } else if (is(child, "tab")) {
            // A tab stop definition lies inside paragraph properties; a tab character inside a run.
            if (is(child.parent(), "r"))
                out.append(QStringLiteral("\t"));
        } else if (is(child, "br") || is(child, "cr")) {
            out.append(QStringLiteral("\n"));
        } else if (is(child, "noBreakHyphen")) {
            out.append(QStringLiteral("\u2011"));
        } else if (is(child, "p")) {
            walkOfficeXml(child, out, depth + 1);
            out.endParagraph();
        } else if (is(child, "delText") || is(child, "instrText") || is(child, "pPr") || is(child, "rPr")) {
            // Deleted text, field instructions and formatting carry no visible text.
        } else {
            walkOfficeXml(child, out, depth + 1);
        }
    }
}

void walkOpenDocument(const pugi::xml_node &node, ParagraphWriter &out, bool inParagraph, int depth = 0)
{
    if (depth > maxElementDepth)
        throwTooDeep();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata) {
            // Runs of white space in the markup count as one space; text:s gives more.
            if (inParagraph)
                out.appendCollapsed(child.value());
            continue;
        }
        if (child.type() != pugi::node_element)
            continue;
        if (is(child, "p") || is(child, "h")) {
            walkOpenDocument(child, out, true, depth + 1);
            out.endParagraph();
        } else if (is(child, "s")) {
            const int count = std::clamp(child.attribute("text:c").as_int(1), 1, 10'000);
            out.appendRepeated(QLatin1Char(' '), count);
        } else if (is(child, "tab")) {
            out.append(QStringLiteral("\t"));
        } else if (is(child, "line-break")) {
            out.append(QStringLiteral("\n"));
        } else if (is(child, "annotation") || is(child, "note-citation") || is(child, "tracked-changes")) {
            // Comments, note marks and change records are not part of the running text.
        } else {
            walkOpenDocument(child, out, inParagraph, depth + 1);
        }
    }
}

} // namespace OfficeXml

QString wordText(const QString &docxPath)
{
    OfficeXml::Archive archive(docxPath);
    archive.takeShare(archive.declaredSize("word/document.xml"));
    std::vector<char> bytes = archive.readPart("word/document.xml");
    pugi::xml_document document;
    OfficeXml::parseXml(document, bytes);
    OfficeXml::ParagraphWriter out;
    OfficeXml::walkOfficeXml(document, out);
    return out.text();
}

QString slidesText(const QString &pptxPath)
{
    OfficeXml::Archive archive(pptxPath);
    // The slides in their number order: slide1.xml, slide2.xml, ..., slide10.xml.
    static const QRegularExpression slideName(QStringLiteral("^ppt/slides/slide(\\d+)\\.xml$"));
    std::vector<std::pair<qint64, QByteArray>> slides;
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char *name = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        if (!name)
            continue;
        const QRegularExpressionMatch match = slideName.match(QString::fromUtf8(name));
        if (match.hasMatch())
            slides.emplace_back(match.captured(1).toLongLong(), QByteArray(name));
    }
    if (slides.empty() && zip_name_locate(archive.get(), "ppt/presentation.xml", 0) < 0)
        throw DocumentReadError(OfficeXml::notInFormat());
    std::sort(slides.begin(), slides.end());
    qint64 unpacked = 0;
    for (const auto &slide : slides)
        unpacked = std::min(unpacked + archive.declaredSize(slide.second.constData()), DocumentText::maxUnpackedSize);
    archive.takeShare(unpacked);
    OfficeXml::ParagraphWriter out;
    for (const auto &[number, name] : slides) {
        std::vector<char> bytes = archive.readPart(name.constData());
        pugi::xml_document document;
        OfficeXml::parseXml(document, bytes);
        OfficeXml::walkOfficeXml(document, out);
    }
    return out.text();
}

QString openDocumentText(const QString &odtPath)
{
    OfficeXml::Archive archive(odtPath);
    archive.takeShare(archive.declaredSize("content.xml"));
    std::vector<char> bytes = archive.readPart("content.xml");
    pugi::xml_document document;
    OfficeXml::parseXml(document, bytes);
    OfficeXml::ParagraphWriter out;
    OfficeXml::walkOpenDocument(document.document_element().child("office:body"), out, false);
    return out.text();
}

} // namespace DocumentText
