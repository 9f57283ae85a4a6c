#include "VeskGraph/SearchHit.h"

void SearchHit::toJson(Json::Writer &writer) const
{
    writer.set("chunkId", chunkId);
    writer.set("documentId", documentId);
    writer.set("title", title);
    writer.set("path", path);
    writer.set("page", page);
    writer.set("text", text);
    writer.set("snippet", snippet);
    writer.set("score", score);
}

SearchHit SearchHit::fromJson(const Json::Reader &reader)
{
    SearchHit hit;
    hit.chunkId = reader.get<qint64>("chunkId");
    hit.documentId = reader.get<qint64>("documentId");
    hit.title = reader.get<QString>("title");
    hit.path = reader.get<QString>("path");
    hit.page = reader.optional<int>("page");
    hit.text = reader.get<QString>("text");
    hit.snippet = reader.optional<QString>("snippet");
    hit.score = reader.get<double>("score");
    return hit;
}
