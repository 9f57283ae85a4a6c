#include "VeskCore/HotFolderRule.h"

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
