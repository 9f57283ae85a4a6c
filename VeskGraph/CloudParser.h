#pragma once

// The parser of cloud-enhanced ponds: the cloud service extracts the text of the file.

#include "ServiceClient/FileUpload.h"
#include "VeskGraph/DocumentParser.h"

#include <memory>

class VeskService;

class CloudParser : public DocumentParser {
public:
    explicit CloudParser(std::shared_ptr<VeskService> service);

    // Whatever the service analyses, by extension (audio and video included).
    bool canRead(const QUrl &url) const override;
    // Uploads the file for extraction. Throws the upload description's or the service's failure
    // unchanged, ParseError::unreadable for a reply without a usable result, ParseError::empty
    // when every page is blank.
    QCoro::Task<ParsedDocument> parse(const QUrl &url) const override;
    // The same, uploading the opened file's bytes: the path is not opened again.
    QCoro::Task<ParsedDocument> parseFile(std::shared_ptr<const Files::RegularFile> file, QUrl url) const override;
    // What the service takes of the file's kind (FileKinds::maxBytes).
    qint64 maxFileSize(const QUrl &url) const override;

    const std::shared_ptr<VeskService> &service() const { return m_service; }

private:
    static QCoro::Task<ParsedDocument> extract(std::shared_ptr<VeskService> service, FileUpload upload);
    std::shared_ptr<VeskService> m_service;
};
