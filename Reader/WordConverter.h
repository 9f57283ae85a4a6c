#pragma once

// Old Word documents are converted by antiword, a program of its own. A confined reader may
// start no program, so before it confines itself it starts a starter: a process that reads
// nothing, confines itself alike (but may start antiword, and Landlock lets it run nothing else)
// and, asked over a socket, runs antiword on a copy of the document under a filter that forbids
// it any process of its own, handing its output back through a pipe. Reader's main thread only.

#include <QString>

namespace WordConverter {

// Starts the starter; the reader's end of its socket, or -1 when antiword is not installed or
// it could not be started (Word documents then fail as without antiword).
int start(const QString &folder);
// Has DocumentText convert through the starter at `socket` (when -1, Word documents fail as
// without antiword).
void use(int socket);

} // namespace WordConverter
