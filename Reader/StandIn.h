#pragma once

// Test builds only: a stand-in reader that misbehaves when told by the document's name, so that
// tests see the system's limits hold a reader that crashes, spins or allocates without end.

#include <QString>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <sys/socket.h>

namespace StandIn {

inline void misbehave(const QString &name)
{
    if (name.startsWith(QLatin1String("crash"))) {
        std::raise(SIGSEGV);
    } else if (name.startsWith(QLatin1String("spin"))) {
        volatile unsigned long long turns = 0;
        for (;;)
            turns = turns + 1;
    } else if (name.startsWith(QLatin1String("hog"))) {
        std::vector<char *> held;
        for (;;) {
            char *block = static_cast<char *>(std::malloc(16 << 20));
            if (!block)
                std::abort();
            std::memset(block, 1, 16 << 20);
            held.push_back(block);
        }
    } else if (name.startsWith(QLatin1String("network"))) {
        // Says in the page whether a socket of the internet could be made.
        throw std::runtime_error(::socket(AF_INET, SOCK_STREAM, 0) < 0 ? "refused" : "allowed");
    }
}

} // namespace StandIn
