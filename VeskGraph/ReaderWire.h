#pragma once

// The frames the application and a reader process exchange over their socket: a type, two
// numbers and a text, length first. A document's descriptor travels beside its opening frame
// (SCM_RIGHTS). Blocking calls; each end uses its socket from one thread at a time.

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace ReaderWire {

// What a frame says.
enum class Type : char {
    // application → reader
    open = 'O',  // the document beside it: a = the page's processor time in ms, b = the document's in s; text: "<extension>\n<name>"
    range = 'R', // read PDF pages [a, b), then wait for the next range; an empty one ends the document
    // reader → application
    count = 'C',   // the PDF's page count in a; the reader then waits for a range
    page = 'P',    // page a's text (UTF-8); a whole file's single page is page 0
    leftOut = 'L', // page a passed its time; the reader ends
    done = 'D',    // every page of the range asked for was given
    failed = 'E',  // the document cannot be read: a = FailureKind, text = payload or sentence
};

enum class FailureKind : qint64 { unsupported = 1, unreadable = 2, empty = 3, file = 4, recognition = 5, other = 6 };

struct Frame {
    Type type = Type::done;
    qint64 a = 0;
    qint64 b = 0;
    QByteArray text;
};

// The largest frame either end accepts: a page's text far beyond any real one's. A receiver
// bounds each frame further by what it may hold at that point (receive's `maxText`).
constexpr qint64 maxFrameBytes = 96LL * 1024 * 1024;
// The most text a frame of any type but a page carries: a name, a sentence.
constexpr qint64 maxShortText = 64 * 1024;
// The most a frame's text is grown by before its bytes have come: a frame that claims a length
// takes memory only as its bytes arrive.
constexpr qint64 growthStepBytes = 1024 * 1024;

// Sends the frame whole, with `descriptor` beside it when it is 0 or more. False when the other
// end is gone. Never raises SIGPIPE.
bool send(int socket, const Frame &frame, int descriptor = -1);

// What came: a frame, the end of the stream, nothing before the deadline, or a broken frame.
struct Received {
    enum class Status { frame, closed, timedOut, broken } status = Status::closed;
    Frame frame;
    int descriptor = -1; // a descriptor that came beside the frame, to be closed by the taker
};

// Reads one frame, waiting until `deadline` (none: for ever). A frame whose text would pass
// `maxText` bytes (at most maxFrameBytes; maxShortText for every type but a page), or whose type is none of the above, is broken: it is
// refused from its header, before its text is taken in.
Received receive(int socket, std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt,
                 qint64 maxText = maxFrameBytes - 17);

} // namespace ReaderWire
