/*
 * Turns a failed call to the service into one error with a sentence to show. The reply's status
 * and body go into errorFromResponse, which parses the body, settles 401 at once and otherwise
 * lets errorMessage pick a text. That choice prefers the service's own words, then the fixed
 * sentence for the status, then a line with the bare number. The description gives back the stored
 * message, or a fixed sentence for the kinds created without one.
 */
#include "ServiceClient/VeskError.h"

#include <QHash>

QString VeskError::description() const
{
    switch (m_kind) {
    case Kind::http:
    case Kind::badResponse:
        return m_message;
    case Kind::offline:
        return QStringLiteral("Could not reach the pond. Check your connection.");
    case Kind::unauthorized:
        return QStringLiteral("The vesk does not recognise this computer any more. Please sign in again.");
    }
    return m_message;
}

std::optional<QString> statusMessage(int status)
{
    static const QHash<int, QString> messages = {
        {404, QStringLiteral("That part of the pond does not exist")},
        {413, QStringLiteral("Too big for the vesk to swallow")},
        {415, QStringLiteral("The vesk cannot chew this file type")},
        {502, QStringLiteral("The vesk could not reach its pond just now. Please try again.")},
        {503, QStringLiteral("The pond is temporarily closed")},
        {504, QStringLiteral("The vesk took too long to chew this (its GPU may be waking up). Please try again in a minute.")},
    };
    auto it = messages.constFind(status);
    if (it == messages.constEnd())
        return std::nullopt;
    return *it;
}

// Blank: nothing left after removing space separators and tabs from both ends (line breaks stay).
static bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char('\t') && c.category() != QChar::Separator_Space)
            return false;
    }
    return true;
}

static QString textForm(const Json::Value &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // The replace handler substitutes invalid UTF-8, where the default one would throw while an
    // error is being reported.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::Value::error_handler_t::replace));
}

QString errorMessage(int status, const Json::Value *object)
{
    // A text in "detail" wins over "message", and "message" wins over a list in "detail". The list
    // [{"msg":"a"},"b"] becomes "a; b". A null object goes straight to the status texts.
    if (object && object->is_object()) {
        const auto detail = object->find("detail");
        if (detail != object->end() && detail->is_string()) {
            QString text = QString::fromStdString(detail->get<std::string>());
            if (!isBlank(text))
                return text;
        }
        const auto message = object->find("message");
        if (message != object->end() && message->is_string()) {
            QString text = QString::fromStdString(message->get<std::string>());
            if (!isBlank(text))
                return text;
        }
        if (detail != object->end() && detail->is_array() && !detail->empty()) {
            QStringList parts;
            for (const auto &element : *detail) {
                if (element.is_object() && element.contains("msg"))
                    parts << textForm(element["msg"]);
                else
                    parts << textForm(element);
            }
            return parts.join(QStringLiteral("; "));
        }
    }
    if (auto text = statusMessage(status))
        return *text;
    return QStringLiteral("Request failed (%1)").arg(status);
}

VeskError errorFromResponse(int status, const QByteArray &body)
{
    std::optional<Json::Value> parsed = Json::parse(body);
    // Points into parsed, so parsed has to stay alive until errorMessage has returned.
    const Json::Value *object = parsed && parsed->is_object() ? &*parsed : nullptr;
    if (status == 401)
        return VeskError::unauthorized();
    return VeskError::http(status, errorMessage(status, object));
}

VeskError replyTooLarge(qint64 limit)
{
    // Whole division rounds down: 1572864 bytes reads "1 MB", while 1048575 gives 0 and is written
    // as bytes.
    const qint64 mib = limit / (1024 * 1024);
    const QString size = mib >= 1 ? QStringLiteral("%1 MB").arg(mib) : QStringLiteral("%1 bytes").arg(limit);
    return VeskError::badResponse(QStringLiteral("The vesk's answer didn't make sense (it was larger than %1)").arg(size));
}
