#include "WordConverter.h"

#include "Confinement.h"
#include "Filter.h"

#include "Base/RegularFile.h"
#include "Platform/DocumentText.h"
#include "VeskGraph/ReaderWire.h"

#include <QByteArray>
#include <QFile>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace WordConverter {

namespace {

int starterSocket = -1;
QByteArray program;

// The starter speaks the readers' wire: an opening frame with the document beside it (a = the
// seconds it may take) asks for a conversion; the answer is an opening frame with the read end of
// the converter's output beside it (or a failure), and once the converter has ended, a frame
// "done" whose a says how: 0 converted, 1 failed.
bool sendFrame(int socket, ReaderWire::Type type, qint64 a, int fd = -1)
{
    return ReaderWire::send(socket, {type, a, 0, {}}, fd);
}

// In the converter's child: antiword on `document`, its text into `output`, under the
// converter's filter; never returns.
[[noreturn]] void runConverter(int document, int output, int timeoutSeconds)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(output, 1);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, 0);
        // Its complaints about a damaged file are not kept: they could be as long as it likes.
        ::dup2(nothing, 2);
    }
    ::fcntl(document, F_SETFD, 0);
    const rlimit time{rlim_t(timeoutSeconds), rlim_t(timeoutSeconds)};
    ::setrlimit(RLIMIT_CPU, &time);
    if (!Filter::install(Filter::Kind::converter))
        ::_exit(126);
    const QByteArray name = "/proc/self/fd/" + QByteArray::number(document);
    // An argument list, never a shell; "--" ends the options. UTF-8 output, and no wrapping: a
    // paragraph stays on one line.
    const char *arguments[] = {program.constData(), "-m", "UTF-8.txt", "-w", "0", "--", name.constData(), nullptr};
    ::execve(program.constData(), const_cast<char **>(arguments), environ);
    ::_exit(127);
}

// The starter's loop: for each document received, antiword in a child, the read end of its
// output sent back, then how it ended ('0' converted, '1' failed).
[[noreturn]] void serve(int socket)
{
    for (;;) {
        const ReaderWire::Received request = ReaderWire::receive(socket);
        if (request.status != ReaderWire::Received::Status::frame)
            ::_exit(0);
        const int document = request.descriptor;
        if (document < 0 || request.frame.type != ReaderWire::Type::open) {
            if (document >= 0)
                ::close(document);
            continue;
        }
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(document);
            sendFrame(socket, ReaderWire::Type::failed, 0);
            continue;
        }
        const pid_t child = ::fork();
        if (child == 0)
            runConverter(document, output[1], int(std::clamp<qint64>(request.frame.a, 1, 600)));
        ::close(output[1]);
        ::close(document);
        if (child < 0) {
            ::close(output[0]);
            sendFrame(socket, ReaderWire::Type::failed, 0);
            continue;
        }
        sendFrame(socket, ReaderWire::Type::open, 0, output[0]);
        ::close(output[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        sendFrame(socket, ReaderWire::Type::done, WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
    }
}

// The starter's own confinement: as a reader's, but it may start antiword and wait for it.
bool confineStarter(const QString &folder, int socket)
{
    ::syscall(SYS_close_range, 3, socket - 1, 0);
    ::syscall(SYS_close_range, socket + 1, ~0U, 0);
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    const int abi = Confinement::landlockAbi();
    if (abi > 0 && !Confinement::restrictFiles(abi, folder, QFile::decodeName(program)))
        return false;
    return Filter::install(Filter::Kind::starter);
}

// Statuses of conversions given up before their end, still to be read from the starter.
int unread = 0;

// The starter's next frame, its descriptor closed.
ReaderWire::Received nextFrame()
{
    ReaderWire::Received received = ReaderWire::receive(starterSocket);
    if (received.descriptor >= 0 && received.frame.type != ReaderWire::Type::open) {
        ::close(received.descriptor);
        received.descriptor = -1;
    }
    return received;
}

DocumentText::LegacyWordConversion convert(const Files::RegularFile &document, int timeoutMs)
{
    using Outcome = DocumentText::LegacyWordConversion::Outcome;
    DocumentText::LegacyWordConversion result;
    if (starterSocket < 0 || !sendFrame(starterSocket, ReaderWire::Type::open, std::max(1, timeoutMs / 1000), document.descriptor())) {
        result.outcome = Outcome::missing;
        return result;
    }
    // The starter waits for each converter's end before the next request: the ends of those given
    // up come first.
    for (; unread > 0; --unread) {
        if (nextFrame().status != ReaderWire::Received::Status::frame)
            break;
    }
    const ReaderWire::Received reply = nextFrame();
    const int output = reply.descriptor;
    if (reply.status != ReaderWire::Received::Status::frame || reply.frame.type != ReaderWire::Type::open || output < 0) {
        if (output >= 0)
            ::close(output);
        result.outcome = reply.frame.type == ReaderWire::Type::failed ? Outcome::failed : Outcome::missing;
        return result;
    }
    // The text is decoded as it comes and measured against the ceiling: past it, or past the
    // time, the output is closed (the converter ends on its next write, or at its processor time).
    QStringDecoder decoder(QStringDecoder::Utf8);
    QElapsedTimer timer;
    timer.start();
    char buffer[64 * 1024];
    result.outcome = Outcome::converted;
    for (;;) {
        const qint64 left = timeoutMs - timer.elapsed();
        pollfd ready{output, POLLIN, 0};
        if (left <= 0 || ::poll(&ready, 1, int(left)) == 0) {
            result.outcome = Outcome::overtime;
            break;
        }
        const ssize_t got = ::read(output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.text += decoder.decode(QByteArrayView(buffer, got));
        if (result.text.size() > DocumentText::maxTextLength) {
            result.outcome = Outcome::tooLarge;
            break;
        }
    }
    ::close(output);
    if (result.outcome != Outcome::converted) {
        ++unread;
        result.text.clear();
        return result;
    }
    result.text += decoder.decode(QByteArrayView());
    const ReaderWire::Received end = nextFrame();
    if (end.status != ReaderWire::Received::Status::frame || end.frame.type != ReaderWire::Type::done || end.frame.a != 0)
        result.outcome = Outcome::failed;
    return result;
}

} // namespace

int start(const QString &folder)
{
    program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("antiword")));
    if (program.isEmpty())
        return -1;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    const pid_t reader = ::getpid();
    const pid_t starter = ::fork();
    if (starter < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return -1;
    }
    if (starter == 0) {
        ::close(ends[0]);
        // It ends with the reader, which it serves.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != reader)
            ::_exit(0);
        if (!confineStarter(folder, ends[1]))
            ::_exit(3);
        serve(ends[1]);
    }
    ::close(ends[1]);
    return ends[0];
}

void use(int socket)
{
    starterSocket = socket;
    DocumentText::setLegacyWordConverter(&convert);
}

} // namespace WordConverter
