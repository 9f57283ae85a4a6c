#pragma once

// The limits a reader process puts on itself before it reads anything, and its watch over the
// time of each page. Called from the reader's main thread.

#include <chrono>

namespace Confinement {

// Closes every descriptor above the socket's, forbids core files, limits the address space to
// what is mapped now plus `memoryBytes` (so a sanitizer's reserved terabytes do not count), and
// refuses network access through a seccomp filter. False when a limit could not be set: the
// reader then refuses to read.
bool confine(int socket, long long memoryBytes);

// Gives the document now read `seconds` more of processor time; past them the system ends the
// process (SIGXCPU).
void limitDocumentTime(std::chrono::seconds seconds);

// Watches the processor time of the calling (reading) thread on a thread of its own. When a page
// watched passes its time, the watch calls `overdue` with the page and ends the process; it also
// ends it when the application that started the reader is gone.
void startWatch(void (*overdue)(int page));
void watchPage(int page, std::chrono::milliseconds time);
void endWatch();

} // namespace Confinement
