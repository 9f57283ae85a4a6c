// HTML pages, read with libxml2's forgiving HTML parser.

#include "Platform/CodePage.h"
#include "Platform/DocumentText.h"

#include <QByteArrayView>
#include <QList>
#include <QStringDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace DocumentText {

namespace {

struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

bool isSkipped(const char *name)
{
    static const char *const skipped[] = {"head", "script", "style", "noscript", "template", "title", "svg", "math"};
    for (const char *s : skipped) {
        if (std::strcmp(name, s) == 0)
            return true;
    }
    return false;
}

bool isBlock(const char *name)
{
    static const char *const blocks[] = {
        "address", "article", "aside", "blockquote", "body", "caption", "dd", "details", "div", "dl", "dt",
        "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header",
        "hr", "html", "li", "main", "nav", "ol", "p", "pre", "section", "summary", "table", "tbody", "td",
        "tfoot", "th", "thead", "tr", "ul"};
    for (const char *s : blocks) {
        if (std::strcmp(name, s) == 0)
            return true;
    }
    return false;
}

// The value of an attribute of an element, empty when it has none.
QByteArray htmlAttribute(xmlNode *element, const char *name)
{
    xmlChar *value = xmlGetProp(element, reinterpret_cast<const xmlChar *>(name));
    if (!value)
        return {};
    QByteArray text(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return text.trimmed().toLower();
}

// Whether an element is the site's furniture rather than the page's content: its navigation
// (menus, sidebars, previous and next links, breadcrumbs), its banner and its footer. These come
// back the same on every page of a site, so as passages they would only be found again and again
// ("Previous topic … Show Source", "Download the ebook Prev … Next"). Told by the roles and
// elements pages declare them with, and by the classes the common documentation generators
// (Sphinx, DocBook, Publican) give them.
bool isHtmlNavigation(xmlNode *element, const char *name)
{
    if (std::strcmp(name, "nav") == 0 || std::strcmp(name, "footer") == 0)
        return true;
    const QByteArray role = htmlAttribute(element, "role");
    if (role == "navigation" || role == "banner" || role == "contentinfo" || role == "search")
        return true;
    const QByteArray id = htmlAttribute(element, "id");
    if (id == "banner" || id == "navigation" || id == "breadcrumbs")
        return true;
    const QByteArray classes = htmlAttribute(element, "class");
    if (classes.isEmpty())
        return false;
    static const char *const furniture[] = {"sphinxsidebar", "navheader", "navfooter", "docnav",  "breadcrumb",
                                            "breadcrumbs",   "footer",    "navbar",    "skip-link"};
    for (const QByteArray &token : classes.simplified().split(' ')) {
        for (const char *f : furniture) {
            if (token == f)
                return true;
        }
    }
    return false;
}

// Writes text as a browser lays it out in lines: white space collapses to one space, blocks
// start on a line of their own, <br> breaks the line, <pre> keeps its text as written.
class TextWriter {
public:
    void lineBreak()
    {
        m_text += QLatin1Char('\n');
        m_space = false;
        m_blockBreak = false;
    }
    void blockBoundary()
    {
        if (!m_text.isEmpty() && !m_text.endsWith(QLatin1Char('\n')))
            m_blockBreak = true;
    }
    void text(const QString &piece, bool preformatted)
    {
        if (preformatted) {
            flush();
            m_text += piece;
            return;
        }
        for (const QChar c : piece) {
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
                || c == QLatin1Char('\f')) {
                m_space = true;
                continue;
            }
            flush();
            m_text += c;
        }
    }
    QString result() const { return m_text; }

private:
    void flush()
    {
        if (m_blockBreak) {
            m_text += QLatin1Char('\n');
            m_blockBreak = false;
            m_space = false;
        } else if (m_space) {
            if (!m_text.isEmpty() && !m_text.endsWith(QLatin1Char('\n')))
                m_text += QLatin1Char(' ');
            m_space = false;
        }
    }

    QString m_text;
    bool m_space = false;
    bool m_blockBreak = false;
};

// Pages nest far less deeply than this; the walk stops here so that a crafted page cannot
// exhaust the stack.
constexpr int maxHtmlDepth = 1024;

void walk(xmlNode *node, TextWriter &out, bool preformatted, bool skipNavigation, int depth = 0)
{
    if (depth > maxHtmlDepth)
        throw DocumentReadError(QStringLiteral("The document is nested too deeply to be read."));
    for (xmlNode *child = node->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (child->content)
                out.text(QString::fromUtf8(reinterpret_cast<const char *>(child->content)), preformatted);
            continue;
        }
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const char *name = reinterpret_cast<const char *>(child->name);
        if (isSkipped(name) || (skipNavigation && isHtmlNavigation(child, name)))
            continue;
        if (std::strcmp(name, "br") == 0) {
            out.lineBreak();
            continue;
        }
        const bool block = isBlock(name);
        if (block)
            out.blockBoundary();
        walk(child, out, preformatted || std::strcmp(name, "pre") == 0, skipNavigation, depth + 1);
        if (block)
            out.blockBoundary();
    }
}

// Whether the page says its encoding itself (a byte-order mark or a charset declaration); the
// parser then follows the page.
bool namesItsEncoding(const QByteArray &html)
{
    return html.left(2048).toLower().contains("charset") || html.startsWith("\xEF\xBB\xBF")
        || html.startsWith("\xFF\xFE") || html.startsWith("\xFE\xFF");
}

} // namespace

QString htmlText(const QByteArray &html)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    if (html.trimmed().isEmpty())
        return QString();
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    // A page that does not name its encoding is UTF-8 when its bytes are valid UTF-8, else
    // Windows Latin 1, as browsers read it.
    QByteArray bytes = html;
    const char *encoding = nullptr;
    if (!namesItsEncoding(html)) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(html); // the decoding runs when the result is taken
        if (utf8.hasError())
            bytes = CodePage(CodePage::windowsLatin1).decode(html).toUtf8();
        encoding = "UTF-8";
    }
    if (bytes.size() > std::numeric_limits<int>::max())
        throw DocumentReadError(QStringLiteral("The document is too large to be read."));
    std::unique_ptr<xmlDoc, DocFree> doc(htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, encoding, options));
    if (!doc)
        throw DocumentReadError(QStringLiteral("The file couldn\u2019t be opened because it isn\u2019t in the correct format."));
    xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!root)
        return QString();
    // The root itself may be a skipped element only in broken pages; walk from the document.
    TextWriter out;
    walk(reinterpret_cast<xmlNode *>(doc.get()), out, false, true);
    QString text = out.result();
    if (text.trimmed().isEmpty()) {
        // A page that is all navigation (a site map, a menu page) is read whole rather than lost.
        TextWriter all;
        walk(reinterpret_cast<xmlNode *>(doc.get()), all, false, false);
        text = all.result();
    }
    return text;
}

} // namespace DocumentText
