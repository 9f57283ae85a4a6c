#include "File_Veskaroon/Anywhere/FileManagerActions.h"

#include "Base/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace FileManagerActions {

namespace {

const QString mark = QStringLiteral("X-File-Veskaroon-Action=true");
const QString scriptMark = QStringLiteral("# Written by File Veskaroon; Settings › Anywhere › Remove deletes it.");

QString dolphinPath(const QString &dataHome) { return dataHome + QStringLiteral("/kio/servicemenus/file-veskaroon.desktop"); }
QString nautilusFolder(const QString &dataHome) { return dataHome + QStringLiteral("/nautilus/scripts/File Veskaroon"); }
QString nemoPath(const QString &dataHome, const Entry &entry)
{
    return dataHome + QStringLiteral("/nemo/actions/file-veskaroon-") + entry.id + QStringLiteral(".nemo_action");
}

// A key-file value: a backslash is written twice.
QString keyFileValue(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return escaped;
}

// The Exec value of an entry: the program and the options, then the selected files.
QString execLine(const QString &program, const Entry &entry)
{
    QStringList parts{quoteExecArgument(program)};
    for (const QString &option : entry.options)
        parts << quoteExecArgument(option);
    if (entry.takesFiles)
        parts << QStringLiteral("--") << QStringLiteral("%F");
    // A literal percent sign is written twice; the field code stays single.
    QString line;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        if (!(entry.takesFiles && i == parts.size() - 1))
            part.replace(QLatin1Char('%'), QStringLiteral("%%"));
        line += (i ? QStringLiteral(" ") : QString()) + part;
    }
    return keyFileValue(line);
}

QString dolphinMenu(const QString &program)
{
    // Dolphin takes the file as it is; the application type keeps it a valid desktop entry. It
    // never shows in the application menus (NoDisplay, and not in an applications folder).
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=File Veskaroon\n"
                                  "NoDisplay=true\n"
                                  "Icon=file-veskaroon\n"
                                  "MimeType=application/octet-stream;\n"
                                  "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                                  "X-KDE-Submenu=File Veskaroon\n");
    text += QStringLiteral("Exec=") + keyFileValue(quoteExecArgument(program).replace(QLatin1Char('%'), QStringLiteral("%%")))
            + QLatin1Char('\n');
    QStringList ids;
    for (const Entry &entry : entries())
        ids << entry.id;
    text += QStringLiteral("Actions=") + ids.join(QLatin1Char(';')) + QStringLiteral(";\n") + mark + QLatin1Char('\n');
    for (const Entry &entry : entries()) {
        text += QStringLiteral("\n[Desktop Action ") + entry.id + QStringLiteral("]\n");
        text += QStringLiteral("Name=") + entry.title + QLatin1Char('\n');
        text += QStringLiteral("Icon=file-veskaroon\n");
        text += QStringLiteral("Exec=") + execLine(program, entry) + QLatin1Char('\n');
    }
    return text;
}

QString nautilusScript(const QString &program, const Entry &entry)
{
    QStringList command{quoteShellArgument(program)};
    for (const QString &option : entry.options)
        command << quoteShellArgument(option);
    // Files runs scripts in the folder shown, with the selected files' names as arguments.
    if (entry.takesFiles)
        command << QStringLiteral("--") << QStringLiteral("\"$@\"");
    return QStringLiteral("#!/bin/sh\n") + scriptMark + QStringLiteral("\nexec ") + command.join(QLatin1Char(' '))
           + QLatin1Char('\n');
}

QString nemoAction(const QString &program, const Entry &entry)
{
    return QStringLiteral("[Nemo Action]\n") + QStringLiteral("Name=") + entry.title + QStringLiteral(" with File Veskaroon\n")
           + QStringLiteral("Comment=") + entry.title + QStringLiteral(" with File Veskaroon\n") + QStringLiteral("Exec=")
           + execLine(program, entry) + QLatin1Char('\n') + QStringLiteral("Icon-Name=file-veskaroon\n")
           + (entry.takesFiles ? QStringLiteral("Selection=notnone\nExtensions=nodirs;\nQuote=double\n")
                               : QStringLiteral("Selection=any\nExtensions=any;\n"))
           + mark + QLatin1Char('\n');
}

bool ours(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.read(1 << 16));
    return text.contains(mark) || text.contains(scriptMark);
}

void write(const QString &path, const QString &text, bool executable, Outcome &outcome)
{
    if (QFileInfo::exists(path) && !ours(path)) {
        outcome.failures << path + QStringLiteral(": a file of that name is already there");
        return;
    }
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        Files::writeAtomically(path, text.toUtf8());
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (executable)
            permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        QFile::setPermissions(path, permissions);
        outcome.files << path;
    } catch (const std::exception &error) {
        outcome.failures << path + QStringLiteral(": ") + QString::fromUtf8(error.what());
    }
}

} // namespace

const std::vector<Entry> &entries()
{
    static const std::vector<Entry> list{
        {QStringLiteral("redact"), QStringLiteral("Redact"), {QStringLiteral("--redact"), QStringLiteral("--from-file-manager")}, true},
        {QStringLiteral("summarise"), QStringLiteral("Summarise"), {QStringLiteral("--summarise"), QStringLiteral("--from-file-manager")}, true},
        {QStringLiteral("sniff"), QStringLiteral("Sniff PII"), {QStringLiteral("--sniff"), QStringLiteral("--from-file-manager")}, true},
        {QStringLiteral("extract"), QStringLiteral("Extract"), {QStringLiteral("--extract"), QStringLiteral("--from-file-manager")}, true},
        {QStringLiteral("share"), QStringLiteral("Share Redacted Copy"), {QStringLiteral("--share"), QStringLiteral("--from-file-manager")}, true},
        {QStringLiteral("addToPond"), QStringLiteral("Add to Pond"), {}, true},
        {QStringLiteral("redactClipboard"), QStringLiteral("Redact Clipboard Text"), {QStringLiteral("--redact-clipboard")}, false},
    };
    return list;
}

QString quoteExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool plain = !argument.isEmpty();
    for (QChar c : argument)
        if (reserved.contains(c))
            plain = false;
    if (plain)
        return argument;
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString quoteShellArgument(const QString &argument)
{
    QString quoted = argument;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QStringList paths(const QString &dataHome)
{
    QStringList list{dolphinPath(dataHome)};
    for (const Entry &entry : entries())
        list << nautilusFolder(dataHome) + QLatin1Char('/') + entry.title;
    for (const Entry &entry : entries())
        list << nemoPath(dataHome, entry);
    return list;
}

Outcome add(const QString &dataHome, const QString &program)
{
    Outcome outcome;
    // Dolphin reads service menus in the user's folder only when they are executable.
    write(dolphinPath(dataHome), dolphinMenu(program), true, outcome);
    for (const Entry &entry : entries())
        write(nautilusFolder(dataHome) + QLatin1Char('/') + entry.title, nautilusScript(program, entry), true, outcome);
    for (const Entry &entry : entries())
        write(nemoPath(dataHome, entry), nemoAction(program, entry), false, outcome);
    return outcome;
}

Outcome remove(const QString &dataHome)
{
    Outcome outcome;
    for (const QString &path : paths(dataHome)) {
        if (!QFileInfo::exists(path) || !ours(path))
            continue;
        if (QFile::remove(path))
            outcome.files << path;
        else
            outcome.failures << path + QStringLiteral(": could not be deleted");
    }
    QDir().rmdir(nautilusFolder(dataHome)); // only when empty
    return outcome;
}

bool added(const QString &dataHome) { return QFileInfo::exists(dolphinPath(dataHome)) && ours(dolphinPath(dataHome)); }

QString defaultDataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

} // namespace FileManagerActions
