/*
 * Builds the files of a BERT encoder in memory and saves them, so that code which loads such a
 * folder can run without a trained model. A shape and a vocabulary become the configuration text
 * and the list of tensors; one generator is then drawn from once per weight, in list order, while
 * a header collects the byte range of each tensor. The tensor sizes, their order and the seed
 * together decide the weights, so equal arguments give equal files.
 */
#pragma once

// Writes a BERT model folder with random weights ("config.json", "vocab.txt",
// "tokenizer_config.json", "model.safetensors") for tests and benchmarks. The weights come from a
// fixed generator in a fixed tensor order, which tests/Platform/tiny_encoder_reference.py repeats
// to compute the reference vectors independently.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace EncoderModelFiles {

// The defaults are the tiny model. BERT splits the hidden width evenly among the heads, so hidden
// has to be a multiple of heads: 32 / 4 gives 8 per head, and the real shape's 384 / 12 gives 32.
struct Shape {
    int layers = 2;
    int hidden = 32;
    int heads = 4;
    int feedForward = 48;
    int positions = 40;
    int tokenTypes = 2;
};

// The tiny model's vocabulary: special pieces, punctuation, digits, two CJK ideographs, words and
// word pieces. Its line number is a piece's id.
inline QStringList tinyVocabulary()
{
    // Order matters: "[PAD]" is id 0, "[UNK]" 2, "[CLS]" 3. Adding a piece at the end keeps the
    // ids but still lengthens the first tensor, which shifts the random numbers of all tensors
    // after it.
    return QStringList{
        "[PAD]", "[unused0]", "[UNK]", "[CLS]", "[SEP]", "[MASK]", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*",
        "+", ",", "-", ".", "/", ":", ";", "?", "@", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "20", "##2",
        "##4", "中", "文", "the", "a", "cafe", "naive", "search", "model", "vesk", "pond", "file", "is", "are", "un",
        "##able", "##s", "##ing", "read", "##er", "##ed", "hello", "world", "play", "##ful", "don", "t", "s", "of",
        "and", "to", "in", "on", "for", "with", "by", "at", "from", "this", "that", "it", "be", "was", "were", "not",
        "word", "##piece", "piece", "text", "token", "##ize", "##r", "new", "old", "big", "small", "river", "fish",
        "swim", "tax", "rate", "free", "money", "bank", "loan"};
}

// One stream of numbers for all tensors: splitmix64, its top 24 bits as a fraction in [0, 1).
struct Generator {
    // Starts as the seed and advances by a fixed step with each draw, so a draw depends on how
    // many came before it.
    std::uint64_t state;
    double next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        // Shifting by 40 leaves 24 of the 64 bits, and dividing by 2^24 keeps the result below 1.
        // A double holds such a fraction exactly, so another language can reproduce it bit for
        // bit.
        return double(z >> 40) / double(1u << 24);
    }
};

// Weights are spread evenly over centre - spread / 2 up to centre + spread / 2: centre 1.0 and
// spread 0.4 give values from 0.8 to 1.2.
struct Tensor {
    std::string name;
    std::vector<std::int64_t> shape;
    double centre;
    double spread;
};

// Names and sizes follow the layout of a BERT checkpoint. The order is part of the result, because
// write draws the weights in this order: moving, adding or removing an entry changes the values of
// those behind it.
inline std::vector<Tensor> tensors(const Shape &s, int vocabulary)
{
    const std::int64_t h = s.hidden;
    const std::int64_t f = s.feedForward;
    std::vector<Tensor> list = {
        {"embeddings.word_embeddings.weight", {vocabulary, h}, 0.0, 2.0},
        {"embeddings.position_embeddings.weight", {s.positions, h}, 0.0, 0.4},
        {"embeddings.token_type_embeddings.weight", {s.tokenTypes, h}, 0.0, 0.4},
        {"embeddings.LayerNorm.weight", {h}, 1.0, 0.4},
        {"embeddings.LayerNorm.bias", {h}, 0.0, 0.2},
    };
    for (int i = 0; i < s.layers; ++i) {
        const std::string p = "encoder.layer." + std::to_string(i) + ".";
        // Scaling by one over the root of the input width keeps sums over that many inputs at a
        // similar size for any shape. For width 32, m is about 0.177, so the query weights lie
        // within about 0.354 of zero.
        const double m = 1.0 / std::sqrt(double(h));
        const double mf = 1.0 / std::sqrt(double(f));
        list.push_back({p + "attention.self.query.weight", {h, h}, 0.0, 4 * m});
        list.push_back({p + "attention.self.query.bias", {h}, 0.0, 0.2});
        list.push_back({p + "attention.self.key.weight", {h, h}, 0.0, 4 * m});
        list.push_back({p + "attention.self.key.bias", {h}, 0.0, 0.2});
        list.push_back({p + "attention.self.value.weight", {h, h}, 0.0, 2 * m});
        list.push_back({p + "attention.self.value.bias", {h}, 0.0, 0.2});
        list.push_back({p + "attention.output.dense.weight", {h, h}, 0.0, 2 * m});
        list.push_back({p + "attention.output.dense.bias", {h}, 0.0, 0.2});
        list.push_back({p + "attention.output.LayerNorm.weight", {h}, 1.0, 0.4});
        list.push_back({p + "attention.output.LayerNorm.bias", {h}, 0.0, 0.2});
        // Dense weights are stored as outputs by inputs: this one widens h to f, and output.dense
        // below narrows f back to h, hence its mf.
        list.push_back({p + "intermediate.dense.weight", {f, h}, 0.0, 2 * m});
        list.push_back({p + "intermediate.dense.bias", {f}, 0.0, 0.2});
        list.push_back({p + "output.dense.weight", {h, f}, 0.0, 2 * mf});
        list.push_back({p + "output.dense.bias", {h}, 0.0, 0.2});
        list.push_back({p + "output.LayerNorm.weight", {h}, 1.0, 0.4});
        list.push_back({p + "output.LayerNorm.bias", {h}, 0.0, 0.2});
    }
    return list;
}

// Truncating keeps the tail of a longer file from an earlier run out of the new one. A short write
// counts as failure.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Writes the whole folder; gives false when a file cannot be written.
inline bool write(const QString &folder, const Shape &s = {}, QStringList vocabulary = tinyVocabulary(),
                  std::uint64_t seed = 42)
{
    // The result is not looked at here: without the folder, the first writeFile fails to open its
    // file and write gives false.
    QDir().mkpath(folder);
    const QDir dir(folder);
    // Each arg call fills the lowest numbered marker left, so the calls below must stay in the
    // order %1 to %7.
    const QByteArray config = QStringLiteral(R"({
  "architectures": ["BertModel"],
  "model_type": "bert",
  "hidden_act": "gelu",
  "hidden_size": %1,
  "num_hidden_layers": %2,
  "num_attention_heads": %3,
  "intermediate_size": %4,
  "max_position_embeddings": %5,
  "type_vocab_size": %6,
  "vocab_size": %7,
  "layer_norm_eps": 1e-12
}
)")
                                  .arg(s.hidden)
                                  .arg(s.layers)
                                  .arg(s.heads)
                                  .arg(s.feedForward)
                                  .arg(s.positions)
                                  .arg(s.tokenTypes)
                                  .arg(vocabulary.size())
                                  .toUtf8();
    const QByteArray tokenizer = R"({"do_lower_case": true, "strip_accents": null, "tokenize_chinese_chars": true})";
    if (!writeFile(dir.filePath("config.json"), config) || !writeFile(dir.filePath("tokenizer_config.json"), tokenizer)
        || !writeFile(dir.filePath("vocab.txt"), vocabulary.join('\n').toUtf8() + '\n'))
        return false;

    // Shared by all tensors; a new generator for each tensor would start them all with the same
    // numbers.
    Generator generator{seed};
    std::string header = "{";
    QByteArray data;
    for (const Tensor &t : tensors(s, int(vocabulary.size()))) {
        std::int64_t count = 1;
        std::string shape;
        for (const std::int64_t d : t.shape) {
            count *= d;
            if (!shape.empty())
                shape += ',';
            shape += std::to_string(d);
        }
        // Offsets count from the start of the weight data, not of the file, and the end is
        // exclusive. The tiny position table of 40 by 32 has 1280 floats, so its end lies 5120
        // bytes after its begin.
        const qsizetype begin = data.size();
        data.resize(begin + qsizetype(count) * 4);
        // Taken only after the resize, which may move the buffer.
        float *out = reinterpret_cast<float *>(data.data() + begin);
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = float(t.centre + (generator.next() - 0.5) * t.spread);
        if (header.size() > 1)
            header += ",";
        header += "\"" + t.name + "\":{\"dtype\":\"F32\",\"shape\":[" + shape + "],\"data_offsets\":["
            + std::to_string(begin) + "," + std::to_string(data.size()) + "]}";
    }
    // The leading comma is right because the embedding tensors always stand before it.
    header += ",\"__metadata__\":{\"format\":\"pt\"}}";
    // Spaces are allowed after the JSON. The padding comes before the length is taken, so the
    // length includes it, and with the 8 bytes in front the weights start at a multiple of 8.
    while (header.size() % 8 != 0)
        header += ' ';
    QByteArray file(8, '\0');
    std::uint64_t length = header.size();
    // The safetensors length prefix is little-endian: a header of 304 bytes (0x130) starts the
    // file with 30 01 and six zero bytes.
    for (int i = 0; i < 8; ++i)
        file[i] = char((length >> (8 * i)) & 0xff);
    file += QByteArray::fromStdString(header);
    file += data;
    return writeFile(dir.filePath("model.safetensors"), file);
}

// A folder of the real model's shape (6 layers, width 384, 12 heads, 30,522 pieces) with random
// weights, for the benchmarks; false when a file cannot be written.
inline bool writeRealShape(const QString &folder)
{
    Shape shape;
    shape.layers = 6;
    shape.hidden = 384;
    shape.heads = 12;
    shape.feedForward = 1536;
    shape.positions = 512;
    QStringList vocabulary = {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "[MASK]"};
    // The size before the append is the id of the new piece, so "w5" has id 5 and the last one,
    // "w30521", id 30521.
    while (vocabulary.size() < 30522)
        vocabulary << QStringLiteral("w%1").arg(vocabulary.size());
    return write(folder, shape, vocabulary);
}

} // namespace EncoderModelFiles
