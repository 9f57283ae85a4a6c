/*
 * Runs the encoder on a tiny model written into a temporary folder and checks it stage by stage:
 * cutting text into pieces, limiting its length, computing vectors, and refusing a folder it can't
 * use. Tests that need a model build their own TinyModel, change its files if they must, and only
 * then call load(), which reads the folder as it stands at that moment. Vectors are compared with
 * stored reference numbers, between batches of different make-up, and before and after the weights
 * file changes. The numeric kernels are tested without a model, against the same formulas in
 * double precision.
 */
#include "Platform/SentenceEncoder.h"

#include "EncoderModelFiles.h"
#include "Platform/EncoderKernels.h"
#include "TinyEncoderReference.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

// The temporary folder is deleted with this object, so it has to stay alive for as long as a test
// still loads from it or edits its files.
struct TinyModel {
    QTemporaryDir dir;
    TinyModel() { EXPECT_TRUE(EncoderModelFiles::write(dir.path())); }
    // Zero leaves the length to the folder's settings and the model's positions; a positive number
    // is the caller's own limit.
    std::unique_ptr<SentenceEncoder> load(int maxTokens = 0) const { return SentenceEncoder::load(dir.path(), maxTokens); }
};

QStringList piecesOf(const SentenceEncoder &encoder, const QString &text)
{
    QStringList out;
    for (const QString &piece : encoder.tokenizer().pieces(text))
        out << piece;
    return out;
}

double largestDifference(const std::vector<float> &a, const std::vector<float> &b)
{
    // Vectors of unequal length count as infinitely far apart, so a caller's EXPECT_LT fails and
    // the loop never reads past the shorter one.
    if (a.size() != b.size())
        return INFINITY;
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(double(a[i]) - double(b[i])));
    return worst;
}

} // namespace

TEST(SentenceEncoder, TokeniserCutsTextAsTheModelWasTrained)
{
    TinyModel model;
    const auto encoder = model.load();
    // A piece starting with ## continues the word before it, so "playful" becomes "play" and
    // "##ful". The control character's literal is split in two because a hex escape takes in every
    // hex digit after it, and "b" is one.
    const struct {
        const char *text;
        QStringList pieces;
    } cases[] = {
        {"Hello, World!", {"hello", ",", "world", "!"}},
        {"Café NAÏVE", {"cafe", "naive"}},                      // lower case, accents gone
        {"don't", {"don", "'", "t"}},                           // punctuation splits a word
        {"TAX-free (rate)", {"tax", "-", "free", "(", "rate", ")"}},
        {"2024 7", {"20", "##2", "##4", "7"}},                  // digits as pieces
        {"the中文model", {"the", "中", "文", "model"}},          // each ideograph its own word
        {"playful reader files unable", {"play", "##ful", "read", "##er", "file", "##s", "un", "##able"}},
        {"qqq playq", {"[UNK]", "[UNK]"}},                      // one piece missing: the word is unknown
        {"  \t\n  ", {}},
        {"a\x01" "b\xe2\x80\x8b", {"[UNK]"}},                      // control and format characters vanish: "ab"
    };
    for (const auto &c : cases)
        EXPECT_EQ(piecesOf(*encoder, QString::fromUtf8(c.text)), c.pieces) << c.text;
}

TEST(SentenceEncoder, TextsAreCutAtTheModelsLength)
{
    TinyModel model;
    const auto encoder = model.load(6);
    EXPECT_EQ(encoder->maxTokens(), 6);
    // The limit counts the start and end marks. Of 6 ids, 4 are left for text: "the", "river",
    // "fish" and "swim" at places 1 to 4. The cut drops the words after them but keeps the end
    // mark last.
    const std::vector<int> ids = encoder->tokens(QStringLiteral("the river fish swim in the big river of money"));
    ASSERT_EQ(ids.size(), 6u);
    EXPECT_EQ(ids.front(), encoder->tokenizer().startId());
    EXPECT_EQ(ids.back(), encoder->tokenizer().endId());
    EXPECT_EQ(encoder->tokenizer().piece(ids[4]), "swim");
    // Without a setting, the longest the positions allow.
    EXPECT_EQ(model.load()->maxTokens(), 40);
    // A hundred words come down to 38 pieces and the two marks.
    EXPECT_EQ(model.load()->tokens(QStringLiteral("the ").repeated(100)).size(), 40u);
}

// The sentence setting beats the tokeniser's whether it is smaller or larger, and the positions
// cap the outcome: 20 with 30 gives 30, 20 with 256 gives 40. A sentence setting of 0 is passed
// over, which leaves the tokeniser's 20.
TEST(SentenceEncoder, TheFolderSaysHowFarItsModelReads)
{
    // The tiny model has 40 positions.
    const struct {
        const char *name;
        // Kept as text so that it goes into the JSON digit for digit, even a number too large for
        // any built-in integer. A null pointer writes no such file for the case.
        const char *tokenizerLength; // "model_max_length" of tokenizer_config.json, if any
        const char *sentenceLength;  // "max_seq_length" of sentence_bert_config.json, if any
        int expected;
    } cases[] = {
        {"neither", nullptr, nullptr, 40},
        {"the tokeniser's", "20", nullptr, 20},
        {"the tokeniser's, past the positions", "512", nullptr, 40},
        {"the tokeniser's, a huge placeholder", "1000000000000000019884624838656", nullptr, 40},
        {"the sentence setting below the tokeniser's", "20", "12", 12},
        {"the sentence setting above the tokeniser's", "20", "30", 30},
        {"the sentence setting past the positions", "20", "256", 40},
        {"a sentence setting that makes no sense", "20", "0", 20},
    };
    for (const auto &c : cases) {
        // A fresh folder for each case keeps one case's settings files from reaching the next.
        TinyModel model;
        const QDir dir(model.dir.path());
        if (c.tokenizerLength) {
            ASSERT_TRUE(EncoderModelFiles::writeFile(dir.filePath("tokenizer_config.json"),
                                                     QByteArray(R"({"do_lower_case": true, "model_max_length": )") + c.tokenizerLength + "}"));
        }
        if (c.sentenceLength) {
            ASSERT_TRUE(EncoderModelFiles::writeFile(dir.filePath("sentence_bert_config.json"),
                                                     QByteArray(R"({"max_seq_length": )") + c.sentenceLength + R"(, "do_lower_case": false})"));
        }
        EXPECT_EQ(model.load()->maxTokens(), c.expected) << c.name;
        // A length asked for by the caller (the pinned model's own) wins.
        EXPECT_EQ(model.load(8)->maxTokens(), 8) << c.name;
    }
}

TEST(SentenceEncoder, VectorsMatchAnIndependentComputation)
{
    TinyModel model;
    const auto encoder = model.load();
    EXPECT_EQ(encoder->dimension(), 32);
    // The sequences go in as token ids, past the tokeniser, so a mismatch here points at the
    // network's arithmetic or weights and not at how text is cut.
    const std::vector<std::vector<float>> states = encoder->hiddenStates(TinyEncoderReference::sequences);
    // The loop below indexes the reference by the encoder's own size, so a difference in length
    // has to end the test first.
    ASSERT_EQ(states[1].size(), TinyEncoderReference::secondStates.size());
    for (std::size_t i = 0; i < states[1].size(); ++i)
        EXPECT_NEAR(states[1][i], TinyEncoderReference::secondStates[i], 1e-5) << i;
    const std::vector<std::vector<float>> means = encoder->meanVectors(TinyEncoderReference::sequences);
    for (std::size_t s = 0; s < means.size(); ++s)
        for (std::size_t i = 0; i < means[s].size(); ++i)
            EXPECT_NEAR(means[s][i], TinyEncoderReference::means[s][i], 1e-5) << s << " " << i;
    // Texts reach the same numbers through the tokeniser: "hello world" is the first sequence.
    const std::vector<float> hello = encoder->encode({QStringLiteral("Hello   world")}).front();
    // Both sides come from the same encoder, hence a tighter bound than the 1e-5 allowed against
    // the stored numbers. The extra spaces in the text must yield no piece of their own.
    EXPECT_LT(largestDifference(hello, means[0]), 1e-6);
}

TEST(SentenceEncoder, NeighboursInABatchChangeNoVector)
{
    TinyModel model;
    const auto encoder = model.load();
    // The lengths differ widely and the last text is empty, which must still give a vector in its
    // place: results are matched to texts by index.
    const std::vector<QString> texts = {QStringLiteral("hello world"),
                                        QStringLiteral("the big river of money is not a small bank loan for the old fish"),
                                        QStringLiteral("tax"), QString()};
    const std::vector<std::vector<float>> together = encoder->encode(texts);
    ASSERT_EQ(together.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::vector<float> alone = encoder->encode({texts[i]}).front();
        EXPECT_LT(largestDifference(together[i], alone), 1e-6) << i;
    }
    // A short passage next to a long one (which a padded batch would pad it to) keeps its vector.
    const std::vector<float> shortAlone = encoder->encode({texts[2]}).front();
    // The short text sits between two long ones, so its result is at index 1; numbers leaking in
    // from either side would move it away from the vector it has alone.
    const std::vector<float> shortNextToLong = encoder->encode({texts[1], texts[2], texts[1]})[1];
    EXPECT_LT(largestDifference(shortAlone, shortNextToLong), 1e-6);
}

TEST(SentenceEncoder, TheWeightsFileMayChangeOnDiskOnceLoaded)
{
    // The weights live in memory: the file cut short, emptied or overwritten in place (as a
    // download or a copy over it would) changes nothing for the loaded model.
    const std::vector<std::function<void(QFile &)>> changes = {
        [](QFile &file) { ASSERT_TRUE(file.resize(file.size() / 3)); },
        [](QFile &file) { ASSERT_TRUE(file.resize(0)); },
        [](QFile &file) {
            const qint64 size = file.size();
            // ReadWrite keeps the content and length on opening. WriteOnly by itself would empty
            // the file first, and this would no longer be an overwrite in place.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // The length stays the same and only the bytes change. A safetensors file starts with
            // an eight-byte header length, which now reads as a number far larger than the file.
            ASSERT_EQ(file.write(QByteArray(size, '\x7f')), size);
            file.close();
        },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        TinyModel model;
        const auto encoder = model.load();
        const std::vector<QString> texts = {QStringLiteral("the big river of money"), QStringLiteral("hello world")};
        // The order matters: load, encode, change the file, then encode again with the same
        // object. The vectors are compared exactly, without a tolerance, because the same weights
        // and texts go through the same code.
        const auto before = encoder->encode(texts);
        QFile file(QDir(model.dir.path()).filePath("model.safetensors"));
        changes[i](file);
        const auto after = encoder->encode(texts);
        ASSERT_EQ(after.size(), before.size()) << i;
        for (std::size_t t = 0; t < texts.size(); ++t)
            EXPECT_EQ(after[t], before[t]) << i;
        // A new load from the same folder must fail. This proves that the change did reach the
        // file, so the equal vectors above were not due to an untouched one.
        EXPECT_THROW(model.load(), SentenceEncoder::Failure) << i;
    }
}

TEST(SentenceEncoder, ElementWiseKernelsMatchDoublePrecision)
{
    // Every build of the kernels this processor runs, on rows whose width is no multiple of a
    // register's, against the formulas in double precision.
    std::vector<const EncoderKernels *> builds = {&encoderKernelsPlain()};
    if (encoderKernelsAvx2())
        builds.push_back(encoderKernelsAvx2());
    // The default choice must be the AVX2 build wherever there is one, and the plain build
    // otherwise. Addresses are compared, so it has to be the very same object.
    EXPECT_TRUE(encoderKernelsAvx2() ? &encoderKernels() == encoderKernelsAvx2() : &encoderKernels() == &encoderKernelsPlain());
    // A fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0.0f, 3.0f);
    constexpr long rows = 40;
    // An AVX register holds eight floats: widths 1 and 7 are all remainder, 37 is four registers
    // and five over, and 64 fills eight with nothing left.
    for (const long width : {1L, 7L, 37L, 64L}) {
        const std::size_t size = std::size_t(width);
        std::vector<float> x(size * rows), bias(size), gain(size), shift(size);
        for (float &v : x)
            v = normal(random);
        for (long c = 0; c < width; ++c) {
            bias[std::size_t(c)] = 0.1f * normal(random);
            gain[std::size_t(c)] = 1.0f + 0.1f * normal(random);
            shift[std::size_t(c)] = 0.1f * normal(random);
        }
        // Rows lie one after another: at width 7, row 2, column 3 is element 17.
        auto at = [&](const std::vector<float> &m, long r, long c) { return double(m[std::size_t(r * width + c)]); };
        for (const EncoderKernels *kernels : builds) {
            const std::string where = std::string(kernels->name) + ", width " + std::to_string(width);
            // The kernels write over their input, so each one gets its own copy and x stays as it
            // was for the formulas below.
            std::vector<float> gelu = x;
            kernels->addBiasGelu(gelu.data(), bias.data(), rows, width);
            std::vector<float> softmax = x;
            kernels->softmaxRows(softmax.data(), rows, width, width);
            std::vector<float> normalised = x;
            kernels->addBiasNormalise(normalised.data(), bias.data(), gain.data(), shift.data(), rows, width, 1e-12);
            for (long r = 0; r < rows; ++r) {
                // The row's largest value is taken off before exp(), so the largest term is
                // exactly 1: nothing overflows and the sum can't be zero. The shares come out the
                // same, as the factor cancels in the division.
                double top = -INFINITY, sum = 0, mean = 0, variance = 0;
                for (long c = 0; c < width; ++c)
                    top = std::max(top, at(x, r, c));
                for (long c = 0; c < width; ++c) {
                    sum += std::exp(at(x, r, c) - top);
                    mean += at(x, r, c) + bias[std::size_t(c)];
                }
                mean /= double(width);
                // The variance needs the finished mean, hence a second pass. It is divided by the
                // width, not by the width less one.
                for (long c = 0; c < width; ++c)
                    variance += std::pow(at(x, r, c) + bias[std::size_t(c)] - mean, 2);
                variance /= double(width);
                for (long c = 0; c < width; ++c) {
                    const double v = at(x, r, c) + bias[std::size_t(c)];
                    // The allowed error grows with the value once it passes 1, since a float's
                    // rounding error does too: at v = 9 it is 1.8e-5.
                    EXPECT_NEAR(at(gelu, r, c), 0.5 * v * (1.0 + std::erf(v / std::sqrt(2.0))), 2e-6 * std::max(1.0, std::abs(v)))
                        << where;
                    EXPECT_NEAR(at(softmax, r, c), std::exp(at(x, r, c) - top) / sum, 1e-6) << where;
                    // With one column the value is its own mean, so only the shift remains. In
                    // both places 1e-12 keeps the divisor from being zero when a row has no
                    // spread.
                    const double expected = width == 1 ? shift[std::size_t(c)]
                                                       : (v - mean) / std::sqrt(variance + 1e-12) * gain[std::size_t(c)] + shift[std::size_t(c)];
                    EXPECT_NEAR(at(normalised, r, c), expected, 2e-5) << where;
                }
            }
        }
    }
}

// Each case writes a good folder, spoils one thing and expects load() to throw a Failure. Only a
// fragment of the description is compared, so the rest of the sentence may be reworded.
TEST(SentenceEncoder, BadModelFilesGiveASentenceNamingTheFile)
{
    const struct {
        const char *name;
        std::function<void(const QDir &)> spoil;
        const char *expected;
    } cases[] = {
        {"truncated weights",
         [](const QDir &dir) {
             QFile file(dir.filePath("model.safetensors"));
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         "model.safetensors is damaged"},
        {"weights that are no safetensors file",
         [](const QDir &dir) { EncoderModelFiles::writeFile(dir.filePath("model.safetensors"), QByteArray(4000, 'x')); },
         "model.safetensors is damaged"},
        {"no weights", [](const QDir &dir) { QFile::remove(dir.filePath("model.safetensors")); },
         "model.safetensors can't be read"},
        {"weights that are a folder",
         [](const QDir &dir) {
             QFile::remove(dir.filePath("model.safetensors"));
             // The name must be free before a folder or a pipe can take it, so the weights file is
             // removed first.
             ASSERT_TRUE(dir.mkdir("model.safetensors"));
         },
         "model.safetensors can't be read"},
        {"weights that are a pipe",
         [](const QDir &dir) {
             QFile::remove(dir.filePath("model.safetensors"));
             // Opening a pipe for reading normally waits for a writer, and none comes here. A
             // loader that simply opened the path would hang instead of reporting an error.
             ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("model.safetensors")).constData(), 0600), 0);
         },
         "model.safetensors can't be read"},
        {"another architecture",
         [](const QDir &dir) {
             EncoderModelFiles::writeFile(dir.filePath("config.json"), R"({"model_type": "gpt2", "n_embd": 32})");
         },
         "describes a \"gpt2\" model"},
        {"another size",
         [](const QDir &dir) {
             QFile file(dir.filePath("config.json"));
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             // Only the config changes; the weights keep their 32 columns. The replacement needs
             // this exact spelling and spacing, otherwise the model stays good and the case is
             // reported as loaded.
             const QByteArray config = file.readAll().replace("\"hidden_size\": 32", "\"hidden_size\": 64");
             file.close();
             EncoderModelFiles::writeFile(dir.filePath("config.json"), config);
         },
         "does not have the shape its config.json gives"},
        {"a vocabulary of another model",
         [](const QDir &dir) {
             // All four special pieces are there, so only the count is wrong. The next case has a
             // wrong count too, but the missing [UNK] is what must be reported.
             EncoderModelFiles::writeFile(dir.filePath("vocab.txt"), "[PAD]\n[UNK]\n[CLS]\n[SEP]\nthe\n");
         },
         "vocab.txt holds 5 pieces where its config.json says 102"},
        {"a vocabulary without [UNK]",
         [](const QDir &dir) { EncoderModelFiles::writeFile(dir.filePath("vocab.txt"), "[PAD]\n[CLS]\n[SEP]\n"); },
         "vocab.txt can't be used"},
        {"config that is not JSON",
         [](const QDir &dir) { EncoderModelFiles::writeFile(dir.filePath("config.json"), "{\"model_type\": "); },
         "config.json is not a JSON object"},
    };
    for (const auto &c : cases) {
        TinyModel model;
        // The spoiling has to come after the folder is written and before load() reads it.
        c.spoil(QDir(model.dir.path()));
        try {
            model.load();
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const SentenceEncoder::Failure &failure) {
            // Only a Failure is caught. Any other exception leaves the loop and fails the test
            // without running the later cases.
            EXPECT_TRUE(failure.description().contains(QString::fromUtf8(c.expected))) << c.name << ": "
                                                                                       << failure.description().toStdString();
        }
    }
}
