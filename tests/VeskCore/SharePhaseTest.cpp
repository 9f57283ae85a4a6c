#include "BatchFixture.h"
#include "PhaseHelpers.h"

#include "ServiceClient/VeskError.h"

#include <QDir>

namespace {

using PhaseHelpers::answer;
using PhaseHelpers::failWith;

class SharePhaseTest : public BatchFixture {
protected:
    struct LinkCall {
        QString documentId;
        qint64 expiresIn = 0;
        std::optional<qint64> maxDownloads;
    };
    std::vector<FileUpload> stored;
    std::vector<LinkCall> links;
    // The file name whose store fails, and whether links come back without an address.
    QString storeFailsFor;
    bool noAddress = false;
    const QDateTime expiry = QDateTime(QDate(2024, 3, 6), QTime(10, 0), Qt::UTC);

    void SetUp() override
    {
        fake->on_storeDocument = [this](FileUpload f, std::stop_token) {
            stored.push_back(f);
            if (f.filename == storeFailsFor)
                return failWith<StoredDocument>(std::make_exception_ptr(VeskError::http(413, "Too big to keep")));
            StoredDocument doc;
            doc.id = "doc-" + f.filename;
            doc.filename = f.filename;
            return answer(doc);
        };
        fake->on_createShare = [this](QString documentId, qint64 expiresIn, std::optional<qint64> maxDownloads, std::stop_token) {
            links.push_back(LinkCall{documentId, expiresIn, maxDownloads});
            ShareLink link;
            link.id = "share-" + documentId;
            link.documentId = documentId;
            link.expiresAt = expiry;
            link.maxDownloads = maxDownloads;
            if (!noAddress)
                link.url = QUrl("https://vesk.example/s/" + documentId);
            return answer(link);
        };
    }

    std::vector<QUuid> ids() const
    {
        std::vector<QUuid> out;
        for (const BatchItem &i : batch->items())
            out.push_back(i.id);
        return out;
    }

    const OpResult::Shared *shared(const QUuid &id) const
    {
        const BatchItem *found = batch->item(id);
        const OpState *state = found ? found->state(Operation::share) : nullptr;
        return state && state->result ? state->result->as<OpResult::Shared>() : nullptr;
    }

    static OpState redactedTo(const QUrl &copy, std::optional<qint64> count)
    {
        OpResult::Redacted r;
        r.file = copy;
        r.count = count;
        return OpState(Status::done, std::nullopt, OpResult::piiRedact(r));
    }
    static OpState detected(qsizetype entities, std::optional<qint64> faces)
    {
        return OpState(Status::done, std::nullopt,
                       OpResult::piiDetect(std::vector<PiiEntity>(std::size_t(entities)), faces));
    }
};

TEST_F(SharePhaseTest, WithoutRedactionTheOriginalIsShared)
{
    batch->add({file("a.pdf")});
    batch->setShareSource(ShareSource::redacted);
    batch->setShareExpiry(ShareExpiry::hour);
    batch->setSelected({Operation::share});

    Async::syncWait(batch->run(false));

    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], batch->items()[0].file);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].documentId, "doc-a.pdf");
    EXPECT_EQ(links[0].expiresIn, 3600);
    EXPECT_EQ(links[0].maxDownloads, std::nullopt);
    const OpResult::Shared expected{QUrl("https://vesk.example/s/doc-a.pdf"), "doc-a.pdf", "share-doc-a.pdf", expiry,
                                    std::nullopt, ShareSource::original, false};
    EXPECT_EQ(stateOf(batch->items()[0].id, Operation::share),
              OpState(Status::done, std::nullopt, OpResult::share(expected)));
}

TEST_F(SharePhaseTest, RedactedSourceNeedsARedactedCopy)
{
    // A kept redaction with its copy on disk, one whose copy was deleted, and one that failed.
    const QUrl copy = file("a_redacted.pdf", 40);
    const OpState failed(Status::error, "Redaction failed");
    batch->setItems({item("a.pdf", 10, {{Operation::piiRedact, redactedTo(copy, 3)}}),
                     item("b.pdf", 10, {{Operation::piiRedact, redactedTo(QUrl::fromLocalFile(dir.filePath("gone.pdf")), 1)}}),
                     item("c.pdf", 10, {{Operation::piiRedact, failed}})});
    batch->setSelected({Operation::piiRedact, Operation::share});
    batch->setShareMaxDownloads(5);
    fake->on_redact = [](std::vector<FileUpload>, VeskClient::PiiOptions, std::stop_token) {
        return failWith<RedactionResponse>(std::make_exception_ptr(VeskError::badResponse("Redaction failed")));
    };

    Async::syncWait(batch->run(true));

    const std::vector<QUuid> id = ids();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].url, copy);
    EXPECT_EQ(stored[0].filename, "a_redacted.pdf");
    EXPECT_EQ(stored[0].size, 40);
    ASSERT_TRUE(shared(id[0]));
    EXPECT_EQ(shared(id[0])->source, ShareSource::redacted);
    EXPECT_FALSE(shared(id[0])->containsPii);
    EXPECT_EQ(shared(id[0])->maxDownloads, 5);
    EXPECT_EQ(links[0].expiresIn, 86400);
    const OpState skipped(Status::skipped, "Not shared because this file could not be redacted");
    EXPECT_EQ(stateOf(id[1], Operation::share), skipped);
    EXPECT_EQ(stateOf(id[2], Operation::share), skipped);
}

TEST_F(SharePhaseTest, ALinkWithoutAnAddressIsAnError)
{
    noAddress = true;
    batch->add({file("a.pdf")});
    batch->setSelected({Operation::share});
    Async::syncWait(batch->run(false));
    EXPECT_EQ(stateOf(batch->items()[0].id, Operation::share), OpState(Status::error, "The link came back without an address"));
    EXPECT_EQ(links.size(), 1u);
}

TEST_F(SharePhaseTest, OneFailedStoreLeavesTheOthersShared)
{
    storeFailsFor = "b.pdf";
    batch->add({file("a.pdf"), file("b.pdf"), file("c.pdf")});
    batch->setSelected({Operation::share});
    Async::syncWait(batch->run(false));
    const std::vector<QUuid> id = ids();
    EXPECT_TRUE(shared(id[0]));
    EXPECT_EQ(stateOf(id[1], Operation::share), OpState(Status::error, VeskError::http(413, "Too big to keep").description()));
    EXPECT_TRUE(shared(id[2]));
    EXPECT_EQ(links.size(), 2u);
}

TEST_F(SharePhaseTest, SharedOriginalsSayWhetherTheyHoldPersonalData)
{
    const QUrl copy = QUrl::fromLocalFile("/data/copy");
    const OpState none(Status::skipped, "The vesk can't chew this file type");
    const struct {
        const char *name;
        OpState detect;
        OpState redact;
        bool containsPii;
    } cases[] = {
        {"two-people.pdf", detected(2, std::nullopt), none, true},
        {"faces.png", detected(0, 3), none, true},
        {"no-faces.png", detected(0, 0), none, false},
        {"nothing.pdf", none, none, false},
        {"clean-copy.pdf", detected(0, std::nullopt), redactedTo(copy, 0), false},
        {"redacted.pdf", none, redactedTo(copy, 4), true},
        {"video.mp4", none, redactedTo(copy, std::nullopt), true}, // a job reports no count
    };
    std::vector<BatchItem> items;
    for (const auto &c : cases)
        items.push_back(item(c.name, 10, {{Operation::piiDetect, c.detect}, {Operation::piiRedact, c.redact}}));
    batch->setItems(items);
    batch->setShareSource(ShareSource::original);
    batch->setSelected({Operation::piiDetect, Operation::piiRedact, Operation::share});

    Async::syncWait(batch->run(true));

    EXPECT_EQ(callsOf("detectPii"), 0);
    EXPECT_EQ(callsOf("redact"), 0);
    const std::vector<QUuid> id = ids();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const OpResult::Shared *link = shared(id[i]);
        ASSERT_TRUE(link) << cases[i].name;
        EXPECT_EQ(link->source, ShareSource::original);
        EXPECT_EQ(link->containsPii, cases[i].containsPii) << cases[i].name;
    }
}

} // namespace
