#include "Platform/MediaDuration.h"

#include "Base/Async.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A PCM WAV file of `samples` 16-bit mono samples at `rate` Hz, header and all.
QByteArray wav(quint32 rate, quint32 samples)
{
    QByteArray out;
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    const quint32 dataBytes = samples * 2;
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVE";
    out += "fmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2); // bytes per second
    u16(2);        // bytes per frame
    u16(16);       // bits per sample
    out += "data";
    u32(dataBytes);
    for (quint32 i = 0; i < samples; ++i)
        u16(quint16((i * 37) & 0x7fff));
    return out;
}

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

TEST(MediaDuration, ReadsTheLengthOfARealFile)
{
    QTemporaryDir dir;
    // 12,000 samples at 8 kHz: one and a half seconds. A colon in the name is still a local file.
    const QString path = write(dir, "clip: take 1.wav", wav(8000, 12000));
    const std::optional<double> length = MediaDuration::read(path);
    ASSERT_TRUE(length);
    EXPECT_NEAR(*length, 1.5, 0.01);

    const std::optional<double> measured = Async::syncWait(MediaDuration::measure(QUrl::fromLocalFile(path)));
    ASSERT_TRUE(measured);
    EXPECT_NEAR(*measured, 1.5, 0.01);
}

TEST(MediaDuration, NoLengthForWhatIsNotMediaOrHasNothingToPlay)
{
    QTemporaryDir dir;
    // A named pipe nobody writes to: opening it for reading would never return.
    const QString pipe = QDir(dir.path()).filePath("pipe.mp4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case {
        const char *what;
        QString path;
    };
    const Case cases[] = {
        {"text named as a film", write(dir, "notes.mp4", "These are notes, not a film. Nothing to play here.\n")},
        {"empty .mp4", write(dir, "empty.mp4", {})},
        {"empty .mov", write(dir, "empty.mov", {})},
        {"empty .wav", write(dir, "empty.wav", {})},
        {"valid sound of no samples", write(dir, "silence.wav", wav(8000, 0))},
        {"missing file", QDir(dir.path()).filePath("missing.wav")},
        {"named pipe", pipe},
        {"no path", QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MediaDuration::read(c.path), std::nullopt) << c.what;
        // The path the video road takes: a file URL measured off the calling thread.
        EXPECT_EQ(Async::syncWait(MediaDuration::measure(QUrl::fromLocalFile(c.path))), std::nullopt) << c.what;
    }
    EXPECT_EQ(Async::syncWait(MediaDuration::measure(QUrl("https://example.invalid/clip.mp4"))), std::nullopt);
}

} // namespace
