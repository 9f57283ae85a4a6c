/*
 * Checks how the results of a finished item become files in a results folder: which operations
 * give a file, what it is called, and what remains when writing fails. The helpers build an item
 * from ready-made states, so no operation runs. Redacted copies are first put into the working
 * folder, because the writer takes them from there. write returns the new files in operation
 * order, and the tests compare that list with what is on disk.
 */
#include "VeskCore/OutputWriter.h"

#include "Base/Files.h"
#include "Base/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Status = OpState::Status;

class OutputWriterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are initialised in the order they are declared, so dir has to stay above these two,
    // which use its path.
    QString outputs = dir.filePath("Outputs"); // the batch's working folder
    QUrl folder = QUrl::fromLocalFile(dir.filePath("Results"));

    // The path under /data and the size are made up; no test needs the source file to exist.
    static BatchItem item(const QString &name, std::map<Operation, OpState> ops)
    {
        BatchItem made(FileUpload{QUrl::fromLocalFile("/data/" + name), name, "application/pdf", 100});
        made.ops = std::move(ops);
        return made;
    }

    // A state needs both the done status and a result to give a file; the empty middle argument is
    // the message that a failed state carries.
    static OpState done(OpResult result) { return OpState(Status::done, std::nullopt, std::move(result)); }

    static OpResult link(const char *url)
    {
        OpResult::Shared shared;
        shared.url = QUrl(url);
        // Converts to an OpResult on return, as does the redacted copy below.
        return shared;
    }

    // A redacted copy as the batch leaves it in its working folder.
    OpResult redacted(const QString &name, const QByteArray &bytes, std::optional<QString> captions = std::nullopt)
    {
        // The file must really exist, since the writer copies its bytes.
        const QString path = QDir(outputs).filePath(name);
        Files::writeAtomically(path, bytes);
        OpResult::Redacted copy;
        copy.file = QUrl::fromLocalFile(path);
        copy.count = 2;
        copy.captions = std::move(captions);
        return copy;
    }

    // Also checks that each file lies directly in the results folder, so a test comparing names
    // covers the place too.
    QStringList names(const QList<QUrl> &urls) const
    {
        QStringList out;
        for (const QUrl &url : urls) {
            EXPECT_EQ(QFileInfo(url.toLocalFile()).absolutePath(), folder.toLocalFile());
            out << url.fileName();
        }
        return out;
    }

    static QByteArray read(const QUrl &url) { return Files::readAll(url.toLocalFile()); }

    // Hidden files are included so that a leftover temporary file with a dot name would show up.
    QStringList filesInFolder() const
    {
        return QDir(folder.toLocalFile()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(OutputWriterTest, NamesAndFreeNames)
{
    // Only the last suffix is cut, so archive.tar.gz keeps its .tar, and a name without a dot
    // stays whole.
    const std::pair<QString, QString> bases[] = {
        {"report.pdf", "report"}, {"archive.tar.gz", "archive.tar"}, {"README", "README"}, {"report.final.pdf", "report.final"}};
    for (const auto &[name, base] : bases)
        EXPECT_EQ(OutputWriter::baseName(name), base) << name.toStdString();

    QDir().mkpath(folder.toLocalFile());
    const QString at = folder.toLocalFile() + "/";
    EXPECT_EQ(OutputWriter::freeURL("report.md", folder).fileName(), "report.md");
    for (const char *taken : {"report.md", "report.chunks.json", "Notes"})
        Files::writeAtomically(at + taken, "x");
    // The number goes before the last suffix, or at the end when there is none. Counting starts at
    // 2, as the plain name is the first.
    EXPECT_EQ(OutputWriter::freeURL("report.md", folder).fileName(), "report 2.md");
    EXPECT_EQ(OutputWriter::freeURL("report.chunks.json", folder).fileName(), "report.chunks 2.json");
    EXPECT_EQ(OutputWriter::freeURL("Notes", folder).fileName(), "Notes 2");
    Files::writeAtomically(at + "report 2.md", "x");
    // With both report.md and report 2.md taken, the search goes on to 3.
    EXPECT_EQ(OutputWriter::freeURL("report.md", folder).fileName(), "report 3.md");
}

TEST_F(OutputWriterTest, WritesTheResultsInOperationOrderAndNeverReplaces)
{
    // The accented letter shows that text is written as UTF-8.
    const QString summary = QString::fromUtf8("Short: caf\xC3\xA9");
    // Seven operations give four files. Chat and share have none, the failed chunking and the
    // detection without a result are passed over, and the redaction gives two, the copy and its
    // captions as .vtt. The states are listed out of order, but the map sorts them by operation.
    const BatchItem video = item("talk.final.mp4",
                                 {
                                     {Operation::share, done(link("https://vesk.example/s/1"))},
                                     {Operation::piiRedact, done(redacted("talk.final_redacted.mp4", "VIDEO", "WEBVTT\n\n1\n"))},
                                     {Operation::summarise, done(OpResult::summarise(summary))},
                                     {Operation::chat, done(OpResult::chat("text", 3))},
                                     {Operation::chunk, OpState(Status::error, "The vesk choked")},
                                     {Operation::piiDetect, OpState(Status::done)}, // done without a result
                                     {Operation::extract, done(OpResult::extract("# Talk\n\nHello", 2))},
                                 });

    const QList<QUrl> first = OutputWriter::write(video, folder);
    EXPECT_EQ(names(first), QStringList({"talk.final.md", "talk.final.summary.md", "talk.final_redacted.mp4",
                                         "talk.final_redacted.vtt"}));
    EXPECT_EQ(read(first[0]), "# Talk\n\nHello");
    EXPECT_EQ(read(first[1]), summary.toUtf8());
    EXPECT_EQ(read(first[2]), "VIDEO");
    EXPECT_EQ(read(first[3]), "WEBVTT\n\n1\n");

    // The same item again: a second set beside the first, which stays as it was.
    Files::writeAtomically(first[0].toLocalFile(), "edited by the user");
    const QList<QUrl> second = OutputWriter::write(video, folder);
    // Each name looks for its own free number, here 2 for all four. With the first set that makes
    // the eight files counted below.
    EXPECT_EQ(names(second), QStringList({"talk.final 2.md", "talk.final.summary 2.md", "talk.final_redacted 2.mp4",
                                          "talk.final_redacted 2.vtt"}));
    // The edit survives, so the second write did not replace the first file.
    EXPECT_EQ(read(first[0]), "edited by the user");
    EXPECT_EQ(read(second[2]), "VIDEO");
    // No temporary file is left behind, and the batch's copy stays in the working folder.
    EXPECT_EQ(filesInFolder().size(), 8);
    EXPECT_TRUE(QFileInfo::exists(QDir(outputs).filePath("talk.final_redacted.mp4")));

    // A redaction without captions gives the copy alone.
    const BatchItem picture = item("face.png", {{Operation::piiRedact, done(redacted("face_redacted.png", "PNG"))}});
    EXPECT_EQ(names(OutputWriter::write(picture, folder)), QStringList({"face_redacted.png"}));
}

TEST_F(OutputWriterTest, ChatAndShareGiveNoFileButTheFolderIsMade)
{
    const BatchItem chatOnly = item("a.pdf", {{Operation::chat, done(OpResult::chat("t", 1))},
                                              {Operation::share, done(link("https://vesk.example/s/2"))}});
    // An item with nothing to write gives an empty list, not an error.
    EXPECT_TRUE(OutputWriter::write(chatOnly, folder).isEmpty());
    EXPECT_TRUE(QFileInfo(folder.toLocalFile()).isDir());
    EXPECT_FALSE(OutputWriter::hasResultFiles(chatOnly));
}

TEST_F(OutputWriterTest, PersonalDataList)
{
    auto entity = [](QString category, QString text) {
        PiiEntity e;
        e.category = std::move(category);
        e.text = std::move(text);
        return e;
    };
    // A missing face count and a count of 0 read the same. "None found." appears only when there
    // are neither findings nor faces, and the faces line comes after the findings.
    const struct {
        const char *name;
        OpResult::PiiDetect found;
        QString body;
    } cases[] = {
        {"nothing, no face count", {{}, std::nullopt}, "None found."},
        {"nothing, zero faces", {{}, 0}, "None found."},
        {"faces only", {{}, 3}, "- Faces: 3"},
        {"two findings", {{entity("Email", "ann@example.com"), entity("Name", "Ann Lee")}, std::nullopt},
         "- Email: ann@example.com\n- Name: Ann Lee"},
        {"findings and faces", {{entity("Name", "Bob")}, 1}, "- Name: Bob\n- Faces: 1"},
    };
    for (const auto &c : cases) {
        const BatchItem scanned = item("scan.v2.pdf", {{Operation::piiDetect, done(OpResult::PiiDetect(c.found))}});
        const QList<QUrl> urls = OutputWriter::write(scanned, folder);
        ASSERT_EQ(urls.size(), 1) << c.name;
        EXPECT_EQ(QString::fromUtf8(read(urls[0])), "# Personal data in scan.v2.pdf\n\n" + c.body + "\n") << c.name;
        // Removed so that the next case gets the same name; otherwise it would be "scan.v2.pii
        // 2.md".
        QFile::remove(urls[0].toLocalFile());
        EXPECT_EQ(urls[0].fileName(), "scan.v2.pii.md");
    }
}

TEST_F(OutputWriterTest, ChunksJson)
{
    const std::vector<QString> chunks = {"one", "two \"quoted\"", "three"};
    // Two contexts for three chunks: the first is empty and the third is missing, and neither
    // object gets a context key.
    const BatchItem withContext =
        item("doc.pdf", {{Operation::chunk, done(OpResult::chunk(chunks, std::vector<std::optional<QString>>{
                                                                              std::nullopt, QString("about two")}))}});
    const QList<QUrl> urls = OutputWriter::write(withContext, folder);
    ASSERT_EQ(names(urls), QStringList({"doc.chunks.json"}));
    const QByteArray bytes = read(urls[0]);
    EXPECT_TRUE(bytes.contains('\n')) << "pretty-printed";
    const Json::Value expected = Json::Value::parse(R"([{"index":0,"text":"one"},
        {"index":1,"text":"two \"quoted\"","context":"about two"},{"index":2,"text":"three"}])");
    // Compares parsed values, so spacing and the order of keys don't matter.
    EXPECT_EQ(*Json::parse(bytes), expected);

    const Json::Value plain = *Json::parse(OutputWriter::chunksJson({chunks, std::nullopt}));
    ASSERT_EQ(plain.size(), 3u);
    // Without contexts an object holds just index and text, with no null in place of the context.
    for (const Json::Value &object : plain)
        EXPECT_EQ(object.size(), 2u) << object.dump();
}

TEST_F(OutputWriterTest, AFolderThatCannotBeWrittenThrows)
{
    // A path under a regular file can never become a folder, also for root.
    Files::writeAtomically(dir.filePath("plain"), "x");
    const QUrl impossible = QUrl::fromLocalFile(dir.filePath("plain/Results"));
    const BatchItem doc = item("a.pdf", {{Operation::extract, done(OpResult::extract("text", 1))}});
    try {
        OutputWriter::write(doc, impossible);
        FAIL() << "no error";
    } catch (const OutputWriter::WriteError &error) {
        // The folder could not be made, so the list of finished files is empty.
        EXPECT_TRUE(error.written().isEmpty());
        EXPECT_FALSE(error.description().isEmpty());
    }

    // A failure halfway keeps what was written and says so.
    OpResult::Redacted gone;
    // Points at a copy that was never made. The text comes earlier in operation order, so b.md is
    // already written when copying fails.
    gone.file = QUrl::fromLocalFile(dir.filePath("Outputs/missing_redacted.pdf"));
    const BatchItem half = item("b.pdf", {{Operation::extract, done(OpResult::extract("text", 1))},
                                          {Operation::piiRedact, done(gone)}});
    try {
        OutputWriter::write(half, folder);
        FAIL() << "no error";
    } catch (const OutputWriter::WriteError &error) {
        // The error carries the files that were finished, so a caller can still tell which ones
        // exist.
        EXPECT_EQ(names(error.written()), QStringList({"b.md"}));
        EXPECT_TRUE(error.description().contains("missing_redacted.pdf")) << error.description().toStdString();
    }
    EXPECT_EQ(filesInFolder(), QStringList({"b.md"}));

    // A name that would leave the folder is refused.
    const BatchItem climbing = item("x.pdf", {{Operation::extract, done(OpResult::extract("text", 1))}});
    BatchItem renamed = climbing;
    // The file name alone decides the output name. "../escaped" with .md added would land beside
    // the results folder, which is where the last check looks.
    renamed.file.filename = "../escaped.pdf";
    EXPECT_THROW(OutputWriter::write(renamed, folder), OutputWriter::WriteError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escaped.md")));
}

} // namespace
