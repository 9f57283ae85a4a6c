#include "VeskCore/RunOptions.h"

RunOptions RunOptions::fromJson(const Json::Reader &r)
{
    RunOptions o;
    o.piiGroup = r.get<PiiGroup>("piiGroup");
    o.faces = r.get<bool>("faces");
    o.imageStyle = r.get<ImageStyle>("imageStyle");
    o.audioMode = r.get<AudioMode>("audioMode");
    o.includeWords = r.get<std::vector<QString>>("includeWords");
    o.keepWords = r.get<std::vector<QString>>("keepWords");
    o.summaryLength = r.get<SummaryLength>("summaryLength");
    o.shareExpiry = r.get<ShareExpiry>("shareExpiry");
    o.shareMaxDownloads = r.optional<qint64>("shareMaxDownloads");
    return o;
}

void RunOptions::toJson(Json::Writer &w) const
{
    w.set("piiGroup", piiGroup);
    w.set("faces", faces);
    w.set("imageStyle", imageStyle);
    w.set("audioMode", audioMode);
    w.set("includeWords", includeWords);
    w.set("keepWords", keepWords);
    w.set("summaryLength", summaryLength);
    w.set("shareExpiry", shareExpiry);
    w.set("shareMaxDownloads", shareMaxDownloads);
}
