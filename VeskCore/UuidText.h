#pragma once

// The 36-character text form of the ids the state files hold: written in upper case, read in
// either case, and nothing else read as an id.

#include "Base/Json.h"

#include <QRegularExpression>
#include <QString>
#include <QUuid>

namespace UuidText {

inline QString write(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The id under `field`; a DecodeError when the key is missing or not a UUID in the 8-4-4-4-12 form.
inline QUuid read(const Json::Reader &r, const std::string &field)
{
    const QString text = r.get<QString>(field);
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        throw Json::DecodeError(QStringLiteral("Not a UUID: \"%1\"").arg(text), r.pathOf(field));
    return QUuid::fromString(text);
}

} // namespace UuidText
