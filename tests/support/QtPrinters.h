#pragma once

// Readable failure messages for Qt values in GoogleTest's output.

#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
