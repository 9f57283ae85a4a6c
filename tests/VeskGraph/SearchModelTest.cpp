// The contextual search model: fetched from a local fake server, checked, resumed, refused, and
// taken over by ponds without ever mixing two models' vectors in one search.

#include "IngestFixture.h"

#include "Base/Settings.h"
#include "EncoderModelFiles.h"
#include "FakeHttpServer.h"
#include "Platform/SentenceEncoder.h"
#include "VeskGraph/DeviceEmbedder.h"
#include "VeskGraph/SearchModel.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QRegularExpression>

#include <cmath>
#include <future>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>



namespace {

// Passes every call to the device embedder and notes which model each one asked for.
class ModelRecorder : public Embedder {
public:
    explicit ModelRecorder(std::shared_ptr<DeviceEmbedder> inner) : inner(std::move(inner)) {}
    QString identifier() const override { return inner->identifier(); }
    QCoro::Task<std::vector<std::vector<float>>> embed(std::vector<QString> texts) override
    {
        return embedWith(identifier(), std::move(texts));
    }
    QCoro::Task<std::vector<std::vector<float>>> embedWith(const QString &model, std::vector<QString> texts) override
    {
        asked.push_back(model);
        return inner->embedWith(model, std::move(texts));
    }
    std::shared_ptr<DeviceEmbedder> inner;
    std::vector<QString> asked;
};

class SearchModelTest : public IngestTesting::IngestFixture {
protected:
    QTemporaryDir modelDir;
    FakeHttpServer server;
    QNetworkAccessManager network;
    std::map<QString, QByteArray> files;
    std::shared_ptr<DeviceEmbedder> embedder = DeviceEmbedder::create();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>(dir.filePath(QStringLiteral("config")));
    QString modelsFolder = dir.filePath(QStringLiteral("Models"));
    QByteArray brokenWeights; // served instead of the weights while not empty
    std::optional<ScriptedReply> nextWeightsReply;

    SearchModelTest()
    {
        EXPECT_TRUE(EncoderModelFiles::write(modelDir.path()));
        for (const char *name : {"config.json", "tokenizer_config.json", "vocab.txt", "model.safetensors"}) {
            QFile file(QDir(modelDir.path()).filePath(QString::fromLatin1(name)));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files[QString::fromLatin1(name)] = file.readAll();
        }
        server.setHandler([this](const RecordedRequest &request) {
            const QString name = QString::fromUtf8(request.target).section(QLatin1Char('/'), -1);
            if (name == QLatin1String("model.safetensors") && nextWeightsReply) {
                ScriptedReply reply = *nextWeightsReply;
                nextWeightsReply.reset();
                return reply;
            }
            auto found = files.find(name);
            if (found == files.end())
                return ScriptedReply::text(404, "no such file");
            QByteArray body = name == QLatin1String("model.safetensors") && !brokenWeights.isEmpty() ? brokenWeights : found->second;
            const QByteArray range = request.header("range");
            if (range.startsWith("bytes=")) {
                const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
                ScriptedReply reply = ScriptedReply::text(206, body.mid(from), "application/octet-stream");
                reply.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + "-" + QByteArray::number(body.size() - 1)
                                                          + "/" + QByteArray::number(body.size())});
                return reply;
            }
            return ScriptedReply::text(200, body, "application/octet-stream");
        });
    }

    SearchModel::Source source() const
    {
        SearchModel::Source s;
        s.name = QStringLiteral("tiny");
        s.revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        s.base = QUrl(server.url().toString() + QStringLiteral("/tiny/resolve/0123456789ab"));
        for (const auto &[name, bytes] : files)
            s.files.push_back({name, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), bytes.size()});
        return s;
    }

    std::unique_ptr<SearchModel> model()
    {
        auto made = std::make_unique<SearchModel>(embedder, settings, modelsFolder, &network);
        made->setSource(source());
        return made;
    }

    QString fetched(const QString &name) const { return QDir(SearchModel::fetchFolder(modelsFolder, source())).filePath(name); }
    std::vector<const RecordedRequest *> requestsFor(const char *name) const
    {
        std::vector<const RecordedRequest *> out;
        for (const RecordedRequest &request : server.requests())
            if (request.target.endsWith(name))
                out.push_back(&request);
        return out;
    }
};

} // namespace

TEST_F(SearchModelTest, FetchesChecksAndServesUnderItsNameAndRevision)
{
    const QString wordNet = embedder->identifier();
    auto searchModel = model();
    QStringList statuses;
    QObject::connect(searchModel.get(), &SearchModel::statusChanged, [&]() { statuses << searchModel->status(); });
    QStringList arrived;
    QObject::connect(searchModel.get(), &SearchModel::arrived, [&](const QString &identifier) { arrived << identifier; });
    Async::syncWait(searchModel->prepare());

    EXPECT_EQ(searchModel->error(), QString());
    EXPECT_EQ(searchModel->identifier(), "device-contextual-tiny-0123456789ab");
    EXPECT_EQ(embedder->identifier(), "device-contextual-tiny-0123456789ab");
    EXPECT_EQ(embedder->wordNetIdentifier(), wordNet);
    EXPECT_EQ(arrived, QStringList{"device-contextual-tiny-0123456789ab"});
    // The progress counts up to 100 and then goes.
    ASSERT_GE(statuses.size(), 2);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Getting the search model… 100 %"))) << statuses.join('\n').toStdString();
    const QRegularExpression shape(QStringLiteral("^Getting the search model… \\d{1,3} %$"));
    for (qsizetype i = 0; i + 1 < statuses.size(); ++i)
        EXPECT_TRUE(shape.match(statuses[i]).hasMatch()) << statuses[i].toStdString();
    EXPECT_EQ(statuses.last(), QString());
    EXPECT_EQ(searchModel->percent(), -1);
    // Every file in place, none left half-way; the requests carry nothing about the user.
    for (const auto &[name, bytes] : files) {
        QFile file(fetched(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(file.readAll(), bytes);
        EXPECT_FALSE(QFileInfo::exists(fetched(name) + ".download"));
    }
    for (const RecordedRequest &request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_TRUE(request.target.startsWith("/tiny/resolve/0123456789ab/")) << request.target.toStdString();
        EXPECT_EQ(request.header("user-agent"), "File Veskaroon");
        EXPECT_FALSE(request.hasHeader("cookie"));
        EXPECT_FALSE(request.hasHeader("authorization"));
    }
    // The contextual vectors are the encoder's, of unit length.
    const auto vectors = Async::syncWait(embedder->embed({QStringLiteral("hello world"), QString()}));
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[0].size(), 32u);
    double squares = 0;
    for (float x : vectors[0])
        squares += double(x) * x;
    EXPECT_NEAR(std::sqrt(squares), 1.0, 1e-5);

    // The next start finds the files in place and fetches nothing.
    const std::size_t before = server.requests().size();
    auto again = std::make_unique<SearchModel>(DeviceEmbedder::create(), settings, modelsFolder, &network);
    again->setSource(source());
    Async::syncWait(again->prepare());
    EXPECT_TRUE(again->isReady());
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(SearchModelTest, AFileFailingItsChecksumIsRemovedAndFetchedAgainLater)
{
    const QString wordNet = embedder->identifier();
    brokenWeights = files["model.safetensors"];
    brokenWeights[brokenWeights.size() / 2] = char(brokenWeights[brokenWeights.size() / 2] ^ 0x40);
    auto searchModel = model();
    Async::syncWait(searchModel->prepare());
    EXPECT_FALSE(searchModel->isReady());
    EXPECT_EQ(searchModel->error(),
              "The search model's file model.safetensors did not match its checksum and was removed; the vesk fetches it again later.");
    EXPECT_FALSE(QFileInfo::exists(fetched("model.safetensors")));
    EXPECT_FALSE(QFileInfo::exists(fetched("model.safetensors.download")));
    EXPECT_EQ(searchModel->status(), QString());
    // The WordNet model goes on serving.
    EXPECT_EQ(embedder->identifier(), wordNet);
    EXPECT_EQ(Async::syncWait(embedder->embed({QStringLiteral("ledger")})).front().size(), std::size_t(TokenEmbedding::dimension));

    brokenWeights.clear();
    Async::syncWait(searchModel->prepare());
    EXPECT_TRUE(searchModel->isReady());
    EXPECT_EQ(searchModel->error(), QString());
}

TEST_F(SearchModelTest, AFetchCutShortResumesWhereItStopped)
{
    const QByteArray weights = files["model.safetensors"];
    const qint64 half = weights.size() / 2;
    nextWeightsReply = ScriptedReply::closedMidBody(200, weights.left(half), weights.size());
    auto searchModel = model();
    Async::syncWait(searchModel->prepare());
    EXPECT_FALSE(searchModel->isReady());
    EXPECT_TRUE(searchModel->error().startsWith("The vesk couldn't get the search model (")) << searchModel->error().toStdString();
    EXPECT_EQ(QFileInfo(fetched("model.safetensors.download")).size(), half);

    Async::syncWait(searchModel->prepare());
    EXPECT_TRUE(searchModel->isReady()) << searchModel->error().toStdString();
    // Qt may send a GET again by itself when the server closes under it (seen on a loaded machine):
    // every ask of the first fetch starts at the beginning, and the fetch that ends it resumes.
    const auto asked = requestsFor("model.safetensors");
    ASSERT_GE(asked.size(), 2u);
    for (std::size_t i = 0; i + 1 < asked.size(); ++i)
        EXPECT_FALSE(asked[i]->hasHeader("range")) << "ask " << i << ": " << asked[i]->header("range").toStdString();
    EXPECT_EQ(asked.back()->header("range"), "bytes=" + QByteArray::number(half) + "-");
    QFile file(fetched("model.safetensors"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), weights);
}

TEST_F(SearchModelTest, AFetchThatSendsMoreThanThePinnedLengthIsCutOffAndLeavesNoFile)
{
    // A server that never stops: the fetch ends at the pinned length instead of filling the disk.
    nextWeightsReply = ScriptedReply::endless(200, QByteArray(4096, 'w'), 0, "application/octet-stream");
    auto searchModel = model();
    Async::syncWait(searchModel->prepare());
    EXPECT_FALSE(searchModel->isReady());
    EXPECT_EQ(searchModel->error(),
              "The search model's file model.safetensors did not match its checksum and was removed; the vesk fetches it again later.");
    EXPECT_FALSE(QFileInfo::exists(fetched("model.safetensors")));
    EXPECT_FALSE(QFileInfo::exists(fetched("model.safetensors.download")));

    Async::syncWait(searchModel->prepare());
    EXPECT_TRUE(searchModel->isReady()) << searchModel->error().toStdString();
}

TEST_F(SearchModelTest, ALinkPlantedAtAFileOrItsPartialNameIsNeverWrittenThrough)
{
    const QString outside = dir.filePath(QStringLiteral("precious.txt"));
    const QByteArray weights = files["model.safetensors"];
    for (const char *name : {"model.safetensors", "model.safetensors.download", "vocab.txt.download"}) {
        SCOPED_TRACE(name);
        QDir(SearchModel::fetchFolder(modelsFolder, source())).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(SearchModel::fetchFolder(modelsFolder, source())));
        QFile precious(outside);
        ASSERT_TRUE(precious.open(QIODevice::WriteOnly | QIODevice::Truncate));
        precious.write("keep me");
        precious.close();
        ASSERT_TRUE(QFile::link(outside, fetched(QString::fromLatin1(name))));

        auto searchModel = model();
        Async::syncWait(searchModel->prepare());
        EXPECT_TRUE(searchModel->isReady()) << searchModel->error().toStdString();
        QFile target(outside);
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        EXPECT_EQ(target.readAll(), "keep me") << "the link's target is unchanged";
        for (const auto &[file, bytes] : files) {
            const QFileInfo info(fetched(file));
            EXPECT_TRUE(info.isFile() && !info.isSymLink()) << file.toStdString();
            EXPECT_FALSE(QFileInfo(fetched(file) + ".download").exists());
            QFile in(fetched(file));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), bytes);
        }
    }
}

TEST_F(SearchModelTest, OfflineTheWordNetModelKeepsServing)
{
    const QString wordNet = embedder->identifier();
    auto searchModel = model();
    SearchModel::Source nowhere = source();
    nowhere.base = QUrl(QStringLiteral("http://127.0.0.1:1/tiny"));
    searchModel->setSource(nowhere);
    Async::syncWait(searchModel->prepare());
    EXPECT_FALSE(searchModel->isReady());
    EXPECT_TRUE(searchModel->error().startsWith("The vesk couldn't get the search model (")) << searchModel->error().toStdString();
    EXPECT_EQ(embedder->identifier(), wordNet);

    // Search by meaning goes on with the WordNet model.
    write(QStringLiteral("Docs/a.txt"), "The ledger of the river trade.");
    auto pond = ingestor(embedder);
    ingest(*pond, {folderUrl()});
    EXPECT_EQ(store->metaValue(QStringLiteral("embedder")), wordNet);
    EXPECT_EQ(store->vectorCount(), 1);
    EXPECT_EQ(Async::syncWait(pond->search(QStringLiteral("ledger"), 5)).size(), 1u);
}

TEST_F(SearchModelTest, NoPlainHttpToAnotherHost)
{
    auto searchModel = model();
    SearchModel::Source plain = source();
    plain.base = QUrl(QStringLiteral("http://example.invalid/tiny"));
    searchModel->setSource(plain);
    Async::syncWait(searchModel->prepare());
    EXPECT_EQ(searchModel->error(), "The search model can only be fetched over HTTPS.");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SearchModelTest, ArrivalRefillsThePondAndNoSearchMixesTwoModels)
{
    for (int i = 0; i < 5; ++i)
        write(QStringLiteral("Docs/note%1.txt").arg(i), "The river fish swim to the old bank for a small loan. Note " + QByteArray::number(i));
    auto recorder = std::make_shared<ModelRecorder>(embedder);
    auto pond = ingestor(recorder);
    ingest(*pond, {folderUrl()});
    const QString wordNet = embedder->wordNetIdentifier();
    ASSERT_EQ(store->metaValue(QStringLiteral("embedder")), wordNet);
    const qint64 passages = scalar("SELECT COUNT(*) FROM chunks");
    ASSERT_EQ(store->vectorCount(), passages);

    // The model arrives from a folder the user named.
    settings->setString(SearchModel::folderKey, modelDir.path());
    auto searchModel = model();
    Async::syncWait(searchModel->prepare());
    ASSERT_TRUE(searchModel->isReady()) << searchModel->error().toStdString();
    const QString contextual = searchModel->identifier();
    // The folder holds the pinned model's very files: it serves under the pinned name. Other
    // files are a model of their own, named after their folder and a digest of the files.
    EXPECT_EQ(contextual, "device-contextual-tiny-0123456789ab");
    const QString own = SearchModel::load(modelDir.path(), SearchModel::pinned()).identifier;
    EXPECT_TRUE(own.startsWith(QStringLiteral("device-contextual-") + QFileInfo(modelDir.path()).fileName() + "-")) << own.toStdString();
    EXPECT_EQ(own.size(), QStringLiteral("device-contextual-").size() + QFileInfo(modelDir.path()).fileName().size() + 13);
    EXPECT_TRUE(server.requests().empty()); // a named folder is never fetched

    // Until the pond is refilled, its queries use the model of its vectors.
    recorder->asked.clear();
    Async::syncWait(pond->search(QStringLiteral("river loan"), 5));
    EXPECT_EQ(recorder->asked, std::vector<QString>{wordNet});

    // The next pass clears the old vectors and the backfill refills them with the new model.
    recorder->asked.clear();
    ingest(*pond, {folderUrl()});
    EXPECT_EQ(store->metaValue(QStringLiteral("embedder")), contextual);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM chunks WHERE embedding IS NULL"), 0);
    EXPECT_EQ(scalar("SELECT MIN(length(embedding)) FROM chunks"), 32 * 4);
    EXPECT_EQ(scalar("SELECT MAX(length(embedding)) FROM chunks"), 32 * 4);
    EXPECT_EQ(store->vectorCount(), passages);
    ASSERT_FALSE(recorder->asked.empty());
    for (const QString &model : recorder->asked)
        EXPECT_EQ(model, contextual);
    recorder->asked.clear();
    EXPECT_FALSE(Async::syncWait(pond->search(QStringLiteral("river loan"), 5)).empty());
    EXPECT_EQ(recorder->asked, std::vector<QString>{contextual});
}

TEST_F(SearchModelTest, ABadModelFolderSaysWhyAndTheWordNetModelKeepsServing)
{
    const QString wordNet = embedder->identifier();
    QFile weights(QDir(modelDir.path()).filePath("model.safetensors"));
    ASSERT_TRUE(weights.resize(weights.size() - 100));
    settings->setString(SearchModel::folderKey, modelDir.path());
    auto searchModel = model();
    Async::syncWait(searchModel->prepare());
    EXPECT_FALSE(searchModel->isReady());
    EXPECT_TRUE(searchModel->error().contains("model.safetensors is damaged")) << searchModel->error().toStdString();
    EXPECT_EQ(embedder->identifier(), wordNet);
    EXPECT_EQ(SearchModel::useFromDisk(*embedder, settings.get(), modelsFolder), searchModel->error());
    EXPECT_EQ(embedder->identifier(), wordNet);
}

TEST_F(SearchModelTest, APipeAmongTheModelFilesIsRefusedWithoutWaitingForAWriter)
{
    // A pipe in a file's place: reading it waits for a writer that never comes, so a load that
    // opened it as it opens a file would hold its worker, and whoever waits on it, for ever.
    for (const char *name : {"config.json", "tokenizer_config.json", "vocab.txt", "model.safetensors"}) {
        SCOPED_TRACE(name);
        QTemporaryDir folder;
        ASSERT_TRUE(EncoderModelFiles::write(folder.path()));
        const QByteArray pipe = QFile::encodeName(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        ASSERT_EQ(::unlink(pipe.constData()), 0);
        ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);

        const QString path = folder.path();
        std::future<QString> loading = std::async(std::launch::async, [path] {
            try {
                SearchModel::load(path);
                return QStringLiteral("loaded");
            } catch (const Error &error) {
                return error.description();
            }
        });
        const bool answered = loading.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        EXPECT_TRUE(answered) << "the load waits on the pipe";
        // Set a stuck reader free, so that a failure ends instead of hanging the test.
        while (loading.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        const QString outcome = loading.get();
        if (answered)
            EXPECT_TRUE(outcome.contains(QString::fromLatin1(name)) && outcome.contains("can't be read")) << outcome.toStdString();
    }
}

TEST_F(SearchModelTest, ThePinnedModelReadsAtItsOwnLengthAndAFolderOfItsOwnAtItsFolders)
{
    // The pinned model's length is kept beside its hashes: the real one was tuned on 256 pieces.
    EXPECT_EQ(SearchModel::pinned().maxTokens, 256);
    SearchModel::Source pinned = source();
    pinned.maxTokens = 9;
    EXPECT_EQ(SearchModel::load(modelDir.path(), pinned).encoder->maxTokens(), 9);
    EXPECT_EQ(SearchModel::load(modelDir.path(), pinned, true).encoder->maxTokens(), 9);
    // Another model (a file differs from the pinned ones) reads as far as its folder says.
    ASSERT_TRUE(EncoderModelFiles::writeFile(QDir(modelDir.path()).filePath("sentence_bert_config.json"), R"({"max_seq_length": 24})"));
    ASSERT_TRUE(EncoderModelFiles::writeFile(QDir(modelDir.path()).filePath("tokenizer_config.json"),
                                             R"({"do_lower_case": true, "model_max_length": 512})"));
    EXPECT_EQ(SearchModel::load(modelDir.path(), pinned).encoder->maxTokens(), 24);
}

TEST_F(SearchModelTest, ContextualVectorsCutTextsAndAgreeInAndOutOfBatches)
{
    const SearchModel::Loaded loaded = SearchModel::load(modelDir.path());
    embedder->useContextual(loaded.encoder, loaded.identifier);
    EXPECT_THROW(Async::syncWait(embedder->embedWith(QStringLiteral("device-contextual-other-123"), {QStringLiteral("x")})),
                 EmbeddingError);
    // The WordNet model still answers for ponds that hold its vectors.
    EXPECT_EQ(Async::syncWait(embedder->embedWith(embedder->wordNetIdentifier(), {QStringLiteral("x")})).front().size(),
              std::size_t(TokenEmbedding::dimension));

    std::vector<QString> texts;
    for (int i = 0; i < 21; ++i)
        texts.push_back(QStringLiteral("the river ").repeated(i % 5) + QStringLiteral("fish %1").arg(i));
    const auto spread = DeviceEmbedder::embedContextual(*loaded.encoder, texts, 4);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto alone = DeviceEmbedder::embedContextual(*loaded.encoder, {texts[i]}, 1).front();
        ASSERT_EQ(alone.size(), spread[i].size());
        for (std::size_t k = 0; k < alone.size(); ++k)
            EXPECT_NEAR(alone[k], spread[i][k], 1e-6);
    }
    // Only the first 2000 characters count, even for a model that reads further.
    auto wide = EncoderModelFiles::Shape{};
    wide.positions = 3000;
    QTemporaryDir wideDir;
    ASSERT_TRUE(EncoderModelFiles::write(wideDir.path(), wide));
    const auto wideEncoder = SentenceEncoder::load(wideDir.path());
    QString head;
    for (int i = 0; head.size() < 2000; ++i)
        head += QStringLiteral("a ");
    head.truncate(2000);
    const QString longer = head + QStringLiteral(" river").repeated(100);
    EXPECT_EQ(DeviceEmbedder::embedContextual(*wideEncoder, {longer}, 1), DeviceEmbedder::embedContextual(*wideEncoder, {head}, 1));
    EXPECT_NE(DeviceEmbedder::embedContextual(*wideEncoder, {longer.left(1990)}, 1),
              DeviceEmbedder::embedContextual(*wideEncoder, {head}, 1));
}
