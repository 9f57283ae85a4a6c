/*
 * Checks the page that trains a model on a pond's documents, from the price and the verdict
 * through a run to the finished model and its files. The fixture scripts what the service answers:
 * the price, the polls of a job, and the account's models and jobs. The page loads and follows
 * jobs asynchronously, so a test sets the answers first, builds the page, then waits for a
 * condition or for a counted service call before it looks. Questions, folder choices and copied
 * text go through env, which records them for the test. Widgets are found by object name, so
 * renaming one in the page breaks these tests.
 */
#include "File_Veskaroon/Ponds/Model/PondModelView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Ponds/Model/ModelCard.h"
#include "File_Veskaroon/Ponds/Model/ModelFileRow.h"
#include "File_Veskaroon/Ponds/Model/RunCards.h"
#include "File_Veskaroon/Ponds/Model/TrainSheet.h"
#include "File_Veskaroon/Ponds/Screen/Chip.h"

#include "Contrast.h"
#include "ModelTabFixture.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

using namespace ModelTabFixtureData;

// Builds the page over the fixture's training model and offers short lookups by object name. The
// lookups search the whole tree below the widget they are given, so passing a card instead of the
// page keeps equal names on other cards out.
class PondModelViewTest : public ModelTabFixture {
protected:
    // The page is sized but not shown. A test that starts a run first can build its page
    // afterwards and find that run, as the training model lives in the fixture.
    std::unique_ptr<PondModelView> makeView()
    {
        auto view = std::make_unique<PondModelView>(*training, pond, env);
        view->resize(800, 900);
        return view;
    }

    // A label that does not exist reads "<missing>", which no check can take for a label that
    // exists and is empty.
    static QString text(QWidget *root, const QString &name)
    {
        auto *label = root->findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<missing>");
    }

    // Asks whether the widget would be visible if root were, which works for a page that is itself
    // not on screen. A widget that does not exist counts as not shown, so a false here does not
    // prove that it exists.
    static bool shown(QWidget *root, const QString &name)
    {
        QWidget *w = root->findChild<QWidget *>(name);
        return w && w->isVisibleTo(root);
    }

    // Gives null when there is no such button; callers press the result directly, so they must
    // know that it is there.
    static CartoonButton *button(QWidget *root, const QString &name) { return root->findChild<CartoonButton *>(name); }
};

TEST_F(PondModelViewTest, SmallPondShowsTheIntroTheVerdictAndThePriceMessage)
{
    auto view = makeView();
    EXPECT_TRUE(shown(view.get(), "summarySpinner")) << "a spinner until the summary arrives";
    // The call for the account's models serves as the sign that loading has got far enough: the
    // summary and the answer to the estimate are read right after it without another wait.
    ASSERT_TRUE(waitUntil([&] { return service->calls.count("models") >= 1; }));

    ASSERT_TRUE(view->summary());
    EXPECT_EQ(service->calls.count("estimateFinetune"), 1);
    EXPECT_FALSE(view->estimate()) << "a failed estimate is absent";
    EXPECT_TRUE(shown(view.get(), "introTitle"));
    EXPECT_FALSE(shown(view.get(), "summarySpinner"));
    // Four characters count as one token, rounded up: 10 characters give (10 + 3) / 4 = 3 tokens.
    const qint64 tokens = (view->summary()->characters + 3) / 4;
    EXPECT_EQ(text(view.get(), "sizeLine"), QStringLiteral("1 document · about 1 page · %1 tokens").arg(tokens));
    // The missing pages are the tokens short of 50000 at 650 tokens a page, rounded down. A pond
    // of 100 tokens would be short of 49900, which makes 76 pages.
    EXPECT_EQ(text(view.get(), "verdict"),
              QStringLiteral("Not enough yet: add about %1 more pages of documents").arg((50000 - tokens) / 650));
    EXPECT_EQ(view->findChild<Chip *>("verdict")->symbol(), "exclamationmark.circle.fill");
    EXPECT_FALSE(button(view.get(), "trainButton")->isEnabled());
    EXPECT_EQ(text(view.get(), "trainMessage"),
              "Couldn't get a price from File Veskaroon: training models may not be switched on yet.");
    EXPECT_FALSE(shown(view.get(), "duration"));
    EXPECT_FALSE(shown(view.get(), "recordings")) << "no recordings, no switch";
    EXPECT_FALSE(shown(view.get(), "ownHeading"));
    EXPECT_FALSE(shown(view.get(), "trainAnother"));
    EXPECT_FALSE(view->findChild<RunCard *>());
    EXPECT_FALSE(view->findChild<ElsewhereCard *>());
}

// A price that is held back until the test lets it go.
bool priceHeld = false;
// Stands in for the service's estimate and looks at the flag every 5 ms, so the test decides when
// the answer comes. It is a free function with its parameters taken by value, so nothing it uses
// can go away while it is suspended.
QCoro::Task<FinetuneEstimate> heldPrice(qint64 chunks, qint64 characters, std::stop_token token)
{
    while (priceHeld)
        co_await Async::sleep(std::chrono::milliseconds(5), token);
    co_return co_await price(chunks, characters, token);
}

TEST_F(PondModelViewTest, TrainWaitsForTheEstimateOfTheNewSummary)
{
    // The sentence has 43 characters, so 5000 copies make 215000 characters or 53750 tokens: this
    // document alone takes the pond over the 50000 that the verdict asks for.
    addDocument("handbook", {QString(QStringLiteral("Every clause of the handbook matters here. ")).repeated(5000)});
    priced = FinetuneEstimate{60000, 900, 95, true, std::nullopt};
    auto view = makeView();
    ASSERT_TRUE(waitUntil([&] { return service->calls.count("models") >= 1; }));
    CartoonButton *train = button(view.get(), "trainButton");
    ASSERT_TRUE(view->estimate());
    ASSERT_TRUE(train->isEnabled());

    // The choice changes: the old estimate goes at once, and Train waits for the new one.
    priceHeld = true;
    // The held answer has to be in place before the choice changes, or the new estimate could
    // arrive before the state without a price is looked at.
    service->on_estimateFinetune = heldPrice;
    // The next wait compares with this count, so it does not depend on how many estimates were
    // asked for while the page loaded.
    const int asked = int(service->calls.count("estimateFinetune"));
    view->findChild<QCheckBox *>("recordings")->setChecked(true);
    // These checks come straight after the click, before any event is processed: the old price
    // must go in the same call that changes the choice, or Train could start on a price for other
    // text.
    EXPECT_FALSE(view->estimate());
    EXPECT_FALSE(train->isEnabled());
    EXPECT_FALSE(shown(view.get(), "duration"));
    ASSERT_TRUE(waitUntil([&] { return service->calls.count("estimateFinetune") > asked; })) << "the new summary is priced";
    // The request is now on its way but unanswered, and Train must stay off for all of that time,
    // not just until the request is sent.
    EXPECT_FALSE(train->isEnabled());
    EXPECT_EQ(text(view.get(), "trainMessage"), "") << "no verdict on a price still being worked out";

    priceHeld = false;
    ASSERT_TRUE(waitUntil([&] { return view->estimate().has_value(); }));
    EXPECT_TRUE(train->isEnabled());
    EXPECT_EQ(text(view.get(), "duration"), "about 95 minutes");
}

TEST_F(PondModelViewTest, PricedPondOpensTheSheetWhichStartsARun)
{
    addDocument("handbook", {QString(QStringLiteral("Every clause of the handbook matters here. ")).repeated(5000)});
    priced = FinetuneEstimate{60000, 900, 95, true, std::nullopt};
    // The job keeps reporting that it runs at 0.4, so the run stays under way until the test stops
    // it.
    polls = {pollOf(JobStatus::running, 0.4)};
    auto view = makeView();
    ASSERT_TRUE(waitUntil([&] { return service->calls.count("models") >= 1; }));
    ASSERT_TRUE(view->estimate());
    EXPECT_EQ(text(view.get(), "duration"), "about 95 minutes");
    EXPECT_EQ(text(view.get(), "verdict"), "Enough to train; more documents would make it better");
    EXPECT_FALSE(shown(view.get(), "trainMessage"));
    CartoonButton *train = button(view.get(), "trainButton");
    ASSERT_TRUE(train->isEnabled());

    QString sheetConsent;
    // The presenter takes the place of showing the dialog: it is called while the Train button's
    // click is still being handled, fills in the sheet and starts the run. So confirming() is true
    // inside it and false again once click() has returned.
    view->setSheetPresenter([&](TrainSheet &sheet) {
        EXPECT_TRUE(view->confirming());
        // The text is copied out, because the sheet is only at hand during this call.
        sheetConsent = sheet.findChild<QLabel *>("consentText")->text();
        sheet.nameField()->setText("  Lease model ");
        sheet.consentBox()->setChecked(true);
        sheet.startButton()->click();
    });
    train->click();
    EXPECT_FALSE(view->confirming());
    // Two documents are counted: the one the pond starts with and the handbook added above.
    EXPECT_EQ(sheetConsent, "I understand the text of 2 documents is uploaded to File Veskaroon to train this model, and that "
                            "the model can repeat what was in it.");

    // The run shows at once, then follows the job; the training card gives way to the models.
    auto *card = view->findChild<RunCard *>();
    ASSERT_TRUE(card);
    EXPECT_EQ(text(card, "runTitle"), "Training a model on Contracts");
    EXPECT_EQ(text(card, "runDetail"), "Getting your pond's text ready…");
    EXPECT_FALSE(shown(card, "stopTraining")) << "no job yet, no stop";
    // A maximum of 0 makes a QProgressBar show a busy bar without a percentage.
    EXPECT_EQ(card->findChild<QProgressBar *>("progress")->maximum(), 0) << "progress 0: a busy bar";
    EXPECT_FALSE(shown(view.get(), "trainingBlock"));
    ASSERT_TRUE(waitUntil([&] { return training->runs().at(pond.id).progress > 0; }));
    EXPECT_EQ(text(card, "runDetail"), training->runs().at(pond.id).stage);
    // The bar counts in thousandths, so a progress of 0.4 stands at 400.
    EXPECT_EQ(card->findChild<QProgressBar *>("progress")->value(), 400);
    ASSERT_TRUE(shown(card, "stopTraining"));

    // Declining the question leaves the run; confirming stops it and the card goes.
    answer = false;
    button(card, "stopTraining")->click();
    // The question is recorded as title and button text even when the answer is no; the run must
    // still be there afterwards.
    EXPECT_EQ(confirmations, QStringList({"Stop training this model? / Stop Training"}));
    EXPECT_TRUE(training->runs().count(pond.id));
    answer = true;
    button(card, "stopTraining")->click();
    ASSERT_TRUE(waitUntil([&] { return training->runs().empty(); }));
    EXPECT_EQ(service->calls.count("cancelJob"), 1);
    EXPECT_FALSE(view->findChild<RunCard *>());
    EXPECT_TRUE(shown(view.get(), "trainingBlock"));
}

// The model that the finished runs refer to by the id "m1". Its values are chosen so that the
// card's rounding, its choice of tally and the check of a download can be told from the text it
// shows.
TrainedModel finishedModel()
{
    TrainedModel m;
    m.id = "m1";
    m.name = "Lease model";
    m.baseModel = "qwen3.5-9b";
    m.createdAt = QDateTime(QDate(2025, 3, 4), QTime(10, 0), Qt::UTC);
    m.expiresAt = QDateTime(QDate(2025, 4, 3), QTime(10, 0), Qt::UTC);
    // The file's size and SHA-256 are computed from the same ten bytes that servePart sends, so
    // the two must be changed together or the download no longer matches its description.
    const QByteArray bytes = "GGUF-bytes";
    m.files["gguf"] = TrainedModel::File{"lease.gguf", bytes.size(), 1, bytes.size(),
                                         QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())};
    m.files["training-set"] = TrainedModel::File{"set.jsonl", 2048, 1, 2048, QString(64, 'a')};
    TrainedModel::Tally passages;
    // Of 50 judged answers 31 were better and 12 worse, which leaves 7 that were neither. The
    // scores 3.96 and 3.04 are shown with one decimal, as 4.0 and 3.0.
    passages.judged = 50;
    passages.tunedWins = 31;
    passages.baseWins = 12;
    passages.tunedScore = 3.96;
    passages.baseScore = 3.04;
    m.scorecard.withPassages = passages;
    m.scorecard.flat.judged = 99; // ignored beside the nested tallies
    return m;
}

// Answers with the whole file whichever part is asked for, which is enough for a file of ten
// bytes.
QCoro::Task<QByteArray> servePart(QString, TrainedModel::FileKind, qint64, std::stop_token)
{
    co_return QByteArrayLiteral("GGUF-bytes");
}

QCoro::Task<void> acceptDelete(QString, std::stop_token)
{
    co_return;
}

QCoro::Task<void> refuseDelete(QString, std::stop_token)
{
    throw VeskError::offline();
    // This line is not reached, but it makes the function a coroutine: the exception is kept in
    // the task and thrown where the task is awaited, as with a real request, and not at the call.
    co_return;
}

TEST_F(PondModelViewTest, FinishedRunShowsTheModelCardAndItsActions)
{
    // The account has two models, and only m1 is named by this pond's run. The page must therefore
    // list m1 as the pond's own and m9 under the other models.
    accountModels = {finishedModel()};
    TrainedModel other = finishedModel();
    other.id = "m9";
    other.name = "Someone else's";
    other.files.clear();
    accountModels.push_back(other);
    polls = {pollOf(JobStatus::done, 1, QStringLiteral("m1"))};
    ASSERT_TRUE(training->startRun(pond, "Lease model", {}));
    ASSERT_TRUE(waitUntil([&] { return training->runs().at(pond.id).modelId.has_value(); }));

    // Having the model's id is not taken as the end of the run; the task itself must be over
    // before the list of models is read.
    ASSERT_TRUE(waitUntil([&] { return !training->isRunning(TrainingModel::taskKey(pond.id)); }));
    ASSERT_EQ(training->models().size(), 2u);
    ASSERT_EQ(training->models(pond).first.size(), 1u);
    auto view = makeView();
    ASSERT_TRUE(waitUntil([&] { return view->summary().has_value(); }));
    auto *card = view->findChild<RunCard *>();
    ASSERT_TRUE(card);
    EXPECT_EQ(text(card, "runTitle"), "Your model is ready");
    // The fill is compared as a resolved colour, so the expected value is the one for the
    // appearance in use during the test.
    EXPECT_EQ(card->fill().resolved(), QColor(0xC9, 0xF2, 0xA4));
    EXPECT_TRUE(shown(card, "dismiss"));
    EXPECT_TRUE(shown(view.get(), "ownHeading"));
    EXPECT_EQ(view->findChild<QToolButton *>("othersToggle")->text(), "Other models on your account (1)");
    EXPECT_TRUE(shown(view.get(), "trainAnother"));
    EXPECT_FALSE(shown(view.get(), "trainingBlock")) << "collapsed at first";
    view->findChild<QToolButton *>("trainAnotherToggle")->click();
    EXPECT_TRUE(shown(view.get(), "trainingBlock"));

    const std::vector<ModelCard *> cards = view->modelCards();
    ASSERT_EQ(cards.size(), 2u);
    // The pond's own model comes before the others, so the first card is m1 and has the files.
    ModelCard *model = cards[0];
    EXPECT_EQ(model->trained().id, "m1");
    // Only the words around the dates are checked; the dates themselves are left open.
    EXPECT_TRUE(text(model, "details").startsWith("qwen3.5-9b · trained ")) << text(model, "details").toStdString();
    EXPECT_TRUE(text(model, "details").contains(" · kept until "));
    const auto rows = model->findChildren<ScoreRow *>();
    // The model has a nested tally and a flat one with 99 judged. A second row would mean that the
    // flat one was shown as well.
    ASSERT_EQ(rows.size(), 1u) << "only the nested tally";
    EXPECT_EQ(text(rows[0], "resultChip"), "Better on 31, worse on 12 of 50");
    EXPECT_EQ(text(rows[0], "scoreChip"), "4.0 vs 3.0 out of 5");
    EXPECT_EQ(text(model, "hostingTitle"), "Have File Vesk host it");
    EXPECT_FALSE(button(model, "host")->isEnabled());
    EXPECT_TRUE(shown(model, "learnedFrom"));
    auto *gguf = model->findChild<ModelFileRow *>("fileRow-gguf");
    ASSERT_TRUE(gguf);
    ASSERT_TRUE(model->findChild<ModelFileRow *>("fileRow-training-set"));
    EXPECT_EQ(text(gguf, "caption"), "lease.gguf · 10 bytes");
    EXPECT_EQ(button(gguf, "download")->text(), "Download 10 bytes");

    // Dismissing the finished run removes its card.
    button(card, "dismiss")->click();
    // Lets pending events run, deferred deletes among them, so that a card marked for deletion is
    // really gone.
    QTest::qWait(0);
    EXPECT_FALSE(view->findChild<RunCard *>());

    // A cancelled folder dialog downloads nothing; a chosen folder downloads, then the row offers
    // the Ollama help, the run help and showing the file.
    button(gguf, "download")->click();
    EXPECT_EQ(prompts, QStringList({"Download Here"}));
    // No folder has been chosen at this point, which is what a cancelled dialog looks like; the
    // prompt is recorded, but no download may be entered.
    EXPECT_TRUE(training->downloads().empty());
    service->on_modelFilePart = servePart;
    // The space in the folder's name matters: the commands below only work in a shell if the path
    // is in quotes.
    chosenFolder = QUrl::fromLocalFile(dir.filePath("Down loads"));
    button(gguf, "download")->click();
    // A download's task and its entry in downloads() share one key, the model's id and the kind of
    // file joined by a colon.
    ASSERT_TRUE(waitUntil([&] { return !training->isRunning("m1:gguf"); }));
    ASSERT_TRUE(training->downloads().at("m1:gguf").file);
    EXPECT_FALSE(shown(gguf, "download"));
    EXPECT_TRUE(shown(gguf, "getOllama"));
    EXPECT_TRUE(shown(gguf, "howToRun"));
    EXPECT_TRUE(shown(gguf, "showInFiles"));
    EXPECT_FALSE(shown(gguf, "open"));
    button(gguf, "howToRun")->click();
    auto *help = gguf->findChild<RunHelp *>();
    ASSERT_TRUE(help);
    const QString folder = TrainingModel::downloadFolder(*chosenFolder, model->trained());
    const QString file = folder + "/lease.gguf";
    // The name given to Ollama is made from the model's name, "Lease model" turning into
    // "lease-model". The commands change into the download folder first, because the Modelfile is
    // named without a path.
    EXPECT_EQ(help->commands(), QStringList({"cd \"" + folder +
                                                 "\"\nollama create lease-model -f Modelfile\nollama run lease-model",
                                             "lms import \"" + file + "\""}));
    // findChild gives the first copy button, so the text copied must be the first block of
    // commands.
    help->findChild<QToolButton *>("copy")->click();
    EXPECT_EQ(copied, QStringList({help->commands()[0]}));
    button(gguf, "howToRun")->click();
    QTest::qWait(0);
    EXPECT_FALSE(gguf->findChild<RunHelp *>()) << "pressed twice, the help hides";

    // A failed delete shows the service's sentence on the card, which stays.
    service->on_deleteModel = refuseDelete;
    model->findChild<QToolButton *>("delete")->click();
    EXPECT_EQ(confirmations.last(), "Delete Lease model? / Delete Model");
    // Deletion is asynchronous, so the test waits for the error to show up on the card. Both cards
    // must remain, because the service still has the model.
    ASSERT_TRUE(waitUntil([&] { return model->deleteError().has_value(); }));
    EXPECT_EQ(text(model, "deleteError"), "Could not reach the pond. Check your connection.");
    EXPECT_EQ(view->modelCards().size(), 2u);
}

TEST_F(PondModelViewTest, AnAnswerStillCountsWhenTheCardWentWhileTheQuestionWasOpen)
{
    accountModels = {finishedModel()};
    polls = {pollOf(JobStatus::done, 1, QStringLiteral("m1"))};
    ASSERT_TRUE(training->startRun(pond, "Lease model", {}));
    ASSERT_TRUE(waitUntil([&] { return !training->isRunning(TrainingModel::taskKey(pond.id)); }));
    service->on_deleteModel = acceptDelete;
    // While the question is open, the model list is read again without the model (deleted
    // elsewhere), and the page takes the card away.
    QWidget *asker = nullptr;
    // A QPointer turns null when its card is destroyed, so the test can ask whether the card is
    // gone without touching freed memory.
    QPointer<ModelCard> asking;
    // Set before the page is built, which is given env then. It replaces the recording confirm of
    // the fixture, so it keeps the titles itself.
    env.confirm = [&](QWidget *parent, const QString &title, const QString &, const QString &) {
        asker = parent;
        confirmations << title;
        accountModels.clear();
        Async::syncWait(training->loadModels());
        // Deferred deletes normally wait for the event loop. Sending them here destroys the card
        // while its own click handler is still waiting for the answer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    };
    auto view = makeView();
    view->show();
    ASSERT_EQ(view->modelCards().size(), 1u);
    asking = view->modelCards()[0];
    asking->findChild<QToolButton *>("delete")->click();

    // Had the card been the parent, the question would have been destroyed along with it.
    EXPECT_EQ(asker, view->window()) << "the question belongs to the window, not to the card";
    EXPECT_FALSE(asking);
    EXPECT_EQ(confirmations, QStringList({"Delete Lease model?"}));
    // The handler has to carry on from what it kept before it asked, as the card it started from
    // no longer exists.
    ASSERT_TRUE(waitUntil([&] { return service->calls.contains("deleteModel"); })) << "the answer still counts";
}

TEST_F(PondModelViewTest, JobsElsewhereAreListedAndCanBeStopped)
{
    // A queued job with a progress of 0.5 tells the two apart: the bar must go by the status and
    // stay busy.
    VideoJob away = pollOf(JobStatus::queued, 0.5);
    away.id = "away";
    away.filename = "notes.jsonl";
    accountJobs = {away};
    auto view = makeView();
    ASSERT_TRUE(waitUntil([&] { return view->findChild<ElsewhereCard *>() != nullptr; }));
    auto *card = view->findChild<ElsewhereCard *>();
    EXPECT_EQ(text(card, "jobName"), "notes.jsonl");
    EXPECT_EQ(card->findChild<QProgressBar *>("progress")->maximum(), 0) << "queued: a busy bar whatever the progress";
    answer = false;
    button(card, "stopJob")->click();
    EXPECT_EQ(confirmations, QStringList({"Stop training this model? / Stop Training"}));
    // Declining must not reach the service, so the count is still 0 here and is 1 after the second
    // press.
    EXPECT_EQ(service->calls.count("cancelJob"), 0);
    answer = true;
    // The job is taken off the account before the press, so that the next reading of the jobs
    // finds none and the card can go.
    accountJobs.clear();
    button(card, "stopJob")->click();
    ASSERT_TRUE(waitUntil([&] { return view->findChild<ElsewhereCard *>() == nullptr; }));
    EXPECT_EQ(service->calls.count("cancelJob"), 1);
}

} // namespace

namespace {

TEST_F(PondModelViewTest, TheTextOfJobsElsewhereReadsOnItsCardInBothAppearances)
{
    VideoJob away = pollOf(JobStatus::queued, 0.5);
    away.id = "away";
    away.filename = "notes.jsonl";
    accountJobs = {away};
    for (bool dark : {false, true}) {
        // The appearance is set before the page is built, so each round checks a page made for it
        // from the start.
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        auto view = makeView();
        view->show();
        ASSERT_TRUE(waitUntil([&] { return view->findChild<ElsewhereCard *>() != nullptr; }));
        auto *card = view->findChild<ElsewhereCard *>();
        // Styles and colours have to be applied before the contrast is measured, hence the polish
        // and the round of events.
        card->ensurePolished();
        QCoreApplication::processEvents();
        // The unreadable labels are joined into one string, so a failure prints which ones they
        // are.
        EXPECT_EQ(Contrast::unreadableLabels(*card).join(u'\n').toStdString(), "") << (dark ? "dark" : "light");
    }
    // The appearance is set for the whole program, so it is put back to light for the tests that
    // follow.
    Brand::showAppearance(Brand::Appearance::light);
}

TEST_F(PondModelViewTest, TheRunCardChompsWhileTheRunGoesOnAndStandsStillOnceItEnded)
{
    // Motion is switched on explicitly, or the wait for the moving clock would depend on the
    // setting of the machine.
    Motion::applyReduceMotion(false);
    TrainingModel::Run run;
    run.stage = QStringLiteral("Uploading your pond's text");
    run.progress = 0.2;
    // The card is built directly from a run made by hand, with no job behind it, so the state
    // changes only when the test calls setRun.
    RunCard card(*training, env, pond, run);
    card.resize(600, 220);
    card.show();
    auto *vesk = card.findChild<ChompingVesk *>();
    ASSERT_TRUE(vesk);
    EXPECT_TRUE(vesk->isVisible());
    // The eyes bounce: the drawing's clock moves on while the card is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vesk->time() > 0.1; }, 5000));

    struct Case {
        const char *name;
        std::optional<QString> modelId;
        std::optional<QString> error;
    };
    for (const Case &c : {Case{"finished", QStringLiteral("m1"), std::nullopt}, Case{"failed", std::nullopt, QStringLiteral("No room")}}) {
        // Both fields are set in each round, so the failed case does not keep the model id of the
        // finished one.
        run.modelId = c.modelId;
        run.error = c.error;
        card.setRun(run);
        EXPECT_FALSE(vesk->isVisible()) << c.name;
        // The clock is read, given 150 ms to move and read again. Exact equality is right here,
        // because a stopped clock does not change its value at all.
        const double still = vesk->time();
        QTest::qWait(150);
        EXPECT_EQ(vesk->time(), still) << c.name << ": no motion where it is not seen";
    }
    // An empty value takes the override away again, so later tests do not inherit it.
    Motion::applyReduceMotion(std::nullopt);
}

} // namespace
