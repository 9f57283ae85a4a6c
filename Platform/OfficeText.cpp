// Word (docx), PowerPoint (pptx) and OpenDocument (odt) files: zip archives of XML parts.

#include "Platform/DocumentText.h"

#include <QCollator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace DocumentText {

namespace {

// No text part of a document we read is larger than this when unpacked; a larger one is
// refused, so that a small crafted archive cannot fill the memory.
constexpr zip_uint64_t maxPartSize = 256ULL * 1024 * 1024;
// Real documents nest their elements a few dozen levels deep (tables in tables included); the
// walk goes no deeper than this, so a crafted document cannot exhaust the stack.
constexpr int maxElementDepth = 256;

[[noreturn]] void throwTooDeep()
{
    throw DocumentReadError(QStringLiteral("The document is nested too deeply to be read."));
}

QString notInFormat()
{
    return QStringLiteral("The file couldn\u2019t be opened because it isn\u2019t in the correct format.");
}

struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

ZipPtr openArchive(const QString &path)
{
    int error = 0;
    const QByteArray name = QFile::encodeName(path);
    zip_t *archive = zip_open(name.constData(), ZIP_RDONLY, &error);
    if (!archive) {
        if (error == ZIP_ER_NOENT || error == ZIP_ER_OPEN || error == ZIP_ER_READ)
            throw DocumentReadError(QStringLiteral("The file couldn\u2019t be opened."));
        throw DocumentReadError(notInFormat());
    }
    return ZipPtr(archive);
}

// The unpacked bytes of one part; throws when it is missing, damaged or too large.
std::vector<char> readPart(zip_t *archive, const char *partName)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, partName, 0, &stat) != 0)
        throw DocumentReadError(notInFormat());
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > maxPartSize)
        throw DocumentReadError(QStringLiteral("The document is too large to be read."));
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(archive, partName, 0));
    if (!file)
        throw DocumentReadError(notInFormat());
    std::vector<char> bytes;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0)
            throw DocumentReadError(notInFormat());
        if (got == 0)
            break;
        // The stated size is not trusted: stop at the limit whatever the header said.
        if (bytes.size() + zip_uint64_t(got) > maxPartSize)
            throw DocumentReadError(QStringLiteral("The document is too large to be read."));
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

pugi::xml_document parseXml(std::vector<char> &bytes)
{
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer_inplace(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!result)
        throw DocumentReadError(notInFormat());
    return document;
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

// Collects text paragraph by paragraph; paragraphs are joined by line breaks.
class ParagraphWriter {
public:
    void append(const QString &text) { m_current += text; }
    void endParagraph()
    {
        m_paragraphs.append(m_current);
        m_current.clear();
    }
    QString text()
    {
        if (!m_current.isEmpty())
            endParagraph();
        return m_paragraphs.join(QLatin1Char('\n'));
    }

private:
    QStringList m_paragraphs;
    QString m_current;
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
            out.append(QString::fromUtf8(child.child_value()));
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
            static const QRegularExpression whiteSpace(QStringLiteral("[ \\t\\r\\n]+"));
            if (inParagraph)
                out.append(QString::fromUtf8(child.value()).replace(whiteSpace, QStringLiteral(" ")));
            continue;
        }
        if (child.type() != pugi::node_element)
            continue;
        if (is(child, "p") || is(child, "h")) {
            walkOpenDocument(child, out, true, depth + 1);
            out.endParagraph();
        } else if (is(child, "s")) {
            const int count = std::clamp(child.attribute("text:c").as_int(1), 1, 10'000);
            out.append(QString(count, QLatin1Char(' ')));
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

} // namespace

QString wordText(const QString &docxPath)
{
    ZipPtr archive = openArchive(docxPath);
    std::vector<char> bytes = readPart(archive.get(), "word/document.xml");
    const pugi::xml_document document = parseXml(bytes);
    ParagraphWriter out;
    walkOfficeXml(document, out);
    return out.text();
}

QString slidesText(const QString &pptxPath)
{
    ZipPtr archive = openArchive(pptxPath);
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
        throw DocumentReadError(notInFormat());
    std::sort(slides.begin(), slides.end());
    ParagraphWriter out;
    for (const auto &[number, name] : slides) {
        std::vector<char> bytes = readPart(archive.get(), name.constData());
        const pugi::xml_document document = parseXml(bytes);
        walkOfficeXml(document, out);
    }
    return out.text();
}

QString openDocumentText(const QString &odtPath)
{
    ZipPtr archive = openArchive(odtPath);
    std::vector<char> bytes = readPart(archive.get(), "content.xml");
    const pugi::xml_document document = parseXml(bytes);
    ParagraphWriter out;
    walkOpenDocument(document.document_element().child("office:body"), out, false);
    return out.text();
}

} // namespace DocumentText
