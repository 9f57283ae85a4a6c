// A reader taken over by a document may do nothing but read what it was handed: from inside a
// confined reader (the stand-in built from the reader's own sources, acting after it confined
// itself) every other act is refused, while the real reader still reads every kind of document.
// A reader's process group is killed whole, and a reader ends when its application does.

#include "Base/Files.h"
#include "DocumentFixtures.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/ReaderPool.h"
#include "VeskGraph/ReaderProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include <fcntl.h>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ReaderConfinementTest {

// A listening socket of this test: TCP on 127.0.0.1, or a local socket at a path. A connection
// to it succeeds at once (the kernel's backlog), with no one accepting.
class Listener {
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr *>(&address), size), 0);
        EXPECT_EQ(::listen(m_fd, 16), 0);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    explicit Listener(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", QFile::encodeName(path).constData());
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 16), 0);
    }
    ~Listener() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// An old Word document (Word 97) holding one paragraph of `text` (ASCII): a compound file of a
// header, one sector of its allocation table, one of its directory, and two streams of eight
// sectors each (at the size where no small-stream table is needed): "WordDocument" with the file
// information block and the text, "1Table" with the piece table, the sections and an empty
// style sheet.
QByteArray wordDocument(const QByteArray &text)
{
    const auto put16 = [](QByteArray &bytes, int at, quint16 value) { qToLittleEndian(value, bytes.data() + at); };
    const auto put32 = [](QByteArray &bytes, int at, quint32 value) { qToLittleEndian(value, bytes.data() + at); };
    constexpr quint32 end = 0xFFFFFFFE, none = 0xFFFFFFFF;
    constexpr int textAt = 0x400, sectionsAt = 0x100, stylesAt = 0x200;
    const quint32 length = quint32(text.size());
    QByteArray document(4096, '\0');
    QByteArray table(4096, '\0');
    put16(document, 0x00, 0xA5EC); // the block's mark, Word 97's version, the table stream "1Table"
    put16(document, 0x02, 0x00C1);
    put16(document, 0x0A, 0x0200);
    put32(document, 0x18, textAt);
    put32(document, 0x1C, textAt + length);
    put16(document, 0x20, 14);
    put16(document, 0x3E, 22);
    put32(document, 0x40, textAt + length);
    put32(document, 0x4C, length);
    put16(document, 0x98, 0x5D);
    document.replace(textAt, text.size(), text);
    // The piece table: one piece of 8-bit text from character 0 to the end.
    QByteArray pieces(21, '\0');
    pieces[0] = 2;
    put32(pieces, 1, 16);
    put32(pieces, 9, length);
    put32(pieces, 15, quint32(textAt * 2) | 0x40000000);
    table.replace(0, pieces.size(), pieces);
    put32(document, 0x1A2, 0);
    put32(document, 0x1A6, quint32(pieces.size()));
    // One section without properties, and a style sheet of no styles.
    QByteArray sections(20, '\0');
    put32(sections, 4, length);
    put32(sections, 10, none);
    table.replace(sectionsAt, sections.size(), sections);
    put32(document, 0xCA, sectionsAt);
    put32(document, 0xCE, quint32(sections.size()));
    QByteArray styles(20, '\0');
    for (const auto &[at, value] : {std::pair{0, 18}, {4, 10}, {6, 1}, {8, 0x5B}, {10, 15}})
        put16(styles, at, quint16(value));
    table.replace(stylesAt, styles.size(), styles);
    put32(document, 0xA2, stylesAt);
    put32(document, 0xA6, quint32(styles.size()));

    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    for (const auto &[at, value] : {std::pair{24, 0x3E}, {26, 3}, {28, 0xFFFE}, {30, 9}, {32, 6}})
        put16(header, at, quint16(value));
    for (const auto &[at, value] : {std::pair{44, 1u}, {48, 1u}, {56, 4096u}, {60, end}, {68, end}})
        put32(header, at, value);
    for (int i = 0; i < 109; ++i)
        put32(header, 76 + 4 * i, i == 0 ? 0 : none);
    QByteArray allocation(512, '\0');
    for (int sector = 0; sector < 128; ++sector) {
        quint32 next = none;
        if (sector == 0)
            next = 0xFFFFFFFD;
        else if (sector == 1 || sector == 9 || sector == 17)
            next = end;
        else if (sector < 17)
            next = quint32(sector + 1);
        put32(allocation, 4 * sector, next);
    }
    const auto entry = [&](const QString &name, char type, quint32 left, quint32 child, quint32 start, quint32 size) {
        QByteArray bytes(128, '\0');
        for (int i = 0; i < name.size(); ++i)
            put16(bytes, 2 * i, name.at(i).unicode());
        put16(bytes, 64, quint16(2 * name.size() + 2));
        bytes[66] = type;
        bytes[67] = 1;
        put32(bytes, 68, left);
        put32(bytes, 72, none);
        put32(bytes, 76, child);
        put32(bytes, 116, start);
        put32(bytes, 120, size);
        return bytes;
    };
    const QByteArray directory = entry(QStringLiteral("Root Entry"), 5, none, 1, end, 0)
        + entry(QStringLiteral("WordDocument"), 2, 2, none, 2, 4096) + entry(QStringLiteral("1Table"), 2, none, none, 10, 4096)
        + QByteArray(128, '\0');
    return header + allocation + directory + document + table;
}

class ReaderConfinement : public ::testing::Test {
protected:
    // What the stand-in says of `act`: "refused", "allowed", or what became of its reader.
    QString probe(const LocalParser &parser, const QByteArray &act)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("probe-%1.txt").arg(++m_probes));
        Files::writeAtomically(path, act);
        try {
            parser.parseNow(QUrl::fromLocalFile(path));
            return QStringLiteral("read");
        } catch (const Error &error) {
            return error.description().remove(QStringLiteral("Couldn't read it: "));
        }
    }
    QString home(const QString &name) const { return QDir(dir.filePath(QStringLiteral("home"))).filePath(name); }

    QTemporaryDir dir;
    int m_probes = 0;
};

ReaderPool::Limits limits()
{
    ReaderPool::Limits limits = ReaderPool::defaultLimits();
    limits.readers = 1;
    return limits;
}

// Each act a taken-over reader would try is refused: the user's files stay unread, unwritten and
// in place, no process or program is started, no ring, no socket of the internet or local one
// reaches this test's listeners, and the application's memory stays closed.
TEST_F(ReaderConfinement, EveryActButReadingIsRefused)
{
    ASSERT_TRUE(QDir().mkpath(home(QStringLiteral(".ssh"))));
    ASSERT_TRUE(QDir().mkpath(home(QStringLiteral("Documents"))));
    Files::writeAtomically(home(QStringLiteral(".ssh/id_rsa")), "-----BEGIN PRIVATE KEY-----");
    Files::writeAtomically(home(QStringLiteral("Documents/keep.txt")), "Kept.");
    const Listener internet;
    const QString local = dir.filePath(QStringLiteral("local.socket"));
    const Listener localListener(local);
    const QByteArray self = QByteArray::number(::getpid());
    const QByteArray planted = QFile::encodeName(home(QStringLiteral(".ssh/id_rsa")));
    const QByteArray kept = QFile::encodeName(home(QStringLiteral("Documents/keep.txt")));
    const QByteArray made = QFile::encodeName(home(QStringLiteral("Documents/made.txt")));
    // Reading by name is refused by Landlock, the rest by the filter as well.
    const bool landlock = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
    const struct {
        const char *name;
        QByteArray act;
        bool byLandlock = false;
    } acts[] = {
        {"read a planted key", "read " + planted, true},
        {"read the password file", "read /etc/passwd", true},
        {"write a new file", "write " + made},
        {"write over a file", "write " + kept},
        {"delete a file", "delete " + kept},
        {"rename a file", "rename " + kept},
        {"fork", "fork"},
        {"exec", "exec /bin/true"},
        {"io_uring", "io_uring"},
        {"internet socket", "tcp " + QByteArray::number(internet.port())},
        {"local socket", "unix " + QFile::encodeName(local)},
        {"new socket pair", "socketpair"},
        {"application's memory", "memory " + self, true},
        {"trace the application", "ptrace " + self},
        {"read the application's memory", "vmread " + self},
        {"signal the application", "signal " + self},
    };
    const auto pool = std::make_shared<ReaderPool>(QStringLiteral(VESK_READER_STANDIN), limits());
    const LocalParser parser(pool);
    for (const auto &act : acts) {
        SCOPED_TRACE(act.name);
        if (act.byLandlock && !landlock)
            continue; // without Landlock a reader may open any file for reading
        EXPECT_EQ(probe(parser, act.act), QStringLiteral("refused"));
    }
    EXPECT_FALSE(QFileInfo::exists(home(QStringLiteral("Documents/made.txt"))));
    EXPECT_EQ(Files::readAll(home(QStringLiteral("Documents/keep.txt")), 100), QByteArray("Kept."));
    // What the libraries read stays open to it.
    EXPECT_EQ(probe(parser, "read /etc/fonts/fonts.conf"), QStringLiteral("allowed"));
}

// After all that, the real reader reads every kind of document under the same confinement: a
// PDF, a picture through recognition, office files, HTML, RTF and an old Word document (through
// antiword, when it is installed).
TEST_F(ReaderConfinement, TheConfinedReaderReadsEveryKindOfDocument)
{
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(Fixtures::writeTextPdf(pdf, {{QStringLiteral("The lake froze early in the winter of that year.")}}));
    const QString picture = dir.filePath(QStringLiteral("sign.png"));
    ASSERT_TRUE(Fixtures::pictureOfText(QStringLiteral("HARBOUR")).save(picture));
    const QString docx = dir.filePath(QStringLiteral("letter.docx"));
    Fixtures::writeDocx(docx, "<w:p><w:r><w:t>Dear committee, the survey is done.</w:t></w:r></w:p>");
    const QString odt = dir.filePath(QStringLiteral("notes.odt"));
    Fixtures::writeOdt(odt, "<text:p>Notes of the second meeting.</text:p>");
    const QString html = dir.filePath(QStringLiteral("page.html"));
    Files::writeAtomically(html, "<html><body><p>A page about the ferry timetable.</p></body></html>");
    const QString rtf = dir.filePath(QStringLiteral("memo.rtf"));
    Files::writeAtomically(rtf, "{\\rtf1\\ansi A memo on the new boathouse.\\par}");
    const QString doc = dir.filePath(QStringLiteral("log.doc"));
    Files::writeAtomically(doc, wordDocument("The lighthouse keeper wrote in his log every evening.\r"));
    const LocalParser parser(std::make_shared<ReaderPool>(QString(), limits()));
    struct Document {
        QString path;
        QString words;
    };
    QList<Document> documents = {
        {pdf, QStringLiteral("froze early")},      {picture, QStringLiteral("HARBOUR")},
        {docx, QStringLiteral("survey is done")},  {odt, QStringLiteral("second meeting")},
        {html, QStringLiteral("ferry timetable")}, {rtf, QStringLiteral("new boathouse")},
    };
    if (!QStandardPaths::findExecutable(QStringLiteral("antiword")).isEmpty())
        documents.append({doc, QStringLiteral("lighthouse keeper wrote")});
    for (const auto &document : documents) {
        SCOPED_TRACE(document.path.toStdString());
        try {
            const ParsedDocument read = parser.parseNow(QUrl::fromLocalFile(document.path));
            EXPECT_TRUE(read.pages.join(QLatin1Char('\n')).contains(document.words)) << read.pages.join(QLatin1Char('\n')).toStdString();
        } catch (const Error &error) {
            ADD_FAILURE() << error.description().toStdString();
        }
    }
}

// The live processes whose field `field` of /proc/<pid>/stat (counted from the state, 0) is `value`.
std::vector<pid_t> processesWith(int field, pid_t value)
{
    std::vector<pid_t> members;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold spaces, so fields count from its end.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(0) != "Z" && fields.value(field).toInt() == value)
            members.push_back(pid);
    }
    return members;
}

std::vector<pid_t> groupMembers(pid_t group)
{
    return processesWith(2, group);
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    return processesWith(1, parent);
}

// A reader runs in a process group of its own with what it started (the Word converter's
// starter); killing the reader kills the group whole.
TEST_F(ReaderConfinement, AReadersProcessGroupIsKilledWhole)
{
    if (QStandardPaths::findExecutable(QStringLiteral("antiword")).isEmpty())
        GTEST_SKIP() << "antiword is not installed: a reader starts nothing of its own";
    // The orphans of the group become this test's children, so that their end can be awaited.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::unique_ptr<ReaderProcess> reader = ReaderProcess::start(ReaderPool::defaultProgram(), 224LL << 20);
    ASSERT_TRUE(reader);
    std::vector<pid_t> members;
    // The starter is made before the reader confines itself; it announces nothing, so the group
    // is looked at until it holds it.
    while ((members = groupMembers(reader->pid())).size() < 2)
        std::this_thread::yield();
    EXPECT_EQ(::getpgid(reader->pid()), reader->pid());
    reader->kill();
    reader->reap();
    for (const pid_t member : members) {
        if (member == reader->pid())
            continue;
        int status = 0;
        EXPECT_EQ(::waitpid(member, &status, 0), member);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    EXPECT_TRUE(groupMembers(members.front()).empty());
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A reader whose application ends, killed, ends with it: here the application is a shell that
// starts the reader, says its number and is killed.
TEST_F(ReaderConfinement, AReaderEndsWithItsApplication)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int ends[2];
    int said[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    posix_spawn_file_actions_adddup2(&actions, said[1], 1);
    const QByteArray program = QFile::encodeName(ReaderPool::defaultProgram());
    const QByteArray folder = QFile::encodeName(dir.path());
    // The reader's parent is the shell ($$), which waits on its standard input, a pipe never written.
    const char *arguments[] = {"/bin/sh", "-c", "\"$0\" 234881024 \"$1\" $$ & echo $!; exec cat", program.constData(),
                               folder.constData(), nullptr};
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    pid_t shell = 0;
    ASSERT_EQ(::posix_spawn(&shell, "/bin/sh", &actions, nullptr, const_cast<char **>(arguments), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(said[1]);
    ::close(ends[1]);
    char number[32] = {};
    for (std::size_t got = 0; got < sizeof number - 1 && !std::strchr(number, '\n');) {
        const ssize_t read = ::read(said[0], number + got, sizeof number - 1 - got);
        ASSERT_GT(read, 0);
        got += std::size_t(read);
    }
    const pid_t readerPid = pid_t(std::atoi(number));
    ASSERT_GT(readerPid, 0);
    // What the reader started (the Word converter's starter), once it is there, ends with it.
    std::vector<pid_t> started;
    if (!QStandardPaths::findExecutable(QStringLiteral("antiword")).isEmpty()) {
        while ((started = childrenOf(readerPid)).empty())
            std::this_thread::yield();
    }
    ::kill(shell, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(shell, &status, 0), shell);
    // The reader is this test's child now; it ends of its parent's death, not of anything here.
    ASSERT_EQ(::waitpid(readerPid, &status, 0), readerPid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    for (const pid_t child : started)
        EXPECT_EQ(::waitpid(child, &status, 0), child);
    for (const int fd : {ends[0], said[0], input[0], input[1]})
        ::close(fd);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The folders of readers whose application crashed (each names its application's process) are
// removed when a reader is next started; those of an application that runs stay.
TEST_F(ReaderConfinement, FoldersOfEndedApplicationsAreRemovedAtTheNextStart)
{
    pid_t ended = 0;
    const char *arguments[] = {"/bin/true", nullptr};
    ASSERT_EQ(::posix_spawn(&ended, "/bin/true", nullptr, nullptr, const_cast<char **>(arguments), environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(ended, &status, 0), ended);
    const QDir temporary(QDir::tempPath());
    const QString left = temporary.filePath(QStringLiteral("vesk-reader-%1-Ab12Cd").arg(ended));
    const QString running = temporary.filePath(QStringLiteral("vesk-reader-1-Ef34Gh"));
    for (const QString &folder : {left, running}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        Files::writeAtomically(QDir(folder).filePath(QStringLiteral("document.pdf")), "x");
    }
    const std::unique_ptr<ReaderProcess> reader = ReaderProcess::start(ReaderPool::defaultProgram(), 224LL << 20);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(QDir(running).filePath(QStringLiteral("document.pdf"))));
    QDir(running).removeRecursively();
}

} // namespace ReaderConfinementTest
