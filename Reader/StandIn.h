#pragma once

// Test builds only: a stand-in reader that misbehaves when told by the document's name, so that
// tests see the system's limits hold a reader that crashes, spins or allocates without end.

#include "Base/RegularFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <stdexcept>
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
    }
}

} // namespace StandIn
