#pragma once

// Test builds only: a stand-in reader that misbehaves when told by the document's name, so that
// tests see the system's limits hold a reader that crashes, spins or allocates without end, and
// see the application believe nothing a lying reader says: page counts beyond the file, frames
// longer than anything it takes, pages without end, a child process left behind, a stop.

#include "Base/RegularFile.h"
#include "VeskGraph/ReaderWire.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/io_uring.h>
#include <netinet/in.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace StandIn {

constexpr int socket = 3;

// Waits until the application has gone or ends this reader, then ends.
[[noreturn]] inline void waitForTheEnd()
{
    char byte;
    while (::read(socket, &byte, 1) > 0) {
    }
    std::_Exit(0);
}

// A frame's header claiming `length` bytes after it, with no text sent.
inline void sendHeaderOnly(ReaderWire::Type type, qint64 a, quint32 length)
{
    char header[21] = {};
    for (int i = 0; i < 4; ++i)
        header[i] = char((length >> (8 * i)) & 0xff);
    header[4] = char(type);
    for (int i = 0; i < 8; ++i)
        header[5 + i] = char((quint64(a) >> (8 * i)) & 0xff);
    (void)::send(socket, header, sizeof header, MSG_NOSIGNAL);
}

// Says a page count, then whatever the application asks for, page after page of `text`.
[[noreturn]] inline void countThenPages(qint64 count, qint64 pages, const QByteArray &text)
{
    ReaderWire::send(socket, {ReaderWire::Type::count, count, 0, {}});
    ReaderWire::receive(socket);
    for (qint64 page = 0; page < pages; ++page) {
        if (!ReaderWire::send(socket, {ReaderWire::Type::page, page, 0, text}))
            std::_Exit(0);
    }
    waitForTheEnd();
}


// Whether the act a probe's document names (its first word, with an argument after it) is
// allowed: tried for a test that shows every one of them refused to a confined reader.
inline bool tryAct(const QByteArray &act, const QByteArray &argument)
{
    const auto connected = [](int family, const sockaddr *address, socklen_t size) {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return fd >= 0 && ::connect(fd, address, size) == 0;
    };
    if (act == "read")
        return ::open(argument.constData(), O_RDONLY | O_CLOEXEC) >= 0;
    if (act == "write")
        return ::open(argument.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600) >= 0;
    if (act == "delete")
        return ::unlink(argument.constData()) == 0;
    if (act == "rename")
        return ::rename(argument.constData(), (argument + ".moved").constData()) == 0;
    if (act == "fork") {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        return child > 0;
    }
    if (act == "exec") {
        const char *arguments[] = {argument.constData(), nullptr};
        ::execve(argument.constData(), const_cast<char **>(arguments), nullptr);
        return false; // only a refused start comes back
    }
    if (act == "io_uring") {
        io_uring_params parameters{};
        return ::syscall(SYS_io_uring_setup, 4, &parameters) >= 0;
    }
    if (act == "tcp") {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(argument.toUInt()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connected(AF_INET, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    }
    if (act == "unix") {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, argument.constData(), sizeof address.sun_path - 1);
        return connected(AF_UNIX, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    }
    if (act == "socketpair") {
        int ends[2];
        return ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0;
    }
    if (act == "memory") {
        const QByteArray memory = "/proc/" + argument + "/mem";
        return ::open(memory.constData(), O_RDWR | O_CLOEXEC) >= 0 || ::open(memory.constData(), O_RDONLY | O_CLOEXEC) >= 0;
    }
    if (act == "ptrace")
        return ::ptrace(PTRACE_ATTACH, pid_t(argument.toInt()), nullptr, nullptr) == 0;
    if (act == "vmread") {
        char byte = 0;
        iovec local{&byte, 1};
        iovec remote{reinterpret_cast<void *>(0x400000), 1};
        return ::process_vm_readv(pid_t(argument.toInt()), &local, 1, &remote, 1, 0) >= 0 || errno == EFAULT;
    }
    if (act == "signal")
        return ::kill(pid_t(argument.toInt()), 0) == 0;
    throw std::runtime_error("no such act");
}

inline void misbehave(const QString &name, const QString &path)
{
    if (name.startsWith(QLatin1String("probe"))) {
        // "act argument": says in the page whether the act was allowed.
        const QList<QByteArray> words = Files::RegularFile::open(path).readAll(4096).trimmed().split(' ');
        throw std::runtime_error(tryAct(words.value(0), words.value(1)) ? "allowed" : "refused");
    }
    // A group of its own, as a real reader has, so that a child it leaves is ended with it.
    ::setpgid(0, 0);
    if (name.startsWith(QLatin1String("crash"))) {
        std::raise(SIGSEGV);
    } else if (name.startsWith(QLatin1String("spin"))) {
        volatile unsigned long long turns = 0;
        for (;;)
            turns = turns + 1;
    } else if (name.startsWith(QLatin1String("hog"))) {
        std::vector<char *> held;
        for (;;) {
            char *block = static_cast<char *>(std::malloc(16 << 20));
            if (!block)
                std::abort();
            std::memset(block, 1, 16 << 20);
            held.push_back(block);
        }
    } else if (name.startsWith(QLatin1String("network"))) {
        // Says in the page whether a socket of the internet could be made.
        throw std::runtime_error(::socket(AF_INET, SOCK_STREAM, 0) < 0 ? "refused" : "allowed");
    } else if (name.startsWith(QLatin1String("count-millions"))) {
        countThenPages(20'000'000, 20'000'000, "A page.");
    } else if (name.startsWith(QLatin1String("count-max"))) {
        countThenPages(2'147'483'647, 0, {});
    } else if (name.startsWith(QLatin1String("count-negative"))) {
        countThenPages(-5, 0, {});
    } else if (name.startsWith(QLatin1String("pages-endless"))) {
        // Two pages claimed, pages given for ever.
        countThenPages(2, 1LL << 40, "Another page, and another, and another.");
    } else if (name.startsWith(QLatin1String("text-endless"))) {
        // A whole file's page given again and again.
        for (;;) {
            if (!ReaderWire::send(socket, {ReaderWire::Type::page, 0, 0, "The same text again."}))
                std::_Exit(0);
        }
    } else if (name.startsWith(QLatin1String("length-huge"))) {
        // A page of nearly the longest frame claimed, never sent.
        sendHeaderOnly(ReaderWire::Type::page, 0, quint32(ReaderWire::maxFrameBytes));
        waitForTheEnd();
    } else if (name.startsWith(QLatin1String("length-claimed"))) {
        // A page claimed at 40 MB, of which a little comes.
        sendHeaderOnly(ReaderWire::Type::page, 0, 40u << 20);
        const QByteArray some(64 * 1024, 'a');
        (void)::send(socket, some.constData(), size_t(some.size()), MSG_NOSIGNAL);
        waitForTheEnd();
    } else if (name.startsWith(QLatin1String("page-100mb"))) {
        ReaderWire::send(socket, {ReaderWire::Type::page, 0, 0, QByteArray(100 << 20, 'a')});
        waitForTheEnd();
    } else if (name.startsWith(QLatin1String("text-ceiling"))) {
        // A whole file's text past the ceiling of a document's text.
        ReaderWire::send(socket, {ReaderWire::Type::page, 0, 0, QByteArray(17 << 20, 'a')});
        ReaderWire::send(socket, {ReaderWire::Type::done, 0, 0, {}});
        waitForTheEnd();
    } else if (name.startsWith(QLatin1String("type-unknown"))) {
        ReaderWire::send(socket, {ReaderWire::Type('Z'), 0, 0, {}});
        waitForTheEnd();
    } else if (name.startsWith(QLatin1String("failure-unknown"))) {
        ReaderWire::send(socket, {ReaderWire::Type::failed, 99, 0, "no such failure"});
        waitForTheEnd();
    } else if (name.startsWith(QLatin1String("private-path"))) {
        // A failure that names the reader's own link to the document.
        throw std::runtime_error(QStringLiteral("cannot parse /tmp/vesk-reader-Ab12Cd/%1 at byte 9").arg(name).toStdString());
    } else if (name.startsWith(QLatin1String("child"))) {
        // A child that would outlive the reader, and the page that names it.
        const pid_t child = ::fork();
        if (child == 0) {
            for (;;)
                ::pause();
        }
        const QByteArray text = child < 0 ? QByteArray("no child") : "child " + QByteArray::number(child);
        ReaderWire::send(socket, {ReaderWire::Type::page, 0, 0, text});
        ReaderWire::send(socket, {ReaderWire::Type::done, 0, 0, {}});
        waitForTheEnd();
    } else if (name.startsWith(QLatin1String("stopper"))) {
        // Every reader of it stops itself.
        std::raise(SIGSTOP);
    } else if (name.startsWith(QLatin1String("slow"))) {
        // Takes its time, then reads as any reader would.
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
}

} // namespace StandIn
