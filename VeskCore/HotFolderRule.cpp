#include "VeskCore/HotFolderRule.h"

#include "VeskCore/UuidText.h"

HotFolderRule HotFolderRule::make(QString name, QByteArray watchBookmark, QByteArray outputBookmark,
                                  OperationSet operations, RunOptions options)
{
    HotFolderRule rule;
    rule.id = QUuid::createUuid();
    rule.name = std::move(name);
    rule.watchBookmark = std::move(watchBookmark);
    rule.outputBookmark = std::move(outputBookmark);
    rule.operations = std::move(operations);
    rule.options = std::move(options);
    rule.enabled = true;
    return rule;
}

HotFolderRule HotFolderRule::fromJson(const Json::Reader &r)
{
    HotFolderRule rule;
    rule.id = UuidText::read(r, "id");
    rule.name = r.get<QString>("name");
    rule.watchBookmark = r.get<QByteArray>("watchBookmark");
    rule.outputBookmark = r.get<QByteArray>("outputBookmark");
    rule.operations = r.get<OperationSet>("operations");
    rule.options = r.get<RunOptions>("options");
    rule.enabled = r.get<bool>("enabled");
    return rule;
}

void HotFolderRule::toJson(Json::Writer &w) const
{
    w.set("id", UuidText::write(id));
    w.set("name", name);
    w.set("watchBookmark", watchBookmark);
    w.set("outputBookmark", outputBookmark);
    w.set("operations", operations);
    w.set("options", options);
    w.set("enabled", enabled);
}
