// vesk-reader: reads untrusted documents for the ponds, one at a time, in a process the system
// holds to its limits. The application starts it with its socket as descriptor 3, the memory it
// may take and a private folder; it hands over each document's opened descriptor and gets the
// pages back as they are read (VeskGraph/ReaderWire.h). It never opens a document's path.

#include "Confinement.h"
#include "WordConverter.h"

#include "Base/Files.h"
#include "Platform/TextRecognizer.h"
#include "VeskGraph/DocumentParser.h"
#include "VeskGraph/DocumentReading.h"
#include "VeskGraph/ReaderWire.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <mutex>
#include <optional>

#include <cerrno>
#include <csignal>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef VESK_READER_STANDIN
#include "StandIn.h"
#endif

namespace {

constexpr int socketDescriptor = 3;
std::mutex sending;

bool send(const ReaderWire::Frame &frame)
{
    const std::lock_guard lock(sending);
    return ReaderWire::send(socketDescriptor, frame);
}

void pageOverdue(int page)
{
    // The reading thread may be writing a frame: the lock waits for its end.
    const std::lock_guard lock(sending);
    ReaderWire::send(socketDescriptor, {ReaderWire::Type::leftOut, page, 0, {}});
}

bool sendFailure(ReaderWire::FailureKind kind, const QString &text)
{
    return send({ReaderWire::Type::failed, qint64(kind), 0, text.toUtf8()});
}

// The name the document is read under in the reader's folder (nothing is made there): the
// readers that choose by the name's extension, and the sentences that name the file, see its own
// name while only the descriptor is read. A confined reader may open no document by its name, so
// the name is handed over (Files::RegularFile::handOver); the readers that open a name of their
// own (pictures, Word documents) are given an anonymous copy, which it may open again.
QString nameFor(const QString &folder, const QString &name, const QString &extension)
{
    QString own = name;
    if (own.isEmpty() || own.contains(QLatin1Char('/')) || own == QLatin1String(".") || own == QLatin1String(".."))
        own = QStringLiteral("document.") + extension;
    return QDir(folder).filePath(own);
}

// The largest picture or Word document copied: far above any real one, and the copy's memory
// stays bounded (it is the machine's, not counted in the reader's address space).
constexpr off_t maxCopiedSize = 256LL * 1024 * 1024;

// An anonymous file holding the bytes of `descriptor`; -1 when it could not be made, -2 when the
// file is larger than maxCopiedSize.
int anonymousCopy(int descriptor)
{
    struct stat info;
    if (::fstat(descriptor, &info) == 0 && info.st_size > maxCopiedSize)
        return -2;
    const int copy = ::memfd_create("document", MFD_CLOEXEC);
    if (copy < 0)
        return -1;
    for (off_t offset = 0;;) {
        const ssize_t sent = ::sendfile(copy, descriptor, &offset, 1 << 24);
        if (sent == 0)
            return copy;
        if ((sent < 0 && errno != EINTR) || offset > maxCopiedSize) {
            ::close(copy);
            // One that grew past the ceiling while it was copied is refused alike.
            return sent < 0 ? -1 : -2;
        }
    }
}

// The pages of a PDF: its count, then the range the application asks for, page by page under
// the watch of each page's time.
bool readPdf(const QString &path, std::chrono::milliseconds pageTime)
{
    DocumentReading::PdfPages pages(path, TesseractRecognizer::shared());
    if (!send({ReaderWire::Type::count, pages.count(), 0, {}}))
        return false;
    // Runs of pages, each ended by `done`, until an empty range.
    for (;;) {
        const ReaderWire::Received range = ReaderWire::receive(socketDescriptor);
        if (range.status != ReaderWire::Received::Status::frame || range.frame.type != ReaderWire::Type::range)
            return false;
        if (range.frame.b <= range.frame.a)
            return true;
        for (qint64 index = std::max<qint64>(0, range.frame.a); index < std::min<qint64>(range.frame.b, pages.count()); ++index) {
            Confinement::watchPage(int(index), pageTime);
            const QString text = pages.page(int(index));
            Confinement::endWatch();
            if (!send({ReaderWire::Type::page, index, 0, text.toUtf8()}))
                return false;
        }
        if (!send({ReaderWire::Type::done, 0, 0, {}}))
            return false;
    }
}

// Reads the document the frame brought; false when the application is gone.
bool readDocument(const QString &folder, const ReaderWire::Received &request)
{
    const QList<QByteArray> parts = request.frame.text.split('\n');
    const QString extension = QString::fromUtf8(parts.value(0));
    const QString name = QString::fromUtf8(parts.value(1));
    Confinement::limitDocumentTime(std::chrono::seconds(std::max<qint64>(1, request.frame.b)));
    const QString path = nameFor(folder, name, extension);
    const DocumentReading::Kind kind = DocumentReading::kindOf(extension);
    const int copy = kind == DocumentReading::Kind::picture || extension == QLatin1String("doc") ? anonymousCopy(request.descriptor) : -1;
    Files::RegularFile::handOver(path, copy >= 0 ? copy : request.descriptor);
    bool goesOn = true;
    try {
        // Refused as a document past the reader's memory is.
        if (copy == -2)
            throw std::bad_alloc();
#ifdef VESK_READER_STANDIN
        StandIn::misbehave(name, path);
#endif
        if (kind == DocumentReading::Kind::pdf) {
            goesOn = readPdf(path, std::chrono::milliseconds(std::max<qint64>(1, request.frame.a)));
        } else {
            const QString text = DocumentReading::readWhole(path, extension, *TesseractRecognizer::shared());
            goesOn = send({ReaderWire::Type::page, 0, 0, text.toUtf8()}) && send({ReaderWire::Type::done, 0, 0, {}});
        }
    } catch (const ParseError &error) {
        const auto kind = error.kind() == ParseError::Kind::unsupported ? ReaderWire::FailureKind::unsupported
            : error.kind() == ParseError::Kind::empty                  ? ReaderWire::FailureKind::empty
                                                                       : ReaderWire::FailureKind::unreadable;
        goesOn = sendFailure(kind, error.payload());
    } catch (const Files::FileError &error) {
        goesOn = sendFailure(ReaderWire::FailureKind::file, error.description());
    } catch (const TextRecognitionError &error) {
        goesOn = sendFailure(ReaderWire::FailureKind::recognition, error.description());
    } catch (const Error &error) {
        goesOn = sendFailure(ReaderWire::FailureKind::other, error.description());
    } catch (const std::bad_alloc &) {
        goesOn = sendFailure(ReaderWire::FailureKind::unreadable, DocumentReading::tooLargeSentence());
    } catch (const std::exception &error) {
        goesOn = sendFailure(ReaderWire::FailureKind::other, QString::fromLocal8Bit(error.what()));
    }
    Files::RegularFile::handOver(QString(), -1);
    if (copy >= 0)
        ::close(copy);
    ::close(request.descriptor);
    return goesOn;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("vesk-reader is started by File Veskaroon.\n", stderr);
        return 2;
    }
    const long long memory = std::atoll(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    // A reader whose limits cannot be set reads nothing; one whose application is gone ends.
    if (!Confinement::endWithParent(pid_t(std::atoll(argv[3]))))
        return 3;
    const int converter = WordConverter::start(folder);
    if (memory <= 0 || !Confinement::confine(socketDescriptor, converter, memory, folder))
        return 3;
    WordConverter::use(converter);
    Confinement::startWatch(&pageOverdue);
    for (;;) {
        const ReaderWire::Received request = ReaderWire::receive(socketDescriptor);
        if (request.status == ReaderWire::Received::Status::closed)
            return 0;
        if (request.status != ReaderWire::Received::Status::frame || request.frame.type != ReaderWire::Type::open
            || request.descriptor < 0)
            return 1;
        if (!readDocument(folder, request))
            return 0;
    }
}
