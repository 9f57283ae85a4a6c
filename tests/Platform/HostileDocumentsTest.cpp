// Documents built to break their readers: elements nested far deeper than any real document, and
// runs of text that made the data detector's patterns backtrack.

#include "DocumentFixtures.h"
#include "Platform/DataDetector.h"
#include "Platform/DocumentText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray nested(int levels, const QByteArray &open, const QByteArray &close, const QByteArray &inner)
{
    return open.repeated(levels) + inner + close.repeated(levels);
}

const QString tooDeep = QStringLiteral("The document is nested too deeply to be read.");

TEST(HostileDocuments, DeeplyNestedDocumentsAreUnreadableNotACrash)
{
    QTemporaryDir dir;
    // A few kilobytes once packed: 100,000 elements one inside the other.
    const QString docx = dir.filePath(QStringLiteral("deep.docx"));
    Fixtures::writeDocx(docx, nested(100'000, "<w:sdt>", "</w:sdt>", "<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
    const QString paragraphs = dir.filePath(QStringLiteral("paragraphs.docx"));
    Fixtures::writeDocx(paragraphs, nested(100'000, "<w:p>", "</w:p>", "x"));
    const QString odt = dir.filePath(QStringLiteral("deep.odt"));
    Fixtures::writeOdt(odt, nested(100'000, "<text:section>", "</text:section>", "<text:p>x</text:p>"));
    const QString spans = dir.filePath(QStringLiteral("spans.odt"));
    Fixtures::writeOdt(spans, "<text:p>" + nested(100'000, "<text:span>", "</text:span>", "x") + "</text:p>");
    const QString pptx = dir.filePath(QStringLiteral("deep.pptx"));
    Fixtures::writeZip(pptx, {{"ppt/presentation.xml", "<p:presentation xmlns:p=\"p\"/>"},
                              {"ppt/slides/slide1.xml", "<p:sld xmlns:p=\"p\">" + nested(100'000, "<p:grpSp>", "</p:grpSp>", "") + "</p:sld>"}});
    for (const QString &path : {docx, paragraphs, odt, spans, pptx}) {
        SCOPED_TRACE(path.toStdString());
        try {
            DocumentText::readRichDocument(path);
            ADD_FAILURE() << "read";
        } catch (const DocumentReadError &error) {
            EXPECT_EQ(error.description(), tooDeep);
        }
    }
    try {
        DocumentText::htmlText("<html><body>" + nested(100'000, "<div>", "</div>", "x") + "</body></html>");
    } catch (const DocumentReadError &error) {
        EXPECT_EQ(error.description(), tooDeep); // or the parser gave up on the depth itself
    }
    EXPECT_EQ(DocumentText::rtfText("{\\rtf1 " + QByteArray(100'000, '{') + "x" + QByteArray(100'000, '}') + "}"),
              QStringLiteral("x"));

    // Nesting as deep as real documents have reads as always: tables inside tables.
    const QString tables = dir.filePath(QStringLiteral("tables.docx"));
    Fixtures::writeDocx(tables, nested(40, "<w:tbl><w:tr><w:tc>", "</w:tc></w:tr></w:tbl>", "<w:p><w:r><w:t>inner</w:t></w:r></w:p>"));
    EXPECT_EQ(DocumentText::readRichDocument(tables), QStringLiteral("inner"));
}

TEST(HostileDocuments, RunsThatOnceBacktrackedFindWhatTheyFoundBefore)
{
    const DataDetector detector(DataDetector::Address | DataDetector::Date | DataDetector::Link, QStringLiteral("GB"));
    // 80 KB of capitals joined by hyphens: each capital started a street-name try that scanned
    // the rest of the run.
    const QString run = QStringLiteral("A-").repeated(40'000);
    EXPECT_TRUE(detector.matches(run).isEmpty());
    const QString address = QStringLiteral("Wir wohnen in der Hauptstra\u00dfe 5, 10115 Berlin.");
    const QList<DataDetector::Match> found = detector.matches(run + u' ' + address);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, QStringLiteral("Hauptstra\u00dfe 5, 10115 Berlin"));
    EXPECT_EQ(found[0].type, DataDetector::Address);
}

} // namespace
