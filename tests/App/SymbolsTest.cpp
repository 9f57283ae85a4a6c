// The symbol table and the drawing of named symbols: every name the application's code uses has an
// icon that draws, and widgets and actions that name a symbol show it in their own colour.

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Symbols.h"
#include "File_Veskaroon/Ponds/Model/ModelTabText.h"
#include "File_Veskaroon/Operations/FileRow.h"
#include "File_Veskaroon/Ponds/Screen/PondTab.h"

#include "VeskCore/Operation.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

namespace {

// How many pixels of `image` are not transparent, and the colour they mostly have.
struct Ink {
    int pixels = 0;
    QColor strongest;
};

Ink inkOf(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() > 0)
                ++ink.pixels;
            if (c.alpha() > best) {
                best = c.alpha();
                ink.strongest = c;
            }
        }
    }
    return ink;
}

// The source tree, found from this file's own path (absolute, or relative to the build folder).
QString sourceRoot()
{
    const QString self = QString::fromUtf8(__FILE__);
    QStringList bases{QString()};
    const QString exe = QCoreApplication::applicationDirPath();
    bases << QDir::currentPath() << exe << exe + "/.." << exe + "/../.." << exe + "/../../..";
    for (const QString &base : bases) {
        const QFileInfo file(base.isEmpty() ? self : QDir(base).filePath(self));
        if (file.exists())
            return QDir(file.absolutePath() + "/../..").canonicalPath();
    }
    return {};
}

// Symbol names written in the application's code: dotted names ("lock.fill") in any string, and
// plain names on the lines that name a symbol.
std::set<QString> symbolNamesInCode(const QString &root)
{
    static const QRegularExpression dotted(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)+)\""));
    static const QRegularExpression plain(QStringLiteral("\"([a-z][a-z0-9]*)\""));
    static const QRegularExpression fileName(QStringLiteral("\\.(json|txt|pdf|files|png|svg|woff|html|js)$"));
    // Dotted strings that are not symbols: keys of the desktop and the service, file names.
    static const std::set<QString> notSymbols{QStringLiteral("org.freedesktop.appearance"),
                                              QStringLiteral("com.talmerdata.filevesk")};
    std::set<QString> names;
    QStringList files;
    QDirIterator it(root + "/File_Veskaroon", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files << root + "/VeskCore/Operation.cpp";
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        bool inTable = false;
        for (const QString &line : lines) {
            if (line.contains(QStringLiteral("QFont")) || line.contains(QStringLiteral("setObjectName")))
                continue;
            auto dots = dotted.globalMatch(line);
            while (dots.hasNext()) {
                const QString name = dots.next().captured(1);
                if (!fileName.match(name).hasMatch() && !notSymbols.count(name) && !name.startsWith("org.") &&
                    !name.startsWith("com."))
                    names.insert(name);
            }
            // Plain names: on lines that say "symbol", and in the symbol functions' case lists.
            if (line.contains(QStringLiteral("Symbol(")) || line.contains(QStringLiteral("symbol(")))
                inTable = !line.contains(';');
            if (inTable && line.trimmed() == QStringLiteral("}"))
                inTable = false;
            const bool names_a_symbol = line.contains(QStringLiteral("\"symbol\"")) ||
                                        line.contains(QStringLiteral("symbolIcon(")) || inTable;
            if (!names_a_symbol)
                continue;
            auto words = plain.globalMatch(line);
            while (words.hasNext()) {
                const QString name = words.next().captured(1);
                if (name != QStringLiteral("symbol") && name != QStringLiteral("symbolColor"))
                    names.insert(name);
            }
        }
    }
    return names;
}

TEST(Symbols, EveryTableEntryDrawsInLightAndDark)
{
    const QStringList names = Symbols::knownSymbols();
    ASSERT_GT(names.size(), 60);
    for (const QString &name : names) {
        for (bool dark : {false, true}) {
            const QColor colour = Brand::color(Brand::Surface::ink, dark);
            const Ink ink = inkOf(Symbols::pixmap(name, 24, colour).toImage());
            EXPECT_GT(ink.pixels, 20) << name.toStdString() << " (" << Symbols::iconName(name).toStdString() << ")";
            EXPECT_EQ(ink.strongest.rgb(), colour.rgb()) << name.toStdString();
        }
    }
}

TEST(Symbols, EverySymbolTheCodeNamesIsInTheTable)
{
    const QString root = sourceRoot();
    ASSERT_FALSE(root.isEmpty()) << "the source tree is not found from " << __FILE__;
    std::set<QString> names = symbolNamesInCode(root);
    // Names the code computes, asked of the code itself.
    for (Operation op : Operation::allCases())
        names.insert(op.symbol());
    for (PondTab tab : PondTabInfo::allCases)
        names.insert(PondTabInfo::symbol(tab));
    for (auto status : {OpState::Status::queued, OpState::Status::running, OpState::Status::done,
                        OpState::Status::error, OpState::Status::skipped})
        names.insert(OpChip::markSymbol(status));
    for (auto kind : {TrainedModel::FileKind::gguf, TrainedModel::FileKind::adapter, TrainedModel::FileKind::questions,
                      TrainedModel::FileKind::trainingSet, TrainedModel::FileKind::testResults})
        names.insert(ModelTabText::fileKindSymbol(kind));
    ASSERT_GT(names.size(), 60u);
    for (const QString &name : names) {
        EXPECT_FALSE(Symbols::iconName(name).isEmpty()) << "no icon for the symbol \"" << name.toStdString() << "\"";
        EXPECT_GT(inkOf(Symbols::pixmap(name, 20, Brand::outline).toImage()).pixels, 10) << name.toStdString();
    }
}

TEST(Symbols, AnUnknownNameDrawsNothingRatherThanABox)
{
    EXPECT_TRUE(Symbols::iconName(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_TRUE(Symbols::pixmap(QStringLiteral("no.such.symbol"), 24, Brand::outline).isNull());
    EXPECT_TRUE(Symbols::icon(QStringLiteral("no.such.symbol"), Brand::outline).isNull());
}

TEST(Symbols, WidgetsAndActionsThatNameASymbolShowItInTheirColourAndFollowTheAppearance)
{
    Brand::showAppearance(Brand::Appearance::light);

    QLabel empty;
    empty.setFixedSize(28, 28);
    empty.setProperty("symbol", QStringLiteral("lock.fill"));
    QLabel glyph(QStringLiteral("\U0001F512"));
    glyph.setProperty("symbol", QStringLiteral("folder"));
    QLabel words(QStringLiteral("Personal data masked"));
    words.setProperty("symbol", QStringLiteral("eye.slash.fill"));
    words.setProperty("symbolColor", QColor(Brand::green300));
    QToolButton button;
    button.setProperty("symbol", QStringLiteral("fork.knife"));
    QAction action(QStringLiteral("Add Files"));
    action.setProperty("symbol", QStringLiteral("plus"));
    for (QWidget *w : std::initializer_list<QWidget *>{&empty, &glyph, &words, &button})
        w->ensurePolished();

    // A label without words shows the symbol as its picture, in its text colour.
    Ink ink = inkOf(empty.pixmap().toImage());
    EXPECT_GT(ink.pixels, 30);
    EXPECT_EQ(ink.strongest.rgb(), Brand::color(Brand::Surface::ink, false).rgb());
    // A stand-in glyph gives way to the drawn symbol.
    EXPECT_TRUE(glyph.text().isEmpty());
    EXPECT_FALSE(glyph.pixmap().isNull());
    // A label with words keeps them and draws the symbol before them in the given colour.
    EXPECT_EQ(words.text(), QStringLiteral("Personal data masked"));
    words.resize(words.sizeHint());
    const QImage drawn = words.grab().toImage();
    const QImage before = drawn.copy(0, 0, words.contentsMargins().left(), drawn.height());
    // Green strokes (the given colour, blended at their edges) stand out of the background there.
    int green = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QColor c(before.pixel(x, y));
            green += c.green() > c.red() + 40 && c.green() > c.blue() + 40;
        }
    }
    EXPECT_GT(green, 10) << "no symbol before the label's text";
    EXPECT_FALSE(button.icon().isNull());
    EXPECT_FALSE(action.icon().isNull());

    // A new name is drawn at once; the dark appearance redraws in its own text colour.
    empty.setProperty("symbol", QStringLiteral("water.waves"));
    const QImage waves = empty.pixmap().toImage();
    Brand::showAppearance(Brand::Appearance::dark);
    QCoreApplication::processEvents();
    ink = inkOf(empty.pixmap().toImage());
    EXPECT_GT(ink.pixels, 30);
    EXPECT_EQ(ink.strongest.rgb(), Brand::color(Brand::Surface::ink, true).rgb());
    EXPECT_NE(waves, empty.pixmap().toImage());
    Brand::showAppearance(Brand::Appearance::light);
}

} // namespace
