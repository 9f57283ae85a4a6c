#pragma once

// A small layer over the kernel's Landlock calls: a ruleset that handles every file-system right
// the running kernel knows (and TCP binding and connecting, and signals and abstract sockets
// where its ABI has them), paths granted read-only or read-write, then applied to the calling
// thread and those it starts afterwards. Without Landlock (ABI 0) nothing is applied.

#include <QString>
#include <QStringList>

namespace Landlock {

// The ABI of the running kernel's Landlock, 0 when it has none (or it is turned off).
int abi();

class Ruleset {
public:
    // A ruleset for ABI `abi` (as abi() gives it; at most the newest this layer knows).
    explicit Ruleset(int abi);
    ~Ruleset();
    Ruleset(const Ruleset &) = delete;
    Ruleset &operator=(const Ruleset &) = delete;

    // False when the ruleset could not be made (it then restricts nothing).
    bool valid() const { return m_fd >= 0; }
    // Grants reading (and listing, for a folder) below each path; a path that does not exist is
    // skipped. False when a rule could not be added.
    bool allowReading(const QStringList &paths);
    // Grants everything but executing below `path`.
    bool allowWriting(const QString &path);
    // Grants executing (and reading) the program at `path`.
    bool allowRunning(const QString &path);
    // Applies the ruleset to the calling thread; no-new-privileges must be set. False on failure.
    bool restrictSelf();

private:
    bool allow(const QString &path, unsigned long long access);
    int m_abi;
    int m_fd = -1;
    unsigned long long m_handled = 0;
};

} // namespace Landlock
