#pragma once

// A real pond coordinator over real pond databases and folders in a temporary folder, for the
// tests of the pond pages (and, with the screens' actions, PondScreenFixture).

#include "File_Veskaroon/Ponds/PondsModel.h"

#include "Base/Async.h"
#include "VeskCore/FolderBookmarks.h"

#include "FakeVeskService.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class PondPagesFixture : public ::testing::Test {
protected:
    static constexpr int patience = 60000; // ms; generous for loaded machines and sanitizers

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("support"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("config"));
        settings = std::make_shared<Settings>(dir.filePath("config"));
        makeModel();
    }

    // A new coordinator over the same folders, as the next start of the application makes.
    void makeModel()
    {
        PondsModel::Parts parts;
        parts.folder = dir.filePath("support/Ponds");
        parts.service = service;
        parts.settings = settings;
        parts.network = &network;
        parts.watchLatency = std::chrono::milliseconds(200);
        model = std::make_unique<PondsModel>(std::move(parts));
    }

    void TearDown() override
    {
        model->stopAllWatchers();
        settle();
        model.reset();
    }

    // Waits until no pass of any pond runs (nor, where `settlingWaitsForMapping`, maps its graph).
    void settle()
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto &[id, ingestor] : model->ingestors()) {
                    if (ingestor->running() || (settlingWaitsForMapping && ingestor->mapping()))
                        return false;
                }
                return true;
            },
            patience));
    }

    // A folder under the temporary folder, made with the given files.
    QUrl folderWith(const QString &name, const std::vector<std::pair<QString, QByteArray>> &files = {})
    {
        EXPECT_TRUE(QDir(dir.path()).mkpath(name));
        for (const auto &[file, bytes] : files) {
            QFile out(dir.filePath(name + "/" + file));
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        return QUrl::fromLocalFile(dir.filePath(name));
    }

    PondInfo addPond(const QString &name, const std::vector<QUrl> &folders, std::optional<bool> locked = std::nullopt)
    {
        std::vector<QByteArray> bookmarks;
        for (const QUrl &folder : folders)
            bookmarks.push_back(FolderBookmarks::bookmark(folder));
        PondInfo pond = PondInfo::make(name, std::move(bookmarks), PondInfo::Mode::local, "general");
        pond.locked = locked;
        return model->library()->add(pond);
    }

    // One whole ingest pass over the pond's folders.
    void ingest(const PondInfo &pond) { Async::syncWait(model->ingest(pond)); }

    QTemporaryDir dir;
    QNetworkAccessManager network;
    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    std::shared_ptr<Settings> settings;
    std::unique_ptr<PondsModel> model;
    bool settlingWaitsForMapping = false;
};
