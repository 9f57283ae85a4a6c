/*
 * Checks how results leave the app: as plain text on the clipboard, as a file saved from text or
 * from an existing copy, and as JSON for text chunks. The save tests replace the file dialog and
 * the error display with a Recorder, press a real button, wait for its saved or failed signal and
 * then compare the bytes on disk. Each works in its own temporary folder, so leftovers of one test
 * cannot affect another. The chunk tests call the JSON writer directly.
 */
#include "File_Veskaroon/Results/CopyButton.h"
#include "File_Veskaroon/Results/ResultSaving.h"
#include "File_Veskaroon/Results/SaveButton.h"
#include "File_Veskaroon/Results/TextResult.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The marker keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces what the file held, but its folder must exist, since QFile makes none. The bytes are
// flushed when the local QFile closes on return. A failed ASSERT leaves only this helper; the
// calling test runs on.
void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Save actions that answer the dialog with `answer` and record what was proposed and shown.
struct Recorder {
    // Left empty, it stands for a cancelled dialog. It is read at each click, so a test can change
    // it between two presses of the same button.
    std::optional<QString> answer;
    QStringList proposed;
    QStringList errors;

    // Both callbacks hold this, so the Recorder must stay in place and outlive the button that
    // uses them; the tests declare it first for that reason.
    ResultActions actions()
    {
        ResultActions a;
        a.chooseSaveLocation = [this](const QString &name, QWidget *) {
            proposed << name;
            return answer;
        };
        a.showError = [this](const QString &message, QWidget *) { errors << message; };
        return a;
    }
};

// Presses the button and waits until its save ended.
bool pressAndWait(SaveButton &button)
{
    // The spies exist before the click, so a save that ends at once is still counted, and they
    // start from zero on each call. True means only that the save ended, well or badly; the caller
    // looks at errors or at the file to tell which.
    QSignalSpy saved(&button, &SaveButton::saved), failed(&button, &SaveButton::failed);
    button.click();
    return QTest::qWaitFor([&] { return saved.count() + failed.count() > 0; }, 30000);
}

} // namespace

TEST(CopyButton, PutsThePlainTextOnTheClipboardAndSaysCopiedForAMoment)
{
    // Text that looks like markup shows whether it is copied as it stands: a rich-text copy would
    // also offer HTML.
    const QString text = "<b>not markup</b> & ünïcode";
    CopyButton button(text);
    EXPECT_EQ(button.text(), "Copy");
    EXPECT_EQ(button.property("symbol").toString(), "doc.on.doc");
    button.click();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), text);
    EXPECT_FALSE(mime->hasHtml());
    EXPECT_EQ(button.text(), "Copied");
    EXPECT_EQ(button.property("symbol").toString(), "checkmark");
    // Waiting runs the event loop, which lets the button go back to its first label by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button.copied(); }, 30000));
    EXPECT_EQ(button.text(), "Copy");
}

TEST(SaveButton, SavesTheTextAsUtf8UnderTheChosenNameAndACancelDoesNothing)
{
    QTemporaryDir dir;
    Recorder recorder;
    const QString summary = QString::fromUtf8("Grüße aus Köln — ½ ✓");
    TextResult view(summary, "notes.tar.summary.md", std::nullopt, recorder.actions());
    auto *save = view.findChild<SaveButton *>("save");

    // Cancelled: nothing written, nothing shown.
    save->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.proposed, QStringList{"notes.tar.summary.md"});
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(recorder.errors.isEmpty());

    // Summaries does not exist yet and the Recorder makes no folder, so the save itself has to
    // create it.
    recorder.answer = dir.filePath("Summaries/mine.md"); // the dialog may make a folder
    ASSERT_TRUE(pressAndWait(*save));
    EXPECT_EQ(contents(*recorder.answer), summary.toUtf8()); // no byte-order mark, no added line end
    EXPECT_TRUE(recorder.errors.isEmpty());
}

TEST(SaveButton, TheRedactedCopyReplacesAConfirmedFileOnlyWithAWholeCopy)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath("Outputs/letter_redacted.pdf");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Outputs")));
    put(copy, "redacted bytes");
    const QString target = dir.filePath("letter_redacted.pdf");
    put(target, "older file");

    Recorder recorder;
    recorder.answer = target;
    SaveButton button(std::nullopt, QUrl::fromLocalFile(copy), "letter_redacted.pdf", "Save As…", recorder.actions());
    ASSERT_TRUE(pressAndWait(button));
    EXPECT_EQ(recorder.proposed, QStringList{"letter_redacted.pdf"});
    EXPECT_EQ(contents(target), "redacted bytes");
    EXPECT_EQ(contents(copy), "redacted bytes");

    // Saved onto itself, the copy stays.
    recorder.answer = copy;
    ASSERT_TRUE(pressAndWait(button));
    // Clearing the target before reading the source would empty the only copy here, as both are
    // the same file.
    EXPECT_EQ(contents(copy), "redacted bytes");
    EXPECT_TRUE(recorder.errors.isEmpty());

    // The copy has gone: the error is shown and the file at the target is kept.
    ASSERT_TRUE(QFile::remove(copy));
    recorder.answer = target;
    put(target, "keep me");
    ASSERT_TRUE(pressAndWait(button));
    ASSERT_EQ(recorder.errors.size(), 1);
    // The message must name the source that could not be read, not the chosen target.
    EXPECT_TRUE(recorder.errors[0].contains(copy)) << recorder.errors[0].toStdString();
    EXPECT_EQ(contents(target), "keep me");
}

TEST(SaveButton, AFileTakesPrecedenceOverDataAndAnUnwritablePlaceReportsItsReason)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("clip_redacted.mp4");
    put(source, "video");
    Recorder recorder;
    recorder.answer = dir.filePath("out.mp4");
    // Data and file hold different bytes, so the saved content tells which was used: "video" from
    // the file, not "data".
    SaveButton both(QByteArray("data"), QUrl::fromLocalFile(source), "clip_redacted.mp4", "Save As…", recorder.actions());
    ASSERT_TRUE(pressAndWait(both));
    EXPECT_EQ(contents(dir.filePath("out.mp4")), "video");

    // A plain file where the path needs a folder makes the save fail whatever rights the test runs
    // with.
    put(dir.filePath("blocker"), "a file, not a folder");
    recorder.answer = dir.filePath("blocker/inside.md");
    SaveButton text(QByteArray("text"), std::nullopt, "a.md", "Save…", recorder.actions());
    ASSERT_TRUE(pressAndWait(text));
    // One error in total also shows that the first save reported none.
    EXPECT_EQ(recorder.errors.size(), 1);
    EXPECT_EQ(contents(dir.filePath("blocker")), "a file, not a folder");
}

TEST(ChunksJSON, WritesThePlatformFormWithContextsOnlyWhereGiven)
{
    const QByteArray json = ResultSaving::chunksJSON({"a/b", "ünï \"q\"", "third"},
                                                     std::vector<std::optional<QString>>{QString("ctx one"), QString("ctx two")});
    // Compared byte for byte, as QJsonDocument would write it differently: it sorts the keys, puts
    // no space before the colon and leaves slashes unescaped. There are two contexts for three
    // texts, so the third entry has no context key, and no line end follows the last bracket.
    EXPECT_EQ(json, QByteArray("[\n"
                               "  {\n"
                               "    \"index\" : 0,\n"
                               "    \"text\" : \"a\\/b\",\n"
                               "    \"context\" : \"ctx one\"\n"
                               "  },\n"
                               "  {\n"
                               "    \"index\" : 1,\n"
                               "    \"text\" : \"ünï \\\"q\\\"\",\n"
                               "    \"context\" : \"ctx two\"\n"
                               "  },\n"
                               "  {\n"
                               "    \"index\" : 2,\n"
                               "    \"text\" : \"third\"\n"
                               "  }\n"
                               "]"));
    // Any JSON reader finds the same values.
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[0].toObject()["text"].toString(), "a/b");
    EXPECT_FALSE(array[2].toObject().contains("context"));

    // JSON allows no raw characters below 0x20 inside a string, so the line break, the tab and
    // \x01 must all be escaped and come back unchanged.
    const QByteArray tricky = ResultSaving::chunksJSON({"line\nbreak\ttab\x01"}, std::nullopt);
    EXPECT_EQ(QJsonDocument::fromJson(tricky).array()[0].toObject()["text"].toString(), "line\nbreak\ttab\x01");
    EXPECT_EQ(QJsonDocument::fromJson(ResultSaving::chunksJSON({}, std::nullopt)).array().size(), 0);
}
