#include "VeskGraph/PondInfo.h"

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
    return Json::UuidCoding::text(id);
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
