/*
 * Exercises PondsModel against real folders, databases and settings files below a temporary
 * directory, with a fake service. A typical test fills a folder, adds a pond to the model's
 * library, starts a pass by hand or by watching, and then lets the event loop turn until the
 * pond's document titles match. Passes run asynchronously, so the fixture stops watching and waits
 * for running passes before it drops the model. The tests of locks and sharing check the policy
 * file on disk, and the last ones run the same model inside the application model, where signing
 * in and out drives the watching.
 */
#include "File_Veskaroon/Ponds/PondsModel.h"

#include "Base/Async.h"
#include "Base/Files.h"
#include "Platform/Bookmarks.h"
#include "VeskCore/FolderBookmarks.h"
#include "VeskGraph/CloudParser.h"
#include "VeskGraph/CloudSummariser.h"
#include "VeskGraph/Extraction.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/McpPolicy.h"

#include "FakeVeskService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr int modelWait = 60000; // ms; generous for loaded machines and sanitizers

class PondsModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("support"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("config"));
        // Settings exist before the model does, so a test can store values first and check what a
        // newly built model reads from them.
        settings = std::make_shared<Settings>(dir.filePath("config"));
    }

    void TearDown() override
    {
        // A test may end without a model, for example when an assertion returns before makeModel.
        if (!model)
            return;
        // Watching stops first, because a file report arriving during the wait could start another
        // pass. Then the running passes end, and the model is destroyed with none of its passes at
        // work.
        model->stopAllWatchers();
        settle();
        model.reset();
    }

    // SetUp makes the support folder but not this one, so a test can check whether the model made
    // it.
    QString pondsFolder() const { return dir.filePath("support/Ponds"); }

    // May be called again in the same test. The new model is fully built before the assignment
    // destroys the old one, so a test that needs the databases closed first has to reset the model
    // itself.
    void makeModel()
    {
        PondsModel::Parts parts;
        parts.folder = pondsFolder();
        parts.service = service;
        parts.settings = settings;
        // Handed over as a plain pointer, so the manager must outlive the model.
        parts.network = &network;
        // Kept short so that watched changes arrive quickly. The test that proves watching has
        // stopped sleeps 600 ms, three times this value, so raise both together.
        parts.watchLatency = 200ms;
        model = std::make_unique<PondsModel>(std::move(parts));
    }

    // A folder under the temporary folder, made with the given text files.
    QUrl folderWith(const QString &name, const std::vector<std::pair<QString, QByteArray>> &files)
    {
        // mkpath also succeeds for a folder that is already there, so asking twice for the same
        // name gives two ponds the same folder.
        EXPECT_TRUE(QDir(dir.path()).mkpath(name));
        for (const auto &[file, text] : files)
            write(name + "/" + file, text);
        return QUrl::fromLocalFile(dir.filePath(name));
    }

    // The parent folder must exist. An existing file is replaced, and the text is on disk on
    // return because the QFile closes as it leaves scope. A failed assertion leaves this helper
    // but not the test that called it.
    void write(const QString &relative, const QByteArray &text)
    {
        QFile file(dir.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Goes straight to the library instead of through a call such as addFolder, so the test starts
    // the pass or the watching itself. The returned record is a snapshot: later changes show in
    // currentPond, not in it.
    PondInfo addPond(const QString &name, const std::vector<QUrl> &folders, PondInfo::Mode mode = PondInfo::Mode::local)
    {
        std::vector<QByteArray> bookmarks;
        for (const QUrl &folder : folders)
            bookmarks.push_back(FolderBookmarks::bookmark(folder));
        return model->library()->add(PondInfo::make(name, std::move(bookmarks), mode, "general"));
    }

    // Waits until no pass of any pond runs.
    void settle()
    {
        // qWaitFor turns the event loop between checks, which lets passes finish. The ingestors
        // are looked up afresh at each check, so one that was added or dropped meanwhile is
        // handled.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto &[id, ingestor] : model->ingestors()) {
                    if (ingestor->running())
                        return false;
                }
                return true;
            },
            modelWait));
    }

    // Titles come in the order the store lists its documents, and the callers compare whole lists,
    // so order matters. The pond's store must be one that opens.
    QStringList titles(const PondInfo &pond)
    {
        QStringList out;
        for (const PondDocument &document : model->library()->store(pond)->documents())
            out << document.title;
        return out;
    }

    // Waits until the pond's documents have exactly these titles and no pass runs.
    bool waitForTitles(const PondInfo &pond, const QStringList &expected)
    {
        // Returns at once if the titles already match and nothing runs. To prove that a change was
        // picked up, the expected list must therefore differ from the one before the change. The
        // running check comes before the titles, so a half-finished pass is not taken for a
        // result.
        return QTest::qWaitFor(
            [&] {
                PondIngestor *ingestor = model->ingestor(pond);
                return ingestor && !ingestor->running() && titles(pond) == expected;
            },
            modelWait);
    }

    // A missing or unreadable file gives an empty array, the same as an empty file.
    QByteArray pondsJson() const
    {
        QFile file(pondsFolder() + "/ponds.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are destroyed in reverse order: the model goes first, then what it was built from,
    // and the temporary folder last. Keep the model below the network manager and the folder above
    // everything that has files in it.
    QTemporaryDir dir;
    QNetworkAccessManager network;
    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    std::shared_ptr<Settings> settings;
    std::unique_ptr<PondsModel> model;
};

// ---- building and assembling ------------------------------------------------------------------

TEST_F(PondsModelTest, ANewModelStartsNothingWritesNothingAndReadsTheSharingSwitch)
{
    // Three cases: key absent, stored true, stored false. An absent key must read as false, so
    // sharing is off until it is switched on.
    for (const std::optional<bool> stored : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        if (stored)
            settings->setBoolean("shareWithAITools", *stored);
        else
            settings->remove("shareWithAITools");
        makeModel();
        EXPECT_EQ(model->shareWithAITools(), stored.value_or(false));
        EXPECT_TRUE(model->ingestors().empty());
        EXPECT_TRUE(model->watchers().empty());
        EXPECT_TRUE(model->accessing().empty());
        EXPECT_TRUE(model->chats().empty());
        EXPECT_TRUE(model->batches().empty());
        EXPECT_TRUE(model->unlocked().empty());
        EXPECT_FALSE(model->makeBatch());
        EXPECT_FALSE(QFileInfo::exists(pondsFolder())) << "building the model writes no file";
    }
}

TEST_F(PondsModelTest, AnIngestorIsAssembledOnceFromThePondsModeMaskingAndPause)
{
    // The first request builds the ingestor and later ones return the same pointer. The pond's
    // record decides the parts: mode picks parser, summariser and extractor, masking decides
    // whether there is a masker, and mappingPaused sets the initial pause.
    makeModel();
    const QUrl folder = folderWith("Docs", {});

    const PondInfo local = addPond("Local", {folder});
    PondIngestor *localIngestor = model->ingestor(local);
    ASSERT_TRUE(localIngestor);
    EXPECT_EQ(model->ingestor(local), localIngestor);
    EXPECT_TRUE(std::dynamic_pointer_cast<const LocalParser>(localIngestor->parser()));
    EXPECT_FALSE(localIngestor->fallbackParser());
    EXPECT_FALSE(localIngestor->summariser());
    EXPECT_TRUE(std::dynamic_pointer_cast<DeviceExtractor>(localIngestor->graphExtractor()));
    // Compared by pointer: the ingestor uses the model's own embedder instead of making another.
    EXPECT_EQ(localIngestor->embedder(), model->embedder());
    EXPECT_EQ(localIngestor->chunker().targetTokens, 400);
    EXPECT_TRUE(localIngestor->chunker().overlap);
    EXPECT_FALSE(localIngestor->graphPaused());
    EXPECT_FALSE(localIngestor->masker());

    const PondInfo cloud = addPond("Cloud", {folder}, PondInfo::Mode::cloud);
    PondIngestor *cloudIngestor = model->ingestor(cloud);
    ASSERT_TRUE(cloudIngestor);
    EXPECT_TRUE(std::dynamic_pointer_cast<const CloudParser>(cloudIngestor->parser()));
    // A cloud pond keeps the local parser as a fallback, while a local pond has none because its
    // main parser is already the local one.
    EXPECT_TRUE(std::dynamic_pointer_cast<const LocalParser>(cloudIngestor->fallbackParser()));
    EXPECT_TRUE(std::dynamic_pointer_cast<const CloudSummariser>(cloudIngestor->summariser()));
    EXPECT_TRUE(std::dynamic_pointer_cast<CloudExtractor>(cloudIngestor->graphExtractor()));
    EXPECT_EQ(model->ingestors().size(), 2u);

    struct Case {
        // Both rows below hold a value in names, which the loop dereferences. The case without a
        // masker is covered by the local pond above.
        std::optional<PondInfo::Masking> masking;
        std::optional<bool> names; // none: no masker
    };
    for (const Case &c : {Case{PondInfo::Masking::details, false}, Case{PondInfo::Masking::detailsAndNames, true}}) {
        // Each turn makes a pond with a new id. Masking and pause are set before the first request
        // for its ingestor, since they are read when it is assembled.
        PondInfo masked = PondInfo::make("Masked", {FolderBookmarks::bookmark(folder)}, PondInfo::Mode::local, "general");
        masked.masking = c.masking;
        masked.mappingPaused = true;
        model->library()->add(masked);
        PondIngestor *ingestor = model->ingestor(masked);
        ASSERT_TRUE(ingestor);
        ASSERT_TRUE(ingestor->masker());
        EXPECT_EQ(ingestor->masker()->names, *c.names);
        EXPECT_TRUE(ingestor->graphPaused());
    }
}

TEST_F(PondsModelTest, APondWhoseDatabaseCannotBeOpenedHasNoIngestorAndNoChat)
{
    // The Ponds folder is a file: no database can be made in it.
    write("support/Ponds", "not a folder");
    makeModel();
    PondInfo pond = PondInfo::make("Broken", {FolderBookmarks::bookmark(folderWith("Docs", {{"a.txt", "Alpha."}}))},
                                   PondInfo::Mode::local, "general");
    // Failure is reported as null instead of thrown, and nothing is cached for the pond, as the
    // two empty maps below show.
    EXPECT_FALSE(model->ingestor(pond));
    EXPECT_FALSE(model->chat(pond));
    EXPECT_TRUE(model->ingestors().empty());
    EXPECT_TRUE(model->chats().empty());
    Async::syncWait(model->ingest(pond)); // does nothing, throws nothing
}

// ---- folders and passes -----------------------------------------------------------------------

TEST_F(PondsModelTest, AddingAFolderWatchesAndIngestsItsDocumentsAndAKnownFolderChangesNothing)
{
    makeModel();
    const QUrl first = folderWith("First", {{"alpha.txt", "Alpha is the first letter of the alphabet."}});
    const QUrl second = folderWith("Second", {{"beta.txt", "Beta comes right after alpha."}});
    const PondInfo pond = addPond("Letters", {first});

    // Waiting for the pass itself makes its result readable at once, without polling for titles.
    Async::syncWait(model->ingest(pond));
    EXPECT_EQ(titles(pond), QStringList{"alpha"});

    // The record passed in still lists one folder. The model works from the stored record, so the
    // same variable stays usable in the calls that follow.
    model->addFolder(second, pond);
    EXPECT_EQ(model->currentPond(pond).folders.size(), 2u);
    EXPECT_EQ(model->watchers().count(pond.id), 1u);
    // The opened folders are listed in the order of the pond's bookmarks, with the added folder at
    // the end.
    EXPECT_EQ(model->accessing().at(pond.id), (std::vector<QUrl>{first, second}));
    ASSERT_TRUE(waitForTitles(pond, {"alpha", "beta"}));

    // The same folder again, also written differently: nothing changes.
    const QByteArray before = pondsJson();
    // Kept for a pointer comparison: if adding a known folder restarted the watching, another
    // watcher would stand in the map.
    FolderWatcher *watcher = model->watchers().at(pond.id);
    // This path leads back to Second through its parent and ends in a slash. Comparing the raw
    // text would take it for a third folder, so the paths have to be compared in a normalised
    // form.
    model->addFolder(QUrl::fromLocalFile(dir.filePath("Second/../Second/")), pond);
    EXPECT_EQ(pondsJson(), before);
    EXPECT_EQ(model->watchers().at(pond.id), watcher);

    // A folder that cannot be remembered is thrown back and stored nowhere.
    EXPECT_THROW(model->addFolder(QUrl::fromLocalFile(dir.filePath("Nowhere")), pond), Bookmarks::BookmarkError);
    EXPECT_EQ(pondsJson(), before);
}

// A listed pond whose database files were removed heals: the next pass (a start, Update Now)
// makes its database again and reads its folders into it.
TEST_F(PondsModelTest, APondWhoseDatabaseWasRemovedIsReadAgainByItsNextPass)
{
    makeModel();
    const PondInfo pond = addPond("Letters", {folderWith("Letters", {{"alpha.txt", "Alpha is the first letter."}})});
    Async::syncWait(model->ingest(pond));
    ASSERT_EQ(titles(pond), QStringList{"alpha"});
    // Read now, because the library goes away with the model below.
    const QString path = model->library()->databasePath(pond.id);
    // The database has to be closed before its files are removed, so watching stops, the passes
    // end and the model is destroyed, in that order.
    model->stopAllWatchers();
    settle();
    model.reset();
    // SQLite in write-ahead mode keeps recent changes in the -wal file and shared state in -shm.
    // They go together with the database, so nothing of the old content is left to recover.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + suffix);

    // The new model still knows the pond, because the list in ponds.json was not touched. The old
    // record finds it by id.
    makeModel();
    Async::syncWait(model->ingest(pond));
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_TRUE(model->library()->openedStore(pond.id));
    EXPECT_EQ(titles(pond), QStringList{"alpha"});
}

TEST_F(PondsModelTest, RemovingAFolderForgetsItsDocumentsButNeverTheLastFolder)
{
    makeModel();
    const QUrl first = folderWith("First", {{"alpha.txt", "Alpha is the first letter of the alphabet."}});
    const QUrl second = folderWith("Second", {{"beta.txt", "Beta comes right after alpha."}});
    const PondInfo pond = addPond("Letters", {first, second});
    // Starting to watch also reads what is already in the folders, so both documents appear
    // without a separate ingest.
    model->startWatching(pond);
    ASSERT_TRUE(waitForTitles(pond, {"alpha", "beta"}));

    model->removeFolder(second, pond);
    EXPECT_EQ(model->currentPond(pond).folders, (std::vector<QByteArray>{FolderBookmarks::bookmark(first)}));
    // The documents of the removed folder disappear through a pass, not within removeFolder, hence
    // the wait.
    ASSERT_TRUE(waitForTitles(pond, {"alpha"}));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Second/beta.txt"))) << "the user's files stay";
    EXPECT_EQ(model->accessing().at(pond.id), std::vector<QUrl>{first});

    // The last folder stays, given as the stale record the view may still hold.
    const QByteArray before = pondsJson();
    // The passed record still lists two folders while the stored one has a single folder left.
    // Counting the passed record would let the last folder go.
    model->removeFolder(first, pond);
    EXPECT_EQ(pondsJson(), before);
    EXPECT_EQ(model->currentPond(pond).folders.size(), 1u);
}

TEST_F(PondsModelTest, ABookmarkThatNoLongerResolvesDoesNotShiftWhichFolderIsRemoved)
{
    makeModel();
    const QUrl first = folderWith("First", {});
    const QUrl second = folderWith("Second", {});
    PondInfo pond = PondInfo::make("Mixed", {QByteArray("not a bookmark"), FolderBookmarks::bookmark(first),
                                             FolderBookmarks::bookmark(second)},
                                   PondInfo::Mode::local, "general");
    model->library()->add(pond);
    // The stored list has three bookmarks, of which two resolve. Second is at index 1 among the
    // resolved folders but at index 2 in the stored list, so removing by the resolved index would
    // drop First instead.
    model->removeFolder(second, pond);
    EXPECT_EQ(model->currentPond(pond).folders,
              (std::vector<QByteArray>{QByteArray("not a bookmark"), FolderBookmarks::bookmark(first)}));
    // What is left besides the unreadable bookmark is the last real folder: it stays.
    model->removeFolder(first, pond);
    EXPECT_EQ(model->currentPond(pond).folders.size(), 2u);
    settle();
}

TEST_F(PondsModelTest, AWatchedPondIngestsNewFilesAndWatchingStopsForEveryPond)
{
    makeModel();
    const QUrl first = folderWith("First", {{"alpha.txt", "Alpha is the first letter of the alphabet."}});
    const QUrl second = folderWith("Second", {});
    const PondInfo one = addPond("One", {first});
    const PondInfo two = addPond("Two", {second});

    // Covers the whole library: one watcher and one entry of opened folders for each of the two
    // ponds, including the one whose folder is empty.
    model->syncWatchers();
    EXPECT_EQ(model->watchers().size(), 2u);
    EXPECT_EQ(model->accessing().size(), 2u);
    ASSERT_TRUE(waitForTitles(one, {"alpha"}));

    // No call to the model follows: the watcher's report alone has to lead to the pass.
    write("First/gamma.txt", "Gamma arrives while the pond is watched.");
    ASSERT_TRUE(waitForTitles(one, {"alpha", "gamma"}));

    QSignalSpy watchers(model.get(), &PondsModel::watchersChanged);
    model->stopAllWatchers();
    EXPECT_TRUE(model->watchers().empty());
    EXPECT_TRUE(model->accessing().empty());
    // The signal comes once for each pond whose watcher stops, here two, not once for the whole
    // call.
    EXPECT_EQ(watchers.count(), 2);
    EXPECT_EQ(model->ingestors().size(), 2u) << "ingestors stay";
    // A pass still running could pick up the file written next, and the test would then wrongly
    // blame the watcher.
    settle();

    write("First/delta.txt", "Delta arrives after watching stopped.");
    Async::syncWait(Async::sleep(600ms, {}));
    // Delivers whatever was queued during the sleep, so a late report would have started its pass
    // before the checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->ingestor(one)->running());
    EXPECT_EQ(titles(one), (QStringList{"alpha", "gamma"}));
}

TEST_F(PondsModelTest, PausingAndResumingMappingIsStoredAndResumingStartsAPass)
{
    makeModel();
    const PondInfo pond = addPond("Letters", {folderWith("Docs", {{"alpha.txt", "Alpha is a letter."}})});
    // Asked for before the pause, so the test shows that the switch reaches an ingestor that
    // already exists and not just the stored record.
    PondIngestor *ingestor = model->ingestor(pond);
    ASSERT_TRUE(ingestor);

    model->setMappingPaused(true, pond);
    EXPECT_TRUE(ingestor->graphPaused());
    EXPECT_FALSE(ingestor->running()) << "pausing starts nothing";
    EXPECT_EQ(model->currentPond(pond).mappingPaused, std::optional<bool>(true));
    EXPECT_TRUE(pondsJson().contains("\"mappingPaused\""));

    model->setMappingPaused(false, pond);
    EXPECT_FALSE(ingestor->graphPaused());
    // Checked without turning the event loop in between: the pass is already marked as running
    // when the call returns.
    EXPECT_TRUE(ingestor->running()) << "resuming starts a pass";
    // Not paused is stored as no value, the same state as a pond that was never paused.
    EXPECT_EQ(model->currentPond(pond).mappingPaused, std::nullopt);
    EXPECT_FALSE(pondsJson().contains("mappingPaused")) << "resuming drops the key instead of writing false";
    ASSERT_TRUE(waitForTitles(pond, {"alpha"}));
}

TEST_F(PondsModelTest, AddedFilesAreCopiedIntoTheFirstFolderAndIngested)
{
    makeModel();
    const QUrl docs = folderWith("Docs", {});
    folderWith("Drop", {{"note.txt", "A note about otters."}, {"blob.bin", "not readable"}});
    const PondInfo pond = addPond("Notes", {docs});

    const PondFiles::Added added = model->addFiles(
        {QUrl::fromLocalFile(dir.filePath("Drop/note.txt")), QUrl::fromLocalFile(dir.filePath("Drop/blob.bin"))}, pond);
    // The unreadable file is copied as well, so it appears in both results: two files copied, one
    // of them named as unreadable. It gives no document, which is why the wait below expects just
    // the note.
    EXPECT_EQ(added.copied.size(), 2u);
    EXPECT_EQ(added.unreadable, QStringList{"blob.bin"});
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Docs/note.txt")));
    ASSERT_TRUE(waitForTitles(pond, {"note"}));

    // No folder at all: thrown, nothing copied.
    const PondInfo bare = model->library()->add(PondInfo::make("Bare", {}, PondInfo::Mode::local, "general"));
    // A try block instead of EXPECT_THROW, because the message has to be checked too.
    try {
        model->addFiles({QUrl::fromLocalFile(dir.filePath("Drop/note.txt"))}, bare);
        FAIL() << "a pond without folders takes no files";
    } catch (const Files::FileError &error) {
        EXPECT_EQ(error.message(), PondsModel::noFolderMessage);
    }
    // Both source files are still there: files are copied in, not moved.
    EXPECT_EQ(QDir(dir.filePath("Drop")).entryList(QDir::Files).size(), 2);
}

TEST_F(PondsModelTest, APondsBatchIsMadeOnceByTheFactoryWithOnlyTheSummary)
{
    makeModel();
    const PondInfo pond = addPond("Letters", {folderWith("Docs", {})});
    // The missing batch is not remembered as a result: once a factory is set, the same call makes
    // one.
    EXPECT_FALSE(model->batch(pond)) << "no factory yet";

    int made = 0;
    // Counts its calls, so the test can tell a cached batch from a second one made for the same
    // pond.
    model->setMakeBatch([&] {
        ++made;
        return std::make_unique<Batch>(service, QUrl::fromLocalFile(dir.filePath("Outputs")),
                                       VideoJobRunner::standard(service), Batch::Measure());
    });
    Batch *batch = model->batch(pond);
    ASSERT_TRUE(batch);
    EXPECT_EQ(model->batch(pond), batch);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(batch->selected(), OperationSet{Operation::summarise});
}

// ---- chat answerers ---------------------------------------------------------------------------

TEST_F(PondsModelTest, TheAnswererChoiceFollowsTheStoredKeys)
{
    // The choice is looked up in a fixed order: a readable local model, then a readable hosted
    // model, then the pond's mode and consent. A cloud pond falls back to the service whatever its
    // consent says, a local pond needs consent, and without it there is no answerer.
    makeModel();
    const PondInfo local = addPond("Local", {folderWith("Docs", {})});
    const PondInfo cloud = addPond("Cloud", {folderWith("Docs", {})}, PondInfo::Mode::cloud);
    // Both ponds use the same folder, but the settings keys end in the pond's id, so one pond's
    // choice does not reach the other.
    const QString id = pondIdText(local.id);
    using A = PondsModel::Answerer;

    EXPECT_EQ(model->answerer(local), std::nullopt) << "a local pond sends nothing anywhere until the user agrees";
    EXPECT_FALSE(model->makeAnswerer(local));
    model->setCloudAnswers(true, local);
    EXPECT_TRUE(settings->boolean("answers." + id));
    EXPECT_EQ(model->answerer(local), A::vesk);
    EXPECT_TRUE(std::dynamic_pointer_cast<CloudAnswerer>(model->makeAnswerer(local)));
    model->setCloudAnswers(false, local);
    EXPECT_EQ(model->answerer(local), std::nullopt);

    settings->setBoolean("answers." + pondIdText(cloud.id), false);
    EXPECT_EQ(model->answerer(cloud), A::vesk) << "a cloud pond is answered by the service";

    // Consent was just withdrawn, yet the device model is chosen: a model key comes before consent
    // and does not need it.
    model->setLocalModel(PondsModel::LocalModel{"otter:latest", "Otter"}, local);
    EXPECT_EQ(model->answerer(local), A::device);
    EXPECT_EQ(model->localModel(local), (PondsModel::LocalModel{"otter:latest", "Otter"}));
    // The exact bytes are compared, so renaming or reordering the JSON keys changes the stored
    // format and fails here.
    EXPECT_EQ(settings->data("chat.local." + id), QByteArray(R"({"ollamaName":"otter:latest","trainedName":"Otter"})"));
    auto ollama = std::dynamic_pointer_cast<OllamaAnswerer>(model->makeAnswerer(local));
    ASSERT_TRUE(ollama);
    EXPECT_EQ(ollama->model(), "otter:latest");
    EXPECT_EQ(ollama->trainedName(), "Otter");
    EXPECT_EQ(ollama->client().baseURL(), OllamaClient::defaultBaseURL());

    model->setHostedModel(PondsModel::HostedModel{"m-1", "My otter"}, local);
    EXPECT_FALSE(settings->contains("chat.local." + id)) << "one model key at a time";
    EXPECT_EQ(settings->data("chat.hosted." + id), QByteArray(R"({"modelId":"m-1","name":"My otter"})"));
    EXPECT_EQ(model->answerer(local), A::hosted);
    auto hosted = std::dynamic_pointer_cast<HostedAnswerer>(model->makeAnswerer(local));
    ASSERT_TRUE(hosted);
    EXPECT_EQ(hosted->modelId(), "m-1");
    EXPECT_EQ(hosted->name(), "My otter");

    // Clearing a kind the pond does not use leaves the other alone.
    model->setLocalModel(std::nullopt, local);
    EXPECT_EQ(model->answerer(local), A::hosted);

    // A damaged local value falls through to the hosted rule, then to consent.
    settings->setData("chat.local." + id, "not json");
    EXPECT_EQ(model->answerer(local), A::hosted);
    settings->setString("chat.hosted." + id, "%%% not base64");
    // With both model values unusable, consent decides. It was last stored as false for this pond,
    // so no answerer is left.
    EXPECT_EQ(model->answerer(local), std::nullopt);

    model->setHostedModel(PondsModel::HostedModel{"m-2", "Other"}, cloud);
    model->useVeskAnswers(cloud);
    EXPECT_FALSE(settings->contains("chat.hosted." + pondIdText(cloud.id)));
    // The false stored earlier in this test is still there, which shows that the hosted key was
    // cleared without touching consent.
    EXPECT_FALSE(settings->boolean("answers." + pondIdText(cloud.id))) << "no consent is written for a cloud pond";
    EXPECT_EQ(model->answerer(cloud), A::vesk);

    // Removes both model keys, though neither can be read, and stores consent, since a local pond
    // would otherwise still have no answerer.
    model->useVeskAnswers(local);
    EXPECT_FALSE(settings->contains("chat.local." + id));
    EXPECT_FALSE(settings->contains("chat.hosted." + id));
    EXPECT_TRUE(settings->boolean("answers." + id));
    EXPECT_EQ(model->answerer(local), A::vesk);

    // The words do not all match the enumerators: \"mac\" gives device. An unknown word gives no
    // value instead of a default.
    EXPECT_EQ(PondsModel::answererFrom("mac"), A::device);
    EXPECT_EQ(PondsModel::answererFrom("vesk"), A::vesk);
    EXPECT_EQ(PondsModel::answererFrom("hosted"), A::hosted);
    EXPECT_EQ(PondsModel::answererFrom("cloud"), std::nullopt);
}

TEST_F(PondsModelTest, APondsChatIsKeptWithItsArchiveAndItsAnswererIsSwappedInPlace)
{
    makeModel();
    const PondInfo pond = addPond("Letters", {folderWith("Docs", {})});
    const PondInfo other = addPond("Other", {folderWith("Docs", {})});
    PondChat *chat = model->chat(pond);
    ASSERT_TRUE(chat);
    EXPECT_EQ(model->chat(pond), chat);
    // Archives lie in a Chats folder beside the Ponds folder, named by the pond's id. The path can
    // be worked out without the chat, even after the pond is deleted.
    EXPECT_EQ(chat->archive(), dir.filePath("support/Chats/" + pondIdText(pond.id) + ".json"));
    EXPECT_EQ(model->chatArchivePath(pond), *chat->archive());
    EXPECT_FALSE(chat->answerer());

    model->setHostedModel(PondsModel::HostedModel{"m-1", "My otter"}, pond);
    // Read from the chat made earlier, without asking the model for it again: the answerer is
    // replaced inside the existing object, so pointers to the chat stay valid.
    auto hosted = std::dynamic_pointer_cast<HostedAnswerer>(chat->answerer());
    ASSERT_TRUE(hosted) << "the open chat takes the new choice at once";
    EXPECT_EQ(hosted->modelId(), "m-1");
    model->useVeskAnswers(pond);
    EXPECT_TRUE(std::dynamic_pointer_cast<CloudAnswerer>(chat->answerer()));

    // A pond without an open chat picks its choice up when the chat is made.
    model->setCloudAnswers(true, other);
    // Storing a choice does not create a chat: the count is still the one opened above.
    EXPECT_EQ(model->chats().size(), 1u);
    PondChat *otherChat = model->chat(other);
    ASSERT_TRUE(otherChat);
    EXPECT_TRUE(std::dynamic_pointer_cast<CloudAnswerer>(otherChat->answerer()));
}

// ---- sharing and deletion ---------------------------------------------------------------------

// A list rebuilt from the databases keeps every lock the user set: a pond locked after it was made
// and a pond whose database predates the records come back locked, whatever the sharing policy
// written earlier says, and the policy is written again at once without them.
TEST_F(PondsModelTest, ARebuiltListKeepsEveryLockAndThePolicyFollowsIt)
{
    const PondInfo open = PondInfo::make("Open", {}, PondInfo::Mode::local, "general");
    PondInfo journal = PondInfo::make("Journal", {}, PondInfo::Mode::local, "general");
    const PondInfo older = PondInfo::make("Older", {}, PondInfo::Mode::local, "general");
    {
        // The inner block closes this library and the store before the list is deleted and the
        // model opens the same databases.
        PondLibrary library(pondsFolder());
        library.add(open);
        library.add(journal);
        journal.locked = true;
        QSignalSpy written(&library, &PondLibrary::recordWritten);
        library.update(journal);
        // The list is about to be removed, so the lock must have reached the pond's own database
        // first. The write may finish during the update or later, and the condition accepts both.
        ASSERT_TRUE(written.count() > 0 || written.wait(modelWait));
        // A database of an earlier version knows only its name, mode and template.
        auto store = PondStore::open(library.databasePath(older.id));
        store->setMeta("name", older.name);
        store->setMeta("mode", "local");
        store->setMeta("template", "general");
    }
    settings->setBoolean(PondsModel::shareKey, true);
    MCPPolicy stale;
    stale.access = MCPPolicy::Access::full;
    // Names all three ponds, so the old policy contradicts both locks. If the rebuild trusted it,
    // Journal and Older would come back open.
    stale.ponds = {open.id, journal.id, older.id};
    ASSERT_TRUE(MCPPolicy::write(pondsFolder(), stale));
    // Without the list, the next library has to rebuild it from the databases it finds.
    ASSERT_TRUE(QFile::remove(pondsFolder() + "/ponds.json"));

    makeModel();
    ASSERT_TRUE(model->library()->rebuilt());
    // Keyed by name, so the check does not depend on the order in which the databases are found. A
    // lock without a value counts as open.
    std::map<QString, bool> locked;
    for (const PondInfo &pond : model->library()->ponds())
        locked[pond.name] = pond.locked.value_or(false);
    EXPECT_EQ(locked, (std::map<QString, bool>{{"Open", false}, {"Journal", true}, {"Older", true}}));
    // Nothing was published by the test: building the model over a rebuilt list has already
    // replaced the stale policy.
    EXPECT_EQ(MCPPolicy::read(pondsFolder()).ponds, std::vector<QUuid>{open.id});
}

TEST_F(PondsModelTest, ThePolicyListsTheUnlockedPondsOnlyWhileSharingIsOn)
{
    makeModel();
    const QUrl docs = folderWith("Docs", {});
    // The three ponds differ in id and lock: no value, true and false. No value and false must be
    // treated alike.
    PondInfo open = PondInfo::make("Open", {FolderBookmarks::bookmark(docs)}, PondInfo::Mode::local, "general");
    PondInfo locked = open;
    locked.id = QUuid::createUuid();
    locked.locked = true;
    PondInfo unlockedFalse = open;
    unlockedFalse.id = QUuid::createUuid();
    unlockedFalse.locked = false;
    for (const PondInfo &pond : {open, locked, unlockedFalse})
        model->library()->add(pond);
    // The Ponds folder gone since: it is made again before the policy is written.
    ASSERT_TRUE(QDir(pondsFolder()).removeRecursively());
    const QString policyFile = pondsFolder() + "/mcp.json";

    model->publishAIToolsPolicy();
    ASSERT_TRUE(QFileInfo::exists(policyFile)) << "a missing Ponds folder is made first";
    // While sharing is off, the policy names no pond at all, although two of the three are
    // unlocked.
    EXPECT_EQ(MCPPolicy::read(pondsFolder()), MCPPolicy{});
    EXPECT_EQ(Files::readAll(policyFile), QByteArray(R"({"access":"none","ponds":[]})"));

    QSignalSpy changed(model.get(), &PondsModel::shareWithAIToolsChanged);
    model->setShareWithAITools(true);
    EXPECT_TRUE(settings->boolean("shareWithAITools"));
    const MCPPolicy shared = MCPPolicy::read(pondsFolder());
    EXPECT_EQ(shared.access, MCPPolicy::Access::full);
    EXPECT_EQ(shared.ponds, (std::vector<QUuid>{open.id, unlockedFalse.id})) << "a locked pond is never shared";
    EXPECT_TRUE(Files::readAll(policyFile).contains(pondIdText(open.id).toUtf8()));

    // The same value again still rewrites the file, without telling observers.
    QFile::remove(policyFile);
    model->setShareWithAITools(true);
    EXPECT_TRUE(QFileInfo::exists(policyFile));
    EXPECT_EQ(changed.count(), 1);

    model->setShareWithAITools(false);
    EXPECT_EQ(MCPPolicy::read(pondsFolder()), MCPPolicy{});
    EXPECT_EQ(changed.count(), 2);

    // The switch stored elsewhere (the settings window) is followed, so the next policy written
    // here keeps sharing on.
    settings->setBoolean("shareWithAITools", true);
    EXPECT_TRUE(model->shareWithAITools());
    EXPECT_EQ(changed.count(), 3);
    model->publishAIToolsPolicy();
    EXPECT_EQ(MCPPolicy::read(pondsFolder()).access, MCPPolicy::Access::full);
}

TEST_F(PondsModelTest, DeletingAPondRemovesItsDatabaseChatAndPolicyEntryButNotTheUsersFiles)
{
    settings->setBoolean("shareWithAITools", true);
    makeModel();
    const QUrl docs = folderWith("Docs", {{"alpha.txt", "Alpha is the first letter."}});
    const PondInfo pond = addPond("Letters", {docs});
    // A second pond shows that deletion takes out one entry and leaves the rest of the list and
    // policy alone.
    const PondInfo kept = addPond("Kept", {folderWith("Other", {})});
    model->startWatching(pond);
    ASSERT_TRUE(waitForTitles(pond, {"alpha"}));
    PondChat *chat = model->chat(pond);
    ASSERT_TRUE(chat);
    // The chat has had no messages, so an archive is written by hand. Otherwise the later check
    // for its removal would prove nothing.
    Files::writeAtomically(model->chatArchivePath(pond), "[]");
    model->setUnlocked({pond.id});
    model->publishAIToolsPolicy();
    ASSERT_EQ(MCPPolicy::read(pondsFolder()).ponds.size(), 2u);
    // Taken before the deletion, so the checks afterwards look at the path the pond really used.
    const QString database = model->library()->databasePath(pond.id);
    ASSERT_TRUE(QFileInfo::exists(database));

    model->deletePond(pond);
    EXPECT_FALSE(model->watchers().count(pond.id));
    EXPECT_FALSE(model->accessing().count(pond.id));
    EXPECT_FALSE(model->ingestors().count(pond.id));
    EXPECT_FALSE(model->chats().count(pond.id));
    EXPECT_FALSE(QFileInfo::exists(model->chatArchivePath(pond)));
    EXPECT_FALSE(QFileInfo::exists(database));
    EXPECT_FALSE(QFileInfo::exists(database + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(database + "-shm"));
    EXPECT_EQ(model->library()->ponds(), std::vector<PondInfo>{kept});
    EXPECT_EQ(MCPPolicy::read(pondsFolder()).ponds, std::vector<QUuid>{kept.id});
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Docs/alpha.txt")));
    EXPECT_EQ(model->unlocked(), std::set<QUuid>{pond.id}) << "left in place";

    // A pass asked for afterwards (a queued watch report, a stale view) brings nothing back.
    Async::syncWait(model->ingest(pond));
    model->startWatching(pond);
    EXPECT_FALSE(QFileInfo::exists(database));
    EXPECT_FALSE(model->watchers().count(pond.id));
    // A screen that still shows the pond asks for its store, ingestor and chat; the next pond is
    // made meanwhile. None of it makes the deleted pond's database again.
    EXPECT_FALSE(model->storeOrNone(pond));
    EXPECT_FALSE(model->ingestor(pond));
    EXPECT_FALSE(model->chat(pond));
    model->library()->openInBackground(pond);
    addPond("Next", {folderWith("Next", {})});
    // Lets work queued by the background open and by the new pond run before the files are looked
    // for.
    QCoreApplication::processEvents();
    for (const char *suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(database + suffix)) << suffix;
    // The kept pond and the one just added.
    EXPECT_EQ(model->library()->ponds().size(), 2u);
}

TEST_F(PondsModelTest, DeletingAPondWhileItsPassRunsLeavesNoDatabaseBehind)
{
    makeModel();
    const QUrl docs = folderWith("Docs", {{"alpha.txt", "Alpha is the first letter."}, {"beta.txt", "Beta is next."}});
    const PondInfo pond = addPond("Letters", {docs});
    model->startWatching(pond);
    // QPointer turns null when the object is destroyed, so the wait below can see the ingestor go
    // without touching freed memory.
    QPointer<PondIngestor> ingestor = model->ingestor(pond);
    // Makes sure the case is the intended one: the pass has to be under way when the pond is
    // deleted.
    ASSERT_TRUE(ingestor && ingestor->running());
    const QString database = model->library()->databasePath(pond.id);

    model->deletePond(pond);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ingestor; }, modelWait)) << "the dropped ingestor goes";
    // Gives late work of the dropped pass time to finish and its queued results a chance to
    // arrive. Had it reopened the database, the file would be back by now.
    Async::syncWait(Async::sleep(300ms, {}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(database));
    EXPECT_TRUE(model->library()->ponds().empty());
    EXPECT_TRUE(model->ingestors().empty());
}

} // namespace

// ---- in the application -------------------------------------------------------------------------

#include "AppModelFixture.h"

namespace {

// Here the model is the application's, and the PondsModel under test is the one it owns and hands
// out through ponds().
class PondsInAppModelTest : public appmodel_test::AppModelFixture {
protected:
    // One pond over a folder with one document, in the Ponds folder before the model reads it.
    PondInfo storePond()
    {
        EXPECT_TRUE(QDir(dir.path()).mkpath("pond-docs"));
        QFile file(dir.filePath("pond-docs/otters.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Otters hold hands while they sleep.");
        file.close();
        // A short-lived library that writes the list to disk and is gone on return. Call this
        // before makeModel, so that the application's model finds the pond when it reads the
        // folder.
        PondLibrary writer(support() + "/Ponds");
        return writer.add(PondInfo::make("Otters", {FolderBookmarks::bookmark(QUrl::fromLocalFile(dir.filePath("pond-docs")))},
                                         PondInfo::Mode::local, "general"));
    }

    // Does for the application's model what the first fixture does for its own: watching stops and
    // passes end before the base class tears down.
    void TearDown() override
    {
        if (model) {
            model->ponds()->stopAllWatchers();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    for (const auto &[id, ingestor] : model->ponds()->ingestors()) {
                        if (ingestor->running())
                            return false;
                    }
                    return true;
                },
                appmodel_test::patience));
        }
        AppModelFixture::TearDown();
    }
};

TEST_F(PondsInAppModelTest, PondsAreWatchedWhileSignedInAndStopAtSignOut)
{
    const PondInfo pond = storePond();
    // With a stored key, start signs in. Building the model alone must not watch yet.
    makeModel(QStringLiteral("device-key"));
    PondsModel *ponds = model->ponds();
    ASSERT_EQ(ponds->library()->ponds(), std::vector<PondInfo>{pond});
    EXPECT_TRUE(ponds->watchers().empty()) << "building the model starts nothing";

    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(ponds->watchers().count(pond.id), 1u);
    // Asks for the one document and an idle ingestor together, so sign-out below does not meet a
    // pass still at work.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            PondIngestor *ingestor = ponds->ingestor(pond);
            return ingestor && !ingestor->running() && ponds->library()->store(pond)->documents().size() == 1;
        },
        appmodel_test::patience))
        << "the launch reads every pond once";

    // Pond batches come from the application's factory.
    Batch *batch = ponds->batch(pond);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->selected(), OperationSet{Operation::summarise});

    Async::syncWait(model->signOut());
    ASSERT_TRUE(signedOut());
    // Sign-out ends the watching and releases the folders but keeps the ingestor that was already
    // built.
    EXPECT_TRUE(ponds->watchers().empty());
    EXPECT_TRUE(ponds->accessing().empty());
    EXPECT_EQ(ponds->ingestors().size(), 1u) << "the caches stay";
}

TEST_F(PondsInAppModelTest, ALaunchWithoutAKeyWatchesNoPond)
{
    // A pond that could be watched is in place, so the empty maps below come from the missing key
    // and not from an empty library.
    storePond();
    makeModel(std::nullopt);
    Async::syncWait(model->start());
    EXPECT_TRUE(signedOut());
    EXPECT_TRUE(model->ponds()->watchers().empty());
    EXPECT_TRUE(model->ponds()->ingestors().empty());
}

} // namespace
