#include "VeskCore/ModelDownloader.h"

#include "RunnerFixture.h"

#include <QCryptographicHash>

namespace {

class ModelDownloaderTest : public RunnerFixture {
protected:
    // The 3 is the number of retries: PartsAreRetriedOnServerErrorsOnly gets through three
    // failures but not four.
    ModelDownloader downloader() { return ModelDownloader(service, recordingSleep(), 3); }

    // `bytes` and `partBytes` 0: not declared.
    static TrainedModel model(QString filename, qint64 parts, QString sha256, qint64 bytes = 0, qint64 partBytes = 0)
    {
        TrainedModel m;
        m.id = QStringLiteral("m1");
        // The fields are in the order of the struct, with bytes before parts, unlike the
        // parameters above. Only the gguf kind is filled in, which AMissingKindIsABadResponse
        // relies on.
        m.files[QStringLiteral("gguf")] = TrainedModel::File{std::move(filename), bytes, parts, partBytes, std::move(sha256)};
        return m;
    }

    // Gives lower-case hex; the upper-case form is tested separately.
    static QString sha(const QByteArray &bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    // Serves "part0", "part1", … ; `corruptPart` gets one changed byte.
    void serveParts(int corruptPart = -1)
    {
        service->on_modelFilePart = [corruptPart](QString id, TrainedModel::FileKind kind, qint64 index,
                                                  std::stop_token) -> QCoro::Task<QByteArray> {
            EXPECT_EQ(id, "m1");
            EXPECT_EQ(kind, TrainedModel::FileKind::gguf);
            QByteArray bytes = "part" + QByteArray::number(index);
            // The default of -1 matches no index. The changed byte keeps the part's length, so
            // only the checksum can reveal it.
            if (index == corruptPart)
                bytes[0] = 'P';
            co_return bytes;
        };
    }

    // An empty progress function and a default token, which can never be stopped, are both
    // accepted.
    QCoro::Task<QUrl> fetch(TrainedModel m, std::function<void(double)> progress = {}, std::stop_token token = {})
    {
        return downloader().download(std::move(m), TrainedModel::FileKind::gguf, QUrl::fromLocalFile(folder()),
                                     std::move(progress), token);
    }

    // Two levels deep and not created here: tests that need an old file make it, and others check
    // that a refused download doesn't.
    QString folder() const { return dir.filePath("Models/Pond"); }
};

TEST_F(ModelDownloaderTest, AnUpperCaseChecksumMatchesAndReplacesTheOldFile)
{
    serveParts();
    QDir().mkpath(folder());
    QFile old(QDir(folder()).filePath("model.gguf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old model");
    old.close();

    std::vector<double> fractions;
    const QUrl saved = Async::syncWait(fetch(model("model.gguf", 2, sha("part0part1").toUpper()),
                                             [&fractions](double f) { fractions.push_back(f); }));
    EXPECT_EQ(saved.toLocalFile(), QDir(folder()).filePath("model.gguf"));
    EXPECT_EQ(readFile(saved.toLocalFile()), "part0part1");
    // Reported after each part: 1 of 2 gives 0.5, and 2 of 2 gives 1.0.
    EXPECT_EQ(fractions, (std::vector<double>{0.5, 1.0}));
    // The working file has taken the final name, so nothing is left beside the model.
    EXPECT_EQ(entries(folder()), QStringList{"model.gguf"});

    // No parts: the digest of nothing.
    const QUrl empty = Async::syncWait(fetch(model("empty.gguf", 0, sha(""))));
    EXPECT_EQ(readFile(empty.toLocalFile()), "");
}

TEST_F(ModelDownloaderTest, AChangedByteIsCorruptAndLeavesTheOldFileAlone)
{
    QDir().mkpath(folder());
    const QString finalPath = QDir(folder()).filePath("model.gguf");
    QFile old(finalPath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old model");
    old.close();

    // The first and the last part: a change in the last shows that the checksum covers the file to
    // its end.
    for (int corrupt : {0, 2}) {
        serveParts(corrupt);
        try {
            Async::syncWait(fetch(model("model.gguf", 3, sha("part0part1part2"))));
            FAIL() << "no error";
        } catch (const ModelDownloader::Failure &failure) {
            EXPECT_EQ(failure, ModelDownloader::Failure::corrupt());
            EXPECT_EQ(failure.description(),
                      "The download didn't match the model's checksum, so it was deleted. Please try again.");
        }
        EXPECT_EQ(entries(folder()), QStringList{"model.gguf"});
        EXPECT_EQ(readFile(finalPath), "old model");
    }
}

TEST_F(ModelDownloaderTest, TheDeclaredLengthAndPartSizeBindTheDownload)
{
    QDir().mkpath(folder());
    const QString finalPath = QDir(folder()).filePath("model.gguf");
    QFile old(finalPath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old model");
    old.close();

    // Parts are "part0", "part1", "part2" (5 bytes each) and the digest is right every time.
    struct Case {
        const char *what;
        qint64 bytes;
        qint64 partBytes;
        int partsAsked; // how many parts were fetched before the refusal
    } cases[] = {
        {"shorter than declared", 16, 5, 3},
        {"longer than declared: stops at the part that passes it", 7, 5, 2},
        {"a part larger than the declared part size", 15, 4, 1},
    };
    // The real length is 3 × 5 = 15 bytes. With 16 declared, all three parts are fetched and the
    // total is 1 short. With 7, the second part brings the total to 10, so the third is never
    // asked for. With a part size of 4, the first part of 5 bytes is already too large.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        serveParts();
        // The log would otherwise add up over the cases and spoil the count below.
        service->calls.clear();
        EXPECT_THROW(Async::syncWait(fetch(model("model.gguf", 3, sha("part0part1part2"), c.bytes, c.partBytes))),
                     ModelDownloader::Failure);
        EXPECT_EQ(service->calls.size(), c.partsAsked);
        EXPECT_EQ(entries(folder()), QStringList{"model.gguf"}) << "no working file is left";
        EXPECT_EQ(readFile(finalPath), "old model");
    }
    // Declared and matched: saved.
    serveParts();
    const QUrl saved = Async::syncWait(fetch(model("model.gguf", 3, sha("part0part1part2"), 15, 5)));
    EXPECT_EQ(readFile(saved.toLocalFile()), "part0part1part2");
}

TEST_F(ModelDownloaderTest, ALinkPlantedAtTheFileOrWorkingNameIsNeverWrittenThrough)
{
    QDir().mkpath(folder());
    const QString finalPath = QDir(folder()).filePath("model.gguf");
    const QString outside = dir.filePath("precious.txt");
    // First the link is at the final name, then at the name used while downloading.
    for (const QString &at : {finalPath, finalPath + ".download"}) {
        SCOPED_TRACE(at.toStdString());
        QFile precious(outside);
        ASSERT_TRUE(precious.open(QIODevice::WriteOnly | QIODevice::Truncate));
        precious.write("keep me");
        precious.close();
        // In the second round this is the model saved by the first. Removing it leaves the link at
        // the working name as the only entry.
        QFile::remove(finalPath);
        ASSERT_TRUE(QFile::link(outside, at));

        serveParts();
        Async::syncWait(fetch(model("model.gguf", 2, sha("part0part1"), 10, 5)));
        EXPECT_EQ(readFile(outside), "keep me") << "the link's target is unchanged";
        // The link itself was replaced by a regular file, so the name no longer leads outside the
        // folder.
        EXPECT_FALSE(QFileInfo(finalPath).isSymLink());
        EXPECT_TRUE(QFileInfo(finalPath).isFile());
        EXPECT_EQ(readFile(finalPath), "part0part1");
        EXPECT_EQ(entries(folder()), QStringList{"model.gguf"});
    }
}

TEST_F(ModelDownloaderTest, PartsAreRetriedOnServerErrorsOnly)
{
    struct Case {
        int failures;
        VeskError error;
        std::vector<std::chrono::milliseconds> pauses;
        bool succeeds;
    } cases[] = {
        {3, VeskError::http(503, "busy"), {1s, 2s, 4s}, true},
        {4, VeskError::http(503, "busy"), {1s, 2s, 4s}, false},
        {1, VeskError::http(404, "gone"), {}, false},
    };
    // Three failures cost pauses of 1, 2 and 4 seconds, and the fourth attempt succeeds. With four
    // failures the fourth attempt fails too, and its error comes out after the same pauses. A 404
    // is passed on at once, with no pause.
    for (const Case &c : cases) {
        pauses->clear();
        // Shared, so that the count carries over from one attempt to the next even if the handler
        // is copied.
        auto left = std::make_shared<int>(c.failures);
        const VeskError error = c.error;
        service->on_modelFilePart = [left, error](QString, TrainedModel::FileKind, qint64 index,
                                                  std::stop_token) -> QCoro::Task<QByteArray> {
            // Part 0 always arrives, so a working file has been started when the error comes. The
            // index is tested first, so part 0 doesn't use up a failure.
            if (index == 1 && (*left)-- > 0)
                throw error;
            co_return "part" + QByteArray::number(index);
        };
        bool succeeded = true;
        try {
            Async::syncWait(fetch(model("model.gguf", 2, sha("part0part1"))));
        } catch (const VeskError &thrown) {
            succeeded = false;
            EXPECT_EQ(thrown, c.error);
        }
        EXPECT_EQ(succeeded, c.succeeds);
        EXPECT_EQ(recorded(), c.pauses);
        EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("model.gguf.download")));
    }
}

TEST_F(ModelDownloaderTest, CancelBetweenPartsRemovesTheWorkingFile)
{
    serveParts();
    std::stop_source stop;
    // The stop is requested from the progress callback, that is, after the first part has been
    // stored. Only one call may be logged, so the token is checked before the second part is
    // requested.
    EXPECT_THROW(Async::syncWait(fetch(model("model.gguf", 3, sha("part0part1part2")),
                                       [&stop](double) { stop.request_stop(); }, stop.get_token())),
                 Async::Cancelled);
    EXPECT_EQ(service->calls, QStringList{"modelFilePart"});
    EXPECT_TRUE(entries(folder()).isEmpty()) << entries(folder()).join(", ").toStdString();
}

TEST_F(ModelDownloaderTest, FileNamesFromTheServiceCannotLeaveTheFolder)
{
    serveParts();
    // Line breaks of several kinds, including U+2028 (line separator), the two dot names, an empty
    // name, and "dir/", whose last component is empty.
    const QString hostile[] = {"a\nFROM y", "..", ".", "", "dir/", "model\r.gguf", QString("a") + QChar(0x2028) + "b"};
    for (const QString &name : hostile) {
        try {
            Async::syncWait(fetch(model(name, 1, sha("part0"))));
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const VeskError &error) {
            EXPECT_EQ(error.kind(), VeskError::Kind::badResponse);
        }
    }
    // The name is checked before the first part is requested, so a bad one costs no download.
    EXPECT_TRUE(service->calls.isEmpty());
    EXPECT_EQ(entries(dir.path()), QStringList{}) << "nothing written anywhere";

    // A path is reduced to its last component, inside the folder.
    const QUrl saved = Async::syncWait(fetch(model("../x", 1, sha("part0"))));
    EXPECT_EQ(saved.toLocalFile(), QDir(folder()).filePath("x"));
    // Had the ".." been followed, x would be here beside Pond.
    EXPECT_EQ(entries(dir.filePath("Models")), QStringList{"Pond"});
}

TEST_F(ModelDownloaderTest, AMissingKindIsABadResponse)
{
    try {
        // Called directly, because fetch always asks for the gguf kind.
        Async::syncWait(downloader().download(model("model.gguf", 1, ""), TrainedModel::FileKind::adapter,
                                              QUrl::fromLocalFile(folder()), {}));
        FAIL() << "no error";
    } catch (const VeskError &error) {
        EXPECT_EQ(error, VeskError::badResponse("This model has no adapter file"));
    }
    // The error comes before the folder is created.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(ModelDownloaderTest, TheModelfileHasExactlyItsFiveLines)
{
    QDir().mkpath(folder());
    // Only the path is needed; the model file itself is never created in this test.
    const QString gguf = QDir(folder()).filePath("model.gguf");
    const QUrl written = ModelDownloader::writeModelfile(QUrl::fromLocalFile(gguf));
    EXPECT_EQ(written.toLocalFile(), QDir(folder()).filePath("Modelfile"));
    EXPECT_EQ(readFile(written.toLocalFile()), "# Made by File Veskaroon. In this folder, run:\n"
                                               "#   ollama create my-pond -f Modelfile\n"
                                               "#   ollama run my-pond\n"
                                               "FROM ./model.gguf\n"
                                               "PARAMETER temperature 0.3\n");

    // The name goes into the FROM line, where a line break would begin a second instruction.
    EXPECT_THROW(ModelDownloader::writeModelfile(QUrl::fromLocalFile(QDir(folder()).filePath("a\nFROM y"))),
                 Files::FileError);
    // Just the Modelfile from the first call: the refused one added nothing.
    EXPECT_EQ(entries(folder()), QStringList{"Modelfile"});
}

} // namespace
