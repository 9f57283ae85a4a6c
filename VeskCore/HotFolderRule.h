#pragma once

// One watched folder: where new files are picked up, where their results go, which operations
// run on them with which options, and whether the rule is switched on.

#include "Base/Json.h"
#include "VeskCore/Operation.h"
#include "VeskCore/RunOptions.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

struct HotFolderRule {
    QUuid id;                 // keys the rule's watch task, status line and handled files
    QString name;
    QByteArray watchBookmark;  // the watched folder
    QByteArray outputBookmark; // the folder that receives the result files
    OperationSet operations;
    RunOptions options;
    bool enabled = true;

    // A new, enabled rule with a fresh random id.
    static HotFolderRule make(QString name, QByteArray watchBookmark, QByteArray outputBookmark,
                              OperationSet operations, RunOptions options);

    bool operator==(const HotFolderRule &) const = default;

    // Strict: all seven keys are required and none may be null; a repeated operation reads as one.
    static constexpr auto jsonFields = std::tuple{
        Json::field<Json::UuidCoding>("id", &HotFolderRule::id),
        Json::field("name", &HotFolderRule::name),
        Json::field("watchBookmark", &HotFolderRule::watchBookmark),
        Json::field("outputBookmark", &HotFolderRule::outputBookmark),
        Json::field("operations", &HotFolderRule::operations),
        Json::field("options", &HotFolderRule::options),
        Json::field("enabled", &HotFolderRule::enabled),
    };
};
