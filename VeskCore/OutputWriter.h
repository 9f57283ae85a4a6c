#pragma once

// Turns the finished operations of one batch item into files in a folder the user chose: the
// extracted Markdown, the chunks as JSON, the summary, the list of personal data found, and the
// redacted copy with its captions. Chat and share results give no file.
//
// Every file is claimed under a free name in one step (an exclusive create), so an existing file
// is never replaced, not even by another run writing into the same folder at the same moment.
// Synchronous file work: callers on the main thread run it on the pool.

#include "Base/Files.h"
#include "VeskCore/BatchItem.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QUrl>

#include <vector>

namespace OutputWriter {

// A result file could not be written. The files of the item written before the failure stay in
// the folder and are listed in `written`.
class WriteError : public Files::FileError {
public:
    WriteError(QString message, QList<QUrl> written) : Files::FileError(std::move(message)), m_written(std::move(written)) {}
    const QList<QUrl> &written() const { return m_written; }

private:
    QList<QUrl> m_written;
};

// The name the result files start with: the file name less its last extension ("report.pdf" gives
// "report", "archive.tar.gz" gives "archive.tar", "README" stays "README").
QString baseName(const QString &filename);

// The first URL in `folder` under which `name` can be written without replacing a file: the name
// itself, then the stem, a blank and 2, 3, … before the extension ("report 2.md",
// "report.chunks 2.json", "Notes 2"). Only a guess while other writers are at work: `write`
// claims its names exclusively.
QUrl freeURL(const QString &name, const QUrl &folder);

// A new folder of its own for one private copy inside the working folder `outputs` (not created
// here), so the copy keeps the name it is given.
QUrl copyFolder(const QUrl &outputs);

// The places inside `outputs` (paths relative to it) that `paths` name. A path names the place
// it leads to under `outputs`, or under any folder of the same name elsewhere: a data folder that
// moved (a home restored under another user, another XDG_DATA_HOME) still names its copies.
QSet<QString> namedPlaces(const QUrl &outputs, const QSet<QString> &paths);

// The files inside `outputs` (at any depth) that no path of `referenced` names (`namedPlaces`)
// and no text of `mentions` mentions (their copy's folder, or a file's own name, appears in it);
// working files of writes in progress (names starting with ".vesk-") are not listed.
QStringList unreferencedCopies(const QUrl &outputs, const QSet<QString> &referenced,
                               const std::vector<QByteArray> &mentions = {});

// Removes each of `paths` that lies inside `outputs`, then its folder when that is left empty
// (never `outputs` itself). Files that are already gone are passed over.
void removeCopies(const QUrl &outputs, const QStringList &paths);

// The chunks as a pretty-printed JSON array of {"index", "text"} objects, with "context" where
// the result holds one for that position.
QByteArray chunksJson(const OpResult::Chunk &chunk);

// The personal data found in the file called `filename`, as Markdown: a heading, then one line
// per finding and the number of faces, or "None found.".
QByteArray personalDataList(const QString &filename, const OpResult::PiiDetect &found);

// Whether the item has a done operation whose result gives a file.
bool hasResultFiles(const BatchItem &item);

// Writes the result files of the item's done operations, in operation order, into `folder`
// (created when missing) and gives their URLs in the order written; empty when nothing is done.
// Stops at the first file that cannot be written and throws WriteError.
QList<QUrl> write(const BatchItem &item, const QUrl &folder);

} // namespace OutputWriter
