/*
 * Opens a page by running xdg-open as a child process and judging its exit status, while a
 * detached thread collects the child and the caller waits only for a limited time.
 */
#include "Platform/Browser.h"

#include <QByteArray>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace Browser {

bool open(const QUrl &page, std::chrono::milliseconds patience)
{
    QByteArray address = page.toString(QUrl::FullyEncoded).toUtf8();
    QByteArray program("xdg-open");
    char *arguments[] = {program.data(), address.data(), nullptr};

    // The opener talks to nobody: a browser it starts must not inherit this program's terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;

    struct Ending {
        std::mutex lock;
        std::condition_variable ended;
        std::optional<int> status;
    };
    // Shared ownership, because the thread may still write here after this call has timed out and
    // returned.
    auto ending = std::make_shared<Ending>();
    // The opener is reaped whenever it ends, also long after this call has given up waiting.
    std::thread([pid, ending] {
        int status = 0;
        pid_t reaped = -1;
        do
            reaped = waitpid(pid, &status, 0);
        while (reaped < 0 && errno == EINTR);
        std::lock_guard guard(ending->lock);
        // -1 records that waitpid itself failed, so the waiting caller still wakes and reports
        // false.
        ending->status = reaped == pid ? status : -1;
        ending->ended.notify_all();
    }).detach();

    std::unique_lock guard(ending->lock);
    // An opener still running when patience runs out counts as success. The predicate also catches
    // one that ended before the wait began.
    if (!ending->ended.wait_for(guard, patience, [&] { return ending->status.has_value(); }))
        return true;
    // Exit code 3 gives false, and so does death by a signal.
    return *ending->status != -1 && WIFEXITED(*ending->status) && WEXITSTATUS(*ending->status) == 0;
}

} // namespace Browser
