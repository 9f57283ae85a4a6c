#include "VeskCore/VeskService.h"

#include "ClientFixture.h"
#include "FakeVeskService.h"

namespace {

class VeskServiceTest : public ClientFixture {
protected:
    ClientService service(QUrl base, std::optional<QString> key = QStringLiteral("secret-key"))
    {
        return ClientService(std::make_shared<VeskClient>(client(std::move(base), key)));
    }
};

TEST_F(VeskServiceTest, HintsNeverFail)
{
    server.setHandler([](const RecordedRequest &) { return ScriptedReply::json(503, R"({"detail":"closed"})"); });
    const std::pair<QUrl, std::optional<QString>> setups[] = {
        {server.url(), std::nullopt},    // no key: nothing is sent
        {server.url(), QString("k")},    // the service answers 503
        {unreachableURL(), QString("k")} // nobody listens
    };
    for (const auto &[base, key] : setups) {
        ClientService s = service(base, key);
        EXPECT_NO_THROW(Async::syncWait(s.wakeWorker()));
        EXPECT_NO_THROW(Async::syncWait(s.warmModel()));
    }
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(VeskServiceTest, StartWithoutNotifyingSendsWhatStartSends)
{
    const QByteArray job = R"({"id":"j1","kind":"video","status":"queued","filename":"a.mp4","size_bytes":1,"parts":1,"part_size":1,"duration_seconds":1.5,"progress":0,"result_parts":0,"has_captions":false,"created_at":"2024-03-05T10:20:30Z"})";
    server.setHandler([job](const RecordedRequest &) { return ScriptedReply::json(200, job); });
    ClientService s = service(server.url());
    try {
        Async::syncWait(s.startJob("j1", {}));
        Async::syncWait(s.startJobNotifying("j1", false, {}));
    } catch (const VeskError &e) {
        FAIL() << e.description().toStdString();
    }
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].raw, server.requests()[1].raw);
}

TEST_F(VeskServiceTest, FailuresPassThroughUnchanged)
{
    server.enqueue(ScriptedReply::json(404, R"({"detail":"Document not found"})"));
    ClientService s = service(server.url());
    try {
        Async::syncWait(s.listShares("doc-1", {}));
        FAIL() << "no error";
    } catch (const VeskError &e) {
        EXPECT_EQ(e, VeskError::http(404, "Document not found"));
    }
}

QCoro::Task<QString> combineThrough(VeskService &service)
{
    std::vector<std::pair<QString, QString>> items = {{"a.pdf", "A"}, {"b.pdf", "B"}};
    QString combined = co_await service.combineSummaries(std::move(items), SummaryLength::short_);
    co_return combined;
}

QCoro::Task<QString> joinSummaries(std::vector<std::pair<QString, QString>> items, SummaryLength, std::stop_token)
{
    co_return items[0].second + items[1].second;
}

TEST(FakeVeskService, StandsInForTheClient)
{
    FakeVeskService fake;
    fake.on_combineSummaries = joinSummaries;
    EXPECT_EQ(Async::syncWait(combineThrough(fake)), "AB");
    EXPECT_EQ(fake.calls, QStringList{"combineSummaries"});
    EXPECT_THROW(Async::syncWait(fake.jobs({})), std::logic_error);
}

} // namespace
