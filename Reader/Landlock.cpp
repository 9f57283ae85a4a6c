#include "Landlock.h"

#include <QFile>

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Landlock {

namespace {

// The rights of newer ABIs than the system's header may name, as the kernel's interface gives
// them: ABI 3 truncating, ABI 4 TCP, ABI 5 device ioctls, ABI 6 scopes.
constexpr std::uint64_t truncate = 1ULL << 14;
constexpr std::uint64_t ioctlDevice = 1ULL << 15;
constexpr std::uint64_t bindTcp = 1ULL << 0;
constexpr std::uint64_t connectTcp = 1ULL << 1;
constexpr std::uint64_t scopeAbstractUnixSocket = 1ULL << 0;
constexpr std::uint64_t scopeSignal = 1ULL << 1;
constexpr int newestKnown = 6;

// The ruleset's attributes in the kernel's layout; the size handed over tells the kernel which
// of the fields it is given.
struct Attributes {
    std::uint64_t handledFs = 0;
    std::uint64_t handledNet = 0;
    std::uint64_t scoped = 0;
};

constexpr std::uint64_t fileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE
    | truncate | ioctlDevice;

std::uint64_t fsRights(int abi)
{
    std::uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1; // ABI 1: executing to making links
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        rights |= truncate;
    if (abi >= 5)
        rights |= ioctlDevice;
    return rights;
}

} // namespace

int abi()
{
    const long version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version < 0 ? 0 : int(version);
}

Ruleset::Ruleset(int abi) : m_abi(std::min(abi, newestKnown))
{
    if (m_abi <= 0)
        return;
    Attributes attributes;
    attributes.handledFs = m_handled = fsRights(m_abi);
    std::size_t size = sizeof attributes.handledFs;
    if (m_abi >= 4) {
        attributes.handledNet = bindTcp | connectTcp;
        size += sizeof attributes.handledNet;
    }
    if (m_abi >= 6) {
        attributes.scoped = scopeAbstractUnixSocket | scopeSignal;
        size += sizeof attributes.scoped;
    }
    m_fd = int(::syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
}

Ruleset::~Ruleset()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Ruleset::allow(const QString &path, unsigned long long access)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0;
    landlock_path_beneath_attr rule{};
    // A file takes only the rights of files.
    rule.allowed_access = (S_ISDIR(info.st_mode) ? access : access & fileRights) & m_handled;
    rule.parent_fd = fd;
    ok = ok && ::syscall(SYS_landlock_add_rule, m_fd, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    ::close(fd);
    return ok;
}

bool Ruleset::allowReading(const QStringList &paths)
{
    bool ok = valid();
    for (const QString &path : paths)
        ok = ok && allow(path, LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR);
    return ok;
}

bool Ruleset::allowWriting(const QString &path)
{
    return valid() && allow(path, m_handled & ~std::uint64_t(LANDLOCK_ACCESS_FS_EXECUTE));
}

bool Ruleset::allowRunning(const QString &path)
{
    return valid() && allow(path, LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE);
}

bool Ruleset::restrictSelf()
{
    return valid() && ::syscall(SYS_landlock_restrict_self, m_fd, 0) == 0;
}

} // namespace Landlock
