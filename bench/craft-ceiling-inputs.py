#!/usr/bin/env python3
"""Makes the crafted inputs of the reading ceilings in a folder, for DocumentCeilingBench.

    bench/craft-ceiling-inputs.py [FOLDER]

FOLDER defaults to a new temporary folder. The paths written are printed one a line, so that

    build/rel/bench/DocumentCeilingBench --benchmark_filter=BM_ReadFile \
        --files $(bench/craft-ceiling-inputs.py)

reads each of them. The inputs:

  elements.html  200 MiB page of 26 million small elements ("<b> </b>")
  latin1.html    250 MiB page in Windows Latin 1 that names no charset
  text.html      250 MiB of plain text in a page, without a tag after the first
  letters.rtf    250 MiB RTF of letters
  wide.docx      a .docx whose zip directory holds 3,000,000 entries (about 176 MB); every
                 entry points at the one real part
"""

import os
import struct
import sys
import tempfile
import zlib

MiB = 1024 * 1024


def write_repeated(path, head, unit, tail, size):
    """Writes head, unit repeated, tail: `size` bytes in all (the last unit cut to fit)."""
    body = size - len(head) - len(tail)
    block = unit * max(1, (4 * MiB) // len(unit))
    with open(path, "wb") as out:
        out.write(head)
        left = body
        while left > 0:
            piece = block if left >= len(block) else block[:left]
            out.write(piece)
            left -= len(piece)
        out.write(tail)


def wide_docx(path, entries):
    document = (b'<w:document xmlns:w="w"><w:body><w:p><w:r><w:t>wide</w:t></w:r></w:p>'
                b'</w:body></w:document>')
    crc = zlib.crc32(document) & 0xFFFFFFFF
    name = b"word/document.xml"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0, crc, len(document), len(document),
                        len(name), 0) + name + document

    def central(entry_name):
        return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0, crc, len(document),
                           len(document), len(entry_name), 0, 0, 0, 0, 0, 0) + entry_name

    with open(path, "wb") as out:
        out.write(local)
        directory_at = out.tell()
        out.write(central(name))
        batch = []
        for i in range(1, entries):
            batch.append(central(b"word/%07d.x" % i))
            if len(batch) == 65536:
                out.write(b"".join(batch))
                batch = []
        out.write(b"".join(batch))
        directory_size = out.tell() - directory_at
        zip64_at = out.tell()
        out.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, entries, entries, directory_size,
                              directory_at))
        out.write(struct.pack("<IIQI", 0x07064B50, 0, zip64_at, 1))
        out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="ceiling-inputs-")
    os.makedirs(folder, exist_ok=True)
    paths = []

    def at(name):
        path = os.path.join(folder, name)
        paths.append(path)
        return path

    write_repeated(at("elements.html"), b"<html><body><p>", b"<b> </b>", b"</p></body></html>", 200 * MiB)
    write_repeated(at("latin1.html"), b"<html><body>", "<p>Gr\u00fc\u00dfe aus K\u00f6ln, caf\u00e9 cr\u00e8me</p>\n".encode("cp1252"),
                   b"</body></html>", 250 * MiB)
    write_repeated(at("text.html"), b"<html><body><p>", b"plain words of text ", b"", 250 * MiB)
    write_repeated(at("letters.rtf"), b"{\\rtf1\\ansi ", b"abcdefghijklmnopqrstuvwxyz ", b"}", 250 * MiB)
    wide_docx(at("wide.docx"), 3_000_000)
    print("\n".join(paths))


if __name__ == "__main__":
    main()
