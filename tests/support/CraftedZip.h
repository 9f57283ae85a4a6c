#pragma once

// Zip archives written byte by byte, for archives libzip would never write (entries that share
// their packed bytes) and for programs that do not link libzip. Free of the test framework, so
// the benchmarks use it too.

#include <QByteArray>
#include <QList>

#include <utility>

namespace CraftedZip {

// Little-endian fields of a zip archive.
inline void put16(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xff)).append(char(value >> 8));
}

inline void put32(QByteArray &out, quint32 value)
{
    put16(out, quint16(value & 0xffff));
    put16(out, quint16(value >> 16));
}

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The header of an entry stored unpacked: the local one, or the central directory's with the
// offset of its local header.
inline void putEntryHeader(QByteArray &out, bool central, const QByteArray &name, const QByteArray &data,
                           quint32 crc, quint32 localOffset)
{
    put32(out, central ? 0x02014b50 : 0x04034b50);
    if (central)
        put16(out, 20); // version made by
    put16(out, 20);     // version needed
    put16(out, 0);      // flags
    put16(out, 0);      // stored
    put16(out, 0);      // time
    put16(out, 0x21);   // date: 1980-01-01
    put32(out, crc);
    put32(out, quint32(data.size()));
    put32(out, quint32(data.size()));
    put16(out, quint16(name.size()));
    put16(out, 0); // extra
    if (central) {
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        put32(out, 0); // external attributes
        put32(out, localOffset);
    }
    out += name;
}

inline void putDirectoryEnd(QByteArray &out, qsizetype entries, qsizetype directoryStart)
{
    const quint32 directorySize = quint32(out.size() - directoryStart);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries));
    put16(out, quint16(entries));
    put32(out, directorySize);
    put32(out, quint32(directoryStart));
    put16(out, 0);
}

// An archive of (name, data) parts, each stored unpacked.
inline QByteArray stored(const QList<std::pair<QByteArray, QByteArray>> &parts)
{
    QByteArray zip;
    QByteArray directory;
    for (const auto &[name, data] : parts) {
        const quint32 crc = crc32(data);
        const quint32 offset = quint32(zip.size());
        putEntryHeader(zip, false, name, data, crc, 0);
        putEntryHeader(directory, true, name, data, crc, offset);
        zip += data;
    }
    const qsizetype directoryStart = zip.size();
    zip += directory;
    putDirectoryEnd(zip, parts.size(), directoryStart);
    return zip;
}

// An archive whose entries `names` all point at one stored copy of `data`: every entry overlaps
// every other.
inline QByteArray overlapping(const QList<QByteArray> &names, const QByteArray &data)
{
    const quint32 crc = crc32(data);
    QByteArray zip;
    putEntryHeader(zip, false, names.first(), data, crc, 0);
    zip += data;
    const qsizetype directoryStart = zip.size();
    for (const QByteArray &name : names)
        putEntryHeader(zip, true, name, data, crc, 0);
    putDirectoryEnd(zip, names.size(), directoryStart);
    return zip;
}

} // namespace CraftedZip
