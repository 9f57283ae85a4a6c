#pragma once

// Shared by the fuzz targets: the application object some code needs, and the input as text.

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace Fuzz {

// A core application for code that waits on an event loop or reads the locale; made once.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The first byte picks a variant; the rest is the input proper.
inline int variant(const std::uint8_t *&data, std::size_t &size, int count)
{
    if (size == 0)
        return 0;
    const int chosen = data[0] % count;
    ++data;
    --size;
    return chosen;
}

} // namespace Fuzz
