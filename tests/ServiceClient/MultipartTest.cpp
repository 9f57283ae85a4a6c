#include "ClientFixture.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

class MultipartTest : public ClientFixture {};

int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(MultipartTest, MimeTypesComeFromTheTableThenOctetStream)
{
    const std::pair<const char *, const char *> cases[] = {
        {"report.pdf", "application/pdf"},
        {"Deck.PPTX", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"photo.JPG", "image/jpeg"},
        {"notes.md", "text/markdown"},
        {"clip.mov", "video/quicktime"},
        {"song.m4a", "audio/mp4"},
        {"data.zzqx", "application/octet-stream"},
        {"Makefile", "application/octet-stream"},
        {".hidden", "application/octet-stream"},
    };
    for (const auto &[name, type] : cases)
        EXPECT_EQ(guessMimeType(QUrl::fromLocalFile(QStringLiteral("/x/") + name)), type) << name;

    const FileUpload upload = FileUpload::make(makeFile("report.pdf", "%PDF"));
    EXPECT_EQ(upload.filename, "report.pdf");
    EXPECT_EQ(upload.mimeType, "application/pdf");
    EXPECT_EQ(upload.size, 4);
    const FileUpload named = FileUpload::make(upload.url, QStringLiteral("other.bin"), QStringLiteral("text/x-test"));
    EXPECT_EQ(named.filename, "other.bin");
    EXPECT_EQ(named.mimeType, "text/x-test");
    EXPECT_THROW(FileUpload::make(QUrl::fromLocalFile(dir.filePath("missing.txt"))), Files::FileError);
}

TEST_F(MultipartTest, BodyBytesMatchTheFixture)
{
    const FileUpload a = FileUpload::make(makeFile("a.txt", "hello"));
    const FileUpload b = FileUpload::make(makeFile("b.csv", ""));
    const MultipartBody body = MultipartBody::write("files", {a, b});

    EXPECT_TRUE(QRegularExpression("^VeskBoundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(body.boundary)
                    .hasMatch())
        << body.boundary.toStdString();
    EXPECT_TRUE(QFileInfo(body.file).fileName().startsWith("vesk-upload-"));
    EXPECT_EQ(QFileInfo(body.file).path(), Paths::privateTemp());
    EXPECT_EQ(modeOf(body.file), 0600);

    QByteArray fixture = "--@B\r\n"
                         "Content-Disposition: form-data; name=\"files\"; filename=\"a.txt\"\r\n"
                         "Content-Type: text/plain\r\n"
                         "\r\n"
                         "hello\r\n"
                         "--@B\r\n"
                         "Content-Disposition: form-data; name=\"files\"; filename=\"b.csv\"\r\n"
                         "Content-Type: text/csv\r\n"
                         "\r\n"
                         "\r\n"
                         "--@B--\r\n";
    fixture.replace("@B", body.boundary.toUtf8());
    EXPECT_EQ(readAll(body.file), fixture);
    body.removeTemporaryFile();
    EXPECT_FALSE(QFile::exists(body.file));

    const MultipartBody empty = MultipartBody::write("files", {});
    EXPECT_EQ(readAll(empty.file), "--" + empty.boundary.toUtf8() + "--\r\n");
    empty.removeTemporaryFile();
}

// Something other than a regular file put where a chosen file was (a FIFO nobody writes to, a
// folder) is refused at once with the file's sentence, and no body is left behind.
TEST_F(MultipartTest, AFifoOrFolderInAFilesPlaceIsRefusedWithoutWaiting)
{
    const QString fifo = dir.filePath("swapped.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
    for (const QString &path : {fifo, dir.filePath("folder.txt")}) {
        const FileUpload upload{QUrl::fromLocalFile(path), QFileInfo(path).fileName(), "application/pdf", 10};
        try {
            MultipartBody::write("files", {upload});
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const Files::FileError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("The file \u201C%1\u201D could not be used (it is not a regular file).")
                                           .arg(QFileInfo(path).fileName()));
        }
    }
    EXPECT_TRUE(leftoverBodies().isEmpty()) << leftoverBodies().join(",").toStdString();
}

TEST_F(MultipartTest, FileNamesCannotBreakTheHeader)
{
    const std::pair<QString, QByteArray> cases[] = {
        {"a\"b.txt", "a%22b.txt"},
        {"x\r\nContent-Type: evil.txt", "x%0D%0AContent-Type: evil.txt"},
        {"lone\nfeed\r.txt", "lone%0Afeed%0D.txt"},
        {"résumé.txt", "r\xC3\xA9sum\xC3\xA9.txt"},
    };
    FileUpload upload{QUrl(), {}, "text/plain", 0};
    for (const auto &[name, written] : cases) {
        upload.filename = name;
        const QByteArray header = MultipartBody::partHeader("B", "files", upload);
        EXPECT_EQ(header, "--B\r\nContent-Disposition: form-data; name=\"files\"; filename=\"" + written
                              + "\"\r\nContent-Type: text/plain\r\n\r\n")
            << name.toStdString();
    }
}

// Uploads through the client; the server notes whether the body file was there, and private,
// while the request was served.
TEST_F(MultipartTest, StreamsTheBodyAndAlwaysRemovesTheTemporaryFile)
{
    QByteArray big(2 * 1'048'576 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 % 251);
    const FileUpload bigFile = FileUpload::make(makeFile("big.bin", big));
    const FileUpload doomed = FileUpload::make(makeFile("gone.txt", "soon gone"));
    QFile::remove(doomed.url.toLocalFile());

    int bodiesSeen = 0;
    ScriptedReply nextReply;
    server.setHandler([&](const RecordedRequest &) {
        const QStringList files = leftoverBodies();
        if (files.size() == 1 && modeOf(Paths::privateTemp() + "/" + files[0]) == 0600)
            ++bodiesSeen;
        return nextReply;
    });

    struct Case {
        const char *name;
        QUrl base;
        std::vector<FileUpload> files;
        ScriptedReply reply;
        std::optional<VeskError> error; // nothing: success; FileError is checked apart
        bool fileError;
    };
    const Case cases[] = {
        {"success", server.url(), {bigFile}, ScriptedReply::json(200, "{}"), std::nullopt, false},
        {"http error", server.url(), {bigFile}, ScriptedReply::json(500, R"({"detail":"broken"})"),
         VeskError::http(500, "broken"), false},
        {"unreachable", unreachableURL(), {bigFile}, ScriptedReply::json(200, "{}"), VeskError::offline(), false},
        {"deleted file", server.url(), {bigFile, doomed}, ScriptedReply::json(200, "{}"), std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nextReply = c.reply;
        const std::size_t before = server.requests().size();
        const int connectionsBefore = server.connectionCount();
        VeskClient vesk = client(c.base);
        try {
            auto reply = Async::syncWait(vesk.postMultipart("documents/extract", {{"a", "1"}}, "files", c.files));
            EXPECT_FALSE(c.error || c.fileError);
            EXPECT_EQ(reply.status, 200);
        } catch (const VeskError &error) {
            ASSERT_TRUE(c.error.has_value()) << error.description().toStdString();
            EXPECT_EQ(error, *c.error);
        } catch (const Files::FileError &error) {
            EXPECT_TRUE(c.fileError);
            EXPECT_TRUE(error.description().contains("gone.txt")) << error.description().toStdString();
            EXPECT_EQ(server.connectionCount(), connectionsBefore);
        }
        EXPECT_TRUE(leftoverBodies().isEmpty()) << leftoverBodies().join(",").toStdString();

        if (c.base == server.url() && !c.fileError) {
            ASSERT_EQ(server.requests().size(), before + 1);
            const RecordedRequest &request = server.requests().back();
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.target, "/api/v1/documents/extract?a=1");
            const QByteArray type = request.header("content-type");
            ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=VeskBoundary-"));
            const QByteArray boundary = type.mid(type.indexOf('=') + 1);
            const QByteArray expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"files\"; "
                                        "filename=\"big.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n"
                                        + big + "\r\n--" + boundary + "--\r\n";
            EXPECT_TRUE(request.body == expected) << "body of " << request.body.size() << " bytes";
        }
    }
    EXPECT_EQ(bodiesSeen, 2);
}

TEST_F(MultipartTest, WithoutAKeyNoBodyIsWritten)
{
    const FileUpload upload = FileUpload::make(makeFile("a.txt", "x"));
    const auto error = failure(client(std::nullopt).postMultipart("documents", {}, "file", {upload}));
    EXPECT_EQ(error, VeskError::unauthorized());
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(leftoverBodies().isEmpty());
}

} // namespace
