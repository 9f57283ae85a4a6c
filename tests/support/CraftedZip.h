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

inline void put64(QByteArray &out, quint64 value)
{
    put32(out, quint32(value & 0xffffffffu));
    put32(out, quint32(value >> 32));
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

// The zip64 end of a directory of `entries` entries and `directorySize` bytes at
// `directoryStart`, then the plain end record that defers to it.
inline void putZip64DirectoryEnd(QByteArray &out, quint64 entries, quint64 directorySize, quint64 directoryStart)
{
    const quint64 recordAt = quint64(out.size());
    put32(out, 0x06064b50);
    put64(out, 44); // the size of the rest of the record
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries);
    put64(out, entries);
    put64(out, directorySize);
    put64(out, directoryStart);
    put32(out, 0x07064b50); // the locator
    put32(out, 0);
    put64(out, recordAt);
    put32(out, 1);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0xffff);
    put16(out, 0xffff);
    put32(out, 0xffffffffu);
    put32(out, 0xffffffffu);
    put16(out, 0);
}

// An archive of the stored part (`name`, `data`) and, after it in the directory, `more` empty
// entries of no bytes ("x/1", "x/2", …); as wide as a crafted archive likes, with a zip64 end.
inline QByteArray wideDirectory(const QByteArray &name, const QByteArray &data, qint64 more)
{
    const quint32 crc = crc32(data);
    QByteArray zip;
    putEntryHeader(zip, false, name, data, crc, 0);
    zip += data;
    const qsizetype directoryStart = zip.size();
    putEntryHeader(zip, true, name, data, crc, 0);
    for (qint64 i = 1; i <= more; ++i)
        putEntryHeader(zip, true, "x/" + QByteArray::number(i), QByteArray(), 0, 0);
    putZip64DirectoryEnd(zip, quint64(more + 1), quint64(zip.size() - directoryStart), quint64(directoryStart));
    return zip;
}

// The wide archive of wideDirectory followed by a plain end record of its own that describes only
// the stored part: the directory's first entry. With `asComment` the wide archive's end record
// takes the second one as its comment.
inline QByteArray hiddenWideDirectory(const QByteArray &name, const QByteArray &data, qint64 more, bool asComment)
{
    QByteArray zip = wideDirectory(name, data, more);
    constexpr qsizetype endRecordSize = 22;
    if (asComment)
        zip[zip.size() - 2] = char(endRecordSize);
    const quint32 directoryStart = quint32(30 + name.size() + data.size());
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, quint32(46 + name.size()));
    put32(zip, directoryStart);
    put16(zip, 0);
    return zip;
}

// The archive of the one stored part (`name`, `data`), its end claiming `entries` entries in a
// directory of `directorySize` bytes where it has one.
inline QByteArray claimingDirectory(const QByteArray &name, const QByteArray &data, quint64 entries, quint64 directorySize)
{
    const quint32 crc = crc32(data);
    QByteArray zip;
    putEntryHeader(zip, false, name, data, crc, 0);
    zip += data;
    const qsizetype directoryStart = zip.size();
    putEntryHeader(zip, true, name, data, crc, 0);
    putZip64DirectoryEnd(zip, entries, directorySize, quint64(directoryStart));
    return zip;
}

} // namespace CraftedZip
