#!/usr/bin/env python3
"""Makes the crafted inputs of the reading ceilings in a folder, for DocumentCeilingBench.

    bench/craft-ceiling-inputs.py [FOLDER] [NAME ...]

FOLDER defaults to a new temporary folder; NAMEs pick some of the inputs below (all when none is
given). The paths written are printed one a line, so that

    build/rel/bench/DocumentCeilingBench --benchmark_filter=BM_ReadFile \
        --files $(bench/craft-ceiling-inputs.py)

reads each of them. The inputs:

  elements.html  200 MiB page of 26 million small elements ("<b> </b>")
  latin1.html    250 MiB page in Windows Latin 1 that names no charset
  text.html      250 MiB of plain text in a page, without a tag after the first
  letters.rtf    250 MiB RTF of letters
  wide.docx      a .docx whose zip directory holds 3,000,000 entries (about 176 MB); every
                 entry points at the one real part
  long.pdf       a PDF of 400 pages of tiny text, 20 million characters in all (112 KB: the
                 pages share one content stream)
  hidden.docx    wide.docx with a second, plain end record after the wide one that describes only
                 the real part
  comment.docx   the same, the second end record being the comment of the wide one
  poster.pdf     one blank page of 14,400 by 14,400 points (485 bytes)
  posters.pdf    192 such pages (23 KB)
  escapes.rtf    an RTF of 64 million escaped bytes ("\\'e9"), 256 MiB
  attribute.html a page of 256 MiB that is nearly all one attribute value
  picture.png    a picture of 8,000 by 5,000 pixels in colour, white with black bars (130 KB)
  picture.jpg    a grey picture of 8,000 by 5,000 pixels of one shade (470 KB)
  forms.pdf      one page drawing a form that draws the next twice, 24 levels deep, the last
                 writing two letters: 16.7 million glyphs (6 KB)
  strokes.pdf    the same, 30 levels deep, the last drawing one line
  jbig2.pdf      one page without text drawing an image of 65536 by 65535 pixels whose JBIG2
                 stream is one page-information segment of that size (about 750 bytes)
  jbig2-20.pdf   20 pages sharing that image
  jbig2-192.pdf  192 pages sharing it (32 KB)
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


def wide_docx(path, entries, hidden=None):
    """A .docx whose directory holds `entries` entries. With `hidden` "after" a plain end record of
    the first entry alone follows the wide archive's end; with "comment" it is that end's comment."""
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
        comment = 22 if hidden == "comment" else 0
        out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, comment))
        if hidden:
            out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central(name)), directory_at, 0))


def long_pdf(path, pages, lines, line):
    """A PDF whose every page holds `lines` lines of `line` in a one-point font."""
    text = b"".join(b"(" + line + b") Tj T* " for _ in range(lines))
    shared_stream_pdf(path, pages, 612, 792, b"BT /F1 1 Tf 1.2 TL 10 780 Td " + text + b"ET")


def shared_stream_pdf(path, pages, width, height, stream):
    """A PDF of `pages` pages of width by height points that all draw one content stream."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
               b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream"]
    kids = []
    for _ in range(pages):
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] "
                       b"/Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>" % (width, height))
        kids.append(b"%d 0 R" % len(objects))
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % pages
    with open(path, "wb") as out:
        out.write(b"%PDF-1.4\n")
        offsets = []
        for number, body in enumerate(objects, start=1):
            offsets.append(out.tell())
            out.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")
        table = out.tell()
        out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
        for offset in offsets:
            out.write(b"%010d 00000 n \n" % offset)
        out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, table))


def pdf_of(objects):
    """A PDF of `objects` (the bodies of objects 1, 2, ...); object 1 is the catalog."""
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    table = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, table)
    return bytes(out)


def stream_object(dictionary, data):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def pages_pdf(path, pages, resources, content, more):
    """`pages` pages (objects 3 on) drawing one content stream with `resources`; `more` objects follow."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    content_number = 3 + pages
    kids = []
    for _ in range(pages):
        kids.append(b"%d 0 R" % (len(objects) + 1))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources
                       + b" /Contents %d 0 R >>" % content_number)
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % pages
    objects.append(stream_object(b"", content))
    objects += more
    with open(path, "wb") as out:
        out.write(pdf_of(objects))


def form_tree_pdf(path, levels, leaf):
    """One page drawing a form that draws the next twice, `levels` deep; the last draws `leaf`."""
    font = b"/Font << /F1 5 0 R >>"
    more = [b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    form = b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << " + font
    for level in range(levels):
        if level + 1 < levels:
            more.append(stream_object(form + b" /XObject << /X %d 0 R >> >>" % (7 + level), b"/X Do /X Do"))
        else:
            more.append(stream_object(form + b" >>", leaf))
    pages_pdf(path, 1, b"<< " + font + b" /XObject << /X 6 0 R >> >>", b"/X Do", more)


def jbig2_pdf(path, pages, width=65536, height=65535):
    """`pages` pages drawing one JBIG2 image whose stream is a page-information segment of width by height."""
    segment = struct.pack(">IBBBI", 0, 48, 0, 1, 19) + struct.pack(">IIIIBH", width, height, 0, 0, 0, 0)
    image = stream_object(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 1 "
                          b"/ColorSpace /DeviceGray /Filter /JBIG2Decode" % (width, height), segment)
    pages_pdf(path, pages, b"<< /XObject << /Im %d 0 R >> >>" % (3 + pages + 1), b"q 612 0 0 792 0 0 cm /Im Do Q",
              [image])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="ceiling-inputs-")
    wanted = set(sys.argv[2:])
    os.makedirs(folder, exist_ok=True)
    inputs = [
        ("elements.html", lambda path: write_repeated(path, b"<html><body><p>", b"<b> </b>", b"</p></body></html>", 200 * MiB)),
        ("latin1.html", lambda path: write_repeated(
            path, b"<html><body>", "<p>Gr\u00fc\u00dfe aus K\u00f6ln, caf\u00e9 cr\u00e8me</p>\n".encode("cp1252"),
            b"</body></html>", 250 * MiB)),
        ("text.html", lambda path: write_repeated(path, b"<html><body><p>", b"plain words of text ", b"", 250 * MiB)),
        ("letters.rtf", lambda path: write_repeated(path, b"{\\rtf1\\ansi ", b"abcdefghijklmnopqrstuvwxyz ", b"}", 250 * MiB)),
        ("wide.docx", lambda path: wide_docx(path, 3_000_000)),
        ("long.pdf", lambda path: long_pdf(path, 400, 600, b"abcdefghij" * 10)),
        ("hidden.docx", lambda path: wide_docx(path, 3_000_000, "after")),
        ("comment.docx", lambda path: wide_docx(path, 3_000_000, "comment")),
        ("poster.pdf", lambda path: shared_stream_pdf(path, 1, 14400, 14400, b"")),
        ("posters.pdf", lambda path: shared_stream_pdf(path, 192, 14400, 14400, b"")),
        ("escapes.rtf", lambda path: write_repeated(path, b"{\\rtf1\\ansi ", b"\\'e9", b"}", 256 * MiB)),
        ("attribute.html", lambda path: write_repeated(path, b'<html><body><p title="', b"x", b'">text</p></body></html>',
                                                       256 * MiB)),
        ("forms.pdf", lambda path: form_tree_pdf(path, 24, b"BT /F1 1 Tf 10 10 Td (ab) Tj ET")),
        ("strokes.pdf", lambda path: form_tree_pdf(path, 30, b"0 0 m 1 1 l S")),
        ("jbig2.pdf", lambda path: jbig2_pdf(path, 1)),
        ("jbig2-20.pdf", lambda path: jbig2_pdf(path, 20)),
        ("jbig2-192.pdf", lambda path: jbig2_pdf(path, 192)),
    ]
    inputs += reader_inputs()
    paths = []
    for name, make in inputs:
        if wanted and name not in wanted:
            continue
        path = os.path.join(folder, name)
        make(path)
        paths.append(path)
    print("\n".join(paths))



def png(path, width, height, colour, row):
    """A PNG of width by height pixels: 8-bit grey (colour 0) or RGB (colour 2), every row made by
    row(y) as the bytes of its pixels."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    packer = zlib.compressobj(9)
    parts = []
    for y in range(height):
        parts.append(packer.compress(b"\0" + row(y)))
    parts.append(packer.flush())
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)))
        out.write(chunk(b"IDAT", b"".join(parts)))
        out.write(chunk(b"IEND", b""))


def barred_png(path, width, height):
    """White with a black bar across every 200th band of 40 rows: few distinct rows, so the
    compressor keeps it to a few kilobytes."""
    white = b"\xff" * (3 * width)
    black = b"\xff" * (3 * width // 4) + b"\0" * (3 * width // 2) + b"\xff" * (3 * width - 3 * width // 4 - 3 * width // 2)
    png(path, width, height, 2, lambda y: black if y % 200 < 40 else white)


def grey_jpeg(path, width, height):
    """A baseline JPEG of one grey component, every block the middle shade: each block is a DC
    difference of 0 and an end of block, in the standard Huffman codes ("00" and "1010")."""
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    dc_bits = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
    dc_values = list(range(12))
    ac_bits = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D]
    ac_values = bytes.fromhex(
        "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a"
        "3435363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a929394"
        "95969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8"
        "e9eaf1f2f3f4f5f6f7f8f9fa")

    def segment(marker, data):
        return struct.pack(">BBH", 0xFF, marker, len(data) + 2) + data

    # Four blocks are 24 bits: "001010" four times, 0x28 0xA2 0x8A; the last ones padded with 1s.
    data = b"\x28\xa2\x8a" * (blocks // 4)
    tail = "001010" * (blocks % 4)
    if tail:
        tail += "1" * (-len(tail) % 8)
        data += int(tail, 2).to_bytes(len(tail) // 8, "big")
    with open(path, "wb") as out:
        out.write(b"\xff\xd8")
        out.write(segment(0xE0, b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0"))
        out.write(segment(0xDB, b"\0" + b"\x01" * 64))
        out.write(segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\0"))
        out.write(segment(0xC4, b"\x00" + bytes(dc_bits) + bytes(dc_values)))
        out.write(segment(0xC4, b"\x10" + bytes(ac_bits) + ac_values))
        out.write(segment(0xDA, b"\x01\x01\x00\x00\x3f\x00"))
        out.write(data)
        out.write(b"\xff\xd9")


def reader_inputs():
    """Pictures of 40 million pixels that cost little on disk."""
    return [
        ("picture.png", lambda path: barred_png(path, 8000, 5000)),
        ("picture.jpg", lambda path: grey_jpeg(path, 8000, 5000)),
    ]

if __name__ == "__main__":
    main()
