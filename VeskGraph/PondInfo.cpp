#include "VeskGraph/PondInfo.h"

#include <QRegularExpression>

PondInfo PondInfo::make(const QString &name, std::vector<QByteArray> folders, Mode mode, const QString &templateName)
{
    PondInfo pond;
    pond.id = QUuid::createUuid();
    pond.name = name;
    pond.folders = std::move(folders);
    pond.mode = mode;
    pond.templateName = templateName;
    pond.createdAt = QDateTime::currentDateTimeUtc();
    return pond;
}

QString pondIdText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

static QUuid decodeId(const Json::Reader &r)
{
    const QString text = r.get<QString>("id");
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        throw Json::DecodeError(QStringLiteral("Not a UUID: \"%1\"").arg(text), r.pathOf("id"));
    return QUuid::fromString(text);
}

PondInfo PondInfo::fromJson(const Json::Reader &r)
{
    PondInfo pond;
    pond.id = decodeId(r);
    pond.name = r.get<QString>("name");
    pond.folders = r.get<std::vector<QByteArray>>("folders");
    pond.mode = r.get<Mode>("mode");
    pond.templateName = r.get<QString>("template");
    pond.createdAt = Json::fromReferenceSeconds(r.get<double>("createdAt"));
    pond.masking = r.optional<Masking>("masking");
    pond.locked = r.optional<bool>("locked");
    pond.mappingPaused = r.optional<bool>("mappingPaused");
    return pond;
}

void PondInfo::toJson(Json::Writer &w) const
{
    w.set("id", pondIdText(id));
    w.set("name", name);
    w.set("folders", folders);
    w.set("mode", mode);
    w.set("template", templateName);
    w.set("createdAt", Json::referenceSeconds(createdAt));
    w.set("masking", masking);
    w.set("locked", locked);
    w.set("mappingPaused", mappingPaused);
}

size_t qHash(const PondInfo &pond, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, pond.id);
    seed = combine(seed, pond.name);
    for (const QByteArray &folder : pond.folders)
        seed = combine(seed, folder);
    seed = combine(seed, int(pond.mode));
    seed = combine(seed, pond.templateName);
    seed = combine(seed, pond.createdAt.toMSecsSinceEpoch());
    seed = combine(seed, pond.masking ? int(*pond.masking) + 1 : 0);
    seed = combine(seed, pond.locked ? int(*pond.locked) + 1 : 0);
    seed = combine(seed, pond.mappingPaused ? int(*pond.mappingPaused) + 1 : 0);
    return seed;
}
