// What a pass reads of a pond's folders: nothing outside them, even when a file or a folder is
// swapped for a link while the pass runs; nothing deleted while it waited; names that are not
// UTF-8 by their bytes.

#include "IngestFixture.h"

#include "VeskGraph/LocalParser.h"

#include <QCryptographicHash>

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace IngestTesting;

namespace {

const QString throughLink = QStringLiteral("it, or a folder on its way, is a link, and the vesk reads nothing through links");

class PondFolderReadingTest : public IngestFixture {
protected:
    // Every stored passage's text, in one.
    QString storedText()
    {
        QString out;
        for (const PondDocument &stored : store->documents()) {
            for (const PondChunk &chunk : store->chunks(*stored.id))
                out += chunk.text + QLatin1Char('\n');
        }
        return out;
    }
    std::vector<SearchHit> search(PondIngestor &pond, const QString &query)
    {
        return Async::syncWait(pond.search(query, 10));
    }
    // A file named by the bytes of `relative` as they are; gives `shown`, its path as the pond
    // shows it.
    QString writeNative(const QByteArray &relative, const QString &shown, const QByteArray &bytes)
    {
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + relative;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
        natives << path;
        return dir.filePath(shown);
    }
    void TearDown() override
    {
        // QTemporaryDir removes by the names Qt decodes, which cannot name these.
        for (auto it = natives.rbegin(); it != natives.rend(); ++it) {
            ::unlink(it->constData());
            ::rmdir(it->left(it->lastIndexOf('/')).constData());
        }
    }
    QList<QByteArray> natives;

    void swapDuringAPass(bool parserReadsTheName);
};

// Files and a folder listed in a pond's folder are swapped for links to a private folder while
// the pass reads the first file: the first file itself (while it is read), a file queued behind
// it and the subfolder of a third. Whether the parser reads the opened file or (as one that
// cannot take a descriptor does) the name again, nothing of the private folder is stored.
void PondFolderReadingTest::swapDuringAPass(bool parserReadsTheName)
{
    const QString first = write("Docs/0.txt", "Zero was listed.");
    const QString a = write("Docs/a.txt", "Alpha stays inside.");
    const QString b = write("Docs/b.txt", "Beta was listed.");
    const QString sub = folder("Docs/sub");
    const QString c = write("Docs/sub/c.txt", "Gamma was listed.");
    const QString secret = write("Private/secret.txt", "Zebra private note.");
    write("Private/c.txt", "Zebra private folder note.");
    parser->readsTheName = parserReadsTheName;
    auto pond = ingestor();
    pond->setReaders(1); // one file after another, so the swaps fall between listing and reading

    bool swapped = false;
    parser->onParse = [&](const QString &) {
        if (std::exchange(swapped, true))
            return;
        for (const QString &file : {first, b}) {
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QFile::link(secret, file));
        }
        ASSERT_TRUE(QDir(sub).removeRecursively());
        ASSERT_TRUE(QFile::link(dir.filePath("Private"), sub));
    };
    ingest(*pond, {folderUrl()});

    EXPECT_EQ(parser->parsed, (QStringList{"0.txt", "a.txt"})) << "no parser is handed a file behind a link";
    EXPECT_FALSE(storedText().contains("Zebra")) << storedText().toStdString();
    EXPECT_TRUE(search(*pond, "Zebra").empty());
    EXPECT_TRUE(search(*pond, "private").empty());

    // The file left alone is read from what was opened: text and hash agree.
    const std::optional<PondDocument> alpha = document(a);
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->status, "ready");
    EXPECT_EQ(alpha->contentHash,
              QString::fromLatin1(QCryptographicHash::hash("Alpha stays inside.", QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(storedText(), "Alpha stays inside.\n");

    // The swapped ones fail, told as they are.
    for (const QString &path : {first, b, c}) {
        const std::optional<PondDocument> failed = document(path);
        ASSERT_TRUE(failed) << path.toStdString();
        EXPECT_EQ(failed->status, "failed");
        const QString told = QStringLiteral("Couldn't read it: Could not read %1: %2").arg(path, throughLink);
        EXPECT_EQ(failed->error, told);
        EXPECT_EQ(pond->progress().failed.at(QFileInfo(path).fileName()), told);
    }
    EXPECT_EQ(document(b)->contentHash, QString()) << "nothing behind the link was hashed";

    // The next pass lists no link and reads nothing through them.
    ingest(*pond, {folderUrl()});
    EXPECT_EQ(parser->parsed, (QStringList{"0.txt", "a.txt"}));
    EXPECT_EQ(paths(), QStringList{"a.txt"});
    EXPECT_TRUE(search(*pond, "Zebra").empty());
}

TEST_F(PondFolderReadingTest, AFileOrFolderSwappedForALinkDuringAPassIsNeverReadFromOutside)
{
    swapDuringAPass(false);
}

TEST_F(PondFolderReadingTest, WhatAParserReadingTheNameReadsOfASwappedFileIsNotKept)
{
    swapDuringAPass(true);
}

// A folder the user gave the pond is read even when it lies, through a link, inside another of
// its folders (whose own listing does not follow that link).
TEST_F(PondFolderReadingTest, APondFolderReachedThroughALinkInsideAnotherIsReadFromItself)
{
    write("Docs/d.txt", "Dolphins at home.");
    write("Elsewhere/e.txt", "Echidnas elsewhere.");
    const QString shared = dir.filePath("Docs/Shared");
    ASSERT_TRUE(QFile::link(dir.filePath("Elsewhere"), shared));
    auto pond = ingestor();
    ingest(*pond, {folderUrl(), QUrl::fromLocalFile(shared)});

    EXPECT_TRUE(pond->progress().failed.empty());
    const std::optional<PondDocument> inner = document(shared + "/e.txt");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->status, "ready");
    EXPECT_EQ(inner->folder, folder()) << "the record names the first folder holding it, as before";
    EXPECT_EQ(search(*pond, "Echidnas").size(), 1u);
}

TEST_F(PondFolderReadingTest, FilesDeletedWhileQueuedOrReadAreDroppedAndForgotten)
{
    QStringList files;
    for (int i = 1; i <= 6; ++i)
        files << write(QStringLiteral("Docs/q%1.txt").arg(i), QStringLiteral("Version one of file %1.").arg(i).toUtf8());
    auto pond = ingestor();
    pond->setReaders(1);
    ingest(*pond, {folderUrl()});
    ASSERT_EQ(paths().size(), 6);

    // Every file changes; the first is slow to read, and while it is read it and four of the files
    // queued behind it are deleted.
    for (int i = 1; i <= 6; ++i)
        write(QStringLiteral("Docs/q%1.txt").arg(i), QStringLiteral("Version two of file %1, longer.").arg(i).toUtf8());
    parser->parsed.clear();
    parser->gate->close();
    QCoro::Task<void> pass = pond->ingest({folderUrl()});
    ASSERT_TRUE(waitFor([&] { return parser->gate->waiting == 1; }));
    EXPECT_EQ(pond->progress().total, 6);
    for (const int i : {1, 3, 4, 5, 6})
        ASSERT_TRUE(QFile::remove(files[i - 1]));
    parser->gate->release();
    Async::syncWait(std::move(pass));

    EXPECT_EQ(parser->parsed, (QStringList{"q1.txt", "q2.txt"})) << "the deleted files are never read";
    EXPECT_EQ(paths(), QStringList{"q2.txt"}) << "their documents go as a deletion's do";
    EXPECT_EQ(pond->progress().total, 1);
    EXPECT_EQ(pond->progress().done, 1);
    EXPECT_TRUE(pond->progress().failed.empty());
    EXPECT_TRUE(search(*pond, "Version").size() == 1u);
    EXPECT_FALSE(pond->running());
}

TEST_F(PondFolderReadingTest, ANameThatIsNotUtf8IsReadByItsBytesAndShownEscaped)
{
    folder();
    const QString bad = writeNative("Docs/bad\xFFname.txt", "Docs/bad\\xFFname.txt", "The quokka lives on Rottnest.");
    ASSERT_EQ(::mkdir((QFile::encodeName(dir.path()) + "/Docs/Caf\xE9").constData(), 0700), 0);
    const QString inner = writeNative("Docs/Caf\xE9/menu.txt", "Docs/Caf\\xE9/menu.txt", "Flat whites and wombats.");

    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "on-device parser" : "stand-in parser");
        store->removeDocuments({bad, inner});
        auto pond = local ? std::make_unique<PondIngestor>(store, std::make_shared<LocalParser>(), nullptr, nullptr, nullptr,
                                                           nullptr, Chunker{})
                          : ingestor();
        ingest(*pond, {folderUrl()});
        EXPECT_TRUE(pond->progress().failed.empty()) << pond->progress().failed.begin()->second.toStdString();

        const std::optional<PondDocument> read = document(bad);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->status, "ready");
        EXPECT_EQ(read->title, "bad\\xFFname");
        EXPECT_EQ(read->size, 29);
        const std::vector<SearchHit> hits = search(*pond, "quokka");
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].path, bad);
        ASSERT_EQ(search(*pond, "wombats").size(), 1u);
        EXPECT_EQ(search(*pond, "wombats")[0].path, inner);

        // Unchanged, it is not read again.
        const int before = int(parser->parsed.size());
        ingest(*pond, {folderUrl()});
        EXPECT_EQ(pond->progress().total, 0);
        EXPECT_EQ(int(parser->parsed.size()), before);
    }
}

} // namespace
