#include "VeskGraph/DocumentParser.h"

#include "Base/Files.h"
#include "Base/Text.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

ParseError ParseError::unsupported(QString extension)
{
    return ParseError(Kind::unsupported, std::move(extension));
}

ParseError ParseError::unreadable(QString reason)
{
    return ParseError(Kind::unreadable, std::move(reason));
}

ParseError ParseError::empty()
{
    return ParseError(Kind::empty, QString());
}

QString ParseError::description() const
{
    switch (m_kind) {
    case Kind::unsupported:
        return QStringLiteral("The vesk can't read .") + m_payload
            + QStringLiteral(" files on this computer (cloud-enhanced ponds can)");
    case Kind::unreadable:
        return QStringLiteral("Couldn't read it: ") + m_payload;
    case Kind::empty:
        break;
    }
    return QStringLiteral("No text found");
}

qint64 DocumentParser::maxFileSize(const QUrl &) const
{
    return std::numeric_limits<qint64>::max();
}

QCoro::Task<ParsedDocument> DocumentParser::parseFile(std::shared_ptr<const Files::RegularFile> file, QUrl url) const
{
    // A parser that cannot take a descriptor reads the name; the opened file stays open meanwhile.
    ParsedDocument document = co_await parse(url);
    co_return document;
}

CombinedParser::CombinedParser(std::shared_ptr<const DocumentParser> first, std::shared_ptr<const DocumentParser> second)
    : m_first(std::move(first)), m_second(std::move(second))
{
}

bool CombinedParser::canRead(const QUrl &url) const
{
    if (m_first->canRead(url))
        return true;
    return m_second && m_second->canRead(url);
}

qint64 CombinedParser::maxFileSize(const QUrl &url) const
{
    qint64 largest = 0;
    for (const DocumentParser *parser : {m_first.get(), m_second.get()}) {
        if (parser && parser->canRead(url))
            largest = std::max(largest, parser->maxFileSize(url));
    }
    return largest;
}

QCoro::Task<ParsedDocument> CombinedParser::parse(const QUrl &file) const
{
    // Keep the parser and the URL alive across the wait even if this pair goes away.
    const std::shared_ptr<const DocumentParser> first = m_first;
    const QUrl url = file;
    ParsedDocument document = co_await first->parse(url);
    co_return document;
}

QCoro::Task<ParsedDocument> CombinedParser::parseFile(std::shared_ptr<const Files::RegularFile> file, QUrl url) const
{
    const std::shared_ptr<const DocumentParser> first = m_first;
    ParsedDocument document = co_await first->parseFile(std::move(file), std::move(url));
    co_return document;
}

namespace DocumentParsing {

namespace {
QString lastComponent(const QUrl &url)
{
    // A folder document (an .rtfd bundle) may come with a trailing slash.
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QFileInfo(path).fileName();
}
} // namespace

QString title(const QUrl &url)
{
    return Files::splitExtension(lastComponent(url)).first;
}

QString lowerExtension(const QUrl &url)
{
    return Files::splitExtension(lastComponent(url)).second.toLower();
}

void requireText(const QStringList &pages)
{
    for (const QString &page : pages) {
        if (!Text::trimmedWhitespaceAndNewlines(page).isEmpty())
            return;
    }
    throw ParseError::empty();
}

} // namespace DocumentParsing
