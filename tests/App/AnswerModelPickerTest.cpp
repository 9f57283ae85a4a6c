#include "File_Veskaroon/Ponds/Chat/ChatCards.h"
#include "File_Veskaroon/Ponds/Chat/ModelPicker.h"
#include "File_Veskaroon/Ponds/Chat/PondChatView.h"

#include "FakeHttpServer.h"
#include "PondChatFixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

using namespace PondChatTesting;
using A = PondsModel::Answerer;
using Kind = ModelPicker::Entry::Kind;
using Entry = ModelPicker::Entry;

const QString sends = QStringLiteral(" (sends the passages it finds)");

class AnswerModelPickerTest : public PondChatFixture {
protected:
    FakeHttpServer ollama;
    const PondsModel::LocalModel otter{"filevesk-otter-abc123", "Otter"};
    const PondsModel::LocalModel beaver{"filevesk-beaver-def456", "Beaver"};
    const PondsModel::HostedModel hostedOtter{"m-1", "Hosted otter"};

    void useFakeOllama()
    {
        models = std::make_unique<ChatModelLists>(OllamaClient(ollama.url(), &network));
    }

    static ScriptedReply tags(QByteArray names)
    {
        return ScriptedReply::json(200, "{\"models\":[" + names + "]}");
    }

    static std::vector<Entry> plain(std::vector<Entry> entries)
    {
        for (Entry &entry : entries)
            entry.act = {};
        return entries;
    }

    static QAction *action(ModelPicker &picker, const QString &text)
    {
        picker.rebuildMenu();
        for (QAction *action : picker.choices()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
};

TEST_F(AnswerModelPickerTest, WithoutModelsOrOllamaOnlyTheCloudAndTheDownloadAreOffered)
{
    addPond();
    ModelPicker picker(model.get(), models.get(), pond);
    EXPECT_EQ(picker.labelText(), "File Vesk");
    EXPECT_EQ(picker.labelSymbol(), "cloud");
    EXPECT_EQ(picker.toolTip(), "Which model writes the answers");
    EXPECT_EQ(plain(picker.entries()), (std::vector<Entry>{
                                           {Kind::button, "File Vesk" + sends, "cloud", {}},
                                           {Kind::section, "On this computer", {}, {}},
                                           {Kind::button, ModelPicker::getOllamaText, {}, {}},
                                       }));
    int downloads = 0;
    models->onGetOllama = [&] { ++downloads; };
    action(picker, ModelPicker::getOllamaText)->trigger();
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(model->answerer(pond), std::nullopt) << "getting Ollama chooses nothing";

    // Installed but not answering: the picker offers to open it, and no model even when one was added before.
    models->setOllamaInstalled(true);
    models->setTrainedLocal({otter});
    EXPECT_EQ(plain(picker.entries())[2], (Entry{Kind::button, "Open Ollama", {}, {}}));
    EXPECT_EQ(picker.entries().size(), 3u);

    // Choosing the cloud records the consent of a local pond.
    action(picker, "File Vesk" + sends)->trigger();
    EXPECT_EQ(model->answerer(pond), A::vesk);
    EXPECT_EQ(picker.choice(), A::vesk);
    EXPECT_EQ(plain(picker.entries())[0], (Entry{Kind::button, "File Vesk" + sends, "checkmark", {}}));
}

TEST_F(AnswerModelPickerTest, TheOllamaListIsFetchedWhenShownAndALocalModelCanBeChosen)
{
    useFakeOllama();
    // The chat screen and its picker both ask when they come on screen.
    ollama.setHandler([](const RecordedRequest &) { return tags(R"({"name":"filevesk-otter-abc123:latest"},{"name":"llama3:8b"})"); });
    addPond();
    models->setTrainedLocal({otter, beaver});
    models->setHosted({hostedOtter});
    model->setHostedModel(hostedOtter, pond);

    PondChatView chat(model.get(), models.get(), pond, {});
    chat.show();
    ASSERT_TRUE(waitFor([&] { return models->ollamaModels().has_value(); }));
    EXPECT_EQ(ollama.requests().at(0).target, "/api/tags");
    EXPECT_EQ(*models->ollamaModels(), (std::vector<QString>{"filevesk-otter-abc123:latest", "llama3:8b"}));

    ModelPicker &picker = *chat.picker();
    EXPECT_EQ(picker.labelText(), "Hosted otter");
    EXPECT_EQ(picker.labelSymbol(), "cloud.fill");
    EXPECT_EQ(plain(picker.entries()), (std::vector<Entry>{
                                           {Kind::button, "File Vesk" + sends, "cloud", {}},
                                           {Kind::section, "Hosted by File Vesk", {}, {}},
                                           {Kind::button, "Hosted otter" + sends, "checkmark", {}},
                                           {Kind::section, "On this computer", {}, {}},
                                           {Kind::button, "Otter", "laptopcomputer", {}},
                                       }))
        << "only the model Ollama holds is offered, without a suffix";

    action(picker, "Otter")->trigger();
    EXPECT_EQ(model->localModel(pond), otter);
    EXPECT_FALSE(model->hostedModel(pond)) << "one stored model at a time";
    EXPECT_EQ(model->answerer(pond), A::device);
    EXPECT_TRUE(std::dynamic_pointer_cast<OllamaAnswerer>(chat.chat()->answerer())) << "the open chat follows at once";
    EXPECT_EQ(picker.labelText(), "Otter");
    EXPECT_EQ(picker.labelSymbol(), "laptopcomputer");
    EXPECT_EQ(chat.footerLabel()->text(), "Answers by Otter on this computer: nothing leaves it.");
    EXPECT_FALSE(chat.consent());
}

TEST_F(AnswerModelPickerTest, OllamaRunningWithoutTrainedModelsSaysHowToAddOne)
{
    useFakeOllama();
    ollama.enqueue(tags(R"({"name":"llama3:8b"})"));
    addPond(PondInfo::Mode::cloud);
    ModelPicker picker(model.get(), models.get(), pond);
    picker.show();
    ASSERT_TRUE(waitFor([&] { return models->ollamaModels().has_value(); }));
    EXPECT_EQ(plain(picker.entries()), (std::vector<Entry>{
                                           {Kind::button, "File Vesk", "checkmark", {}},
                                           {Kind::section, "On this computer", {}, {}},
                                           {Kind::text, "Add a trained model to Ollama from the Model tab", {}, {}},
                                       }))
        << "a cloud pond's writer is the service, and its entries carry no suffix";
    EXPECT_EQ(models->trainedRefreshes, 1) << "the trained models are fetched after Ollama's list";
}

TEST_F(AnswerModelPickerTest, AnOllamaErrorLeavesNoList)
{
    useFakeOllama();
    models->setOllamaModels(std::vector<QString>{"old"});
    ollama.enqueue(ScriptedReply::json(500, R"({"error":"broken"})"));
    addPond();
    ModelPicker picker(model.get(), models.get(), pond);
    picker.show();
    ASSERT_TRUE(waitFor([&] { return !models->ollamaModels().has_value(); }));
    EXPECT_EQ(models->ollamaState(), AnswerModels::OllamaState::missing);
}

TEST_F(AnswerModelPickerTest, AHostedChoiceNoLongerHostedStaysListedButCannotBeChosenAgain)
{
    addPond();
    model->setHostedModel(PondsModel::HostedModel{"m-9", "Old otter"}, pond);
    ModelPicker picker(model.get(), models.get(), pond);
    EXPECT_EQ(picker.labelText(), "Old otter");
    const auto entries = plain(picker.entries());
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[1], (Entry{Kind::section, "Hosted by File Vesk", {}, {}}));
    EXPECT_EQ(entries[2], (Entry{Kind::text, "Old otter (not hosted now)", "checkmark", {}}));
    QAction *old = action(picker, "Old otter (not hosted now)");
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->isEnabled());

    // A stored choice of the other kind missing: the label says "Your model".
    settings->remove("chat.hosted." + pondIdText(pond.id));
    picker.setChoice(A::device);
    EXPECT_EQ(picker.labelText(), "Your model");
    EXPECT_EQ(picker.labelSymbol(), "laptopcomputer");
}

TEST_F(AnswerModelPickerTest, TheConsentCardOffersEveryKindOfWriterAndStoresOneModelAtATime)
{
    addPond();
    models->setOllamaModels(std::vector<QString>{"filevesk-otter-abc123"});
    models->setTrainedLocal({otter});
    models->setHosted({hostedOtter});

    AskConsent card(model.get(), models.get(), pond);
    QStringList texts;
    for (QPushButton *button : card.findChildren<QPushButton *>())
        texts << button->text();
    EXPECT_EQ(texts, (QStringList{"Answer with File Veskaroon", "Answer with Hosted otter", "Use Otter on This Computer"}));

    QTest::mouseClick(card.findChild<QPushButton *>("consentLocal"), Qt::LeftButton);
    EXPECT_EQ(model->answerer(pond), A::device);
    QTest::mouseClick(card.findChild<QPushButton *>("consentHosted"), Qt::LeftButton);
    EXPECT_EQ(model->answerer(pond), A::hosted);
    EXPECT_FALSE(model->localModel(pond)) << "choosing a hosted model forgets the local one";
    QTest::mouseClick(card.findChild<QPushButton *>("consentLocal"), Qt::LeftButton);
    EXPECT_FALSE(model->hostedModel(pond));
}

} // namespace
