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

The files a reader must survive whatever way the image is reached (tests/support/CraftedPdf.h
makes the same ones under the same names):

  inline-jpeg.pdf       an inline image (BI ... ID ... EI) of a 16000 by 16000 progressive JPEG
  pattern-jpeg.pdf      the same JPEG drawn by a tiling pattern
  pattern-jpx.pdf       a JPEG 2000 image of 20000 by 20000 drawn by a tiling pattern
  inline-jbig2.pdf      the 65536 by 65535 JBIG2 image drawn inline
  pattern-jbig2.pdf     ... drawn by a tiling pattern
  annotation-jbig2.pdf  ... drawn by an annotation's appearance through 20 nested forms
  type3-jbig2.pdf       ... drawn by the glyph of a Type 3 font
  softmask-jbig2.pdf    ... as the soft mask of the graphics state
  cmyk-jpeg.pdf         a progressive CMYK JPEG of 8100 by 8100 as the page's image
  function-shading.pdf  a function shading whose PostScript function is 50,000 operators
  inline-giants.pdf     20 inline images of 60000 by 60000 grey pixels
  inline-pages.pdf      2,000 pages each drawing the JBIG2 image inline
  pattern-pages.pdf     2,000 pages each drawing it by a pattern
  empty-pages.pdf       100,000 empty pages
  glyph-pages.pdf       2,000 pages of 99,000 glyphs each

and the dense real-looking ones that must be read:

  scatter-plot.pdf      a page of text, then a scatter plot of 40,000 form markers with a caption
  map-paths.pdf         a page of text, then a map of 110,000 stroked paths with a caption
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
    inputs += crafted_inputs()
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


class Pdf:
    """A document of 612 by 792 point pages; objects numbered as added (1 catalog, 2 page tree)."""

    def __init__(self):
        self.objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b""]
        self.kids = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def page(self, resources, contents, more=b""):
        body = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources
                + (b" /Contents %d 0 R" % contents if contents else b"") + more + b" >>")
        self.kids.append(b"%d 0 R" % self.add(body))

    def empty_pages(self, count):
        for _ in range(count):
            self.kids.append(b"%d 0 R" % self.add(b"<< /Type /Page /Parent 2 0 R >>"))

    def finish(self):
        self.objects[1] = (b"<< /Type /Pages /MediaBox [0 0 612 792] /Resources << >> /Kids [" + b" ".join(self.kids)
                           + b"] /Count %d >>" % len(self.kids))
        return pdf_of(self.objects)


def flate_object(dictionary, data):
    return stream_object(dictionary + b" /Filter /FlateDecode", zlib.compress(data, 9))


def progressive_jpeg(width, height, components):
    """A progressive JPEG whose first scan holds a few bytes: a decoder keeps every coefficient."""
    def segment(marker, data):
        return struct.pack(">BBH", 0xFF, marker, len(data) + 2) + data
    frame = struct.pack(">BHHB", 8, height, width, components)
    scan = bytes([components])
    for c in range(1, components + 1):
        frame += bytes([c, 0x11, 0])
        scan += bytes([c, 0])
    scan += b"\0\0\0"
    dc = bytes([0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]) + bytes(range(12))
    return (b"\xff\xd8" + segment(0xDB, b"\0" + b"\x01" * 64) + segment(0xC2, frame) + segment(0xC4, dc)
            + segment(0xDA, scan) + b"\0" * 64 + b"\xff\xd9")


def jpeg2000(side):
    """A JPEG 2000 code stream of one grey tile of side by side pixels holding nothing."""
    def marker(code, data):
        return struct.pack(">BBH", 0xFF, code, len(data) + 2) + data
    size = struct.pack(">HIIIIIIIIH", 0, side, side, 0, 0, side, side, 0, 0, 1) + b"\x07\x01\x01"
    coding = b"\x00\x00\x00\x01\x00\x05\x04\x04\x00\x01"
    quantisation = b"\x40" + b"\x48" * 16
    tile = b"\xff\x90\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x01"
    return (b"\xff\x4f" + marker(0x51, size) + marker(0x52, coding) + marker(0x5C, quantisation) + tile
            + b"\xff\x93" + b"\0" * 16 + b"\xff\xd9")


def jbig2_segment(width=65536, height=65535):
    return struct.pack(">IBBBI", 0, 48, 0, 1, 19) + struct.pack(">IIIIBH", width, height, 0, 0, 0, 0)


def image_object(entries, data, more=b""):
    return stream_object(b"/Type /XObject /Subtype /Image " + entries + more, data)


JPEG_RGB = b"/Width 16000 /Height 16000 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode"
JBIG2 = b"/Width 65536 /Height 65535 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode"
INLINE_JBIG2 = (b"q 612 0 0 792 0 0 cm\nBI /W 65536 /H 65535 /BPC 1 /CS /G /F /JBIG2Decode ID " + jbig2_segment()
                + b"\nEI Q\n")


def one_page(pdf, resources, content, more=b""):
    pdf.page(resources, pdf.add(stream_object(b"", content)), more)
    return pdf.finish()


def pattern(pdf, image_body):
    image = pdf.add(image_body)
    tile = pdf.add(stream_object(
        b"/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 612 792] /XStep 612 /YStep 792 "
        b"/Resources << /XObject << /Im %d 0 R >> >>" % image, b"q 612 0 0 792 0 0 cm /Im Do Q"))
    return b"<< /Pattern << /P0 %d 0 R >> >>" % tile, b"/Pattern cs /P0 scn 0 0 612 792 re f\n"


def annotation_pdf():
    pdf = Pdf()
    image = pdf.add(image_object(JBIG2, jbig2_segment()))
    inner = pdf.add(stream_object(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /Im %d 0 R >> >>"
                                  % image, b"q 612 0 0 792 0 0 cm /Im Do Q"))
    for _ in range(19):
        inner = pdf.add(stream_object(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /F %d 0 R >> >>"
                                      % inner, b"/F Do"))
    annotation = pdf.add(b"<< /Type /Annot /Subtype /Square /Rect [0 0 612 792] /F 4 /AP << /N %d 0 R >> >>" % inner)
    return one_page(pdf, b"<< >>", b"", b" /Annots [%d 0 R]" % annotation)


def type3_pdf():
    pdf = Pdf()
    image = pdf.add(image_object(JBIG2, jbig2_segment()))
    glyph = pdf.add(stream_object(b"", b"1000 0 0 0 1000 1000 d1 q 1000 0 0 1000 0 0 cm /Im Do Q"))
    font = pdf.add(b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                   b"/CharProcs << /g %d 0 R >> /Encoding << /Type /Encoding /Differences [97 /g] >> /FirstChar 97 "
                   b"/LastChar 97 /Widths [1000] /Resources << /XObject << /Im %d 0 R >> >> >>" % (glyph, image))
    return one_page(pdf, b"<< /Font << /T3 %d 0 R >> >>" % font, b"BT /T3 612 Tf 0 90 Td (a) Tj ET\n")


def soft_mask_pdf():
    pdf = Pdf()
    image = pdf.add(image_object(JBIG2, jbig2_segment()))
    group = pdf.add(stream_object(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >> "
                                  b"/Resources << /XObject << /Im %d 0 R >> >>" % image, b"q 612 0 0 792 0 0 cm /Im Do Q"))
    state = pdf.add(b"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G %d 0 R >> >>" % group)
    return one_page(pdf, b"<< /ExtGState << /GS0 %d 0 R >> >>" % state, b"q /GS0 gs 0 0 612 792 re f Q\n")


def cmyk_pdf():
    pdf = Pdf()
    image = pdf.add(image_object(b"/Width 8100 /Height 8100 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode",
                                 progressive_jpeg(8100, 8100, 4)))
    return one_page(pdf, b"<< /XObject << /Im %d 0 R >> >>" % image, b"q 612 0 0 792 0 0 cm /Im Do Q\n")


def shading_pdf(operators=50_000):
    pdf = Pdf()
    program = b"{ pop " + b"dup pop " * ((operators - 1) // 2) + b"}"
    function = pdf.add(flate_object(b"/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", program))
    shading = pdf.add(b"<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1 0 1] /Matrix [612 0 0 792 0 0] "
                      b"/Function %d 0 R >>" % function)
    return one_page(pdf, b"<< /Shading << /Sh0 %d 0 R >> >>" % shading, b"/Sh0 sh\n")


def many_image_pages(use_pattern, pages=2000):
    pdf = Pdf()
    if use_pattern:
        resources, content = pattern(pdf, image_object(JBIG2, jbig2_segment()))
    else:
        resources, content = b"<< >>", INLINE_JBIG2
    contents = pdf.add(stream_object(b"", content))
    for _ in range(pages):
        pdf.page(resources, contents)
    return pdf.finish()


def glyph_pages(pages=2000, glyphs=99_000):
    pdf = Pdf()
    font = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    line = b"(" + b"a" * 98 + b") '\n"
    text = b"BT /F1 1 Tf 1.2 TL 10 780 Td " + line * ((glyphs + 97) // 98) + b"ET"
    contents = pdf.add(flate_object(b"", text))
    for _ in range(pages):
        pdf.page(b"<< /Font << /F1 %d 0 R >> >>" % font, contents)
    return pdf.finish()


PAGE_ONE = [b"Otters of the Upper Wensum: a five-year survey",
            b"We walked the river every month from 2019 to 2023 and noted each sighting,",
            b"spraint and holt along forty miles of bank. The second page plots them."]


def text_lines(lines, top=720, size=12):
    out = b"BT /F1 %d Tf %d TL 72 %d Td\n" % (size, size + 4, top)
    for line in lines:
        out += b"(" + line + b") Tj T*\n"
    return out + b"ET\n"


class Scatter:
    """Numbers that look scattered but are the same on every run (the C++ writer's generator)."""

    def __init__(self):
        self.state = 0x5EED

    def next(self, low, high):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return low + (high - low) * (self.state >> 11) / float(1 << 53)


def dense_pdf(second_page, caption):
    pdf = Pdf()
    font = pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    marker = pdf.add(stream_object(b"/Type /XObject /Subtype /Form /BBox [0 0 3 3]", b"0 0 3 3 re f"))
    resources = b"<< /Font << /F1 %d 0 R >> /XObject << /M %d 0 R >> >>" % (font, marker)
    first = pdf.add(flate_object(b"", text_lines(PAGE_ONE)))
    second = pdf.add(flate_object(b"", second_page + b"0 g " + text_lines([caption], 70, 10)))
    pdf.page(resources, first)
    pdf.page(resources, second)
    return pdf.finish()


def scatter_plot(markers=40_000):
    scatter = Scatter()
    plot = [b"0.2 0.3 0.6 rg 1 w 72 100 m 72 700 l 560 700 l S\n"]
    for _ in range(markers):
        plot.append(b"q 1 0 0 1 %.2f %.2f cm /M Do Q\n" % (scatter.next(74, 556), scatter.next(102, 696)))
    return dense_pdf(b"".join(plot), b"Figure 2. Forty thousand otter sightings by river mile and month, 2019 to 2023.")


def map_paths(paths=110_000):
    scatter = Scatter()
    parts = [b"0.3 0.4 0.3 RG 0.4 w\n"]
    for _ in range(paths):
        x, y = scatter.next(40, 570), scatter.next(100, 750)
        parts.append(b"%.1f %.1f m %.1f %.1f l %.1f %.1f l S\n" % (x, y, x + scatter.next(-6, 6), y + scatter.next(-6, 6),
                                                                 x + scatter.next(-6, 6), y + scatter.next(-6, 6)))
    return dense_pdf(b"".join(parts), b"Figure 3. The survey's forty miles of river with every road, path and field edge.")


def written(make):
    def write(path):
        with open(path, "wb") as out:
            out.write(make())
    return write


def crafted_inputs():
    """The kinds of crafted PDF of tests/support/CraftedPdf.h, under its names."""
    def inline_jpeg():
        return one_page(Pdf(), b"<< >>", b"q 612 0 0 792 0 0 cm\nBI /W 16000 /H 16000 /BPC 8 /CS /RGB /F /DCT ID "
                        + progressive_jpeg(16000, 16000, 3) + b"\nEI Q\n")

    def pattern_of(image_body):
        def make():
            pdf = Pdf()
            resources, content = pattern(pdf, image_body)
            return one_page(pdf, resources, content)
        return make

    jpx = image_object(b"/Width 20000 /Height 20000 /BitsPerComponent 8 /Filter /JPXDecode", jpeg2000(20000))
    giants = b"q 612 0 0 792 0 0 cm BI /W 60000 /H 60000 /BPC 8 /CS /G ID \x80\nEI Q\n" * 20
    return [
        ("inline-jpeg.pdf", written(inline_jpeg)),
        ("pattern-jpeg.pdf", written(pattern_of(image_object(JPEG_RGB, progressive_jpeg(16000, 16000, 3))))),
        ("pattern-jpx.pdf", written(pattern_of(jpx))),
        ("inline-jbig2.pdf", written(lambda: one_page(Pdf(), b"<< >>", INLINE_JBIG2))),
        ("pattern-jbig2.pdf", written(pattern_of(image_object(JBIG2, jbig2_segment())))),
        ("annotation-jbig2.pdf", written(annotation_pdf)),
        ("type3-jbig2.pdf", written(type3_pdf)),
        ("softmask-jbig2.pdf", written(soft_mask_pdf)),
        ("cmyk-jpeg.pdf", written(cmyk_pdf)),
        ("function-shading.pdf", written(shading_pdf)),
        ("inline-giants.pdf", written(lambda: one_page(Pdf(), b"<< >>", giants))),
        ("inline-pages.pdf", written(lambda: many_image_pages(False))),
        ("pattern-pages.pdf", written(lambda: many_image_pages(True))),
        ("empty-pages.pdf", written(lambda: (lambda pdf: (pdf.empty_pages(100_000), pdf.finish())[1])(Pdf()))),
        ("glyph-pages.pdf", written(glyph_pages)),
        ("scatter-plot.pdf", written(scatter_plot)),
        ("map-paths.pdf", written(map_paths)),
    ]


def reader_inputs():
    """Pictures of 40 million pixels that cost little on disk."""
    return [
        ("picture.png", lambda path: barred_png(path, 8000, 5000)),
        ("picture.jpg", lambda path: grey_jpeg(path, 8000, 5000)),
    ]

if __name__ == "__main__":
    main()
