#pragma once

// What the job-runner tests share: the recording fake service, a sleep that records its pauses
// without waiting, a real temporary folder and job records.

#include "VeskCore/JobTransfer.h"

#include "FakeVeskService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <variant>
#include <vector>

using namespace std::chrono_literals;

inline QCoro::Task<void> noWait(std::stop_token token)
{
    Async::throwIfCancelled(token);
    co_return;
}

inline QCoro::Task<void> noTask()
{
    co_return;
}

class RunnerFixture : public ::testing::Test {
protected:
    // Records every pause and returns at once (still failing when the token is stopped).
    JobTransfer::Sleep recordingSleep()
    {
        auto log = pauses;
        return [log](std::chrono::milliseconds duration, std::stop_token token) {
            log->push_back(duration);
            return noWait(token);
        };
    }

    std::vector<std::chrono::milliseconds> recorded() const { return *pauses; }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll();
    }

    // Every entry of a folder, hidden ones included.
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    static VideoJob job(QString id, JobStatus status, qint64 parts = 0, qint64 partSize = 0)
    {
        VideoJob j;
        j.id = std::move(id);
        j.kind = QStringLiteral("video-redact");
        j.status = status;
        j.filename = QStringLiteral("clip.mp4");
        j.parts = parts;
        j.partSize = partSize;
        return j;
    }

    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    std::shared_ptr<std::vector<std::chrono::milliseconds>> pauses = std::make_shared<std::vector<std::chrono::milliseconds>>();
    QTemporaryDir dir;
};
