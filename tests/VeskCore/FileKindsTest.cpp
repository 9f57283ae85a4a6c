/*
 * Checks, table by table, how files are sorted into kinds by extension, how large they may be,
 * what a redacted copy is called, how sizes are written and how files are split into requests. The
 * tests share nothing but a helper that turns a name into a local URL.
 */
#include "VeskCore/FileKinds.h"

#include <gtest/gtest.h>

namespace {

// Nothing is written at this path, so the answers have to come from the name alone.
QUrl file(const char *name) { return QUrl::fromLocalFile(QStringLiteral("/tmp/in/") + QString::fromUtf8(name)); }

TEST(FileKinds, KindsByLowerCasedExtension)
{
    struct Case {
        const char *name;
        bool analysable, redactable, image, media, video;
    };
    // The last extension decides: archive.tar.pdf counts as a PDF, a.pdf.zip doesn't, and a bare
    // "pdf" has no extension. The kinds are separate answers: page.html can be analysed but not
    // redacted, data.json the other way round, and talk.m4a is media without being video.
    const Case cases[] = {
        {"Report.PDF", true, true, false, false, false},   {"page.html", true, false, false, false, false},
        {"page.htm", true, false, false, false, false},    {"data.json", false, true, false, false, false},
        {"server.log", false, true, false, false, false},  {"notes.markdown", false, true, false, false, false},
        {"scan.TiFF", true, true, true, false, false},     {"talk.m4a", true, true, false, true, false},
        {"clip.MOV", true, true, false, true, true},       {"photo.heic", false, false, false, false, false},
        {"Makefile", false, false, false, false, false},   {"archive.zip", false, false, false, false, false},
        {"notes.", false, false, false, false, false},     {"archive.tar.pdf", true, true, false, false, false},
        {"pdf", false, false, false, false, false},        {"a.pdf.zip", false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = file(c.name);
        EXPECT_EQ(FileKinds::isAnalysable(url), c.analysable);
        EXPECT_EQ(FileKinds::isRedactable(url), c.redactable);
        EXPECT_EQ(FileKinds::isImage(url), c.image);
        EXPECT_EQ(FileKinds::isMedia(url), c.media);
        EXPECT_EQ(FileKinds::isVideo(url), c.video);
    }
}

TEST(FileKinds, MaxBytes)
{
    constexpr qint64 MiB = 1'048'576;
    // A video job's limit overrides the one by extension: report.pdf goes from 20 to 500 MiB. A
    // name without an extension gets the 20 MiB limit.
    const std::tuple<const char *, bool, qint64> cases[] = {
        {"report.pdf", false, 20 * MiB}, {"scan.png", false, 20 * MiB}, {"README", false, 20 * MiB},
        {"clip.mkv", false, 100 * MiB},  {"talk.FLAC", false, 100 * MiB}, {"clip.mp4", true, 500 * MiB},
        {"report.pdf", true, 500 * MiB},
    };
    for (const auto &[name, videoJob, limit] : cases)
        EXPECT_EQ(FileKinds::maxBytes(file(name), videoJob), limit) << name << ' ' << videoJob;

    // A file of exactly the limit passes; one byte more is too big.
    const qint64 limit = FileKinds::maxBytes(file("report.pdf"), false);
    EXPECT_FALSE(20'971'520 > limit);
    EXPECT_TRUE(20'971'521 > limit);
}

TEST(FileKinds, RedactedName)
{
    // The suffix goes before the last dot, but a dot at the very start doesn't begin an extension.
    // A trailing dot is kept after the suffix.
    const std::pair<const char *, const char *> cases[] = {
        {"report.pdf", "report_redacted.pdf"},   {"archive.tar.gz", "archive.tar_redacted.gz"},
        {".bashrc", ".bashrc_redacted"},         {"notes", "notes_redacted"},
        {"notes.", "notes_redacted."},           {"", "_redacted"},
        {"Überblick.docx", "Überblick_redacted.docx"},
    };
    for (const auto &[name, redacted] : cases)
        EXPECT_EQ(FileKinds::redactedName(QString::fromUtf8(name)), QString::fromUtf8(redacted)) << name;
}

TEST(FileKinds, ByteCountText)
{
    // Units step by 1000 and are chosen after rounding: 999,499 stays 999 KB, while 999,500 would
    // round to 1000 KB and so becomes 1 MB. Megabytes show at most one decimal and gigabytes two,
    // without trailing zeros. The smallest qint64 has a row because its negation doesn't fit the
    // type.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0 KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {20'971'520, "21 MB"},
        {104'857'600, "104.9 MB"},
        {524'288'000, "524.3 MB"},
        {1'500'000'000, "1.5 GB"},
        {1'234'567'890, "1.23 GB"},
        {-2048, "-2 KB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
        {std::numeric_limits<qint64>::min(), "-9.22 EB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(FileKinds::byteCountText(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(FileKinds, RequestGroups)
{
    constexpr qint64 MiB = 1'048'576;
    // The items here are the sizes themselves.
    auto size = [](qint64 bytes) { return bytes; };
    using Groups = std::vector<std::vector<qint64>>;
    EXPECT_EQ(FileKinds::requestGroups(std::vector<qint64>{1, 2, 3, 4, 5}, 3, 200 * MiB, size), (Groups{{1, 2, 3}, {4, 5}}));
    // 150 + 60 MiB would pass 200, so a new group begins. The last 10 MiB would fit beside the
    // 150, but order is kept and earlier groups aren't reopened.
    EXPECT_EQ(FileKinds::requestGroups(std::vector<qint64>{150 * MiB, 60 * MiB, 10 * MiB}, 10, 200 * MiB, size),
              (Groups{{150 * MiB}, {60 * MiB, 10 * MiB}}));
    // A single item over the limit still gets a group of its own, and no items give no groups
    // rather than one empty one.
    EXPECT_EQ(FileKinds::requestGroups(std::vector<qint64>{250 * MiB}, 10, 200 * MiB, size), (Groups{{250 * MiB}}));
    EXPECT_EQ(FileKinds::requestGroups(std::vector<qint64>{}, 10, 200 * MiB, size), Groups{});
}

} // namespace
