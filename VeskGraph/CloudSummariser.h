#pragma once

// Short summaries of the documents of cloud-enhanced ponds.

#include <QCoroTask>
#include <QString>

#include <memory>

class VeskService;

class Summariser {
public:
    virtual ~Summariser() = default;
    // The summary of a document's text.
    virtual QCoro::Task<QString> summarise(const QString &title, const QString &text) const = 0;
};

// Has the cloud service summarise the text through its text extraction.
class CloudSummariser : public Summariser {
public:
    explicit CloudSummariser(std::shared_ptr<VeskService> service);

    // Throws the service's failure unchanged, and ParseError::unreadable when the reply carries
    // no summary (the reason is the service's own, or "no summary"). An empty summary is a summary.
    QCoro::Task<QString> summarise(const QString &title, const QString &text) const override;

    const std::shared_ptr<VeskService> &service() const { return m_service; }

private:
    std::shared_ptr<VeskService> m_service;
};
