/*
 * Saves the finished results of a batch item as files, and keeps track of the private copies in
 * the working folder. `write` goes through the item's operations, picks name and content by the
 * type of each result, and passes the list of finished files on inside `WriteError` when a step
 * fails. For the copies, `unreferencedCopies` lists the files that neither `namedPlaces` nor a
 * search through raw texts can tie to a use, and `removeCopies` deletes the paths it is given. The
 * functions share no state; they work on cleaned paths and compare them as text.
 */
#include "VeskCore/OutputWriter.h"

#include "Base/Json.h"

#include <QDir>
#include <QDirIterator>
#include <QUuid>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

#include <unistd.h>

namespace OutputWriter {

namespace {

using Files::FileError;

// Refuses other URLs up front, since `toLocalFile` gives an empty string for them and the later
// steps would work on an empty path.
QString localFolder(const QUrl &folder)
{
    if (!folder.isLocalFile())
        throw FileError(QStringLiteral("Could not write into %1: not a local folder.").arg(folder.toString()));
    return folder.toLocalFile();
}

// A result file's name must stay inside the folder.
QString plainName(const QString &name)
{
    // A slash would lead into another folder, "." and ".." name folders themselves, and a zero
    // character would end the name early in the system's file calls.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        throw FileError(QStringLiteral("Could not write \"%1\": not a plain file name.").arg(name));
    return name;
}

// A copy of `source` under the first free name for `name` in `folder`. The bytes go to a temporary
// file in the folder first, which is then given the name exclusively.
QString copyUnderFreeName(const QString &folder, const QString &name, const QString &source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Could not read %1: %2").arg(source, in.errorString()));
    // Created in the target folder itself, so the finished file needs no move from another file
    // system. The ".vesk-" prefix is the one `unreferencedCopies` passes over; change both
    // together.
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".vesk-write-XXXXXX")));
    if (!temp.open())
        throw FileError(QStringLiteral("Could not write into %1: %2").arg(folder, temp.errorString()));
    QByteArray buffer;
    for (;;) {
        // Copies at most 1 MiB at a time, so a large video never sits in memory whole. An empty
        // read means either the end or a failure, which is why `in.error()` is checked after the
        // loop.
        buffer = in.read(1 << 20);
        if (buffer.isEmpty())
            break;
        if (temp.write(buffer) != buffer.size())
            throw FileError(QStringLiteral("Could not write into %1: %2").arg(folder, temp.errorString()));
    }
    if (in.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Could not read %1: %2").arg(source, in.errorString()));
    // The order matters: `flush` hands the buffered bytes to the system, `fsync` asks for them to
    // reach the disk, and only then does the file get its final name.
    if (!temp.flush())
        throw FileError(QStringLiteral("Could not write into %1: %2").arg(folder, temp.errorString()));
    ::fsync(temp.handle());
    return Files::linkUnderFreeName(folder, name, temp.fileName()); // the temporary name goes with `temp`
}

} // namespace

QString baseName(const QString &filename) { return Files::splitExtension(filename).first; }

QUrl freeURL(const QString &name, const QUrl &folder)
{
    return QUrl::fromLocalFile(Files::freeName(folder.toLocalFile(), name));
}

QUrl copyFolder(const QUrl &outputs)
{
    // A fresh UUID keeps two copies with the same file name apart.
    return QUrl::fromLocalFile(QDir(outputs.toLocalFile()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

QSet<QString> namedPlaces(const QUrl &outputs, const QSet<QString> &paths)
{
    QSet<QString> places;
    const QString root = QDir::cleanPath(outputs.toLocalFile());
    if (root.isEmpty())
        return places;
    const QString inRoot = root + QLatin1Char('/');
    const QString folderName = QLatin1Char('/') + QFileInfo(root).fileName() + QLatin1Char('/');
    for (const QString &given : paths) {
        const QString path = QDir::cleanPath(given);
        if (path.startsWith(inRoot))
            places.insert(path.mid(inRoot.size()));
        // Every occurrence of the folder name counts, as any of them may be the old working
        // folder. With a folder called Outputs, "/a/Outputs/b/Outputs/c.md" gives both
        // "b/Outputs/c.md" and "c.md". Stepping by one character also finds neighbours that share
        // a slash. A place too many only keeps a file from being listed.
        for (qsizetype at = path.indexOf(folderName); at >= 0; at = path.indexOf(folderName, at + 1)) {
            const QString place = path.mid(at + folderName.size());
            if (!place.isEmpty())
                places.insert(place);
        }
    }
    return places;
}

// Searches the raw bytes without parsing them. The place "ab/x.pdf" is looked for as "/ab/" and
// "\/ab\/"; "my file.md" as "/my file.md" and "/my%20file.md", each also with the escaped slash.
// With no texts the answer is false.
static bool mentioned(const QString &place, const std::vector<QByteArray> &mentions)
{
    // A copy lives in a folder of its own, named once for it; a file straight in Outputs by its
    // name. Either appears in a URL as a whole path step, its slashes escaped or not.
    const QString first = place.section(QLatin1Char('/'), 0, 0);
    const bool folder = place.contains(QLatin1Char('/'));
    QList<QByteArray> forms;
    for (const QByteArray &name : {first.toUtf8(), QUrl::toPercentEncoding(first)}) {
        for (const QByteArray &slash : {QByteArray("/"), QByteArray("\\/")})
            forms << slash + name + (folder ? slash : QByteArray());
    }
    return std::any_of(mentions.begin(), mentions.end(), [&](const QByteArray &text) {
        return std::any_of(forms.begin(), forms.end(), [&](const QByteArray &form) { return text.contains(form); });
    });
}

QStringList unreferencedCopies(const QUrl &outputs, const QSet<QString> &referenced, const std::vector<QByteArray> &mentions)
{
    QStringList found;
    const QString root = QDir::cleanPath(outputs.toLocalFile());
    if (root.isEmpty())
        return found;
    const QSet<QString> places = namedPlaces(outputs, referenced);
    // Hidden files are included, so a copy whose name starts with a dot is listed as well.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir::cleanPath(it.next());
        const QString place = path.mid(root.size() + 1);
        if (it.fileName().startsWith(QStringLiteral(".vesk-")) || places.contains(place) || mentioned(place, mentions))
            continue;
        found << path;
    }
    // The directory iterator promises no order; sorting makes the result repeatable.
    found.sort();
    return found;
}

void removeCopies(const QUrl &outputs, const QStringList &paths)
{
    const QString root = QDir::cleanPath(outputs.toLocalFile());
    // A URL that is not local gives an empty root; with that, or with "/", the check below could
    // not confine the removal to a working folder.
    if (root.isEmpty() || root == QStringLiteral("/"))
        return;
    for (const QString &given : paths) {
        const QString path = QDir::cleanPath(given);
        // Cleaning has already resolved "..", so "/d/Outputs/../x" is seen as "/d/x" and passed
        // over. The added slash keeps out a sibling such as "/d/Outputs-old/x".
        if (!path.startsWith(root + QLatin1Char('/')))
            continue;
        const QFileInfo info(path);
        // `isFile` follows links and is false for a dangling one, hence the separate link test.
        // Removing a link leaves its target alone, and a folder is not deleted by this step.
        if (info.isSymLink() || info.isFile())
            QFile::remove(path);
        // The copy's own folder goes with it once it is empty (rmdir leaves a folder with files).
        const QString folder = info.absolutePath();
        if (QDir::cleanPath(folder) != root && folder.startsWith(root + QLatin1Char('/')))
            QDir().rmdir(folder);
    }
}

QByteArray chunksJson(const OpResult::Chunk &chunk)
{
    Json::Value array = Json::Value::array();
    for (std::size_t i = 0; i < chunk.chunks.size(); ++i) {
        Json::Value object = Json::Value::object();
        object["index"] = i;
        object["text"] = chunk.chunks[i].toStdString();
        // The context is left out in three cases: no list at all, a list shorter than the chunks,
        // or an empty entry at this position.
        if (chunk.contexts && i < chunk.contexts->size() && (*chunk.contexts)[i])
            object["context"] = (*chunk.contexts)[i]->toStdString();
        array.push_back(std::move(object));
    }
    return Json::serialize(array, true);
}

QByteArray personalDataList(const QString &filename, const OpResult::PiiDetect &found)
{
    QStringList lines;
    for (const PiiEntity &entity : found.entities)
        lines << QStringLiteral("- ") + entity.category + QStringLiteral(": ") + entity.text;
    // Zero faces and an unset count both add no line, so a file without entities then reads "None
    // found.".
    if (found.faces && *found.faces > 0)
        lines << QStringLiteral("- Faces: ") + QString::number(*found.faces);
    const QString body = lines.isEmpty() ? QStringLiteral("None found.") : lines.join(QLatin1Char('\n'));
    return (QStringLiteral("# Personal data in ") + filename + QStringLiteral("\n\n") + body + QLatin1Char('\n')).toUtf8();
}

bool hasResultFiles(const BatchItem &item)
{
    // Uses the same "done with a result" test as `write`, but tells file-less results by
    // operation, not by type. A new operation that gives no file has to be excluded here too.
    for (const auto &[op, state] : item.ops) {
        if (state.status == OpState::Status::done && state.result && op != Operation::chat && op != Operation::share)
            return true;
    }
    return false;
}

QList<QUrl> write(const BatchItem &item, const QUrl &folder)
{
    QList<QUrl> written;
    try {
        // Inside the `try`, so that a bad folder also reaches the caller as `WriteError`, with an
        // empty list.
        const QString path = localFolder(folder);
        if (!QDir().mkpath(path))
            throw FileError(QStringLiteral("Could not create the folder %1.").arg(path));
        const QString base = baseName(item.file.filename);
        // The URL is appended only once the write has returned, so `written` holds finished files
        // alone when an exception cuts the loop short.
        const auto save = [&](const QString &name, const QByteArray &bytes) {
            written << QUrl::fromLocalFile(Files::writeUnderFreeName(path, plainName(name), bytes));
        };

        // The map keeps the operations in their order.
        for (const auto &[op, state] : item.ops) {
            if (state.status != OpState::Status::done || !state.result)
                continue;
            const OpResult::Value &result = state.result->value();
            if (const auto *extract = std::get_if<OpResult::Extract>(&result)) {
                save(base + QStringLiteral(".md"), extract->markdown.toUtf8());
            } else if (const auto *chunk = std::get_if<OpResult::Chunk>(&result)) {
                save(base + QStringLiteral(".chunks.json"), chunksJson(*chunk));
            } else if (const auto *summary = std::get_if<OpResult::Summarise>(&result)) {
                save(base + QStringLiteral(".summary.md"), summary->summary.toUtf8());
            } else if (const auto *found = std::get_if<OpResult::PiiDetect>(&result)) {
                save(base + QStringLiteral(".pii.md"), personalDataList(item.file.filename, *found));
            } else if (const auto *redacted = std::get_if<OpResult::Redacted>(&result)) {
                if (!redacted->file.isLocalFile())
                    throw FileError(QStringLiteral("Could not read %1: not a local file.").arg(redacted->file.toString()));
                // The redacted copy keeps its own file name, while the captions are named after
                // the original: "talk.mp4" gives "talk_redacted.vtt".
                written << QUrl::fromLocalFile(copyUnderFreeName(path, plainName(redacted->file.fileName()), redacted->file.toLocalFile()));
                if (redacted->captions)
                    save(base + QStringLiteral("_redacted.vtt"), redacted->captions->toUtf8());
            }
            // Chat and share results give no file.
        }
    } catch (const Error &error) {
        throw WriteError(error.description(), written);
    } catch (const std::exception &error) {
        throw WriteError(describeError(error), written);
    }
    return written;
}

} // namespace OutputWriter
