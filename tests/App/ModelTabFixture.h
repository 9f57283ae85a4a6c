#pragma once

// A real training coordinator over the recording fake service, a pond library in a temporary
// folder and a fake Ollama on loopback, for the Model tab's views.

#include "Base/Async.h"
#include "File_Veskaroon/Ponds/Model/ModelTabEnvironment.h"
#include "ServiceClient/VeskError.h"
#include "File_Veskaroon/Ponds/Training/TrainingModel.h"
#include "VeskGraph/PondLibrary.h"
#include "VeskGraph/PondStore.h"

#include "FakeHttpServer.h"
#include "FakeVeskService.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace ModelTabFixtureData {

inline std::deque<VideoJob> polls;            // the job polls a test plays; the last one repeats
inline std::vector<TrainedModel> accountModels; // what the service lists
inline std::vector<VideoJob> accountJobs;      // the account's jobs
inline std::optional<FinetuneEstimate> priced; // none: the estimate fails

inline QCoro::Task<VideoJob> createdJob(QString, qint64 sizeBytes, qint64, qint64, bool, std::stop_token)
{
    VideoJob job;
    job.id = QStringLiteral("job-1");
    job.kind = QStringLiteral("finetune");
    job.sizeBytes = sizeBytes;
    job.parts = 1;
    job.partSize = std::max<qint64>(1, sizeBytes);
    co_return job;
}

inline QCoro::Task<void> acceptPart(QString, qint64, QByteArray, std::stop_token)
{
    co_return;
}

inline QCoro::Task<VideoJob> startedJob(QString jobId, bool, std::stop_token)
{
    VideoJob job;
    job.id = jobId;
    job.kind = QStringLiteral("finetune");
    job.status = JobStatus::queued;
    co_return job;
}

inline QCoro::Task<VideoJob> nextPoll(QString, std::stop_token token)
{
    co_await Async::sleep(std::chrono::milliseconds(1), token);
    VideoJob job = polls.front();
    if (polls.size() > 1)
        polls.pop_front();
    co_return job;
}

inline QCoro::Task<VideoJob> cancelledJob(QString jobId, std::stop_token)
{
    VideoJob job;
    job.id = jobId;
    job.status = JobStatus::cancelled;
    co_return job;
}

inline QCoro::Task<std::vector<TrainedModel>> listModels(std::stop_token)
{
    std::vector<TrainedModel> copy = accountModels; // a copy: the list answers every call
    co_return copy;
}

inline QCoro::Task<std::vector<VideoJob>> listJobs(std::stop_token)
{
    std::vector<VideoJob> copy = accountJobs;
    co_return copy;
}

inline QCoro::Task<FinetuneEstimate> price(qint64, qint64, std::stop_token)
{
    if (!priced)
        throw VeskError::http(404, QStringLiteral("Not found"));
    FinetuneEstimate copy = *priced;
    co_return copy;
}

inline VideoJob pollOf(JobStatus status, double progress = 0, std::optional<QString> resultModel = std::nullopt)
{
    VideoJob job;
    job.id = QStringLiteral("job-1");
    job.kind = QStringLiteral("finetune");
    job.status = status;
    job.progress = progress;
    if (resultModel)
        job.options = VideoJob::JobOptions{std::nullopt, resultModel};
    return job;
}

} // namespace ModelTabFixtureData

class ModelTabFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace ModelTabFixtureData;
        ASSERT_TRUE(dir.isValid());
        polls.clear();
        accountModels.clear();
        accountJobs.clear();
        priced.reset();
        settings = std::make_shared<Settings>(dir.filePath("config"));
        library = std::make_unique<PondLibrary>(dir.filePath("Ponds"));
        pond = library->add(PondInfo::make("Contracts", {}, PondInfo::Mode::local, "general"));
        addDocument("lease", {"The tenant pays rent monthly.", "The lease ends in June."});
        service->on_createFinetuneJob = createdJob;
        service->on_uploadJobPart = acceptPart;
        service->on_startJobNotifying = startedJob;
        service->on_job = nextPoll;
        service->on_cancelJob = cancelledJob;
        service->on_models = listModels;
        service->on_jobs = listJobs;
        service->on_estimateFinetune = price;

        TrainingModel::Parts parts;
        parts.service = service;
        parts.settings = settings;
        parts.library = library.get();
        parts.scratch = dir.filePath("scratch");
        parts.ollama = std::make_shared<OllamaClient>(ollamaServer.url(), &network);
        parts.sleep = [](std::chrono::milliseconds, std::stop_token token) {
            return Async::sleep(std::chrono::milliseconds(1), token);
        };
        parts.findOllama = [] { return std::optional<QUrl>(); };
        parts.launchOllama = [](const QUrl &) { return false; };
        parts.openURL = [this](const QUrl &url) { opened << url; };
        parts.reveal = [this](const QUrl &file) { revealed << file; };
        ollamaServer.setHandler([](const RecordedRequest &) { return ScriptedReply::text(500, "no"); });
        training = std::make_unique<TrainingModel>(std::move(parts));

        env.baseURL = QUrl(QStringLiteral("https://vesk.example/"));
        env.chooseFolder = [this](const QString &prompt) {
            prompts << prompt;
            return chosenFolder;
        };
        env.open = [this](const QUrl &url) { opened << url; };
        env.reveal = [this](const QUrl &url) { revealed << url; };
        env.confirm = [this](QWidget *, const QString &title, const QString &, const QString &action) {
            confirmations << title + " / " + action;
            return answer;
        };
        env.copy = [this](const QString &text) { copied << text; };
    }

    void TearDown() override
    {
        training.reset();
        QTest::qWait(0);
    }

    void addDocument(const QString &name, const QStringList &texts)
    {
        PondDocument d;
        d.path = dir.filePath("docs/" + name + ".txt");
        d.folder = dir.filePath("docs");
        d.title = name;
        d.contentHash = QString(64, QLatin1Char('a' + name.size() % 6));
        d.modifiedAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        d.ingestedAt = d.modifiedAt;
        std::vector<PondChunk> chunks;
        for (int i = 0; i < texts.size(); ++i)
            chunks.push_back(PondChunk{i, std::nullopt, texts[i], int(texts[i].size() / 4), std::nullopt});
        library->store(pond)->saveDocument(d, chunks);
    }

    static bool waitUntil(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 60000); }

    template <typename W = QWidget>
    static W *find(QWidget *root, const QString &name)
    {
        return root->findChild<W *>(name);
    }

    QTemporaryDir dir;
    std::shared_ptr<Settings> settings;
    std::unique_ptr<PondLibrary> library;
    PondInfo pond;
    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    FakeHttpServer ollamaServer;
    QNetworkAccessManager network;
    std::unique_ptr<TrainingModel> training;
    ModelTabEnvironment env;
    std::optional<QUrl> chosenFolder;
    bool answer = true;
    QStringList prompts, confirmations, copied;
    QList<QUrl> opened, revealed;
};
