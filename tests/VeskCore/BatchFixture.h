#pragma once

#include "VeskCore/Batch.h"

#include "Base/Async.h"
#include "FakeVeskService.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A batch on a recording fake service, with files in a temporary folder and a clock the test sets.
class BatchFixture : public ::testing::Test {
protected:
    using Status = OpState::Status;

    QTemporaryDir dir;
    std::shared_ptr<FakeVeskService> fake = std::make_shared<FakeVeskService>();
    QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    std::vector<std::chrono::milliseconds> videoPauses;
    // What the batch's measuring function answers, and the files it was asked about.
    std::optional<double> videoLength;
    std::vector<QUrl> measured;
    std::unique_ptr<Batch> batch = makeBatch();

    static QCoro::Task<void> noPause() { co_return; }
    static QCoro::Task<std::optional<double>> giveLength(std::optional<double> length) { co_return length; }

    // On `service` when given, else on the fake.
    std::unique_ptr<Batch> makeBatch(std::shared_ptr<VeskService> service = nullptr)
    {
        if (!service)
            service = fake;
        auto measure = [this](QUrl url) {
            measured.push_back(url);
            return giveLength(videoLength);
        };
        // The video runner never really sleeps: its pauses are recorded instead.
        auto sleep = [this](std::chrono::milliseconds pause, std::stop_token) {
            videoPauses.push_back(pause);
            return noPause();
        };
        VideoJobRunner jobs(service, sleep, {std::chrono::milliseconds(2000), std::chrono::milliseconds(3000),
                                          std::chrono::milliseconds(5000)}, 3);
        return std::make_unique<Batch>(service, QUrl::fromLocalFile(dir.filePath("Outputs")), jobs, measure,
                                       [this] { return now; });
    }

    // A real file of `size` bytes (sparse, so large sizes cost nothing).
    QUrl file(const QString &name, qint64 size = 16)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        EXPECT_TRUE(f.resize(size));
        return QUrl::fromLocalFile(path);
    }

    // An item as a run leaves it, without touching the disk.
    static BatchItem item(const QString &name, qint64 size, std::map<Operation, OpState> ops = {})
    {
        BatchItem made(FileUpload{QUrl::fromLocalFile("/data/" + name), name, "application/octet-stream", size});
        made.ops = std::move(ops);
        return made;
    }

    std::optional<OpState> stateOf(const QUuid &id, Operation op) const
    {
        const BatchItem *found = batch->item(id);
        if (!found || !found->state(op))
            return std::nullopt;
        return *found->state(op);
    }

    qsizetype callsOf(const char *name) const { return fake->calls.count(QString::fromLatin1(name)); }
};
