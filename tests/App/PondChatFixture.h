#pragma once

// A ponds model over real pond databases in a temporary folder, with one local pond whose folder
// holds a short text, ingested so the chat's search finds it; and an answerer whose streams the
// test feeds by hand.

#include "File_Veskaroon/Ponds/Chat/AnswerModels.h"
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

namespace PondChatTesting {

constexpr int chatPatience = 60000; // ms; generous for loaded machines and sanitizers

class RecordingAnswerer : public PondAnswerer {
public:
    mutable std::vector<QString> questions;
    mutable std::vector<Async::Sender<QString>> streams;
    std::optional<QString> note;

    int contextBudget() const override { return 16000; }
    std::optional<QString> status() const override { return note; }
    Async::Receiver<QString> answer(QString question, QString context, std::vector<ChatMessage> history) const override
    {
        return answer(std::move(question), {}, {}, std::move(context), std::move(history));
    }
    Async::Receiver<QString> answer(QString question, std::vector<PondPassage>, std::vector<QString>, QString,
                                    std::vector<ChatMessage>) const override
    {
        questions.push_back(std::move(question));
        auto [sender, receiver] = Async::makeChannel<QString>();
        streams.push_back(sender);
        return std::move(receiver);
    }
};

class PondChatFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    QNetworkAccessManager network;
    std::unique_ptr<PondsModel> model;
    // Ollama is never reached unless a test points the client at its fake server.
    std::unique_ptr<ChatModelLists> models;
    PondInfo pond;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("support"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("config"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("Docs"));
        settings = std::make_shared<Settings>(dir.filePath("config"));
        // A closed port on loopback: Ollama does not answer.
        models = std::make_unique<ChatModelLists>(OllamaClient(QUrl("http://127.0.0.1:9"), &network));
    }

    void makeModel()
    {
        PondsModel::Parts parts;
        parts.folder = dir.filePath("support/Ponds");
        parts.service = service;
        parts.settings = settings;
        parts.network = &network;
        model = std::make_unique<PondsModel>(std::move(parts));
    }

    void TearDown() override
    {
        models.reset();
        if (!model)
            return;
        model->stopAllWatchers();
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        model.reset();
    }

    // A pond with one ingested document about otters.
    PondInfo addPond(PondInfo::Mode mode = PondInfo::Mode::local)
    {
        if (!model)
            makeModel();
        QFile file(dir.filePath("Docs/Otters.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Otters hold hands while they sleep so they do not drift apart in the river.\n");
        file.close();
        pond = model->library()->add(PondInfo::make("River", {FolderBookmarks::bookmark(QUrl::fromLocalFile(dir.filePath("Docs")))},
                                                    mode, "general"));
        Async::syncWait(model->ingest(pond));
        return pond;
    }

    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, chatPatience); }
};

} // namespace PondChatTesting
