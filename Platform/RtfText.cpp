// Rich Text Format: our own reader of the text of an RTF file. It follows groups, skips the
// destinations that hold no body text (font and colour tables, style sheets, document info,
// pictures, field instructions, and every "\*" destination it does not know), and turns
// paragraph marks, tabs, special characters, "\'hh" bytes in the document's code page and
// "\uN" characters into text.

#include "Platform/CodePage.h"
#include "Platform/DocumentText.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <vector>

namespace DocumentText {

namespace {

struct GroupState {
    bool skip = false;      // inside a destination whose text is not body text
    int unicodeSkip = 1;    // how many fallback characters follow a "\uN"
};

const QSet<QByteArray> &skippedDestinations()
{
    static const QSet<QByteArray> names = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "objdata", "header", "headerl",
        "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "fldinst", "themedata",
        "colorschememapping", "datastore", "latentstyles", "listtable", "listoverridetable", "rsidtbl",
        "generator", "xmlnstbl", "mmathPr", "filetbl", "revtbl", "listtext", "pntext", "pntxta", "pntxtb",
        "bkmkstart", "bkmkend", "author", "operator", "title", "subject", "keywords", "comment",
        "doccomm", "nonshppict", "shpinst", "sp", "template", "private", "userprops", "xe", "tc", "txe"};
    return names;
}

const QHash<QByteArray, QString> &symbols()
{
    static const QHash<QByteArray, QString> table = {
        {"par", QStringLiteral("\n")},       {"line", QStringLiteral("\n")},      {"sect", QStringLiteral("\n")},
        {"page", QStringLiteral("\n")},      {"row", QStringLiteral("\n")},       {"tab", QStringLiteral("\t")},
        {"cell", QStringLiteral("\t")},      {"emdash", QStringLiteral("\u2014")}, {"endash", QStringLiteral("\u2013")},
        {"bullet", QStringLiteral("\u2022")}, {"lquote", QStringLiteral("\u2018")}, {"rquote", QStringLiteral("\u2019")},
        {"ldblquote", QStringLiteral("\u201C")}, {"rdblquote", QStringLiteral("\u201D")},
        {"emspace", QStringLiteral("\u2003")}, {"enspace", QStringLiteral("\u2002")}, {"qmspace", QStringLiteral("\u2005")},
        {"zwj", QStringLiteral("\u200D")},   {"zwnj", QStringLiteral("\u200C")},  {"ltrmark", QStringLiteral("\u200E")},
        {"rtlmark", QStringLiteral("\u200F")}};
    return table;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class RtfReader {
public:
    explicit RtfReader(const QByteArray &rtf) : m_rtf(rtf), m_codePage(1252) {}

    QString read()
    {
        if (!m_rtf.startsWith("{\\rtf"))
            throw DocumentReadError(QStringLiteral("The file couldn\u2019t be opened because it isn\u2019t in the correct format."));
        m_stack.push_back(GroupState());
        const qsizetype size = m_rtf.size();
        while (m_pos < size) {
            const char c = m_rtf[m_pos];
            if (c == '{') {
                ++m_pos;
                flushBytes();
                m_fallbackLeft = 0;
                // Groups deeper than any real document share the state of the deepest kept
                // one, so that a file of nothing but "{" cannot make the stack outgrow it.
                if (m_stack.size() < maxGroupDepth) {
                    GroupState inner = m_stack.back();
                    m_stack.push_back(inner);
                } else {
                    ++m_excessDepth;
                }
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                ++m_pos;
                flushBytes();
                m_fallbackLeft = 0;
                if (m_excessDepth > 0)
                    --m_excessDepth;
                else if (m_stack.size() > 1)
                    m_stack.pop_back();
                m_groupStart = false;
                continue;
            }
            if (c == '\\') {
                controlSymbol();
                continue;
            }
            ++m_pos;
            m_groupStart = false;
            if (c == '\r' || c == '\n')
                continue;
            if (consumeFallback())
                continue;
            flushBytes();
            if (!state().skip) {
                m_text += QLatin1Char(c);
                checkLength();
            }
        }
        flushBytes();
        return m_text;
    }

private:
    GroupState &state() { return m_stack.back(); }

    // After "\uN" the next characters are the fallback for readers without Unicode: skip them.
    bool consumeFallback()
    {
        if (m_fallbackLeft <= 0)
            return false;
        --m_fallbackLeft;
        return true;
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty() && !m_runOpen)
            return;
        if (!state().skip) {
            m_text += m_runOpen ? m_codePage.decodeMore(m_bytes, true) : m_codePage.decode(m_bytes);
            checkLength();
        } else if (m_runOpen) {
            m_codePage.decodeMore(QByteArray(), true);
        }
        m_bytes.clear();
        m_runOpen = false;
    }

    // A run of "\'hh" bytes as long as the file is turned into text piece by piece, so that it
    // is never held whole and its text is refused as soon as it passes the ceiling.
    void addByte(char byte)
    {
        m_bytes += byte;
        if (m_bytes.size() < bytePieceSize)
            return;
        if (!state().skip) {
            m_text += m_codePage.decodeMore(m_bytes, false);
            checkLength();
        }
        m_runOpen = !state().skip;
        m_bytes.clear();
    }

    void put(const QString &text)
    {
        flushBytes();
        if (!state().skip) {
            m_text += text;
            checkLength();
        }
    }

    // A text past the ceiling is refused, never cut.
    void checkLength() const
    {
        if (m_text.size() > maxTextLength)
            throw DocumentReadError(QStringLiteral("The document is too large to be read."));
    }

    void controlSymbol()
    {
        const qsizetype size = m_rtf.size();
        ++m_pos; // the backslash
        if (m_pos >= size)
            return;
        const char c = m_rtf[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            const bool wasGroupStart = m_groupStart;
            m_groupStart = false;
            if (c == '\'') {
                if (m_pos + 1 < size && hexValue(m_rtf[m_pos]) >= 0 && hexValue(m_rtf[m_pos + 1]) >= 0) {
                    const char byte = char(hexValue(m_rtf[m_pos]) * 16 + hexValue(m_rtf[m_pos + 1]));
                    m_pos += 2;
                    if (consumeFallback())
                        return;
                    addByte(byte);
                }
                return;
            }
            if (consumeFallback())
                return;
            switch (c) {
            case '*':
                // An optional destination: skipped unless we know it, and we know none of them.
                if (wasGroupStart)
                    state().skip = true;
                return;
            case '\\': case '{': case '}':
                put(QString(QLatin1Char(c)));
                return;
            case '~':
                put(QStringLiteral("\u00A0"));
                return;
            case '_':
                put(QStringLiteral("\u2011"));
                return;
            case '\n': case '\r':
                put(QStringLiteral("\n"));
                return;
            case 'u':
                return;
            default:
                return; // "\-" (optional hyphen), "\|", "\:" and the like carry no text
            }
        }
        const qsizetype nameStart = m_pos;
        while (m_pos < size && isLetter(m_rtf[m_pos]) && m_pos - nameStart < 32)
            ++m_pos;
        const QByteArray word = m_rtf.mid(nameStart, m_pos - nameStart);
        bool hasParameter = false;
        long long parameter = 0;
        bool negative = false;
        if (m_pos < size && m_rtf[m_pos] == '-' && m_pos + 1 < size && isDigit(m_rtf[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < size && isDigit(m_rtf[m_pos])) {
            if (digits < 10)
                parameter = parameter * 10 + (m_rtf[m_pos] - '0');
            ++digits;
            ++m_pos;
        }
        hasParameter = digits > 0;
        if (negative)
            parameter = -parameter;
        if (m_pos < size && m_rtf[m_pos] == ' ')
            ++m_pos; // the delimiter belongs to the control word
        const bool wasGroupStart = m_groupStart;
        m_groupStart = false;
        controlWord(word, hasParameter, parameter, wasGroupStart);
    }

    void controlWord(const QByteArray &word, bool hasParameter, long long parameter, bool atGroupStart)
    {
        if (word == "bin") {
            // Binary data of the given length follows; it is never text.
            flushBytes();
            if (hasParameter && parameter > 0)
                m_pos = std::min<qsizetype>(m_rtf.size(), m_pos + qsizetype(parameter));
            return;
        }
        if (word == "u") {
            if (consumeFallback())
                return;
            if (hasParameter) {
                const char16_t unit = char16_t(parameter < 0 ? parameter + 65536 : parameter);
                put(QString(QChar(unit)));
                m_fallbackLeft = state().unicodeSkip;
            }
            return;
        }
        if (consumeFallback())
            return;
        if (word == "uc") {
            if (hasParameter && parameter >= 0 && parameter <= 16)
                state().unicodeSkip = int(parameter);
            return;
        }
        if (word == "ansicpg") {
            if (hasParameter && parameter > 0 && parameter < 100000)
                m_codePage.setNumber(int(parameter));
            return;
        }
        if (atGroupStart && skippedDestinations().contains(word)) {
            flushBytes();
            state().skip = true;
            return;
        }
        const auto symbol = symbols().constFind(word);
        if (symbol != symbols().constEnd())
            put(*symbol);
    }

    const QByteArray &m_rtf;
    qsizetype m_pos = 0;
    static constexpr std::size_t maxGroupDepth = 4096;
    std::vector<GroupState> m_stack;
    qsizetype m_excessDepth = 0;
    bool m_groupStart = false;
    int m_fallbackLeft = 0;
    static constexpr qsizetype bytePieceSize = 64 * 1024;
    QByteArray m_bytes;
    bool m_runOpen = false; // part of the run of bytes is decoded, the rest is to follow
    CodePage m_codePage;
    QString m_text;
};

} // namespace

QString rtfText(const QByteArray &rtf)
{
    return RtfReader(rtf).read();
}

} // namespace DocumentText
