// The brand face comes from the program's own resources: registered when the application starts
// (the test program starts the same way), in a file format this Qt reads.

#include "File_Veskaroon/Brand/Brand.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

TEST(BrandFont, TheBundledFaceIsRegisteredAtStartAndGivesEveryWeight)
{
    const QStringList files = QDir(Brand::bundledFontFolder()).entryList({"*.woff"}, QDir::Files);
    EXPECT_EQ(files.size(), 10) << files.join(", ").toStdString();
    // Each bundled file loads and names the brand family.
    for (const QString &name : files) {
        const int id = QFontDatabase::addApplicationFont(QDir(Brand::bundledFontFolder()).filePath(name));
        ASSERT_GE(id, 0) << name.toStdString();
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        ASSERT_FALSE(families.isEmpty()) << name.toStdString();
        EXPECT_TRUE(families.first().startsWith("Fredoka")) << families.first().toStdString();
        QFontDatabase::removeApplicationFont(id);
    }

    ASSERT_TRUE(Brand::hasBrandFont());
    EXPECT_TRUE(QFontDatabase::families().contains("Fredoka"));
    struct Case {
        QFont::Weight weight;
        int axis;
    };
    for (const Case &c : {Case{QFont::Light, 300}, Case{QFont::Normal, 400}, Case{QFont::Medium, 500},
                          Case{QFont::DemiBold, 600}, Case{QFont::Bold, 700}}) {
        const QFont font = Brand::brandFont(20, c.weight);
        const QFontInfo info(font);
        EXPECT_TRUE(info.family().startsWith("Fredoka")) << info.family().toStdString();
        EXPECT_EQ(info.weight(), c.axis);
        EXPECT_NEAR(info.pointSizeF(), 20, 0.5);
    }
    // The face draws differently from the rounded fallback.
    EXPECT_NE(QFontMetricsF(Brand::brandFont(20, QFont::Bold)).horizontalAdvance("File Veskaroon"),
              QFontMetricsF(Brand::roundedFont(20, QFont::Bold)).horizontalAdvance("File Veskaroon"));
}

} // namespace
