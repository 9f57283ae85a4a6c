#pragma once

// A real batch over the recording fake service, with real files in a temporary folder, for the
// tests of the drop screen and its parts.

#include "VeskCore/Batch.h"

#include "FakeVeskService.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class OperationsFixture : public ::testing::Test {
protected:
    using Status = OpState::Status;

    QTemporaryDir dir;
    std::shared_ptr<FakeVeskService> fake = std::make_shared<FakeVeskService>();
    std::unique_ptr<Batch> batch = makeBatch();

    static QCoro::Task<void> noPause() { co_return; }
    static QCoro::Task<std::optional<double>> noLength() { co_return std::nullopt; }

    std::unique_ptr<Batch> makeBatch()
    {
        auto sleep = [](std::chrono::milliseconds, std::stop_token) { return noPause(); };
        VideoJobRunner jobs(fake, sleep, {std::chrono::milliseconds(2000)}, 3);
        return std::make_unique<Batch>(fake, QUrl::fromLocalFile(dir.filePath("Outputs")), jobs,
                                       [](QUrl) { return noLength(); });
    }

    // A real file with a little content.
    QUrl file(const QString &name, const QByteArray &content = "some text")
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(content);
        return QUrl::fromLocalFile(path);
    }

    // The id of the item at `index`.
    QUuid idAt(std::size_t index) const { return batch->items().at(index).id; }

    // Gives the item the state of one operation.
    void setState(const QUuid &id, Operation op, OpState state)
    {
        batch->updateItem(id, [&](BatchItem &item) { item.ops[op] = std::move(state); });
    }

    // Lets queued work (deferred list updates, finished coroutines) run.
    static void settle() { QCoreApplication::processEvents(); }
};
