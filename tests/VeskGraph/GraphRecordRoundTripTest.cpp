#include "VeskGraph/Ontology.h"
#include "VeskGraph/PondInfo.h"
#include "VeskGraph/SearchHit.h"

#include "RecordRoundTrip.h"

// The pond record, ontologies and search hits, read from and written to their JSON form.

TEST(GraphRecordRoundTrip, Ponds)
{
    expectRecordRoundTrips<PondInfo>(
        {R"({"id":"0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40","name":"Letters","folders":["L2hvbWUvdS9sZXR0ZXJz","L2hvbWUvdS9tb3Jl"],"mode":"cloud","template":"legal",)"
         R"("createdAt":725846400.5,"masking":"detailsAndNames","locked":true,"mappingPaused":false})",
         R"({"id":"7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","name":"P","folders":[],"mode":"local","template":"general","createdAt":0.0})"},
        Json::KeyStyle::asIs);
}

TEST(GraphRecordRoundTrip, OntologiesAndSearchHits)
{
    expectRecordRoundTrips<Ontology>(
        {R"({"entityTypes":[{"name":"Person","description":"A named person"}],"relationTypes":[]})",
         R"({"entityTypes":[],"relationTypes":[{"name":"works_for","description":"A person works for an organisation"}]})"},
        Json::KeyStyle::asIs);
    for (const auto &[name, ontology] : Ontology::templates()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray text = Json::encode(ontology, Json::KeyStyle::asIs);
        EXPECT_EQ(Json::decode<Ontology>(text, Json::KeyStyle::asIs), ontology);
        EXPECT_EQ(Json::encode(Json::decode<Ontology>(text, Json::KeyStyle::asIs), Json::KeyStyle::asIs), text);
    }
    expectRecordRoundTrips<SearchHit>(
        {R"({"chunkId":4,"documentId":2,"title":"T","path":"/p/a.pdf","page":3,"text":"body","snippet":"«body»","score":0.5})",
         R"({"chunkId":5,"documentId":2,"title":"T","path":"/p/a.pdf","text":"other","score":0.25})"},
        Json::KeyStyle::asIs);
}
