#include "VeskCore/History.h"
#include "VeskCore/HotFolderRule.h"
#include "VeskCore/RunOptions.h"

#include "RecordRoundTrip.h"

// The records of the history and hot-folder files, read from and written to their file form.

TEST(StateRecordRoundTrip, HistoryEntries)
{
    expectRecordRoundTrips<HistoryEntry>(
        {R"({"id":"0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40","date":"2024-03-05T10:20:30Z","filename":"a.pdf","source":"file:///home/u/a.pdf",)"
         R"("operations":["extract","share"],"failed":["pii-redact"],"outputs":["file:///home/u/Out/a%20redacted.pdf"],"piiFound":3,"summary":"S",)"
         R"("link":{"url":"https://vesk.example/s/1","documentId":"d","shareId":"s","expiresAt":"2024-03-06T10:20:30Z","revoked":false}})",
         R"({"id":"7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","date":"2024-03-05T10:20:30Z","filename":"b.txt","source":"file:///b.txt","operations":[],"failed":["extract"],"outputs":[]})"},
        Json::KeyStyle::asIs);
}

TEST(StateRecordRoundTrip, HotFolderRulesAndRunOptions)
{
    expectRecordRoundTrips<RunOptions>(
        {R"({"piiGroup":"financial","faces":true,"imageStyle":"pixelate","audioMode":"mute","includeWords":["Acme"],"keepWords":["Ann"],"summaryLength":"long","shareExpiry":900,"shareMaxDownloads":5})",
         R"({"piiGroup":"common_pii","faces":false,"imageStyle":"solid","audioMode":"bleep","includeWords":[],"keepWords":[],"summaryLength":"medium","shareExpiry":86400})"},
        Json::KeyStyle::asIs);
    expectRecordRoundTrips<HotFolderRule>(
        {R"({"id":"0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40","name":"Inbox","watchBookmark":"L2hvbWUvdS9pbg==","outputBookmark":"L2hvbWUvdS9vdXQ=","operations":["extract","pii-redact"],)"
         R"("options":{"piiGroup":"common_pii","faces":false,"imageStyle":"solid","audioMode":"bleep","includeWords":[],"keepWords":[],"summaryLength":"medium","shareExpiry":86400},"enabled":false})"},
        Json::KeyStyle::asIs);
}
