#include "ServiceClient/ModelRecords.h"

#include "ServiceClient/JobRecords.h"

bool isModelFile(TrainedModel::FileKind kind)
{
    return kind == TrainedModel::FileKind::gguf || kind == TrainedModel::FileKind::adapter;
}

std::optional<TrainedModel::File> TrainedModel::file(FileKind kind) const
{
    auto it = files.find(rawValue(kind));
    if (it == files.end())
        return std::nullopt;
    return it->second;
}

TrainedModel::File TrainedModel::File::fromJson(const Json::Reader &r)
{
    File f = Json::readFields<File>(r);
    checkPartCount(r, "parts", f.parts);
    checkPartSize(r, "partBytes", f.partBytes);
    return f;
}
