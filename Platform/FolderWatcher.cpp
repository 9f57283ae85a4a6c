#include "Platform/FolderWatcher.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

// The inotify descriptor, its watches (one per folder) and the thread that reads it.
struct FolderWatcher::Watch {
    int inotify = -1;
    int wake = -1; // an eventfd that tells the thread to end
    QHash<int, QByteArray> folders; // watch descriptor → folder path; used by the thread only once it runs
    std::thread thread;

    ~Watch()
    {
        if (thread.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t written = ::write(wake, &one, sizeof one);
            thread.join();
        }
        if (inotify >= 0)
            ::close(inotify);
        if (wake >= 0)
            ::close(wake);
    }

    // Watches `folder` and every folder below it that is neither hidden nor a link.
    void add(const QByteArray &folder, bool followLink)
    {
        const int descriptor = ::inotify_add_watch(inotify, folder.constData(),
                                                   watchedEvents | (followLink ? 0u : uint32_t(IN_DONT_FOLLOW)));
        if (descriptor < 0)
            return;
        folders.insert(descriptor, folder);
        DIR *dir = ::opendir(folder.constData());
        if (!dir)
            return;
        std::vector<QByteArray> subfolders;
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const QByteArray child = folder + '/' + entry->d_name;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat info;
                if (::lstat(child.constData(), &info) != 0)
                    continue;
                type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
            }
            if (type == DT_DIR)
                subfolders.push_back(child);
        }
        ::closedir(dir);
        for (const QByteArray &subfolder : subfolders)
            add(subfolder, false);
    }

    // Reads every pending event; new folders get their watches. True when anything happened.
    bool drain()
    {
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        bool any = false;
        for (;;) {
            const ssize_t length = ::read(inotify, buffer, sizeof buffer);
            if (length <= 0)
                return any;
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                offset += ssize_t(sizeof(inotify_event) + event->len);
                if (event->mask & IN_IGNORED) {
                    folders.remove(event->wd);
                    continue;
                }
                any = true;
                if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0
                    && event->name[0] != '.') {
                    const auto parent = folders.constFind(event->wd);
                    if (parent != folders.constEnd())
                        add(*parent + '/' + event->name, false);
                }
            }
        }
    }
};

FolderWatcher::FolderWatcher(const std::vector<QUrl> &folders, std::chrono::milliseconds latency,
                             std::function<void()> changed, QObject *parent)
    : QObject(parent), m_changed(std::move(changed))
{
    if (folders.empty())
        return;
    auto watch = std::make_unique<Watch>();
    watch->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    watch->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (watch->inotify < 0 || watch->wake < 0)
        return;
    // The watches are in place before the constructor returns: every later change is seen.
    for (const QUrl &folder : folders)
        watch->add(QFile::encodeName(QDir::cleanPath(folder.toLocalFile())), true);
    if (watch->folders.isEmpty())
        return;

    Watch *raw = watch.get();
    // The thread ends (stop joins it) before the watcher goes, so `this` outlives it; a call
    // still queued when the watcher goes is dropped with it.
    FolderWatcher *self = this;
    watch->thread = std::thread([raw, latency, self] {
        using Clock = std::chrono::steady_clock;
        bool pending = false;
        Clock::time_point deadline;
        for (;;) {
            int timeout = -1;
            if (pending) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                timeout = int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
            }
            pollfd fds[2] = {{raw->wake, POLLIN, 0}, {raw->inotify, POLLIN, 0}};
            const int ready = ::poll(fds, 2, timeout);
            if (ready < 0 && errno != EINTR)
                return;
            if (fds[0].revents & POLLIN)
                return;
            if ((fds[1].revents & POLLIN) && raw->drain() && !pending) {
                pending = true;
                deadline = Clock::now() + latency;
            }
            if (pending && Clock::now() >= deadline) {
                pending = false;
                // One call per window, on the watcher's thread; none once it is stopped or gone.
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        if (self->m_watch && self->m_changed)
                            self->m_changed();
                    },
                    Qt::QueuedConnection);
            }
        }
    });
    m_watch = std::move(watch);
}

FolderWatcher::~FolderWatcher()
{
    stop();
}

void FolderWatcher::stop()
{
    m_watch.reset();
}
