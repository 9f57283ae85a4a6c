#pragma once

// PDFs written object by object, for tests and benchmarks: the one writer of hand-made PDFs
// (DocumentFixtures.h's pdfOf is this one), and the crafted files a reader must survive: a few
// kilobytes that declare images of gigabytes, reach them by ways other than a page's own image
// list, or run one operator without end; documents of very many pages; and the dense pages of
// real papers (plots of tens of thousands of marks) that must be read. Each is made in
// milliseconds. bench/craft-ceiling-inputs.py writes the same files under the same names.
// Free of the test framework, so that benchmarks can use it too.

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace CraftedPdf {

// A PDF of `objects` (the bodies of objects 1, 2, …; object 1 is the catalog) with its
// cross-reference table and trailer.
inline QByteArray pdfOf(const QList<QByteArray> &objects)
{
    QByteArray pdf = "%PDF-1.5\n";
    std::vector<qsizetype> offsets;
    offsets.reserve(std::size_t(objects.size()));
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

inline QByteArray streamObject(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// `data` compressed for /FlateDecode (a zlib stream).
inline QByteArray deflated(const QByteArray &data)
{
    return qCompress(data, 9).mid(4); // qCompress puts the length in front of the zlib stream
}

inline QByteArray flateObject(const QByteArray &dictionary, const QByteArray &data)
{
    return streamObject(dictionary + " /Filter /FlateDecode", deflated(data));
}

inline QByteArray ref(qsizetype number)
{
    return QByteArray::number(number) + " 0 R";
}

// A document of pages. Objects are numbered as they are added: 1 is the catalog, 2 the page tree,
// pages and other objects follow in the order of the calls.
class Builder {
public:
    Builder() : m_objects{"<< /Type /Catalog /Pages 2 0 R >>", QByteArray()} {}

    // Adds an object and gives its number.
    qsizetype add(const QByteArray &body)
    {
        m_objects << body;
        return m_objects.size();
    }
    // Reserves a number for an object written later with set().
    qsizetype reserve() { return add(QByteArray()); }
    void set(qsizetype number, const QByteArray &body) { m_objects[number - 1] = body; }

    // A page of 612 by 792 points drawing `contents` (an object number, or none) with `resources`.
    qsizetype page(const QByteArray &resources, qsizetype contents, const QByteArray &more = {})
    {
        const QByteArray body = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources
            + (contents ? " /Contents " + ref(contents) : QByteArray()) + more + " >>";
        const qsizetype number = add(body);
        m_kids << ref(number);
        return number;
    }
    // `count` pages that all draw one content stream with one set of resources.
    void pages(int count, const QByteArray &resources, qsizetype contents)
    {
        for (int i = 0; i < count; ++i)
            page(resources, contents);
    }
    // `count` pages without contents, their size and resources inherited from the tree: a few
    // dozen bytes each.
    void emptyPages(int count)
    {
        m_kids.reserve(m_kids.size() + count);
        for (int i = 0; i < count; ++i) {
            m_objects << QByteArray("<< /Type /Page /Parent 2 0 R >>");
            m_kids << ref(m_objects.size());
        }
    }

    QByteArray finish()
    {
        m_objects[1] = "<< /Type /Pages /MediaBox [0 0 612 792] /Resources << >> /Kids [" + m_kids.join(' ')
            + "] /Count " + QByteArray::number(m_kids.size()) + " >>";
        return pdfOf(m_objects);
    }

private:
    QList<QByteArray> m_objects;
    QByteArrayList m_kids;
};

// ---- image streams that declare far more than they hold ----------------------------------------

inline QByteArray bigEndian(std::uint32_t value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// A progressive JPEG of `width` by `height` pixels in `components` components (1 grey, 3 colour,
// 4 CMYK) whose first scan holds a few bytes: a decoder keeps every coefficient of a progressive
// image until its last scan, two bytes per pixel and component.
inline QByteArray progressiveJpeg(int width, int height, int components)
{
    const auto segment = [](quint8 marker, const QByteArray &data) {
        return QByteArray("\xFF", 1) + char(marker) + bigEndian(std::uint32_t(data.size() + 2), 2) + data;
    };
    QByteArray frame = QByteArray(1, 8) + bigEndian(std::uint32_t(height), 2) + bigEndian(std::uint32_t(width), 2)
        + char(components);
    QByteArray scan = QByteArray(1, char(components));
    for (int c = 1; c <= components; ++c) {
        frame += char(c) + QByteArray("\x11\x00", 2);
        scan += char(c) + QByteArray(1, '\0');
    }
    scan += QByteArray("\x00\x00\x00", 3); // the DC coefficients, first pass
    // The standard table of DC differences.
    const QByteArray dcTable = QByteArray("\x00\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00", 17)
        + QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 12);
    return QByteArray("\xFF\xD8", 2) + segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'))
        + segment(0xC2, frame) + segment(0xC4, dcTable) + segment(0xDA, scan) + QByteArray(64, '\0')
        + QByteArray("\xFF\xD9", 2);
}

// A JPEG 2000 code stream of one grey tile of `width` by `height` pixels holding nothing: a
// decoder lays out the whole image before it reads the first packet.
inline QByteArray jpeg2000(std::uint32_t width, std::uint32_t height)
{
    const auto marker = [](quint8 code, const QByteArray &data) {
        return QByteArray("\xFF", 1) + char(code) + bigEndian(std::uint32_t(data.size() + 2), 2) + data;
    };
    const QByteArray size = bigEndian(0, 2) + bigEndian(width, 4) + bigEndian(height, 4) + bigEndian(0, 4) + bigEndian(0, 4)
        + bigEndian(width, 4) + bigEndian(height, 4) + bigEndian(0, 4) + bigEndian(0, 4) + bigEndian(1, 2)
        + QByteArray("\x07\x01\x01", 3);
    // One layer, five levels of the reversible transform, code blocks of 64 by 64.
    const QByteArray coding = QByteArray("\x00\x00\x00\x01\x00\x05\x04\x04\x00\x01", 10);
    const QByteArray quantisation = QByteArray(1, '\x40') + QByteArray(16, '\x48');
    const QByteArray tile = QByteArray("\xFF\x90\x00\x0A\x00\x00\x00\x00\x00\x00\x00\x01", 12);
    return QByteArray("\xFF\x4F", 2) + marker(0x51, size) + marker(0x52, coding) + marker(0x5C, quantisation) + tile
        + QByteArray("\xFF\x93", 2) + QByteArray(16, '\0') + QByteArray("\xFF\xD9", 2);
}

// A JBIG2 stream of one page-information segment declaring a page of `width` by `height`: a
// decoder allocates the page's bitmap as it reads it.
inline QByteArray jbig2Page(std::uint32_t width, std::uint32_t height)
{
    // Segment 0, type 48, no referred segments, page 1, 19 bytes of data.
    return bigEndian(0, 4) + QByteArray("\x30\x00\x01", 3) + bigEndian(19, 4) + bigEndian(width, 4) + bigEndian(height, 4)
        + bigEndian(0, 4) + bigEndian(0, 4) + QByteArray(3, '\0');
}

// The image dictionaries (without /Type and /Subtype) of those streams.
inline QByteArray jpegEntries(int width, int height, int components)
{
    const char *space = components == 1 ? "/DeviceGray" : components == 3 ? "/DeviceRGB" : "/DeviceCMYK";
    return "/Width " + QByteArray::number(width) + " /Height " + QByteArray::number(height)
        + " /BitsPerComponent 8 /ColorSpace " + space + " /Filter /DCTDecode";
}
inline QByteArray jbig2Entries(std::uint32_t width, std::uint32_t height)
{
    return "/Width " + QByteArray::number(width) + " /Height " + QByteArray::number(height)
        + " /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode";
}

// ---- ways to reach an image ------------------------------------------------------------------------

// An image object (its dictionary entries and data), and what draws it on a page: the page's
// resources and content.
struct Drawn {
    QByteArray resources;
    QByteArray content;
};

inline QByteArray imageObject(const QByteArray &entries, const QByteArray &data, const QByteArray &more = {})
{
    return streamObject("/Type /XObject /Subtype /Image " + entries + more, data);
}

// Drawn inline, in the content stream itself (BI … ID … EI).
inline Drawn inlineImage(const QByteArray &entries, const QByteArray &data)
{
    return {"<< >>", "q 612 0 0 792 0 0 cm\nBI " + entries + " ID " + data + "\nEI Q\n"};
}

// A tiling pattern whose cell draws the image; the page fills itself with the pattern.
inline Drawn patternImage(Builder &pdf, const QByteArray &imageBody)
{
    const qsizetype image = pdf.add(imageBody);
    const qsizetype pattern = pdf.add(streamObject(
        "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 612 792] /XStep 612 /YStep 792 "
        "/Resources << /XObject << /Im " + ref(image) + " >> >>",
        "q 612 0 0 792 0 0 cm /Im Do Q"));
    return {"<< /Pattern << /P0 " + ref(pattern) + " >> >>", "/Pattern cs /P0 scn 0 0 612 792 re f\n"};
}

// One page whose annotation's appearance draws a form that draws the next, `depth` forms deep,
// the last drawing the image. Returns the annotation's entry for the page (" /Annots [ … ]").
inline QByteArray annotationImage(Builder &pdf, const QByteArray &imageBody, int depth)
{
    const qsizetype image = pdf.add(imageBody);
    qsizetype inner = pdf.add(streamObject("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /Im "
                                               + ref(image) + " >> >>",
                                           "q 612 0 0 792 0 0 cm /Im Do Q"));
    for (int level = 1; level < depth; ++level)
        inner = pdf.add(streamObject("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /F "
                                         + ref(inner) + " >> >>",
                                     "/F Do"));
    const qsizetype annotation = pdf.add("<< /Type /Annot /Subtype /Square /Rect [0 0 612 792] /F 4 /AP << /N " + ref(inner)
                                         + " >> >>");
    return " /Annots [" + ref(annotation) + "]";
}

// A Type 3 font whose one glyph draws the image; the page shows that glyph.
inline Drawn type3Image(Builder &pdf, const QByteArray &imageBody)
{
    const qsizetype image = pdf.add(imageBody);
    const qsizetype glyph = pdf.add(streamObject({}, "1000 0 0 0 1000 1000 d1 q 1000 0 0 1000 0 0 cm /Im Do Q"));
    const qsizetype font = pdf.add(
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /g "
        + ref(glyph) + " >> /Encoding << /Type /Encoding /Differences [97 /g] >> /FirstChar 97 /LastChar 97 /Widths [1000] "
        "/Resources << /XObject << /Im " + ref(image) + " >> >> >>");
    return {"<< /Font << /T3 " + ref(font) + " >> >>", "BT /T3 612 Tf 0 90 Td (a) Tj ET\n"};
}

// A soft mask of the graphics state (a luminosity group) whose group draws the image; the page
// paints through it.
inline Drawn softMaskImage(Builder &pdf, const QByteArray &imageBody)
{
    const qsizetype image = pdf.add(imageBody);
    const qsizetype group = pdf.add(streamObject(
        "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >> "
        "/Resources << /XObject << /Im " + ref(image) + " >> >>",
        "q 612 0 0 792 0 0 cm /Im Do Q"));
    const qsizetype state = pdf.add("<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G " + ref(group) + " >> >>");
    return {"<< /ExtGState << /GS0 " + ref(state) + " >> >>", "q /GS0 gs 0 0 612 792 re f Q\n"};
}

// A PDF of one page drawing `drawn` (its objects already added to `pdf`).
inline QByteArray onePage(Builder &pdf, const Drawn &drawn, const QByteArray &more = {})
{
    const qsizetype contents = pdf.add(streamObject({}, drawn.content));
    pdf.page(drawn.resources, contents, more);
    return pdf.finish();
}

// ---- the crafted files ------------------------------------------------------------------------

inline QByteArray jpegImage(int side, int components)
{
    return imageObject(jpegEntries(side, side, components), progressiveJpeg(side, side, components));
}
inline QByteArray jbig2Image()
{
    return imageObject(jbig2Entries(65536, 65535), jbig2Page(65536, 65535));
}
inline QByteArray jpxImage(std::uint32_t side)
{
    return imageObject("/Width " + QByteArray::number(side) + " /Height " + QByteArray::number(side)
                           + " /BitsPerComponent 8 /Filter /JPXDecode",
                       jpeg2000(side, side));
}

// An inline 16000² progressive JPEG.
inline QByteArray inlineJpeg()
{
    Builder pdf;
    return onePage(pdf, inlineImage("/W 16000 /H 16000 /BPC 8 /CS /RGB /F /DCT", progressiveJpeg(16000, 16000, 3)));
}
// The same JPEG drawn by a tiling pattern.
inline QByteArray patternJpeg()
{
    Builder pdf;
    const Drawn drawn = patternImage(pdf, jpegImage(16000, 3));
    return onePage(pdf, drawn);
}
// A JPEG 2000 image of 20000² drawn by a tiling pattern.
inline QByteArray patternJpx()
{
    Builder pdf;
    const Drawn drawn = patternImage(pdf, jpxImage(20000));
    return onePage(pdf, drawn);
}
// A 65536² JBIG2 image drawn inline.
inline QByteArray inlineJbig2()
{
    Builder pdf;
    return onePage(pdf, inlineImage("/W 65536 /H 65535 /BPC 1 /CS /G /F /JBIG2Decode", jbig2Page(65536, 65535)));
}
inline QByteArray patternJbig2()
{
    Builder pdf;
    const Drawn drawn = patternImage(pdf, jbig2Image());
    return onePage(pdf, drawn);
}
// Drawn by an annotation's appearance through 20 nested forms.
inline QByteArray annotationJbig2()
{
    Builder pdf;
    const QByteArray annots = annotationImage(pdf, jbig2Image(), 20);
    return onePage(pdf, {"<< >>", ""}, annots);
}
inline QByteArray type3Jbig2()
{
    Builder pdf;
    const Drawn drawn = type3Image(pdf, jbig2Image());
    return onePage(pdf, drawn);
}
inline QByteArray softMaskJbig2()
{
    Builder pdf;
    const Drawn drawn = softMaskImage(pdf, jbig2Image());
    return onePage(pdf, drawn);
}
// A progressive CMYK JPEG of 8100² as the page's own image.
inline QByteArray cmykJpeg()
{
    Builder pdf;
    const qsizetype image = pdf.add(jpegImage(8100, 4));
    return onePage(pdf, {"<< /XObject << /Im " + ref(image) + " >> >>", "q 612 0 0 792 0 0 cm /Im Do Q\n"});
}
// A function shading whose PostScript function runs `operators` operators for every point.
inline QByteArray functionShading(int operators = 50'000)
{
    Builder pdf;
    QByteArray program = "{ pop ";
    program.reserve(8 * operators);
    for (int i = 1; i + 1 < operators; i += 2)
        program += "dup pop ";
    program += "}";
    const qsizetype function = pdf.add(flateObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", program));
    const qsizetype shading = pdf.add("<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1 0 1] /Matrix [612 0 0 792 0 0] "
                                      "/Function " + ref(function) + " >>");
    return onePage(pdf, {"<< /Shading << /Sh0 " + ref(shading) + " >> >>", "/Sh0 sh\n"});
}
// `count` inline images of 60000² grey pixels, each holding one byte.
inline QByteArray inlineGiants(int count = 20)
{
    QByteArray content;
    for (int i = 0; i < count; ++i)
        content += "q 612 0 0 792 0 0 cm BI /W 60000 /H 60000 /BPC 8 /CS /G ID \x80\nEI Q\n";
    Builder pdf;
    return onePage(pdf, {"<< >>", content});
}
// `pages` pages each drawing the 65536² JBIG2 image inline, or through a tiling pattern.
inline QByteArray manyImagePages(bool pattern, int pages = 2000)
{
    Builder pdf;
    const Drawn drawn = pattern ? patternImage(pdf, jbig2Image())
                                : inlineImage("/W 65536 /H 65535 /BPC 1 /CS /G /F /JBIG2Decode", jbig2Page(65536, 65535));
    const qsizetype contents = pdf.add(streamObject({}, drawn.content));
    pdf.pages(pages, drawn.resources, contents);
    return pdf.finish();
}
// `pages` empty pages.
inline QByteArray emptyPages(int pages = 100'000)
{
    Builder pdf;
    pdf.emptyPages(pages);
    return pdf.finish();
}
// `pages` pages that each show `glyphs` glyphs of Helvetica in one shared, compressed stream.
inline QByteArray glyphPages(int pages = 2000, int glyphs = 99'000)
{
    Builder pdf;
    const qsizetype font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    QByteArray text = "BT /F1 1 Tf 1.2 TL 10 780 Td ";
    const QByteArray line = QByteArray("(") + QByteArray(98, 'a') + ") '\n"; // 99 glyphs a line, with the quote
    for (int shown = 0; shown < glyphs; shown += 98)
        text += line;
    text += "ET";
    const qsizetype contents = pdf.add(flateObject({}, text));
    pdf.pages(pages, "<< /Font << /F1 " + ref(font) + " >> >>", contents);
    return pdf.finish();
}

// ---- dense real pages that must be read -----------------------------------------------------------

// Text of a page in Helvetica: one line each, from the top.
inline QByteArray textLines(const QList<QByteArray> &lines, int top = 720, int size = 12)
{
    QByteArray out = "BT /F1 " + QByteArray::number(size) + " Tf " + QByteArray::number(size + 4) + " TL 72 "
        + QByteArray::number(top) + " Td\n";
    for (const QByteArray &line : lines)
        out += "(" + line + ") Tj T*\n";
    return out + "ET\n";
}

inline const QList<QByteArray> &densePageOneText()
{
    static const QList<QByteArray> lines = {
        "Otters of the Upper Wensum: a five-year survey",
        "We walked the river every month from 2019 to 2023 and noted each sighting,",
        "spraint and holt along forty miles of bank. The second page plots them.",
    };
    return lines;
}

// Numbers that look scattered but are the same on every run.
class Scatter {
public:
    double next(double from, double to)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return from + (to - from) * double(m_state >> 11) / double(1ULL << 53);
    }

private:
    std::uint64_t m_state = 0x5EED;
};

// Two pages: text, then a scatter plot of `markers` marks, each a small form drawn where it
// falls, captioned under the plot.
inline QByteArray scatterPlot(int markers = 40'000)
{
    Builder pdf;
    const qsizetype font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const qsizetype marker = pdf.add(streamObject("/Type /XObject /Subtype /Form /BBox [0 0 3 3]", "0 0 3 3 re f"));
    const QByteArray resources = "<< /Font << /F1 " + ref(font) + " >> /XObject << /M " + ref(marker) + " >> >>";
    const qsizetype first = pdf.add(flateObject({}, textLines(densePageOneText())));
    QByteArray plot = "0.2 0.3 0.6 rg 1 w 72 100 m 72 700 l 560 700 l S\n";
    plot.reserve(32 * markers + 400);
    Scatter scatter;
    for (int i = 0; i < markers; ++i) {
        plot += "q 1 0 0 1 " + QByteArray::number(scatter.next(74, 556), 'f', 2) + ' '
            + QByteArray::number(scatter.next(102, 696), 'f', 2) + " cm /M Do Q\n";
    }
    plot += "0 g " + textLines({"Figure 2. Forty thousand otter sightings by river mile and month, 2019 to 2023."}, 70, 10);
    const qsizetype second = pdf.add(flateObject({}, plot));
    pdf.page(resources, first);
    pdf.page(resources, second);
    return pdf.finish();
}

// Two pages: text, then a map of `paths` short stroked paths (roads, rivers, field edges),
// captioned under it.
inline QByteArray mapPaths(int paths = 110'000)
{
    Builder pdf;
    const qsizetype font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const QByteArray resources = "<< /Font << /F1 " + ref(font) + " >> >>";
    const qsizetype first = pdf.add(flateObject({}, textLines(densePageOneText())));
    QByteArray map = "0.3 0.4 0.3 RG 0.4 w\n";
    map.reserve(40 * paths + 400);
    Scatter scatter;
    for (int i = 0; i < paths; ++i) {
        const double x = scatter.next(40, 570), y = scatter.next(100, 750);
        map += QByteArray::number(x, 'f', 1) + ' ' + QByteArray::number(y, 'f', 1) + " m "
            + QByteArray::number(x + scatter.next(-6, 6), 'f', 1) + ' ' + QByteArray::number(y + scatter.next(-6, 6), 'f', 1)
            + " l " + QByteArray::number(x + scatter.next(-6, 6), 'f', 1) + ' '
            + QByteArray::number(y + scatter.next(-6, 6), 'f', 1) + " l S\n";
    }
    map += "0 g " + textLines({"Figure 3. The survey's forty miles of river with every road, path and field edge."}, 70, 10);
    const qsizetype second = pdf.add(flateObject({}, map));
    pdf.page(resources, first);
    pdf.page(resources, second);
    return pdf.finish();
}

// ---- the catalogue ----------------------------------------------------------------------------

// A crafted file: its name (as the craft script writes it) and how to make it.
struct Crafted {
    const char *name;
    std::function<QByteArray()> make;
};

// How a test framework prints one.
inline void PrintTo(const Crafted &crafted, std::ostream *out)
{
    *out << crafted.name;
}

// The files no reader may let take the machine: each must be refused, or read with its pages
// left out, within a reader's memory and time.
inline const std::vector<Crafted> &hostile()
{
    static const std::vector<Crafted> files = {
        {"inline-jpeg.pdf", inlineJpeg},
        {"pattern-jpeg.pdf", patternJpeg},
        {"pattern-jpx.pdf", patternJpx},
        {"inline-jbig2.pdf", inlineJbig2},
        {"pattern-jbig2.pdf", patternJbig2},
        {"annotation-jbig2.pdf", annotationJbig2},
        {"type3-jbig2.pdf", type3Jbig2},
        {"softmask-jbig2.pdf", softMaskJbig2},
        {"cmyk-jpeg.pdf", cmykJpeg},
        {"function-shading.pdf", [] { return functionShading(); }},
        {"inline-giants.pdf", [] { return inlineGiants(); }},
        {"inline-pages.pdf", [] { return manyImagePages(false); }},
        {"pattern-pages.pdf", [] { return manyImagePages(true); }},
        {"empty-pages.pdf", [] { return emptyPages(); }},
        {"glyph-pages.pdf", [] { return glyphPages(); }},
    };
    return files;
}

// The dense real-looking files that must be read, both pages.
inline const std::vector<Crafted> &dense()
{
    static const std::vector<Crafted> files = {
        {"scatter-plot.pdf", [] { return scatterPlot(); }},
        {"map-paths.pdf", [] { return mapPaths(); }},
    };
    return files;
}

} // namespace CraftedPdf
