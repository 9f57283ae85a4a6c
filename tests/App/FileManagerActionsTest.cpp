#include "File_Veskaroon/Anywhere/FileManagerActions.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Settings/SettingsView.h"

#include "Base/Files.h"
#include "Base/Settings.h"
#include "VeskCore/FileKinds.h"
#include "VeskCore/Operation.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString read(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Every file below `folder`, relative to it, sorted.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The value of `key` in `group` of a key file, as written (no unescaping).
QString rawValue(const QString &text, const QString &group, const QString &key)
{
    bool inGroup = false;
    for (const QString &line : text.split('\n')) {
        if (line.startsWith('['))
            inGroup = line == "[" + group + "]";
        else if (inGroup && line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    }
    return {};
}

// Runs desktop-file-validate on `path`; its complaints, or none when it passed.
std::optional<QString> validate(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable("desktop-file-validate");
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, {path});
    EXPECT_TRUE(process.waitForFinished(30000));
    if (process.exitCode() == 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

TEST(FileManagerActions, ExecArgumentsAreQuotedAsDesktopEntriesWant)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"/usr/bin/file-veskaroon", "/usr/bin/file-veskaroon"},
        {"--redact", "--redact"},
        {"/opt/File Veskaroon/file-veskaroon", "\"/opt/File Veskaroon/file-veskaroon\""},
        {"/home/a$b/x", "\"/home/a\\$b/x\""},
        {"/tmp/say \"hi\"/`x`\\y", "\"/tmp/say \\\"hi\\\"/\\`x\\`\\\\y\""},
        {"/tmp/it's", "\"/tmp/it's\""},
    };
    for (const auto &[argument, quoted] : cases)
        EXPECT_EQ(FileManagerActions::quoteExecArgument(argument), quoted) << argument.toStdString();
    EXPECT_EQ(FileManagerActions::quoteShellArgument("/opt/it's here"), "'/opt/it'\\''s here'");
}

TEST(FileManagerActions, AddWritesTheThreeFileManagersActionsAndRemoveDeletesExactlyThem)
{
    QTemporaryDir data;
    const QString program = "/opt/File Veskaroon$/file-veskaroon";
    // Files of the user's own that share the folders stay.
    Files::writeAtomically(data.filePath("nemo/actions/mine.nemo_action"), "[Nemo Action]\n");
    Files::writeAtomically(data.filePath("kio/servicemenus/other.desktop"), "[Desktop Entry]\n");
    const QStringList before = filesBelow(data.path());

    const FileManagerActions::Outcome added = FileManagerActions::add(data.path(), program);
    EXPECT_TRUE(added.failures.isEmpty()) << added.failures.join("\n").toStdString();
    EXPECT_EQ(added.files.size(), 15);
    EXPECT_TRUE(FileManagerActions::added(data.path()));

    // Dolphin: one service menu with the six file entries and the clipboard one.
    const QString dolphin = data.filePath("kio/servicemenus/file-veskaroon.desktop");
    EXPECT_TRUE(QFileInfo(dolphin).isExecutable());
    const QString menu = read(dolphin);
    EXPECT_EQ(rawValue(menu, "Desktop Entry", "Actions"), "redact;summarise;sniff;extract;share;addToPond;redactClipboard;");
    EXPECT_EQ(rawValue(menu, "Desktop Action redact", "Exec"),
              "\"/opt/File Veskaroon\\\\$/file-veskaroon\" --redact --from-file-manager -- %F");
    EXPECT_EQ(rawValue(menu, "Desktop Action addToPond", "Exec"), "\"/opt/File Veskaroon\\\\$/file-veskaroon\" -- %F");
    EXPECT_EQ(rawValue(menu, "Desktop Action share", "Name"), "Share Redacted Copy");
    EXPECT_EQ(rawValue(menu, "Desktop Action redactClipboard", "Exec"),
              "\"/opt/File Veskaroon\\\\$/file-veskaroon\" --redact-clipboard");
    if (const auto complaints = validate(dolphin))
        ADD_FAILURE() << complaints->toStdString();

    // Files: one executable script each, in the "File Veskaroon" scripts submenu.
    const QString script = data.filePath("nautilus/scripts/File Veskaroon/Sniff PII");
    EXPECT_TRUE(QFileInfo(script).isExecutable());
    EXPECT_TRUE(read(script).endsWith("\nexec '/opt/File Veskaroon$/file-veskaroon' '--sniff' '--from-file-manager' -- \"$@\"\n"));

    // Nemo: one action each, for files only.
    const QString nemo = read(data.filePath("nemo/actions/file-veskaroon-extract.nemo_action"));
    EXPECT_EQ(rawValue(nemo, "Nemo Action", "Exec"), "\"/opt/File Veskaroon\\\\$/file-veskaroon\" --extract --from-file-manager -- %F");
    EXPECT_EQ(rawValue(nemo, "Nemo Action", "Name"), "Extract with File Veskaroon");
    EXPECT_EQ(rawValue(nemo, "Nemo Action", "Selection"), "notnone");

    // Adding again replaces ours.
    EXPECT_TRUE(FileManagerActions::add(data.path(), "/usr/bin/file-veskaroon").failures.isEmpty());
    EXPECT_EQ(rawValue(read(dolphin), "Desktop Action redact", "Exec"), "/usr/bin/file-veskaroon --redact --from-file-manager -- %F");

    const FileManagerActions::Outcome removed = FileManagerActions::remove(data.path());
    EXPECT_TRUE(removed.failures.isEmpty());
    EXPECT_EQ(removed.files.size(), 15);
    EXPECT_EQ(filesBelow(data.path()), before);
    EXPECT_FALSE(QFileInfo::exists(data.filePath("nautilus/scripts/File Veskaroon")));
    EXPECT_FALSE(FileManagerActions::added(data.path()));
}

TEST(FileManagerActions, AFileOfTheSameNameThatIsNotOursIsKept)
{
    QTemporaryDir data;
    const QString theirs = data.filePath("nemo/actions/file-veskaroon-redact.nemo_action");
    Files::writeAtomically(theirs, "[Nemo Action]\nName=Mine\n");
    const FileManagerActions::Outcome added = FileManagerActions::add(data.path(), "/usr/bin/file-veskaroon");
    ASSERT_EQ(added.failures.size(), 1);
    EXPECT_TRUE(added.failures[0].startsWith(theirs));
    FileManagerActions::remove(data.path());
    EXPECT_EQ(read(theirs), "[Nemo Action]\nName=Mine\n");
}

// The source tree's desktop entry, found above the test program's folder (the build folder sits
// inside the source tree).
QString shippedEntry()
{
    QDir folder(QCoreApplication::applicationDirPath());
    for (int i = 0; i < 8; ++i) {
        if (folder.exists("Resources/file-veskaroon.desktop"))
            return folder.filePath("Resources/file-veskaroon.desktop");
        if (!folder.cdUp())
            break;
    }
    return {};
}

bool someOperationAcceptsExtension(const QString &extension)
{
    const QUrl file = QUrl::fromLocalFile("/tmp/file." + extension);
    for (Operation op : Operation::allCases())
        if (op != Operation::share && op.accepts(file))
            return true;
    return false;
}

// `type` or one of its ancestors is declared: the file managers offer the application for both.
bool declaredFor(const QMimeType &type, const QStringList &declared)
{
    if (declared.contains(type.name()))
        return true;
    for (const QString &ancestor : type.allAncestors())
        if (declared.contains(ancestor))
            return true;
    return false;
}

TEST(FileManagerActions, TheShippedDesktopEntryIsValidAndOpensWhatTheOperationsTake)
{
    const QString entry = shippedEntry();
    if (entry.isEmpty())
        GTEST_SKIP() << "the source tree is not above the test program";
    const QString text = read(entry);
    QStringList types = rawValue(text, "Desktop Entry", "MimeType").split(';', Qt::SkipEmptyParts);
    EXPECT_EQ(types.removeAll("x-scheme-handler/filevesk"), 1);
    const QMimeDatabase mimes;

    // Every declared type is one some operation takes, so "Open With" never offers a file the
    // batch would only skip.
    for (const QString &name : types) {
        const QMimeType type = mimes.mimeTypeForName(name);
        ASSERT_TRUE(type.isValid()) << name.toStdString();
        const QStringList suffixes = type.suffixes();
        EXPECT_TRUE(std::any_of(suffixes.begin(), suffixes.end(), &someOperationAcceptsExtension))
            << name.toStdString() << " (" << suffixes.join(", ").toStdString() << ")";
    }
    // And every kind an operation takes is declared, in the desktop's own name for it.
    for (const QString &extension : FileKinds::knownExtensions()) {
        if (!someOperationAcceptsExtension(extension))
            continue;
        const QList<QMimeType> candidates = mimes.mimeTypesForFileName("file." + extension);
        EXPECT_TRUE(std::any_of(candidates.begin(), candidates.end(),
                                [&](const QMimeType &type) { return declaredFor(type, types); }))
            << extension.toStdString();
    }
    // Kinds no operation takes stay out.
    for (const QString name : {"application/msword", "application/vnd.oasis.opendocument.text", "application/rtf", "text/rtf",
                               "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"})
        EXPECT_FALSE(types.contains(name)) << name.toStdString();
    EXPECT_EQ(rawValue(text, "Desktop Action QuickPanel", "Exec"), "file-veskaroon --show-panel");
    if (const auto complaints = validate(entry))
        ADD_FAILURE() << complaints->toStdString();
}

TEST(FileManagerActions, TheAnywherePaneAddsAndRemovesThem)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath("config"));
    AnywhereSettingsView pane(settings);
    pane.setFileManagerTarget(dir.filePath("data"), "/usr/bin/file-veskaroon");
    EXPECT_FALSE(pane.removeActionsButton()->isEnabled());
    EXPECT_EQ(pane.addActionsButton()->text(), "Add to file-manager menus");
    pane.addActionsButton()->click();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("data/kio/servicemenus/file-veskaroon.desktop")));
    EXPECT_TRUE(pane.removeActionsButton()->isEnabled());
    EXPECT_TRUE(pane.actionsStatus()->text().startsWith("Added to the menus of Files, Dolphin and Nemo."));
    pane.removeActionsButton()->click();
    EXPECT_TRUE(filesBelow(dir.filePath("data")).isEmpty());
    EXPECT_EQ(pane.actionsStatus()->text(), "Removed from the file-manager menus.");

    // The pane names nothing this desktop lacks.
    for (QLabel *label : pane.findChildren<QLabel *>()) {
        for (const char *word : {"Services", "Quick Actions", "Finder", "menu bar", "Shortcuts settings"})
            EXPECT_FALSE(label->text().contains(QLatin1String(word))) << label->text().toStdString();
    }
}

TEST(FileManagerActions, RenderTheAnywherePaneToPng)
{
    const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VESK_SCREENSHOTS to a folder to render";
    QDir().mkpath(folder);
    QTemporaryDir dir;
    Settings settings(dir.filePath("config"));
    for (bool dark : {false, true}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        AnywhereSettingsView pane(settings);
        pane.setFileManagerTarget(dir.filePath("data"), "/usr/bin/file-veskaroon");
        pane.addActionsButton()->click();
        pane.setAutoFillBackground(true);
        pane.resize(560, pane.sizeHint().height());
        pane.ensurePolished();
        pane.layout()->activate();
        EXPECT_TRUE(pane.grab().save(QDir(folder).filePath(QString("anywhere-pane") + (dark ? "-dark" : "-light") + ".png")));
    }
    Brand::showAppearance(Brand::Appearance::light);
}

} // namespace
