#pragma once

// The reader's seccomp allow-list: every system call is refused but those reading a handed-over
// document needs. Installed last, after the limits and Landlock; it holds the threads started
// afterwards and, across a program's start, that program.

namespace Filter {

enum class Kind {
    // The reader: threads only, no new process or program.
    reader,
    // The Word converter's starter: may start a process and wait for it, nothing else more.
    starter,
    // The Word converter itself: the reader's calls and its own start, which Landlock limits to
    // the converter's program.
    converter,
};

// Installs the filter of `kind` on the calling thread (and those it starts); no-new-privileges
// must be set. False when it could not be installed.
bool install(Kind kind);

} // namespace Filter
