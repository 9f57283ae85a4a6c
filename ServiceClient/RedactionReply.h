#pragma once

// A redaction reply read as it arrives, so that copies of hundreds of megabytes are never held
// whole: each result's redacted content is checked as standard base64 and decoded straight into a
// working file beside where its copy goes, and only the rest of the reply is kept and decoded.

#include "ServiceClient/DocumentRecords.h"
#include "ServiceClient/Transfer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <map>
#include <memory>
#include <stop_token>
#include <vector>

// Reads the bytes of one redaction reply in order. Not thread-safe: one feed at a time (any thread).
class RedactionReplyReader {
public:
    // `copiesFolder` empty: contents stay in the records as text.
    explicit RedactionReplyReader(QString copiesFolder);
    ~RedactionReplyReader();

    // Throws VeskError::badResponse for a reply that cannot be JSON, and replyTooLarge when what
    // is kept besides the copies passes its limit.
    void feed(const char *data, qsizetype size);
    void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }
    // The reply ended: its records, each successful result with its copy. Throws as decodeReply.
    RedactionResponse finish();
    // Removes every working file not yet handed out.
    void discard();

private:
    enum class State { between, string, escape, unicode };
    struct Level {
        char kind = '{';
        bool expectKey = true;     // objects: the next string is a key
        bool awaitingValue = true; // arrays: the next token starts a value
        qint64 values = 0;         // arrays: values begun so far
        QByteArray key;            // objects: the last key, decoded
    };

    void structural(char c);
    void valueStarts();
    bool atContent() const;
    const char *copyString(const char *p, const char *end);
    const char *divertString(const char *p, const char *end);
    void endKey();
    void contentChar(unsigned char c);
    void beginContent();
    void endContent();
    void flush();
    void stopWriting(const QString &reason);

    QString m_folder;
    qint64 m_keptLimit;
    QByteArray m_kept;
    std::vector<Level> m_levels;
    State m_state = State::between;
    bool m_diverting = false;
    bool m_collectingKey = false;
    QByteArray m_key;
    bool m_broken = false;
    char m_unicode[4] = {};
    int m_unicodeDigits = 0;

    // The content being decoded.
    struct Content;
    std::unique_ptr<Content> m_content;
    std::map<qint64, std::shared_ptr<const RedactedCopy>> m_copies;
};

// Sends `request` and reads its redaction reply as it arrives; the calling thread only hands the
// bytes on, the decoding and writing happen on the worker pool. Fails as VeskClient::send does; a
// failed or cut reply leaves no working file behind.
QCoro::Task<RedactionResponse> receiveRedaction(std::shared_ptr<const HttpSession> session, HttpRequest request,
                                                QString copiesFolder, std::stop_token token);
