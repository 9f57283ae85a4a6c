#pragma once

// The limits a reader process puts on itself before it reads anything, and its watch over the
// time of each page. Called from the reader's main thread.

#include <QString>
#include <QStringList>

#include <chrono>

#include <sys/types.h>

namespace Confinement {

// What the kernel holds a confined reader to beside its filter: the Landlock ABI it applied
// (0: none, the kernel has no Landlock).
struct Held {
    int landlockAbi = 0;
};

// Ends the reader with the application (`parent`): the kernel sends it SIGKILL when the parent
// ends, and a reader whose parent is already gone ends now. False when that cannot be promised.
bool endWithParent(pid_t parent);

// Closes every descriptor above the socket's (but `keep`, which may be -1), forbids core files,
// bounds open files and written file sizes, limits the address space to what is mapped now plus
// `memoryBytes` (so a sanitizer's reserved terabytes do not count), forbids new privileges,
// restricts the file system to the libraries' data read-only and `folder` read-write where the
// kernel has Landlock, and installs the allow-list filter: only the calls reading needs, no new
// process, program, socket or ring, nothing written outside. False when a limit could not be
// set: the reader then refuses to read.
bool confine(int socket, int keep, long long memoryBytes, const QString &folder, Held *held = nullptr);

// The Landlock ABI of the running kernel (0 without Landlock).
int landlockAbi();
// The files the libraries read after their start: read-only under Landlock.
QStringList libraryData();
// Restricts the calling thread's file system under Landlock ABI `abi`: libraryData() read-only,
// `folder` read-write, and `program` (when given) to be run. False on failure.
bool restrictFiles(int abi, const QString &folder, const QString &program);

// Gives the document now read `seconds` more of processor time; past them the system ends the
// process (SIGXCPU).
void limitDocumentTime(std::chrono::seconds seconds);

// Watches the processor time of the calling (reading) thread on a thread of its own. When a page
// watched passes its time, the watch calls `overdue` with the page and ends the process.
void startWatch(void (*overdue)(int page));
void watchPage(int page, std::chrono::milliseconds time);
void endWatch();

} // namespace Confinement
