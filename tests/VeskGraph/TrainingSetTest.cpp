#include "Platform/LanguageTagger.h"
#include "VeskGraph/PondStore.h"
#include "VeskGraph/TrainingSet.h"

#include "Base/Async.h"
#include "Base/Files.h"
#include "Base/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using TrainingSet::Summary;

namespace {

struct PassageText {
    QString text;
    std::optional<int> page;
};

class TrainingSetTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<PondStore> store = PondStore::open(dir.filePath(QStringLiteral("pond.sqlite")));

    void add(const QString &path, const QString &title, const std::vector<PassageText> &passages,
             std::optional<int> pages = std::nullopt, const QString &status = QStringLiteral("ready"))
    {
        PondDocument d;
        d.path = QStringLiteral("/ponds/a/") + path;
        d.folder = QStringLiteral("/ponds/a");
        d.title = title;
        d.contentHash = QString(64, QLatin1Char('a'));
        d.modifiedAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        d.ingestedAt = d.modifiedAt;
        d.pages = pages;
        d.status = status;
        std::vector<PondChunk> chunks;
        for (const PassageText &p : passages)
            chunks.push_back(PondChunk{static_cast<int>(chunks.size()), p.page, p.text, 1, std::nullopt});
        store->saveDocument(d, chunks);
    }

    QString exportFolder() const { return dir.filePath(QStringLiteral("scratch/run")); }

    static QList<QByteArray> lines(const TrainingSet::Export &result)
    {
        QList<QByteArray> out = Files::readAll(result.file.toLocalFile()).split('\n');
        EXPECT_EQ(out.takeLast(), QByteArray()) << "the file must end with a line feed";
        return out;
    }

    static unsigned modeOf(const QString &path)
    {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        return info.st_mode & 07777;
    }
};

// ---- overlap removal ---------------------------------------------------------------------------

TEST(TrainingSetOverlap, RemovesExactlyTheRepeatedLastParagraph)
{
    struct Case {
        const char *name;
        std::vector<QString> in;
        std::vector<QString> out;
    };
    const std::vector<Case> cases = {
        {"repeated paragraph and blank line", {"A\n\nB", "B\n\nC"}, {"A\n\nB", "C"}},
        {"no blank line after the repeat", {"A\n\nB", "BC"}, {"A\n\nB", "BC"}},
        {"only one line feed after the repeat", {"A\n\nB", "B\nC"}, {"A\n\nB", "B\nC"}},
        {"a previous text without blank lines is the whole tail", {"Hello", "Hello\n\nWorld"}, {"Hello", "World"}},
        {"the tail is the piece after the first break of a run", {"a\n\n\nb", "\nb\n\nc", "b\n\nd"}, {"a\n\n\nb", "c", "b\n\nd"}},
        {"each tail comes from the passage as stored", {"x\n\nB", "B\n\nC\n\nD", "D\n\nE"}, {"x\n\nB", "C\n\nD", "E"}},
        {"a partial repeat stays whole", {"A\n\nBee", "Be\n\nC"}, {"A\n\nBee", "Be\n\nC"}},
        {"a passage that is only the repeat becomes empty", {"A\n\nB", "B\n\n"}, {"A\n\nB", ""}},
    };
    for (const Case &c : cases) {
        std::vector<PondChunk> chunks;
        for (const QString &text : c.in)
            chunks.push_back(PondChunk{static_cast<int>(chunks.size()), static_cast<int>(chunks.size()) + 4, text, 7, std::nullopt});
        const std::vector<PondChunk> result = TrainingSet::removeOverlap(chunks);
        ASSERT_EQ(result.size(), c.out.size()) << c.name;
        for (std::size_t i = 0; i < result.size(); ++i) {
            EXPECT_EQ(result[i].text, c.out[i]) << c.name << " passage " << i;
            EXPECT_EQ(result[i].page, chunks[i].page) << c.name;
            EXPECT_EQ(result[i].ord, chunks[i].ord) << c.name;
        }
    }
    EXPECT_TRUE(TrainingSet::removeOverlap({}).empty());
}

// ---- derived values ----------------------------------------------------------------------------

TEST(TrainingSetSummary, DerivedValuesAtTheirBoundaries)
{
    struct Case {
        qint64 characters;
        qint64 tokens;
        bool enough, plenty, exceeds, full;
    };
    const std::vector<Case> cases = {
        {0, 0, false, false, false, false},
        {1, 1, false, false, false, false},
        {199'996, 49'999, false, false, false, false},
        {199'997, 50'000, true, false, false, false},
        {999'996, 249'999, true, false, false, false},
        {999'997, 250'000, true, true, false, true},
        {10'000'000, 2'500'000, true, true, false, true},
        {10'000'001, 2'500'001, true, true, true, true},
    };
    for (const Case &c : cases) {
        Summary s;
        s.characters = c.characters;
        EXPECT_EQ(s.estimatedTokens(), c.tokens) << c.characters;
        EXPECT_EQ(s.isEnough(), c.enough) << c.characters;
        EXPECT_EQ(s.isPlenty(), c.plenty) << c.characters;
        EXPECT_EQ(s.exceedsLimit(), c.exceeds) << c.characters;
        if (c.full)
            EXPECT_EQ(s.fullness(), 1.0) << c.characters;
        else
            EXPECT_LT(s.fullness(), 1.0) << c.characters;
    }
    Summary half;
    half.characters = 500'000;
    EXPECT_DOUBLE_EQ(half.fullness(), 0.5);
}

// ---- summary -----------------------------------------------------------------------------------

TEST_F(TrainingSetTest, EmptyPondGivesZerosAndAnEmptyPrivateFile)
{
    for (bool include : {false, true}) {
        Summary expected;
        expected.recordingsIncluded = include;
        EXPECT_EQ(TrainingSet::summary(*store, include), expected);
    }
    // Owner-only whatever the process's file-creation mask allows.
    const mode_t oldMask = ::umask(0);
    const TrainingSet::Export result = TrainingSet::exportSet(*store, std::nullopt, false, exportFolder());
    ::umask(oldMask);
    EXPECT_EQ(result.chunks, 0);
    EXPECT_EQ(result.characters, 0);
    EXPECT_EQ(result.bytes, 0);
    const QString path = result.file.toLocalFile();
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(modeOf(path), 0600u);
    // The missing folders on the way are made private too.
    EXPECT_EQ(modeOf(exportFolder()), 0700u);
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("scratch"))), 0700u);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^training-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.jsonl$"))
                    .match(result.file.fileName())
                    .hasMatch())
        << result.file.fileName().toStdString();
    // Each export makes a new file.
    EXPECT_NE(TrainingSet::exportSet(*store, std::nullopt, false, exportFolder()).file, result.file);
}

TEST_F(TrainingSetTest, SummaryCountsEachKindOfDocumentOnce)
{
    add("report.pdf", "Report", {{"One two", 1}, {"three", 2}}, 3);
    add("notes.txt", "Notes", {{"four", std::nullopt}});
    add("photo.png", "Photo", {}, std::nullopt, QStringLiteral("failed"));
    add("scan.JPG", "Scan", {{"scanned text", 1}}, 1);
    add("broken.pdf", "Broken", {}, std::nullopt, QStringLiteral("failed"));
    add("empty.pdf", "Empty", {}, 9);
    add("talk.mp3", "Talk", {{"spoken words", std::nullopt}});
    add("silent.mov", "Silent", {});

    Summary without;
    without.documents = 2;
    without.chunks = 3;
    without.characters = 7 + 5 + 4;
    without.pages = 3 + 1;
    without.pictures = 2;
    without.recordings = 1;
    without.unreadable = 1;
    EXPECT_EQ(TrainingSet::summary(*store, false), without);

    Summary with = without;
    with.recordingsIncluded = true;
    with.documents += 1;
    with.chunks += 1;
    with.characters += 12;
    EXPECT_EQ(TrainingSet::summary(*store, true), with);

    const TrainingSet::Export plain = TrainingSet::exportSet(*store, std::nullopt, false, exportFolder());
    EXPECT_EQ(lines(plain), (QList<QByteArray>{R"({"text":"four","document":"Notes"})",
                                                R"({"text":"One two","document":"Report","page":1})",
                                                R"({"text":"three","document":"Report","page":2})"}));
    const TrainingSet::Export withTalk = TrainingSet::exportSet(*store, std::nullopt, true, exportFolder());
    EXPECT_EQ(lines(withTalk).size(), 4);
    EXPECT_TRUE(lines(withTalk).contains(R"({"text":"spoken words","document":"Talk"})"));
}

TEST_F(TrainingSetTest, CharactersAreCountedAsTheUserSeesThemAcrossTheEnoughBoundary)
{
    // 199,995 letters and one "é" written as "e" plus a combining accent: 199,996 characters.
    static const QString longText = QString(199'995, QLatin1Char('x')) + QStringLiteral("e\u0301");
    add("long.txt", "Long", {{longText, 1}});
    Summary s = TrainingSet::summary(*store, false);
    EXPECT_EQ(s.characters, 199'996);
    EXPECT_EQ(s.estimatedTokens(), 49'999);
    EXPECT_FALSE(s.isEnough());

    add("short.txt", "Short", {{QStringLiteral("y"), 1}});
    s = TrainingSet::summary(*store, false);
    EXPECT_EQ(s.characters, 199'997);
    EXPECT_EQ(s.estimatedTokens(), 50'000);
    EXPECT_TRUE(s.isEnough());

    // Larger than the writer's buffer: every byte reaches the file.
    const TrainingSet::Export result = TrainingSet::exportSet(*store, std::nullopt, false, exportFolder());
    EXPECT_EQ(result.chunks, 2);
    EXPECT_EQ(result.characters, 199'997);
    EXPECT_EQ(result.bytes, QFileInfo(result.file.toLocalFile()).size());
    EXPECT_GT(result.bytes, 199'997);
}

TEST_F(TrainingSetTest, PassageBlankAfterOverlapRemovalIsCountedButNotExported)
{
    add("a.md", "A", {{"Intro\n\nShared", 1}, {"Shared\n\n \n", 1}, {"Shared\n\nMore", 2}});
    const Summary s = TrainingSet::summary(*store, false);
    EXPECT_EQ(s.chunks, 3);
    EXPECT_EQ(s.characters, 13 + 2 + 12);

    const TrainingSet::Export result = TrainingSet::exportSet(*store, std::nullopt, false, exportFolder());
    // The third passage keeps its text: its tail ("\n \n" ends the blank one) does not match.
    EXPECT_EQ(lines(result), (QList<QByteArray>{R"({"text":"Intro\n\nShared","document":"A","page":1})",
                                                R"({"text":"Shared\n\nMore","document":"A","page":2})"}));
    EXPECT_EQ(result.chunks, 2);
    EXPECT_EQ(result.characters, 13 + 12);
}

TEST_F(TrainingSetTest, LinesAreCompactUtf8WithSlashesUnescaped)
{
    add("b.txt", "b/2024 \"Q1\"", {{QStringLiteral("Caf\u00e9\tbill\r\nsee a/b \u0001 \U0001F600 "), 3}});
    add("a.txt", "A", {{QStringLiteral("first"), std::nullopt}});

    const TrainingSet::Export result = TrainingSet::exportSet(*store, std::nullopt, false, exportFolder());
    const QByteArray expected = QByteArrayLiteral("{\"text\":\"first\",\"document\":\"A\"}\n"
                                                  "{\"text\":\"Caf\xc3\xa9\\tbill\\r\\nsee a/b \\u0001 \xf0\x9f\x98\x80 \","
                                                  "\"document\":\"b/2024 \\\"Q1\\\"\",\"page\":3}\n");
    EXPECT_EQ(Files::readAll(result.file.toLocalFile()), expected);
    EXPECT_EQ(result.bytes, expected.size());
    EXPECT_EQ(result.chunks, 2);
    // "first" and "Café<tab>bill<CR LF>see a/b <U+0001> <emoji> " (CR LF is one character).
    EXPECT_EQ(result.characters, 5 + Text::characterCount(QStringLiteral("Caf\u00e9\tbill\r\nsee a/b \u0001 \U0001F600 ")));
    EXPECT_EQ(modeOf(result.file.toLocalFile()), 0600u);
}

TEST_F(TrainingSetTest, MaskedExportCountsMaskedTextWhileTheSummaryCountsTheOriginal)
{
    const QString original = QStringLiteral("Mail jane@example.com today");
    add("mail.txt", "Mail", {{original, 1}});
    const TrainingSet::Export result =
        TrainingSet::exportSet(*store, PersonalDataMasker(false), false, exportFolder());
    EXPECT_EQ(lines(result), (QList<QByteArray>{R"({"text":"Mail [Email] today","document":"Mail","page":1})"}));
    EXPECT_EQ(result.characters, QStringLiteral("Mail [Email] today").size());
    EXPECT_EQ(TrainingSet::summary(*store, false).characters, original.size());
}

// The export that masks names uses the masker a pond uses, with the tagger fetched on first use,
// and hides the same people: a signature, a given name that is a program's name, a title.
TEST_F(TrainingSetTest, MaskedNamesAreThoseAPondMasks)
{
    const QString original = QStringLiteral("I met Amanda and Ms Adeyemi.\nKind regards,\nAnjali Deshmukh");
    add("letter.txt", "Letter", {{original, 1}});
    const PersonalDataMasker masker(true, LanguageTagger::deferredShared());
    const TrainingSet::Export result = TrainingSet::exportSet(*store, masker, false, exportFolder());
    const QString masked = PersonalDataMasker(true, LanguageTagger::shared()).mask(original);
    EXPECT_EQ(masked.toStdString(), "I met [Person] and Ms [Person].\nKind regards,\n[Person]");
    EXPECT_EQ(lines(result), (QList<QByteArray>{R"({"text":"I met [Person] and Ms [Person].\nKind regards,\n[Person]","document":"Letter","page":1})"}));
}

TEST_F(TrainingSetTest, FailuresAreThrown)
{
    // A file where the folder should be: nothing can be created.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    Files::writeAtomically(blocked, "x");
    EXPECT_THROW(TrainingSet::exportSet(*store, std::nullopt, false, blocked + QStringLiteral("/run")), Files::FileError);

    // A read that fails after the file was made: the error is thrown and the file stays.
    add("a.txt", "A", {{QStringLiteral("text"), 1}});
    store->db->write([](Db::Connection &c) { c.executeScript("DROP TABLE chunks"); });
    EXPECT_THROW(TrainingSet::summary(*store, false), Db::DatabaseError);
    EXPECT_THROW(TrainingSet::exportSet(*store, std::nullopt, false, exportFolder()), Db::DatabaseError);
    const QStringList files = QDir(exportFolder()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(modeOf(QDir(exportFolder()).filePath(files.front())), 0600u);
}

TEST_F(TrainingSetTest, BackgroundFormsGiveTheSameResultsAndErrors)
{
    add("a.txt", "A", {{QStringLiteral("one/two"), 1}});
    EXPECT_EQ(Async::syncWait(TrainingSet::summaryInBackground(store, false)), TrainingSet::summary(*store, false));

    const TrainingSet::Export result =
        Async::syncWait(TrainingSet::exportInBackground(store, std::nullopt, false, exportFolder()));
    EXPECT_EQ(lines(result), (QList<QByteArray>{R"({"text":"one/two","document":"A","page":1})"}));
    EXPECT_EQ(result.bytes, QFileInfo(result.file.toLocalFile()).size());

    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    Files::writeAtomically(blocked, "x");
    EXPECT_THROW(Async::syncWait(TrainingSet::exportInBackground(store, std::nullopt, false, blocked)), Files::FileError);
}

} // namespace
