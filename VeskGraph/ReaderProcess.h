#pragma once

// One reader process (vesk-reader): started with its socket as descriptor 3, the memory it may
// take, a private folder of its own (named after the application's process) and the
// application's process, which it ends with; in a process group of its own with only the
// environment its libraries need; ended by SIGKILL to its whole group. Used by ReaderPool from
// one worker thread at a time; stop() may be called from any thread.

#include <QString>

#include <atomic>
#include <memory>

#include <sys/types.h>

class ReaderProcess {
public:
    // How a reader ended.
    // `unconfined`: it could not set its limits and read nothing.
    enum class End { exited, crashed, outOfTime, killed, unconfined };

    // Starts `program` (from one long-lived thread, as the reader ends with the thread that
    // started it), first removing the folders of readers whose application has ended; nothing
    // when it cannot be started.
    static std::unique_ptr<ReaderProcess> start(const QString &program, qint64 memoryBytes);
    ~ReaderProcess(); // kills the process if it still runs, and reaps it
    ReaderProcess(const ReaderProcess &) = delete;
    ReaderProcess &operator=(const ReaderProcess &) = delete;

    pid_t pid() const { return m_pid; }
    int socket() const { return m_socket; }
    // Ends the process at once (SIGKILL), with the group it leads; `overdue` marks it as killed
    // for passing its time.
    void kill(bool overdue = false);
    // Waits for the process's end (it has ended, or is killed now) and says how it ended.
    End reap();
    // The most resident memory the process has held so far (its own, as the system counts it);
    // once reaped, what it had held when it was reaped (nothing when it had already ended).
    qint64 peakResident() const;

private:
    ReaderProcess(pid_t pid, int socket, QString folder) : m_pid(pid), m_socket(socket), m_folder(std::move(folder)) {}
    pid_t m_pid;
    int m_socket;
    QString m_folder;
    std::atomic<bool> m_overdue{false};
    bool m_reaped = false;
    int m_status = 0;
    qint64 m_peak = 0;
};
