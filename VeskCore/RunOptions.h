#pragma once

#include "Base/Json.h"
#include "ServiceClient/ServiceOptions.h"
#include "VeskCore/Operation.h"

#include <QString>

#include <optional>
#include <vector>

// The choices of a run besides its files and operations: what personal data to look for and how
// to cover it, which words to force or spare, summary length and share-link behaviour. Stored as
// JSON under its field names ("runOptions" in the settings, each hot-folder rule's options).
struct RunOptions {
    PiiGroup piiGroup = PiiGroup::commonPii;
    bool faces = false;
    ImageStyle imageStyle = ImageStyle::solid;
    AudioMode audioMode = AudioMode::bleep;
    std::vector<QString> includeWords;
    std::vector<QString> keepWords;
    SummaryLength summaryLength = SummaryLength::medium;
    ShareExpiry shareExpiry = ShareExpiry::day;
    std::optional<qint64> shareMaxDownloads;

    bool operator==(const RunOptions &) const = default;

    // Strict: every key but "shareMaxDownloads" must be present and valid.
    static constexpr auto jsonFields = std::tuple{
        Json::field("piiGroup", &RunOptions::piiGroup),
        Json::field("faces", &RunOptions::faces),
        Json::field("imageStyle", &RunOptions::imageStyle),
        Json::field("audioMode", &RunOptions::audioMode),
        Json::field("includeWords", &RunOptions::includeWords),
        Json::field("keepWords", &RunOptions::keepWords),
        Json::field("summaryLength", &RunOptions::summaryLength),
        Json::field("shareExpiry", &RunOptions::shareExpiry),
        Json::field("shareMaxDownloads", &RunOptions::shareMaxDownloads),
    };
};
