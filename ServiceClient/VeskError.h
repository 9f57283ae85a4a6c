#pragma once

#include "Base/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include "Base/Json.h"

// The one error of every call to the cloud service; its description is the sentence shown.
class VeskError : public Error {
public:
    enum class Kind { http, badResponse, offline, unauthorized };

    static VeskError http(int status, QString message) { return VeskError(Kind::http, status, std::move(message)); }
    static VeskError badResponse(QString message) { return VeskError(Kind::badResponse, 0, std::move(message)); }
    static VeskError offline() { return VeskError(Kind::offline, 0, {}); }
    static VeskError unauthorized() { return VeskError(Kind::unauthorized, 0, {}); }

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    QString message() const { return m_message; }
    QString description() const override;
    QString errorDescription() const { return description(); }

    bool operator==(const VeskError &other) const
    {
        return m_kind == other.m_kind && m_status == other.m_status && m_message == other.m_message;
    }

private:
    VeskError(Kind kind, int status, QString message) : m_kind(kind), m_status(status), m_message(std::move(message)) {}
    Kind m_kind;
    int m_status;
    QString m_message;
};

// The texts for common statuses, used when an error body has no text of its own.
std::optional<QString> statusMessage(int status);
// The message of an `http` error from the status and the error body read as an object.
QString errorMessage(int status, const Json::Value *object);
// Maps a failed reply to the error: 401 is `unauthorized`, anything else `http`.
VeskError errorFromResponse(int status, const QByteArray &body);
// A reply refused for holding more than `limit` bytes: a badResponse whose message is the
// undecodable-answer sentence with the limit in it.
VeskError replyTooLarge(qint64 limit);
