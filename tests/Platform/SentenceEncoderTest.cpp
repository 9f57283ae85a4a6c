#include "Platform/SentenceEncoder.h"

#include "EncoderModelFiles.h"
#include "TinyEncoderReference.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

namespace {

struct TinyModel {
    QTemporaryDir dir;
    TinyModel() { EXPECT_TRUE(EncoderModelFiles::write(dir.path())); }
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
    const std::vector<int> ids = encoder->tokens(QStringLiteral("the river fish swim in the big river of money"));
    ASSERT_EQ(ids.size(), 6u);
    EXPECT_EQ(ids.front(), encoder->tokenizer().startId());
    EXPECT_EQ(ids.back(), encoder->tokenizer().endId());
    EXPECT_EQ(encoder->tokenizer().piece(ids[4]), "swim");
    // Without a setting, the longest the positions allow.
    EXPECT_EQ(model.load()->maxTokens(), 40);
    EXPECT_EQ(model.load()->tokens(QStringLiteral("the ").repeated(100)).size(), 40u);
}

TEST(SentenceEncoder, VectorsMatchAnIndependentComputation)
{
    TinyModel model;
    const auto encoder = model.load();
    EXPECT_EQ(encoder->dimension(), 32);
    const std::vector<std::vector<float>> states = encoder->hiddenStates(TinyEncoderReference::sequences);
    ASSERT_EQ(states[1].size(), TinyEncoderReference::secondStates.size());
    for (std::size_t i = 0; i < states[1].size(); ++i)
        EXPECT_NEAR(states[1][i], TinyEncoderReference::secondStates[i], 1e-5) << i;
    const std::vector<std::vector<float>> means = encoder->meanVectors(TinyEncoderReference::sequences);
    for (std::size_t s = 0; s < means.size(); ++s)
        for (std::size_t i = 0; i < means[s].size(); ++i)
            EXPECT_NEAR(means[s][i], TinyEncoderReference::means[s][i], 1e-5) << s << " " << i;
    // Texts reach the same numbers through the tokeniser: "hello world" is the first sequence.
    const std::vector<float> hello = encoder->encode({QStringLiteral("Hello   world")}).front();
    EXPECT_LT(largestDifference(hello, means[0]), 1e-6);
}

TEST(SentenceEncoder, NeighboursInABatchChangeNoVector)
{
    TinyModel model;
    const auto encoder = model.load();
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
    const std::vector<float> shortNextToLong = encoder->encode({texts[1], texts[2], texts[1]})[1];
    EXPECT_LT(largestDifference(shortAlone, shortNextToLong), 1e-6);
}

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
        {"another architecture",
         [](const QDir &dir) {
             EncoderModelFiles::writeFile(dir.filePath("config.json"), R"({"model_type": "gpt2", "n_embd": 32})");
         },
         "describes a \"gpt2\" model"},
        {"another size",
         [](const QDir &dir) {
             QFile file(dir.filePath("config.json"));
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             const QByteArray config = file.readAll().replace("\"hidden_size\": 32", "\"hidden_size\": 64");
             file.close();
             EncoderModelFiles::writeFile(dir.filePath("config.json"), config);
         },
         "does not have the shape its config.json gives"},
        {"a vocabulary of another model",
         [](const QDir &dir) {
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
        c.spoil(QDir(model.dir.path()));
        try {
            model.load();
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const SentenceEncoder::Failure &failure) {
            EXPECT_TRUE(failure.description().contains(QString::fromUtf8(c.expected))) << c.name << ": "
                                                                                       << failure.description().toStdString();
        }
    }
}
