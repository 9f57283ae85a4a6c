#include "VeskGraph/ReaderWire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ReaderWire {

namespace {

constexpr qsizetype headerBytes = 4 + 1 + 8 + 8;

void putNumber(char *at, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = char((value >> (8 * i)) & 0xff);
}

quint64 number(const char *at, int bytes)
{
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= quint64(quint8(at[i])) << (8 * i);
    return value;
}

// Waits until `socket` can be read or the deadline passes; false on the deadline.
bool waitReadable(int socket, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            timeout = int(std::min<qint64>(left.count() + 1, 60'000));
        }
        pollfd entry{socket, POLLIN, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return true; // the read below reports the failure
    }
}

} // namespace

bool send(int socket, const Frame &frame, int descriptor)
{
    QByteArray bytes(headerBytes, Qt::Uninitialized);
    putNumber(bytes.data(), quint64(1 + 8 + 8 + frame.text.size()), 4);
    bytes[4] = char(frame.type);
    putNumber(bytes.data() + 5, quint64(frame.a), 8);
    putNumber(bytes.data() + 13, quint64(frame.b), 8);
    bytes += frame.text;
    qsizetype sent = 0;
    bool withDescriptor = descriptor >= 0;
    while (sent < bytes.size()) {
        iovec part{bytes.data() + sent, size_t(bytes.size() - sent)};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        if (withDescriptor) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr *header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
        }
        const ssize_t written = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        withDescriptor = false;
        sent += written;
    }
    return true;
}

namespace {

bool knownType(char type)
{
    switch (Type(type)) {
    case Type::open:
    case Type::range:
    case Type::count:
    case Type::page:
    case Type::leftOut:
    case Type::done:
    case Type::failed:
        return true;
    }
    return false;
}

} // namespace

Received receive(int socket, std::optional<std::chrono::steady_clock::time_point> deadline, qint64 maxText)
{
    Received received;
    QByteArray header(headerBytes, Qt::Uninitialized);
    QByteArray body;
    qsizetype have = 0;
    qsizetype want = headerBytes;
    qsizetype bodyLength = 0;
    bool inBody = false;
    for (;;) {
        if (inBody && body.size() < have - headerBytes + 1) {
            // The text grows as its bytes come (at most twice what came), never at once to the
            // length its header claims.
            const qint64 grown = std::max<qint64>(qint64(body.size()) + growthStepBytes, 2 * qint64(body.size()));
            body.resize(qsizetype(std::min<qint64>(bodyLength, grown)));
        }
        if (!waitReadable(socket, deadline)) {
            received.status = Received::Status::timedOut;
            break;
        }
        char *into = inBody ? body.data() + (have - headerBytes) : header.data() + have;
        const qsizetype room = inBody ? headerBytes + body.size() - have : want - have;
        iovec part{into, size_t(room)};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR)
            continue;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); got >= 0 && c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
                if (received.descriptor >= 0)
                    ::close(received.descriptor);
                received.descriptor = fd;
            }
        }
        if (got <= 0) {
            received.status = got == 0 && have == 0 ? Received::Status::closed : Received::Status::broken;
            break;
        }
        have += got;
        if (have < want)
            continue;
        if (!inBody) {
            const qint64 length = qint64(number(header.data(), 4));
            const qint64 most = Type(header[4]) == Type::page ? maxText : std::min(maxText, maxShortText);
            if (length < 17 || length > maxFrameBytes || length - 17 > most || !knownType(header[4])) {
                received.status = Received::Status::broken;
                break;
            }
            received.frame.type = Type(header[4]);
            received.frame.a = qint64(number(header.data() + 5, 8));
            received.frame.b = qint64(number(header.data() + 13, 8));
            bodyLength = qsizetype(length - 17);
            want = headerBytes + bodyLength;
            inBody = true;
            if (have < want)
                continue;
        }
        received.frame.text = std::move(body);
        received.status = Received::Status::frame;
        return received;
    }
    if (received.descriptor >= 0) {
        ::close(received.descriptor);
        received.descriptor = -1;
    }
    return received;
}

} // namespace ReaderWire
