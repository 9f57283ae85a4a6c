// HTML pages, read with libxml2's forgiving HTML parser as a stream of events: no tree of the
// page is built, and the page is handed over piece by piece, so a page of millions of elements or
// of one huge run of text is read in little more memory than the text it gives.

#include "Base/RegularFile.h"
#include "Platform/CodePage.h"
#include "Platform/DocumentText.h"

#include <QByteArrayList>
#include <QByteArrayView>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace DocumentText {

namespace {

struct ContextFree {
    void operator()(htmlParserCtxt *context) const { htmlFreeParserCtxt(context); }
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

// The value of an attribute of an element, trimmed and lower-cased; empty when it has none.
// `attributes` is the parser's list of names and values, ending in a null name.
QByteArray htmlAttribute(const xmlChar **attributes, const char *name)
{
    if (!attributes)
        return {};
    for (const xmlChar **at = attributes; at[0]; at += 2) {
        if (std::strcmp(reinterpret_cast<const char *>(at[0]), name) == 0)
            return at[1] ? QByteArray(reinterpret_cast<const char *>(at[1])).trimmed().toLower() : QByteArray();
    }
    return {};
}

// Whether an element is the site's furniture rather than the page's content: its navigation
// (menus, sidebars, previous and next links, breadcrumbs), its banner and its footer. These come
// back the same on every page of a site, so as passages they would only be found again and again
// ("Previous topic … Show Source", "Download the ebook Prev … Next"). Told by the roles and
// elements pages declare them with, and by the classes the common documentation generators
// (Sphinx, DocBook, Publican) give them.
bool isHtmlNavigation(const xmlChar **element, const char *name)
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
// start on a line of their own, <br> breaks the line, <pre> keeps its text as written. Past
// maxTextLength characters it keeps nothing more and says it is over.
class TextWriter {
public:
    void lineBreak()
    {
        if (m_over)
            return;
        m_text += QLatin1Char('\n');
        m_space = false;
        m_blockBreak = false;
        checkLength();
    }
    void blockBoundary()
    {
        if (!m_text.isEmpty() && !m_text.endsWith(QLatin1Char('\n')))
            m_blockBreak = true;
    }
    void text(const QString &piece, bool preformatted)
    {
        if (m_over)
            return;
        if (preformatted) {
            flush();
            m_text += piece;
            checkLength();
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
        checkLength();
    }
    bool over() const { return m_over; }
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
    void checkLength()
    {
        if (m_text.size() <= maxTextLength)
            return;
        // The text is refused whole; what was gathered is let go at once.
        m_over = true;
        m_text = QString();
    }

    QString m_text;
    bool m_space = false;
    bool m_blockBreak = false;
    bool m_over = false;
};

// Pages nest far less deeply than this; past it the page is refused.
constexpr int maxHtmlDepth = 1024;

[[noreturn]] void throwTooLarge()
{
    throw DocumentReadError(QStringLiteral("The document is too large to be read."));
}

[[noreturn]] void throwTooDeep()
{
    throw DocumentReadError(QStringLiteral("The document is nested too deeply to be read."));
}

// Follows the parser's events and writes two texts at once: the page without the site's
// navigation, and the whole page for a page that is all navigation (a site map, a menu page).
class PageText {
public:
    static htmlSAXHandler handler()
    {
        htmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        sax.startElement = [](void *self, const xmlChar *name, const xmlChar **attributes) {
            static_cast<PageText *>(self)->guarded([&](PageText &page) { page.start(name, attributes); });
        };
        sax.endElement = [](void *self, const xmlChar *) {
            static_cast<PageText *>(self)->guarded([](PageText &page) { page.end(); });
        };
        // White space the parser thinks ignorable is text as any other, as it is in a tree.
        sax.characters = sax.ignorableWhitespace = sax.cdataBlock = [](void *self, const xmlChar *text, int length) {
            static_cast<PageText *>(self)->guarded([&](PageText &page) { page.characters(text, length); });
        };
        return sax;
    }

    void setContext(htmlParserCtxt *context) { m_context = context; }

    // The text once the parser is done; throws what stopped the page.
    QString result() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (m_content.over())
            throwTooLarge();
        QString text = m_content.result();
        if (!text.trimmed().isEmpty())
            return text;
        if (m_wholeTooDeep)
            throwTooDeep();
        if (m_whole.over())
            throwTooLarge();
        return m_whole.result();
    }

private:
    // What an open element did when it started, so that its end undoes just that.
    struct Open {
        bool skipped = false;    // it or an element around it holds no body text
        bool navigation = false; // it began a part of the site's navigation
        bool block = false;
        bool preformatted = false;
        bool inNavigation = false; // it lies in the site's navigation
    };

    template <typename Step>
    void guarded(Step step)
    {
        if (m_failure)
            return;
        try {
            step(*this);
        } catch (...) {
            // No exception may cross the parser: it is kept and the parse stopped.
            m_failure = std::current_exception();
            if (m_context)
                xmlStopParser(m_context);
        }
    }

    void start(const xmlChar *tag, const xmlChar **attributes)
    {
        const char *name = reinterpret_cast<const char *>(tag);
        if (++m_elements > maxHtmlElements)
            throwTooLarge();
        Open open;
        if (m_skipped > 0 || isSkipped(name)) {
            open.skipped = true;
            ++m_skipped;
            m_open.push_back(open);
            return;
        }
        if (m_open.size() >= std::size_t(maxHtmlDepth)) {
            if (m_navigation == 0)
                throwTooDeep();
            m_wholeTooDeep = true;
        }
        open.inNavigation = m_navigation > 0;
        if (!open.inNavigation && isHtmlNavigation(attributes, name)) {
            open.navigation = open.inNavigation = true;
            ++m_navigation;
        }
        if (std::strcmp(name, "br") == 0) {
            m_whole.lineBreak();
            if (!open.inNavigation)
                m_content.lineBreak();
        } else {
            open.block = isBlock(name);
            open.preformatted = std::strcmp(name, "pre") == 0;
            if (open.block)
                boundary(open.inNavigation);
            if (open.preformatted)
                ++m_preformatted;
        }
        m_open.push_back(open);
        checkOver();
    }

    void end()
    {
        if (m_open.empty())
            return;
        const Open open = m_open.back();
        m_open.pop_back();
        if (open.skipped) {
            --m_skipped;
            return;
        }
        if (open.preformatted)
            --m_preformatted;
        if (open.block)
            boundary(open.inNavigation);
        if (open.navigation)
            --m_navigation;
    }

    void characters(const xmlChar *text, int length)
    {
        if (m_skipped > 0 || length <= 0)
            return;
        const QString piece = QString::fromUtf8(reinterpret_cast<const char *>(text), length);
        const bool preformatted = m_preformatted > 0;
        m_whole.text(piece, preformatted);
        if (m_navigation == 0)
            m_content.text(piece, preformatted);
        checkOver();
    }

    void boundary(bool inNavigation)
    {
        m_whole.blockBoundary();
        if (!inNavigation)
            m_content.blockBoundary();
    }

    // The page's own text past the ceiling is refused whatever follows; so is the whole page's
    // once the page's own text is still empty (a page of navigation is read whole).
    void checkOver()
    {
        if (m_content.over())
            throwTooLarge();
        if (m_whole.over() && m_content.result().trimmed().isEmpty())
            throwTooLarge();
    }

    htmlParserCtxt *m_context = nullptr;
    std::exception_ptr m_failure;
    TextWriter m_content;
    TextWriter m_whole;
    std::vector<Open> m_open;
    qsizetype m_skipped = 0;
    qsizetype m_navigation = 0;
    qsizetype m_preformatted = 0;
    qint64 m_elements = 0;
    bool m_wholeTooDeep = false;
};

// Whether the page says its encoding itself (a byte-order mark or a charset declaration); the
// parser then follows the page.
bool namesItsEncoding(QByteArrayView start)
{
    return start.first(std::min<qsizetype>(start.size(), 2048)).toByteArray().toLower().contains("charset")
        || start.startsWith("\xEF\xBB\xBF") || start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF");
}

// Tells whether bytes given piece by piece are valid UTF-8; a character may be split between
// pieces.
class Utf8Check {
public:
    void add(QByteArrayView piece)
    {
        if (!m_valid)
            return;
        QByteArray bytes = m_pending;
        bytes.append(piece.data(), piece.size());
        const qsizetype whole = wholeCharacters(bytes);
        if (!QByteArrayView(bytes).first(whole).isValidUtf8())
            m_valid = false;
        m_pending = bytes.sliced(whole);
    }
    bool valid() const { return m_valid && m_pending.isEmpty(); }

private:
    // How many leading bytes end with a whole character: a lead byte among the last three whose
    // sequence runs past the end starts the rest.
    static qsizetype wholeCharacters(const QByteArray &bytes)
    {
        const qsizetype size = bytes.size();
        for (qsizetype i = size - 1; i >= 0 && i >= size - 4; --i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if ((byte & 0xC0) == 0x80)
                continue;
            const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return i + length <= size ? size : i;
        }
        return size;
    }

    QByteArray m_pending;
    bool m_valid = true;
};

// Follows the page's markup as the parser will see it, piece by piece, and measures each tag
// (with its attributes) and each comment. The parser gathers one of these whole before it goes on
// (one attribute of 256 MB took twice that), so a page with one longer than maxHtmlMarkupLength
// is refused before the parser is given more of it.
class MarkupRuns {
public:
    // False once a tag or a comment has run past the limit.
    bool add(QByteArrayView piece)
    {
        const char *at = piece.data();
        const char *const end = at + piece.size();
        while (at < end) {
            switch (m_state) {
            case State::Text: {
                const void *open = std::memchr(at, '<', std::size_t(end - at));
                if (!open)
                    return true;
                at = static_cast<const char *>(open) + 1;
                m_state = State::Open;
                m_run = 1;
                continue;
            }
            case State::Open:
                if (*at == '!') {
                    m_state = State::Bang;
                } else if (isLetter(*at) || *at == '/' || *at == '?') {
                    m_state = State::Tag;
                } else {
                    m_state = *at == '<' ? State::Open : State::Text;
                }
                ++at;
                break;
            case State::Bang:
                m_state = *at == '-' ? State::BangDash : State::Tag;
                if (m_state == State::Tag)
                    continue; // the character is the tag's
                ++at;
                break;
            case State::BangDash:
                m_state = *at == '-' ? State::Comment : State::Tag;
                m_dashes = 0;
                if (m_state == State::Tag)
                    continue;
                ++at;
                break;
            case State::Tag:
                if (*at == '"' || *at == '\'') {
                    m_quote = *at;
                    m_state = State::Quoted;
                } else if (*at == '>') {
                    m_state = State::Text;
                }
                ++at;
                break;
            case State::Quoted: {
                const void *close = std::memchr(at, m_quote, std::size_t(end - at));
                const char *stop = close ? static_cast<const char *>(close) + 1 : end;
                m_run += stop - at;
                at = stop;
                if (close)
                    m_state = State::Tag;
                if (m_run > maxHtmlMarkupLength)
                    return false;
                continue;
            }
            case State::Comment:
                if (*at == '>' && m_dashes >= 2)
                    m_state = State::Text;
                m_dashes = *at == '-' ? m_dashes + 1 : 0;
                ++at;
                break;
            }
            if (++m_run > maxHtmlMarkupLength)
                return false;
        }
        return true;
    }

private:
    enum class State { Text, Open, Bang, BangDash, Tag, Quoted, Comment };
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    State m_state = State::Text;
    qint64 m_run = 0;
    char m_quote = '"';
    int m_dashes = 0;
};

// The page's bytes piece by piece from an offset; an empty piece at the end.
using PageBytes = std::function<QByteArrayView(qint64 offset)>;

// Bytes read from the page at a time.
constexpr qsizetype pieceSize = 1024 * 1024;

// What the parser reads, on its demand: the page's pieces in turn, each turned from Windows
// Latin 1 into UTF-8 first when the page is read as Windows Latin 1.
class PageInput {
public:
    PageInput(const PageBytes &bytes, bool latin1) : m_bytes(bytes), m_latin1(latin1) {}

    static int read(void *self, char *buffer, int length) { return static_cast<PageInput *>(self)->take(buffer, length); }
    static int close(void *) { return 0; }

    std::exception_ptr failure() const { return m_failure; }

private:
    int take(char *buffer, int length)
    {
        try {
            if (m_at == m_piece.size()) {
                const QByteArrayView piece = m_bytes(m_offset);
                m_offset += piece.size();
                m_piece = m_latin1 ? m_windowsLatin1.decode(piece.toByteArray()).toUtf8() : piece.toByteArray();
                m_at = 0;
                if (!m_markup.add(m_piece))
                    throwTooLarge();
            }
        } catch (...) {
            // No exception may cross the parser: the read fails and the failure is kept.
            m_failure = std::current_exception();
            return -1;
        }
        const qsizetype count = std::min<qsizetype>(length, m_piece.size() - m_at);
        std::memcpy(buffer, m_piece.constData() + m_at, std::size_t(count));
        m_at += count;
        return int(count);
    }

    const PageBytes &m_bytes;
    const bool m_latin1;
    const CodePage m_windowsLatin1{CodePage::windowsLatin1};
    MarkupRuns m_markup;
    qint64 m_offset = 0;
    QByteArray m_piece;
    qsizetype m_at = 0;
    std::exception_ptr m_failure;
};

QString pageText(const PageBytes &bytes)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    const QByteArrayView first = bytes(0);
    const QByteArray start = first.first(std::min<qsizetype>(first.size(), 2048)).toByteArray();
    if (start.isEmpty())
        return QString();
    // A page that does not name its encoding is UTF-8 when its bytes are valid UTF-8, else
    // Windows Latin 1, as browsers read it; then a charset declared further down is not followed.
    // The test runs over the pieces, so the page is never held decoded.
    const bool named = namesItsEncoding(start);
    bool latin1 = false;
    if (!named) {
        Utf8Check check;
        for (qint64 offset = 0;;) {
            const QByteArrayView piece = bytes(offset);
            if (piece.isEmpty())
                break;
            check.add(piece);
            offset += piece.size();
        }
        latin1 = !check.valid();
    }
    int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | XML_PARSE_HUGE;
    if (!named)
        options |= HTML_PARSE_IGNORE_ENC;

    // The parser pulls the page as it goes: text is handed on as it is read, also a run of
    // text without end, and no tree is built.
    std::unique_ptr<htmlParserCtxt, ContextFree> context(htmlNewParserCtxt());
    if (!context || !context->sax)
        throw std::bad_alloc();
    PageText page;
    *context->sax = PageText::handler();
    context->userData = &page;
    page.setContext(context.get());
    PageInput input(bytes, latin1);
    const xmlCharEncoding encoding = named ? XML_CHAR_ENCODING_NONE : XML_CHAR_ENCODING_UTF8;
    xmlParserInputBuffer *buffer = xmlParserInputBufferCreateIO(&PageInput::read, &PageInput::close, &input, encoding);
    if (!buffer)
        throw std::bad_alloc();
    xmlParserInput *stream = xmlNewIOInputStream(context.get(), buffer, encoding);
    if (!stream) {
        xmlFreeParserInputBuffer(buffer);
        throw std::bad_alloc();
    }
    if (inputPush(context.get(), stream) < 0) {
        xmlFreeInputStream(stream);
        throw std::bad_alloc();
    }
    htmlCtxtUseOptions(context.get(), options);
    htmlParseDocument(context.get());
    context.reset();
    if (input.failure())
        std::rethrow_exception(input.failure());
    return page.result();
}

} // namespace

QString htmlText(const QByteArray &html)
{
    return pageText([&html](qint64 offset) {
        const qsizetype at = qsizetype(std::min<qint64>(offset, html.size()));
        return QByteArrayView(html).sliced(at, std::min(pieceSize, html.size() - at));
    });
}

QString htmlText(const Files::RegularFile &page, qint64 limit)
{
    if (page.size() > limit)
        throw DocumentReadError(QStringLiteral("The document is too large to be read."));
    QByteArray buffer(pieceSize, Qt::Uninitialized);
    return pageText([&](qint64 offset) {
        try {
            if (offset >= limit) {
                // A page that grew past the limit while it was read is refused, never cut.
                char more = 0;
                if (page.readAt(offset, &more, 1) > 0)
                    throwTooLarge();
                return QByteArrayView();
            }
            const qint64 got = page.readAt(offset, buffer.data(), std::min<qint64>(pieceSize, limit - offset));
            return QByteArrayView(buffer.constData(), qsizetype(got));
        } catch (const Files::FileError &error) {
            throw DocumentReadError(error.description());
        }
    });
}

} // namespace DocumentText
