#include "ServiceClient/ModelRecords.h"

#include "ServiceClient/JobRecords.h"

FinetuneEstimate FinetuneEstimate::fromJson(const Json::Reader &r)
{
    return {r.get<qint64>("tokens"), r.get<qint64>("examples"), r.get<qint64>("minutes"), r.get<bool>("canTrain"),
            r.optional<QString>("reason")};
}

void FinetuneEstimate::toJson(Json::Writer &w) const
{
    w.set("tokens", tokens);
    w.set("examples", examples);
    w.set("minutes", minutes);
    w.set("canTrain", canTrain);
    w.set("reason", reason);
}

bool isModelFile(TrainedModel::FileKind kind)
{
    return kind == TrainedModel::FileKind::gguf || kind == TrainedModel::FileKind::adapter;
}

TrainedModel::File TrainedModel::File::fromJson(const Json::Reader &r)
{
    File f{r.get<QString>("filename"), r.get<qint64>("bytes"), r.get<qint64>("parts"), r.get<qint64>("partBytes"),
           r.get<QString>("sha256")};
    checkPartCount(r, "parts", f.parts);
    checkPartSize(r, "partBytes", f.partBytes);
    return f;
}

void TrainedModel::File::toJson(Json::Writer &w) const
{
    w.set("filename", filename);
    w.set("bytes", bytes);
    w.set("parts", parts);
    w.set("partBytes", partBytes);
    w.set("sha256", sha256);
}

TrainedModel::Tally TrainedModel::Tally::fromJson(const Json::Reader &r)
{
    return {r.optional<qint64>("examples"),  r.optional<qint64>("judged"),     r.optional<qint64>("tunedWins"),
            r.optional<qint64>("baseWins"),  r.optional<qint64>("ties"),       r.optional<double>("tunedScore"),
            r.optional<double>("baseScore")};
}

void TrainedModel::Tally::toJson(Json::Writer &w) const
{
    w.set("examples", examples);
    w.set("judged", judged);
    w.set("tunedWins", tunedWins);
    w.set("baseWins", baseWins);
    w.set("ties", ties);
    w.set("tunedScore", tunedScore);
    w.set("baseScore", baseScore);
}

TrainedModel::Scorecard TrainedModel::Scorecard::fromJson(const Json::Reader &r)
{
    return {r.optional<Tally>("withPassages"), r.optional<Tally>("fromMemory"), Tally::fromJson(r)};
}

void TrainedModel::Scorecard::toJson(Json::Writer &w) const
{
    w.set("withPassages", withPassages);
    w.set("fromMemory", fromMemory);
    flat.toJson(w);
}

std::optional<TrainedModel::File> TrainedModel::file(FileKind kind) const
{
    auto it = files.find(rawValue(kind));
    if (it == files.end())
        return std::nullopt;
    return it->second;
}

TrainedModel TrainedModel::fromJson(const Json::Reader &r)
{
    TrainedModel m;
    m.id = r.get<QString>("id");
    m.name = r.get<QString>("name");
    m.baseModel = r.get<QString>("baseModel");
    m.createdAt = r.get<QDateTime>("createdAt");
    m.expiresAt = r.get<QDateTime>("expiresAt");
    m.files = r.get<std::map<QString, File>>("files");
    m.scorecard = r.get<Scorecard>("scorecard");
    m.training = r.optional<std::map<QString, std::optional<double>>>("training");
    m.hostedUntil = r.optional<QDateTime>("hostedUntil");
    m.hostable = r.optional<bool>("hostable");
    return m;
}

void TrainedModel::toJson(Json::Writer &w) const
{
    w.set("id", id);
    w.set("name", name);
    w.set("baseModel", baseModel);
    w.set("createdAt", createdAt);
    w.set("expiresAt", expiresAt);
    w.set("files", files);
    w.set("scorecard", scorecard);
    w.set("training", training);
    w.set("hostedUntil", hostedUntil);
    w.set("hostable", hostable);
}
