// Office files built to expand past any real document: counted spaces, millions of empty
// elements, entries that share their packed bytes, parts that unpack without end, and documents
// just under and just over each ceiling. Each gives its verdict within the memory ceiling of
// reading one document.

#include "CraftedZip.h"
#include "PeakMemory.h"
#include "DocumentFixtures.h"
#include "Base/Files.h"
#include "Platform/DocumentText.h"
#include "Platform/PdfReader.h"
#include "Platform/TextRecognizer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iostream>

namespace DocumentCeilingsTest {

const QString tooLarge = QStringLiteral("The document is too large to be read.");
const QString notInFormat = QStringLiteral("The file couldn\u2019t be opened because it isn\u2019t in the correct format.");
constexpr qint64 memoryCeiling = 512LL * 1024 * 1024;

// An archive whose entries `names` all point at one stored copy of `data`: libzip writes no such
// archive.
void writeOverlappingZip(const QString &path, const QList<QByteArray> &names, const QByteArray &data)
{
    const QByteArray zip = CraftedZip::overlapping(names, data);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(zip), zip.size());
}

QByteArray slideXml(const QByteArray &text)
{
    return "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><p:txBody><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></p:txBody></p:sld>";
}

QByteArray wordParagraph(const QByteArray &text)
{
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// A document.xml of exactly `size` bytes holding the text "fits" and a comment as filler.
void writeDocxOfPartSize(const QString &path, qint64 size)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<w:document xmlns:w=\"w\"><w:body>"
        + wordParagraph("fits") + "<!--";
    const QByteArray tail = "--></w:body></w:document>";
    Fixtures::writeZip(path, {{"word/document.xml", head + QByteArray(size - head.size() - tail.size(), 'x') + tail}});
}

struct CraftedArchive {
    const char *name;
    const char *file;
    std::function<void(const QString &)> write;
    QString verdict;           // the error's sentence; empty when the document is read
    qsizetype textLength = -1; // the length of the text read, when it is read
};

TEST(DocumentCeilings, CraftedArchivesStopWithinTheMemoryCeiling)
{
    const QList<CraftedArchive> cases = {
        {"element bomb: 400,000 runs of 10,000 counted spaces", "spaces.odt",
         [](const QString &path) {
             Fixtures::writeOdt(path, "<text:p>" + QByteArray("<text:s text:c=\"10000\"/>").repeated(400'000) + "</text:p>");
         },
         tooLarge},
        {"element bomb: 5 million empty elements", "elements.docx",
         [](const QString &path) { Fixtures::writeDocx(path, "<w:p>" + QByteArray("<w:b/>").repeated(5'000'000) + "</w:p>"); },
         tooLarge},
        {"element bomb: 2 million empty paragraphs", "paragraphs.odt",
         [](const QString &path) { Fixtures::writeOdt(path, QByteArray("<text:p/>").repeated(2'000'000)); }, QString(),
         2'000'000 - 1},
        {"overlapping entries: 64 slides on one packed copy of 1 MB", "overlap.pptx",
         [](const QString &path) {
             QList<QByteArray> names;
             for (int slide = 1; slide <= 64; ++slide)
                 names << "ppt/slides/slide" + QByteArray::number(slide) + ".xml";
             writeOverlappingZip(path, names, slideXml(QByteArray(1'000'000, 'x')));
         },
         notInFormat},
        {"overlapping entries: the text part and another on one packed copy of 1 MB", "two.docx",
         [](const QString &path) {
             writeOverlappingZip(path, {"word/document.xml", "word/styles.xml"},
                                 "<w:document xmlns:w=\"w\"><w:body>" + wordParagraph(QByteArray(1'000'000, 'x')) + "</w:body></w:document>");
         },
         notInFormat},
        {"deflate bomb: one part of 110 MB", "deflate.docx",
         [](const QString &path) { Fixtures::writeDocx(path, wordParagraph(QByteArray(110'000'000, 'x'))); }, tooLarge},
        {"deflate bomb: 4 slides of 30 MB, past the limit together", "slides.pptx",
         [](const QString &path) {
             QList<std::pair<QByteArray, QByteArray>> parts;
             for (int slide = 1; slide <= 4; ++slide)
                 parts.append({"ppt/slides/slide" + QByteArray::number(slide) + ".xml",
                               "<p:sld xmlns:p=\"p\"><p:spTree>" + QByteArray(30'000'000, ' ') + "</p:spTree></p:sld>"});
             Fixtures::writeZip(path, parts);
         },
         tooLarge},
        {"text just under the limit", "under.docx",
         [](const QString &path) { Fixtures::writeDocx(path, wordParagraph(QByteArray(DocumentText::maxTextLength, 'x'))); },
         QString(), DocumentText::maxTextLength},
        {"text just over the limit", "over.docx",
         [](const QString &path) { Fixtures::writeDocx(path, wordParagraph(QByteArray(DocumentText::maxTextLength + 1, 'x'))); },
         tooLarge},
        {"counted spaces just over the limit", "spaces-over.odt",
         [](const QString &path) {
             const qsizetype runs = DocumentText::maxTextLength / 10'000;
             const QByteArray rest = QByteArray::number(DocumentText::maxTextLength - runs * 10'000 + 1);
             Fixtures::writeOdt(path, "<text:p>" + QByteArray("<text:s text:c=\"10000\"/>").repeated(runs) + "<text:s text:c=\"" + rest
                                          + "\"/></text:p>");
         },
         tooLarge},
        {"unpacked part just under the limit", "part-under.docx",
         [](const QString &path) { writeDocxOfPartSize(path, DocumentText::maxUnpackedSize); }, QString(), 4},
        {"unpacked part just over the limit", "part-over.docx",
         [](const QString &path) { writeDocxOfPartSize(path, DocumentText::maxUnpackedSize + 1); }, tooLarge},
    };

    QTemporaryDir dir;
    std::cout << "verdict | peak growth (MB) | case\n";
    for (const CraftedArchive &crafted : cases) {
        SCOPED_TRACE(crafted.name);
        const QString path = QDir(dir.path()).filePath(QString::fromLatin1(crafted.file));
        crafted.write(path);
        QString verdict;
        qsizetype length = -1;
        const qint64 growth = PeakMemory::peakGrowth([&] {
            try {
                length = DocumentText::readRichDocument(path).size();
                verdict = QStringLiteral("read");
            } catch (const DocumentReadError &error) {
                verdict = error.description();
            }
        });
        std::cout << verdict.toStdString() << " | " << growth / (1024 * 1024) << " | " << crafted.name << '\n';
        EXPECT_EQ(verdict, crafted.verdict.isEmpty() ? QStringLiteral("read") : crafted.verdict);
        if (crafted.verdict.isEmpty()) {
            EXPECT_EQ(length, crafted.textLength);
        }
        EXPECT_LT(growth, memoryCeiling);
        QFile::remove(path);
    }
}

TEST(DocumentCeilings, PlainTextLongerThanAnyDocumentIsNotRead)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("long.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(3LL * DocumentText::maxTextLength + 1)); // zero bytes: valid UTF-8
    file.close();
    const qint64 growth = PeakMemory::peakGrowth([&] { EXPECT_THROW(DocumentText::readUtf8File(path), Files::FileError); });
    EXPECT_LT(growth, 16LL * 1024 * 1024) << "refused before it is read";
}

TEST(DocumentCeilings, ArchivesOfManyPartsWithoutOverlapReadAsBefore)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("deck.pptx"));
    QList<std::pair<QByteArray, QByteArray>> parts = {{"ppt/presentation.xml", "<p:presentation xmlns:p=\"p\"/>"},
                                                      {"ppt/media/empty.bin", QByteArray()}};
    for (int slide = 1; slide <= 200; ++slide)
        parts.append({"ppt/slides/slide" + QByteArray::number(slide) + ".xml", slideXml("slide " + QByteArray::number(slide))});
    Fixtures::writeZip(path, parts);
    const QString text = DocumentText::readRichDocument(path);
    EXPECT_TRUE(text.startsWith(QStringLiteral("slide 1\nslide 2\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nslide 200")));
}

// What a reader gives past its ceiling is refused whole; under it, nothing is cut. The text runs
// once stopped silently where the HTML parser ends one piece of text (10,000,000 bytes: 5,000,000
// characters of Windows Latin 1, which take two bytes each in UTF-8).
TEST(DocumentCeilings, HtmlAndRtfTextIsReadWholeOrRefusedNeverCut)
{
    const qsizetype ceiling = DocumentText::maxTextLength;
    struct Case {
        const char *name;
        const char *file;
        QByteArray bytes;
        qsizetype textLength; // -1: refused as too large
    };
    const Case cases[] = {
        {"one text of more bytes than the parser keeps in a piece", "long.html", "<p>" + QByteArray(10'000'001, 'x'), 10'000'001},
        {"Windows Latin 1 without a charset, past the parser's piece in UTF-8", "latin.html",
         "<p>" + QByteArray(6'000'000, '\xE9') + "</p>", 6'000'000},
        {"HTML text of the most characters a document may give", "most.html", "<pre>" + QByteArray(ceiling, 'x'), ceiling},
        {"HTML text one character over", "over.html", "<p>" + QByteArray(ceiling + 1, 'x') + "</p>", -1},
        {"RTF text of the most characters a document may give", "most.rtf", "{\\rtf1 " + QByteArray(ceiling, 'x') + "}", ceiling},
        {"RTF text one character over", "over.rtf", "{\\rtf1 " + QByteArray(ceiling + 1, 'x') + "}", -1},
        {"RTF escaped bytes of the most characters a document may give", "escapes.rtf",
         "{\\rtf1\\ansi " + QByteArray("\\'e9").repeated(ceiling) + "}", ceiling},
        {"RTF escaped bytes one character over", "escapes-over.rtf", "{\\rtf1\\ansi " + QByteArray("\\'e9").repeated(ceiling + 1) + "}", -1},
        {"RTF double-byte characters whose bytes straddle the reader's pieces", "pairs.rtf",
         "{\\rtf1\\ansi\\ansicpg932 \\'41" + QByteArray("\\'82\\'a0").repeated(100'000) + "}", 100'001},
        {"an HTML attribute of 4 MB (a picture written into the page)", "picture.html",
         "<p><img src=\"data:image/png;base64," + QByteArray(4'000'000, 'A') + "\">text</p>", 4},
        {"an HTML attribute just within the length of a tag", "within.html",
         "<p title=\"" + QByteArray(DocumentText::maxHtmlMarkupLength - 16, 'x') + "\">text</p>", 4},
        {"an HTML attribute past the length of a tag", "attribute.html",
         "<p title=\"" + QByteArray(DocumentText::maxHtmlMarkupLength, 'x') + "\">text</p>", -1},
        {"an HTML comment past the length of a tag", "comment.html",
         "<p>text</p><!-- " + QByteArray(DocumentText::maxHtmlMarkupLength, '>') + " -->", -1},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(dir.path()).filePath(QString::fromLatin1(c.file));
        Files::writeAtomically(path, c.bytes);
        QString verdict;
        qsizetype length = -1;
        const qint64 growth = PeakMemory::peakGrowth([&] {
            try {
                length = DocumentText::readRichDocument(path).size();
            } catch (const DocumentReadError &error) {
                verdict = error.description();
            }
        });
        EXPECT_EQ(length, c.textLength);
        EXPECT_EQ(verdict, c.textLength < 0 ? tooLarge : QString());
        EXPECT_LT(growth, memoryCeiling);
        QFile::remove(path);
    }
}

// The page's elements are followed as they come, not kept as a tree: two million took 640 MB.
TEST(DocumentCeilings, AnElementHeavyPageIsReadWithoutItsTree)
{
    const QByteArray page = "<html><body><p>" + QByteArray("<b> </b>").repeated(2'000'000) + "</p><p>end</p></body></html>";
    QString text;
    const qint64 growth = PeakMemory::peakGrowth([&] { text = DocumentText::htmlText(page); });
    EXPECT_EQ(text, QStringLiteral("end"));
    EXPECT_LT(growth, memoryCeiling);
}

// A page of more elements than any real page is refused as soon as their count passes the
// ceiling (25 million took up to 28 s to be refused).
TEST(DocumentCeilings, APageOfMoreElementsThanAnyPageIsRefused)
{
    const QByteArray page = "<html><body><p>" + QByteArray("<b>x</b>").repeated(DocumentText::maxHtmlElements) + "</p></body></html>";
    QString verdict;
    try {
        DocumentText::htmlText(page);
    } catch (const DocumentReadError &error) {
        verdict = error.description();
    }
    EXPECT_EQ(verdict, tooLarge);
}

// The entries of an archive's directory are counted from its end records before the archive is
// opened: the zip library builds a table of every entry when it opens one (3,000,000 entries took
// 888 MB and 24 s), and it reads the directory of every end record in the archive's tail, also
// of one hidden before the last.
TEST(DocumentCeilings, ArchiveDirectoriesAreMeasuredBeforeTheArchiveIsOpened)
{
    const QByteArray document = "<w:document xmlns:w=\"w\"><w:body>" + wordParagraph("wide") + "</w:body></w:document>";
    struct Case {
        const char *name;
        QByteArray zip;
        QString verdict; // empty: read
    };
    const Case cases[] = {
        {"as many entries as an archive may have", CraftedZip::wideDirectory("word/document.xml", document, DocumentText::maxArchiveEntries - 1), QString()},
        {"one entry more", CraftedZip::wideDirectory("word/document.xml", document, DocumentText::maxArchiveEntries), notInFormat},
        {"an end record claiming 3,000,000 entries", CraftedZip::claimingDirectory("word/document.xml", document, 3'000'000, 180'000'000), notInFormat},
        {"an end record claiming a directory past the file's end", CraftedZip::claimingDirectory("word/document.xml", document, 1, 4096), notInFormat},
        {"a narrow end record after the end record of a wide directory",
         CraftedZip::hiddenWideDirectory("word/document.xml", document, DocumentText::maxArchiveEntries, false), notInFormat},
        {"a narrow end record as the comment of a wide directory's",
         CraftedZip::hiddenWideDirectory("word/document.xml", document, DocumentText::maxArchiveEntries, true), notInFormat},
        {"a narrow end record after the end record of an archive as wide as may be",
         CraftedZip::hiddenWideDirectory("word/document.xml", document, DocumentText::maxArchiveEntries - 1, false), QString()},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(dir.path()).filePath(QStringLiteral("wide.docx"));
        Files::writeAtomically(path, c.zip);
        QString verdict;
        const qint64 growth = PeakMemory::peakGrowth([&] {
            try {
                EXPECT_EQ(DocumentText::readRichDocument(path), QStringLiteral("wide"));
            } catch (const DocumentReadError &error) {
                verdict = error.description();
            }
        });
        EXPECT_EQ(verdict, c.verdict);
        if (!c.verdict.isEmpty()) {
            EXPECT_LT(growth, 64LL * 1024 * 1024);
        }
    }
}

// A baseline JPEG of one grey component whose every block is the middle shade: each block is a
// difference of 0 from the last one's mean and an end of block, in the standard Huffman codes
// ("00" and "1010"), so that four blocks take three bytes.
QByteArray middleGreyJpeg(int width, int height)
{
    const auto segment = [](uchar marker, const QByteArray &data) {
        QByteArray out;
        out.append(char(0xFF)).append(char(marker)).append(char((data.size() + 2) >> 8)).append(char((data.size() + 2) & 0xFF));
        return out + data;
    };
    const auto be16 = [](int value) { return QByteArray(1, char(value >> 8)) + QByteArray(1, char(value & 0xFF)); };
    const QByteArray dcTable = QByteArray::fromHex("00" "00010501010101010100000000000000" "000102030405060708090a0b");
    const QByteArray acTable = QByteArray::fromHex(
        "10" "0002010303020403050504040000017d"
        "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a"
        "3435363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a929394"
        "95969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8"
        "e9eaf1f2f3f4f5f6f7f8f9fa");
    const qint64 blocks = qint64((width + 7) / 8) * ((height + 7) / 8);
    QByteArray jpeg = QByteArray::fromHex("ffd8");
    jpeg += segment(0xE0, QByteArray::fromHex("4a46494600010100000100010000"));
    jpeg += segment(0xDB, QByteArray(1, 0) + QByteArray(64, 1));
    jpeg += segment(0xC0, QByteArray(1, 8) + be16(height) + be16(width) + QByteArray::fromHex("01011100"));
    jpeg += segment(0xC4, dcTable);
    jpeg += segment(0xC4, acTable);
    jpeg += segment(0xDA, QByteArray::fromHex("010100003f00"));
    jpeg += QByteArray::fromHex("28a28a").repeated(qsizetype(blocks / 4));
    // The last blocks, padded with ones.
    static const char *const tails[] = {"", "2b", "28af", "28a2bf"};
    jpeg += QByteArray::fromHex(tails[blocks % 4]);
    return jpeg + QByteArray::fromHex("ffd9");
}

// A white picture of width by height pixels in black and white, with "OTTER POND" written across
// its middle four times as large as Fixtures::pictureOfText draws it.
QImage largeScan(int width, int height)
{
    QImage scan(width, height, QImage::Format_Mono);
    scan.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    scan.fill(0);
    const QImage text = Fixtures::pictureOfText(QStringLiteral("OTTER POND"), QSize(1400, 300))
                            .scaled(5600, 1200)
                            .convertToFormat(QImage::Format_Mono, scan.colorTable(), Qt::ThresholdDither);
    const int left = (width - text.width()) / 2 / 8 * 8;
    const int top = (height - text.height()) / 2;
    for (int y = 0; y < text.height(); ++y)
        std::memcpy(scan.scanLine(top + y) + left / 8, text.constScanLine(y), std::size_t(text.bytesPerLine()));
    return scan;
}

// Pictures of 40 million pixels, a few kilobytes on disk, are read for recognition as a page is
// drawn for it: shrunk to the pixels of such a page while they are decoded, never held whole in
// colour. What the reading takes stays within what the reader counts for it before it begins.
TEST(DocumentCeilings, APictureIsShrunkToThePixelsOfAPageAsItIsDecoded)
{
    struct Case {
        const char *file;
        std::function<void(const QString &)> write;
        QString text; // what recognition finds; empty for a picture of one shade
        bool recognised = false; // whether recognition runs on it (a few seconds)
    };
    const QList<Case> cases = {
        {"scan.png", [](const QString &path) { ASSERT_TRUE(largeScan(8000, 5000).save(path)); }, QStringLiteral("OTTER POND"), true},
        {"scan.bmp", [](const QString &path) { ASSERT_TRUE(largeScan(6400, 6250).save(path)); }, QStringLiteral("OTTER POND")},
        {"grey.jpg",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(middleGreyJpeg(8000, 5000));
         },
         QString()},
    };
    QTemporaryDir dir;
    std::cout << "peak growth (MB) | counted (MB) | size | file\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = QDir(dir.path()).filePath(QString::fromLatin1(c.file));
        c.write(path);
        const qint64 counted = Pictures::loadingBytes(path);
        QImage picture;
        const qint64 growth = PeakMemory::peakGrowth([&] { picture = Pictures::load(path); });
        const QString text = c.text.isEmpty() || c.recognised ? TesseractRecognizer().recognize(picture) : c.text;
        std::cout << growth / (1024 * 1024) << " | " << counted / (1024 * 1024) << " | " << picture.width() << "x"
                  << picture.height() << " | " << c.file << '\n';
        EXPECT_EQ(picture.format(), QImage::Format_Grayscale8);
        EXPECT_LE(qint64(picture.width()) * picture.height(), qint64(PdfReader::maxRecognitionPixels));
        EXPECT_GE(qint64(picture.width()) * picture.height(), qint64(PdfReader::maxRecognitionPixels * 0.99));
        if (c.text.isEmpty())
            EXPECT_EQ(text, QString());
        else
            EXPECT_TRUE(text.contains(c.text)) << text.toStdString();
        // The whole picture in colour alone would be 160 MB; the reading takes no more than it
        // counts for itself, allowing for the sanitizer's own.
        EXPECT_LT(growth, 96LL * 1024 * 1024);
        EXPECT_LT(growth, counted + 16LL * 1024 * 1024);
        EXPECT_LT(counted, 64LL * 1024 * 1024);
    }
}

// An old Word document is converted by antiword, looked up on the PATH: a stand-in there writes
// what a huge document would. The text is measured as it comes, and the converter stopped as
// soon as the ceiling is passed.
TEST(DocumentCeilings, AnOldWordDocumentsTextMeetsTheCeilingAsItIsConverted)
{
    struct Case {
        const char *name;
        QByteArray script; // the stand-in's body
        QString verdict;   // empty when the text is read
        qsizetype length = -1;
    };
    const QByteArray ceiling = QByteArray::number(DocumentText::maxTextLength);
    const QList<Case> cases = {
        {"exactly the ceiling", "head -c " + ceiling + " /dev/zero | tr '\\000' x", QString(), DocumentText::maxTextLength},
        {"one character more", "head -c " + ceiling + " /dev/zero | tr '\\000' x; printf y", tooLarge},
        {"a converter that never ends", "exec yes 'Une ligne r\xC3\xA9p\xC3\xA9t\xC3\xA9" "e sans fin'",
         tooLarge},
    };
    QTemporaryDir dir;
    const QString document = QDir(dir.path()).filePath(QStringLiteral("old.doc"));
    QFile(document).open(QIODevice::WriteOnly);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + path);
    const QString converter = QDir(dir.path()).filePath(QStringLiteral("antiword"));
    std::cout << "verdict | peak growth (MB) | case\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Files::writeAtomically(converter, "#!/bin/sh\n" + c.script + "\n");
        QFile::setPermissions(converter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QString verdict;
        qsizetype length = -1;
        const qint64 growth = PeakMemory::peakGrowth([&] {
            try {
                length = DocumentText::readRichDocument(document).size();
            } catch (const DocumentReadError &error) {
                verdict = error.description();
            }
        });
        std::cout << (verdict.isEmpty() ? "read" : verdict.toStdString()) << " | " << growth / (1024 * 1024) << " | "
                  << c.name << '\n';
        EXPECT_EQ(verdict, c.verdict);
        if (c.verdict.isEmpty())
            EXPECT_EQ(length, c.length);
        // The text at the ceiling is 32 MB; the old reading kept 256 MB of output and then some.
        EXPECT_LT(growth, 192LL * 1024 * 1024);
    }
    qputenv("PATH", path);
}

} // namespace DocumentCeilingsTest
