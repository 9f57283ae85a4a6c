#pragma once

// Tells its owner that something changed below a set of folders. Subfolders are watched to any
// depth, including ones made after the watcher started (hidden folders and symbolic links are
// not entered). Changes are gathered over `latency`: the first change after a quiet spell opens a
// window, and when the window closes `changed` is called once, on the thread that built the
// watcher, for everything that happened in it. Nothing that happened before the watcher was built
// is reported. A watcher is never restarted: its owner builds a new one for new folders.

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class FolderWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultLatency{2000};

    // Starts watching at once; without folders (or when the system refuses a watch) it never
    // calls `changed`. Folders that cannot be watched are left out silently.
    FolderWatcher(const std::vector<QUrl> &folders, std::chrono::milliseconds latency, std::function<void()> changed,
                  QObject *parent = nullptr);
    ~FolderWatcher() override;

    // Stops watching; no call of `changed` follows. Calling it again does nothing.
    void stop();
    bool isRunning() const { return bool(m_watch); }

private:
    struct Watch;
    std::unique_ptr<Watch> m_watch;
    std::function<void()> m_changed;
};
