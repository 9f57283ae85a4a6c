#pragma once

// Document parsing for ponds: a parser turns one file into a title and the text of each page.

#include "Base/Error.h"
#include "Base/RegularFile.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

// The text of one file: its title and one text per page, in page order. A PDF gives one entry
// per page (empty pages included, so entry n is page n + 1); every other kind gives one entry.
// Texts are kept exactly as read.
struct ParsedDocument {
    QString title;
    QStringList pages;
    // The pages (numbered from 1) that passed a reader's limit and were left out; their entries
    // in `pages` are empty.
    QList<int> leftOutPages;

    bool operator==(const ParsedDocument &) const = default;
};

// Why a file gave no text.
class ParseError : public Error {
public:
    enum class Kind { unsupported, unreadable, empty };

    // A file kind this computer cannot read; `extension` without the dot.
    static ParseError unsupported(QString extension);
    // The file could not be read; `reason` says why.
    static ParseError unreadable(QString reason);
    // Nothing but white space was found.
    static ParseError empty();

    Kind kind() const { return m_kind; }
    // The extension of `unsupported`, the reason of `unreadable`; empty for `empty`.
    QString payload() const { return m_payload; }

    QString description() const override;
    bool operator==(const ParseError &other) const { return m_kind == other.m_kind && m_payload == other.m_payload; }

private:
    ParseError(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload)) {}
    Kind m_kind;
    QString m_payload;
};

class DocumentParser {
public:
    virtual ~DocumentParser() = default;
    // Whether the parser takes the file, judged by its name alone; the file is not touched.
    virtual bool canRead(const QUrl &url) const = 0;
    // The file's text. Throws ParseError, or the failure of the platform or of the service.
    // The work runs off the main thread; the parser may be destroyed while it runs.
    virtual QCoro::Task<ParsedDocument> parse(const QUrl &url) const = 0;
    // The text of a file the caller has already opened and checked: only that descriptor is read,
    // never the path again; `url` gives the name (the kind) and the path for messages.
    virtual QCoro::Task<ParsedDocument> parseFile(std::shared_ptr<const Files::RegularFile> file, QUrl url) const;
    // The largest file of this name's kind the parser reads (judged by the name alone): a larger
    // one is refused by its size, unread. No limit unless the parser has one.
    virtual qint64 maxFileSize(const QUrl &url) const;
};

// Two parsers asked together whether a file can be read; parsing always uses the first (falling
// back to the second after a failure is the ingest's decision).
class CombinedParser : public DocumentParser {
public:
    CombinedParser(std::shared_ptr<const DocumentParser> first, std::shared_ptr<const DocumentParser> second = nullptr);

    bool canRead(const QUrl &url) const override;
    QCoro::Task<ParsedDocument> parse(const QUrl &url) const override;
    QCoro::Task<ParsedDocument> parseFile(std::shared_ptr<const Files::RegularFile> file, QUrl url) const override;
    // The larger of the two parsers' limits, of those that can read the file; 0 when neither can.
    qint64 maxFileSize(const QUrl &url) const override;

    const std::shared_ptr<const DocumentParser> &first() const { return m_first; }
    const std::shared_ptr<const DocumentParser> &second() const { return m_second; }

private:
    std::shared_ptr<const DocumentParser> m_first;
    std::shared_ptr<const DocumentParser> m_second;
};

namespace DocumentParsing {

// The file's last path component without its last extension: "Q3 report.final.pdf" gives
// "Q3 report.final".
QString title(const QUrl &url);
// The file's last extension, lower-cased, without the dot; empty when it has none.
QString lowerExtension(const QUrl &url);
// Throws ParseError::empty when no page has anything but white space and line breaks.
void requireText(const QStringList &pages);

} // namespace DocumentParsing
