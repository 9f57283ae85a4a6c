#include "ServiceClient/ChatStream.h"
#include "ServiceClient/DeviceSignIn.h"
#include "ServiceClient/DocumentRecords.h"
#include "ServiceClient/JobRecords.h"
#include "ServiceClient/ModelRecords.h"

#include "RecordRoundTrip.h"

// Every record of the service, read from and written to its wire form (snake-case keys).
namespace {
constexpr auto serviceWire = Json::KeyStyle::snakeCase;
}

TEST(ServiceRecordRoundTrip, Extraction)
{
    expectRecordRoundTrips<ExtractResponse>(
        {R"({"results":[]})",
         R"({"results":[{"filename":"a.pdf","success":true,"content":["one","two"],"file_size":10,"processing_time":0.5,"page_count":2,"sha256":"ab","summary":"S","chunk_contexts":["c",null],"llm_error":"late","tokens":7,"duration":1.5},)"
         R"({"filename":"b.txt","success":true,"content":"whole text"},{"filename":"c.pdf","success":false,"error":"Unreadable"}]})"},
        serviceWire);
}

TEST(ServiceRecordRoundTrip, PersonalData)
{
    expectRecordRoundTrips<PiiResponse>(
        {R"({"results":[{"filename":"a.pdf","success":true,"entities":[{"text":"Ann","category":"Person","subcategory":"Name","confidence_score":0.75,"offset":3,"length":3},)"
         R"({"text":"x@y.z","category":"Email","confidence_score":1.0,"offset":0,"length":5,"start_time":1.25,"end_time":2.5}],)"
         R"("faces":[{"confidence":0.5,"box":{"page":1,"x0":0.1,"y0":0.2,"x1":0.3,"y1":0.4}}]},{"filename":"b","success":false,"entities":[],"error":"No"}]})"},
        serviceWire);
}

TEST(ServiceRecordRoundTrip, Redaction)
{
    expectRecordRoundTrips<RedactionResponse>(
        {R"({"results":[{"filename":"a.mp4","success":true,"redacted_content":"QUJD","original_format":"mp4","redactions_count":4,"transcript_vtt":"WEBVTT","duration":3.5},)"
         R"({"filename":"b.pdf","success":false,"redactions_count":0,"error":"Too big"}]})"},
        serviceWire);
}

TEST(ServiceRecordRoundTrip, StoredDocumentsAndShareLinks)
{
    expectRecordRoundTrips<StoredDocument>(
        {R"({"id":"d1","filename":"a.pdf","content_type":"application/pdf","size_bytes":10,"sha256":"ab","created_at":"2024-03-05T10:20:30.000Z"})"},
        serviceWire);
    expectRecordRoundTrips<ShareLink>(
        {R"({"id":"s1","document_id":"d1","created_at":"2024-03-05T10:20:30.000Z","expires_at":"2024-03-06T10:20:30.123Z","max_downloads":3,"download_count":1,"url":"https://vesk.example/s/abc?x=%20y","token":"t"})",
         R"({"id":"s2","document_id":"d1","created_at":"2024-03-05T10:20:30.000Z","expires_at":"2024-03-06T10:20:30.000Z","download_count":0})"},
        serviceWire);
}

TEST(ServiceRecordRoundTrip, GraphExtraction)
{
    expectRecordRoundTrips<GraphExtraction>(
        {R"({"entities":[{"name":"Ann","type":"Person","chunk":0}],"relations":[{"source":"Ann","type":"works_for","target":"Acme","chunk":1}]})",
         R"({"entities":[],"relations":[]})"},
        serviceWire);
}

TEST(ServiceRecordRoundTrip, JobsAndTheirOptions)
{
    expectRecordRoundTrips<VideoJob>(
        {R"({"id":"j1","kind":"video-redact","status":"running","filename":"a.mp4","size_bytes":10,"part_size":4,"parts":3,"duration_seconds":1.5,"progress":0.5,)"
         R"("queue_position":2,"error":"e","result_parts":1,"result_name":"a redacted.mp4","has_captions":true,"created_at":"2024-03-05T10:20:30.000Z",)"
         R"("finished_at":"2024-03-05T10:25:30.000Z","expires_at":"2024-03-12T10:25:30.000Z","options":{"name":"N","result_model":"m1"}})",
         R"({"id":"j2","kind":"finetune","status":"queued","filename":"set.jsonl","size_bytes":0,"part_size":8,"parts":0,"duration_seconds":0.0,"progress":0.0,)"
         R"("result_parts":0,"has_captions":false,"created_at":"2024-03-05T10:20:30.000Z","options":{}})"},
        serviceWire);
    expectRecordRoundTrips<VideoJobOptions>(
        {R"({"audio":"mute","faces":true,"image_style":"pixelate","category_group":"financial","include_words":["Acme"],"exclude_words":[]})",
         R"({"audio":"bleep","faces":false,"image_style":"solid"})"},
        serviceWire);
}

TEST(ServiceRecordRoundTrip, ModelsAndEstimates)
{
    expectRecordRoundTrips<FinetuneEstimate>(
        {R"({"tokens":100,"examples":5,"minutes":3,"can_train":false,"reason":"Too little text"})",
         R"({"tokens":100000,"examples":500,"minutes":30,"can_train":true})"},
        serviceWire);
    expectRecordRoundTrips<TrainedModel>(
        {R"({"id":"m1","name":"Pond model","base_model":"small-1b","created_at":"2024-03-05T10:20:30.000Z","expires_at":"2024-04-05T10:20:30.000Z",)"
         R"("files":{"adapter":{"filename":"a.bin","bytes":3,"parts":1,"part_bytes":8,"sha256":"cd"},"gguf":{"filename":"m.gguf","bytes":10,"parts":2,"part_bytes":8,"sha256":"ab"}},)"
         R"("scorecard":{"with_passages":{"examples":3,"tuned_score":4.5},"from_memory":{"judged":2},"examples":20,"tuned_wins":12},)"
         R"("training":{"eval_loss":null,"loss":0.25},"hosted_until":"2024-03-06T10:20:30.000Z","hostable":true})",
         R"({"id":"m2","name":"Bare","base_model":"small-1b","created_at":"2024-03-05T10:20:30.000Z","expires_at":"2024-04-05T10:20:30.000Z","files":{},"scorecard":{}})"},
        serviceWire);
}

TEST(ServiceRecordRoundTrip, ChatAndSignIn)
{
    expectRecordRoundTrips<ChatMessage>({R"({"role":"assistant","content":"Hi"})", R"({"role":"user","content":""})"}, serviceWire);
    expectRecordRoundTrips<ChatDocument>({R"({"filename":"a.txt","text":"body"})"}, serviceWire);
    expectRecordRoundTrips<DeviceCode>(
        {R"({"device_code":"dc","user_code":"ABCD-EFGH","verification_uri":"https://vesk.example/device","verification_uri_complete":"https://vesk.example/device?code=ABCD-EFGH","expires_in":900,"interval":5})"},
        serviceWire);
    expectRecordRoundTrips<DeviceToken>({R"({"access_token":"k","device_id":"d","email":"a@b.c"})"}, serviceWire);
}
