#include "Platform/DocumentText.h"

#include "Base/Files.h"
#include "Platform/ReadingBudget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <optional>
#include <QStringDecoder>

#include <algorithm>

#include <fcntl.h>

namespace DocumentText {

// Named, so that these meet no other reader's helpers.
namespace WholeFiles {

// Old Word documents are converted by a separate program; one that does not finish in this
// time is stopped.
constexpr int legacyWordTimeoutMs = 120'000;
constexpr qint64 maxDocumentSize = maxMarkupFileSize;
constexpr qint64 maxPlainTextSize = maxPlainTextFileSize;

// What the readers hold besides the bytes and the text of a file: their parsers and buffers.
constexpr qint64 readerOverhead = 16 * ReadingBudget::MiB;

// The file's size for the share of the reading budget its reading takes; 0 when it cannot be
// told (the reader then says why it cannot read the file).
qint64 sizeOf(const QString &path)
{
    // Opened, not asked by name: a reader's document is handed over under its name.
    try {
        return Files::RegularFile::open(path).size();
    } catch (const Files::FileError &) {
        return 0;
    }
}

// The shares of the documents' reading budget, by reader, for a file of `size` bytes: what the
// reader holds at its peak. A text is two bytes a character, with as much again while it grows.
ReadingBudget::Share plainTextShare(qint64 size)
{
    const qint64 bytes = std::min(size, maxPlainTextSize);
    return ReadingBudget::documents().take(readerOverhead + bytes + 2 * bytes);
}

ReadingBudget::Share rtfShare(qint64 size)
{
    const qint64 bytes = std::min(size, maxDocumentSize);
    return ReadingBudget::documents().take(readerOverhead + bytes + 4 * std::min<qint64>(bytes, maxTextLength));
}

ReadingBudget::Share htmlShare(qint64 size)
{
    // Both the page's own text and the whole page's are kept while it is read.
    const qint64 bytes = std::min(size, maxDocumentSize);
    return ReadingBudget::documents().take(readerOverhead + std::min(4 * maxHtmlMarkupLength, 4 * bytes)
                                           + 8 * std::min<qint64>(bytes, maxTextLength));
}

ReadingBudget::Share legacyWordShare(qint64 size)
{
    // The converter's text, two bytes a character with as much again while it grows: a Word
    // document holds at most a character for each of its bytes.
    return ReadingBudget::documents().take(readerOverhead + 4 * std::min<qint64>(size, maxTextLength));
}

// The file at `path`, opened as a regular file; its failures as the reader's.
Files::RegularFile openRegular(const QString &path)
{
    try {
        return Files::RegularFile::open(path);
    } catch (const Files::FileError &error) {
        throw DocumentReadError(error.description());
    }
}

QByteArray readWhole(const QString &path)
{
    try {
        return Files::readAll(path, maxDocumentSize);
    } catch (const Files::FileError &error) {
        throw DocumentReadError(error.description());
    }
}

} // namespace WholeFiles

QString readUtf8File(const QString &path)
{
    return readUtf8File(Files::RegularFile::open(path));
}

QString readUtf8File(const Files::RegularFile &file)
{
    const QString &path = file.path();
    const ReadingBudget::Share share = WholeFiles::plainTextShare(file.size());
    const QByteArray bytes = file.readAll(WholeFiles::maxPlainTextSize);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw Files::FileError(QStringLiteral("The file \u201C%1\u201D couldn\u2019t be opened using text encoding Unicode (UTF-8).")
                                   .arg(QFileInfo(path).fileName()));
    }
    if (text.size() > maxTextLength)
        throw Files::FileError(QStringLiteral("The document is too large to be read."));
    return text;
}

QString readRichDocument(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("docx"))
        return wordText(path);
    if (extension == QLatin1String("pptx"))
        return slidesText(path);
    if (extension == QLatin1String("odt"))
        return openDocumentText(path);
    if (extension == QLatin1String("html") || extension == QLatin1String("htm")) {
        const Files::RegularFile page = WholeFiles::openRegular(path);
        const ReadingBudget::Share share = WholeFiles::htmlShare(page.size());
        return htmlText(page, WholeFiles::maxDocumentSize);
    }
    if (extension == QLatin1String("rtf")) {
        const ReadingBudget::Share share = WholeFiles::rtfShare(WholeFiles::sizeOf(path));
        return rtfText(WholeFiles::readWhole(path));
    }
    if (extension == QLatin1String("rtfd")) {
        // A folder: the text lies in "TXT.rtf", pictures beside it.
        if (!QFileInfo(path).isDir())
            throw DocumentReadError(QStringLiteral("The file couldn\u2019t be opened because it isn\u2019t in the correct format."));
        const QString text = QDir(path).filePath(QStringLiteral("TXT.rtf"));
        const ReadingBudget::Share share = WholeFiles::rtfShare(WholeFiles::sizeOf(text));
        return rtfText(WholeFiles::readWhole(text));
    }
    if (extension == QLatin1String("doc"))
        return legacyWordText(path);
    throw DocumentReadError(QStringLiteral("The file couldn\u2019t be opened because it isn\u2019t in the correct format."));
}

namespace {
LegacyWordConverter legacyWordConverter = nullptr;

QString convertedText(const LegacyWordConversion &conversion)
{
    switch (conversion.outcome) {
    case LegacyWordConversion::Outcome::converted:
        return conversion.text;
    case LegacyWordConversion::Outcome::missing:
        throw DocumentReadError(QStringLiteral("Word documents can\u2019t be read: the program antiword is missing."));
    case LegacyWordConversion::Outcome::tooLarge:
        throw DocumentReadError(QStringLiteral("The document is too large to be read."));
    case LegacyWordConversion::Outcome::overtime:
        throw DocumentReadError(QStringLiteral("The Word document couldn\u2019t be converted in time."));
    case LegacyWordConversion::Outcome::failed:
        break;
    }
    throw DocumentReadError(QStringLiteral("The file couldn\u2019t be opened because it isn\u2019t in the correct format."));
}
} // namespace

void setLegacyWordConverter(LegacyWordConverter converter)
{
    legacyWordConverter = converter;
}

QString legacyWordText(const QString &docPath)
{
    // The converter reads the file this process opened and checked, through the descriptor it
    // inherits: whatever is put at the name meanwhile is never what it reads.
    std::optional<Files::RegularFile> opened;
    try {
        opened.emplace(Files::RegularFile::open(docPath));
    } catch (const Files::FileMissing &) {
        throw DocumentReadError(QStringLiteral("The file \u201C%1\u201D couldn\u2019t be opened because there is no such file.")
                                    .arg(QFileInfo(docPath).fileName()));
    } catch (const Files::FileError &error) {
        throw DocumentReadError(error.description());
    }
    const Files::RegularFile &document = *opened;
    const ReadingBudget::Share share = WholeFiles::legacyWordShare(document.size());
    if (legacyWordConverter)
        return convertedText(legacyWordConverter(document, WholeFiles::legacyWordTimeoutMs));
    const int descriptor = document.descriptor();
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // Its complaints about a damaged file are not kept: they could be as long as it likes.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([descriptor] { ::fcntl(descriptor, F_SETFD, 0); });
    // An argument list, never a shell; "--" ends the options, whatever the name looks like.
    // UTF-8 output, and no wrapping: a paragraph stays on one line.
    process.start(QStringLiteral("antiword"),
                  {QStringLiteral("-m"), QStringLiteral("UTF-8.txt"), QStringLiteral("-w"), QStringLiteral("0"),
                   QStringLiteral("--"), document.reopenPath()});
    if (!process.waitForStarted())
        throw DocumentReadError(QStringLiteral("Word documents can\u2019t be read: the program antiword is missing."));
    const auto stop = [&process] {
        process.kill();
        process.waitForFinished();
    };
    // The text is decoded as it comes and measured against the ceiling: past it the converter is
    // stopped and the document refused, whatever it would still write.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text;
    const auto take = [&] {
        text += decoder.decode(process.readAllStandardOutput());
        if (text.size() > maxTextLength) {
            stop();
            throw DocumentReadError(QStringLiteral("The document is too large to be read."));
        }
    };
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = WholeFiles::legacyWordTimeoutMs - timer.elapsed();
        if (left <= 0) {
            stop();
            throw DocumentReadError(QStringLiteral("The Word document couldn\u2019t be converted in time."));
        }
        if (!process.waitForReadyRead(int(std::min<qint64>(left, 1000))))
            process.waitForFinished(int(std::min<qint64>(left, 100)));
        take();
    }
    take();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw DocumentReadError(QStringLiteral("The file couldn\u2019t be opened because it isn\u2019t in the correct format."));
    text += decoder.decode(QByteArrayView());
    return text;
}

} // namespace DocumentText
