#include "Platform/SentenceEncoder.h"

#include <Eigen/Core>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

using EncoderMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using EncoderWeight = Eigen::Map<const EncoderMatrix>;
using EncoderRow = Eigen::Map<const Eigen::RowVectorXf>;

QString encoderFile(const QString &folder, const char *name)
{
    return QDir(folder).filePath(QString::fromLatin1(name));
}

[[noreturn]] void encoderFail(const QString &sentence)
{
    throw SentenceEncoder::Failure(sentence);
}

std::optional<nlohmann::json> encoderReadJson(const QString &path, bool required)
{
    QFile file(path);
    if (!file.exists() && !required)
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        encoderFail(QStringLiteral("The search model's file %1 can't be read.").arg(QDir::toNativeSeparators(path)));
    const QByteArray bytes = file.readAll();
    nlohmann::json value = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        encoderFail(QStringLiteral("The search model's file %1 is not a JSON object.").arg(QDir::toNativeSeparators(path)));
    return value;
}

int encoderInt(const nlohmann::json &config, const char *key, const QString &path)
{
    const auto found = config.find(key);
    if (found == config.end() || !found->is_number_integer() || found->get<long long>() <= 0
        || found->get<long long>() > (1 << 24))
        encoderFail(QStringLiteral("The search model's %1 lacks a sensible \"%2\".").arg(QDir::toNativeSeparators(path), QString::fromLatin1(key)));
    return int(found->get<long long>());
}

void encoderLayerNorm(EncoderMatrix &x, const float *gain, const float *bias, double epsilon)
{
    const Eigen::Index width = x.cols();
    const EncoderRow g(gain, width);
    const EncoderRow b(bias, width);
    for (Eigen::Index r = 0; r < x.rows(); ++r) {
        auto row = x.row(r);
        const float mean = row.mean();
        row.array() -= mean;
        const float variance = row.squaredNorm() / float(width);
        row *= float(1.0 / std::sqrt(double(variance) + epsilon));
        row.array() = row.array() * g.array() + b.array();
    }
}

// out = in · Wᵀ + b, W being the stored [out, in] matrix.
void encoderLinear(const EncoderMatrix &in, const float *weight, const float *bias, int outWidth, EncoderMatrix &out)
{
    const EncoderWeight w(weight, outWidth, in.cols());
    out.resize(in.rows(), outWidth);
    out.noalias() = in * w.transpose();
    out.rowwise() += EncoderRow(bias, outWidth);
}

} // namespace

struct SentenceEncoder::Weights {
    struct Layer {
        const float *query, *queryBias, *key, *keyBias, *value, *valueBias;
        const float *attentionOut, *attentionOutBias, *attentionNorm, *attentionNormBias;
        const float *up, *upBias, *down, *downBias, *outputNorm, *outputNormBias;
    };
    const float *words = nullptr;
    const float *positions = nullptr;
    const float *tokenTypes = nullptr;
    const float *embeddingNorm = nullptr;
    const float *embeddingNormBias = nullptr;
    std::vector<Layer> layers;
    // Copies of tensors the file stores at an address floats cannot be read from.
    std::vector<std::vector<float>> realigned;
};

SentenceEncoder::~SentenceEncoder() = default;

std::unique_ptr<SentenceEncoder> SentenceEncoder::load(const QString &folder, int maxTokens)
{
    std::unique_ptr<SentenceEncoder> encoder(new SentenceEncoder());
    Shape &shape = encoder->m_shape;

    const QString configPath = encoderFile(folder, "config.json");
    const nlohmann::json config = *encoderReadJson(configPath, true);
    const std::string type = config.value("model_type", std::string());
    if (type != "bert")
        encoderFail(QStringLiteral("The search model's config.json describes a \"%1\" model; only BERT encoders can be run.")
                        .arg(QString::fromStdString(type)));
    const std::string activation = config.value("hidden_act", std::string("gelu"));
    if (activation != "gelu")
        encoderFail(QStringLiteral("The search model's config.json asks for the activation \"%1\"; only \"gelu\" can be run.")
                        .arg(QString::fromStdString(activation)));
    shape.layers = encoderInt(config, "num_hidden_layers", configPath);
    shape.hidden = encoderInt(config, "hidden_size", configPath);
    shape.heads = encoderInt(config, "num_attention_heads", configPath);
    shape.feedForward = encoderInt(config, "intermediate_size", configPath);
    shape.vocabulary = encoderInt(config, "vocab_size", configPath);
    shape.positions = encoderInt(config, "max_position_embeddings", configPath);
    shape.tokenTypes = encoderInt(config, "type_vocab_size", configPath);
    if (config.contains("layer_norm_eps") && config["layer_norm_eps"].is_number())
        shape.layerNormEpsilon = config["layer_norm_eps"].get<double>();
    if (shape.hidden % shape.heads != 0)
        encoderFail(QStringLiteral("The search model's config.json gives %1 heads, which do not divide its width %2.")
                        .arg(shape.heads)
                        .arg(shape.hidden));

    // The tokeniser: lower-casing and accents as the model was trained.
    WordPiece::Options options;
    int folderMaxTokens = shape.positions;
    if (const auto tokenizer = encoderReadJson(encoderFile(folder, "tokenizer_config.json"), false)) {
        if (tokenizer->contains("do_lower_case") && (*tokenizer)["do_lower_case"].is_boolean())
            options.lowerCase = (*tokenizer)["do_lower_case"].get<bool>();
        options.stripAccents = options.lowerCase;
        if (tokenizer->contains("strip_accents") && (*tokenizer)["strip_accents"].is_boolean())
            options.stripAccents = (*tokenizer)["strip_accents"].get<bool>();
        if (tokenizer->contains("tokenize_chinese_chars") && (*tokenizer)["tokenize_chinese_chars"].is_boolean())
            options.splitCjk = (*tokenizer)["tokenize_chinese_chars"].get<bool>();
        if (tokenizer->contains("model_max_length") && (*tokenizer)["model_max_length"].is_number_integer()) {
            const long long length = (*tokenizer)["model_max_length"].get<long long>();
            if (length > 2 && length < folderMaxTokens)
                folderMaxTokens = int(length);
        }
    }
    // The sentence-transformers setting: the length the model was tuned for.
    if (const auto sentence = encoderReadJson(encoderFile(folder, "sentence_bert_config.json"), false)) {
        if (sentence->contains("max_seq_length") && (*sentence)["max_seq_length"].is_number_integer()) {
            const long long length = (*sentence)["max_seq_length"].get<long long>();
            if (length > 2 && length < folderMaxTokens)
                folderMaxTokens = int(length);
        }
    }
    encoder->m_maxTokens = std::min(maxTokens > 2 ? maxTokens : folderMaxTokens, shape.positions);

    QFile vocabulary(encoderFile(folder, "vocab.txt"));
    if (!vocabulary.open(QIODevice::ReadOnly))
        encoderFail(QStringLiteral("The search model's vocab.txt can't be read."));
    QByteArray pieces = vocabulary.readAll();
    if (pieces.endsWith('\n'))
        pieces.chop(1);
    try {
        encoder->m_tokenizer = std::make_unique<WordPiece>(pieces, options);
    } catch (const Error &error) {
        encoderFail(QStringLiteral("The search model's vocab.txt can't be used: %1").arg(error.description()));
    }
    if (encoder->m_tokenizer->size() != shape.vocabulary)
        encoderFail(QStringLiteral("The search model's vocab.txt holds %1 pieces where its config.json says %2.")
                        .arg(encoder->m_tokenizer->size())
                        .arg(shape.vocabulary));

    // The weights stay in the file: a memory map, read in place.
    const QString weightsPath = encoderFile(folder, "model.safetensors");
    encoder->m_file = std::make_unique<QFile>(weightsPath);
    QFile &file = *encoder->m_file;
    if (!file.open(QIODevice::ReadOnly))
        encoderFail(QStringLiteral("The search model's model.safetensors can't be read."));
    const qint64 size = file.size();
    const uchar *base = size >= 8 ? file.map(0, size) : nullptr;
    const QString damaged = QStringLiteral("The search model's model.safetensors is damaged (%1).");
    if (!base)
        encoderFail(damaged.arg(QStringLiteral("too short")));
    std::uint64_t headerSize = 0;
    for (int i = 7; i >= 0; --i)
        headerSize = (headerSize << 8) | base[i];
    if (headerSize > std::uint64_t(size - 8) || headerSize > (100u << 20))
        encoderFail(damaged.arg(QStringLiteral("its header runs past the end")));
    const char *headerText = reinterpret_cast<const char *>(base + 8);
    const nlohmann::json header = nlohmann::json::parse(headerText, headerText + headerSize, nullptr, false);
    if (header.is_discarded() || !header.is_object())
        encoderFail(damaged.arg(QStringLiteral("its header is not JSON")));
    const uchar *data = base + 8 + headerSize;
    const std::uint64_t dataSize = std::uint64_t(size) - 8 - headerSize;

    auto &weights = encoder->m_weights;
    weights = std::make_unique<Weights>();
    auto tensor = [&](const std::string &name, std::vector<std::int64_t> expected) -> const float * {
        auto found = header.find(name);
        if (found == header.end())
            found = header.find("bert." + name);
        const QString qname = QString::fromStdString(name);
        if (found == header.end() || !found->is_object())
            encoderFail(QStringLiteral("The search model's model.safetensors lacks the tensor %1.").arg(qname));
        const nlohmann::json &entry = *found;
        if (entry.value("dtype", std::string()) != "F32")
            encoderFail(QStringLiteral("The search model's tensor %1 is not stored as 32-bit floats.").arg(qname));
        std::vector<std::int64_t> actual;
        if (entry.contains("shape") && entry["shape"].is_array())
            for (const auto &d : entry["shape"])
                actual.push_back(d.is_number_integer() ? d.get<std::int64_t>() : -1);
        if (actual != expected)
            encoderFail(QStringLiteral("The search model's tensor %1 does not have the shape its config.json gives.").arg(qname));
        std::uint64_t count = 1;
        for (const std::int64_t d : expected)
            count *= std::uint64_t(d);
        const auto offsets = entry.find("data_offsets");
        if (offsets == entry.end() || !offsets->is_array() || offsets->size() != 2 || !(*offsets)[0].is_number_unsigned()
            || !(*offsets)[1].is_number_unsigned())
            encoderFail(damaged.arg(QStringLiteral("the tensor %1 has no place").arg(qname)));
        const std::uint64_t begin = (*offsets)[0].get<std::uint64_t>();
        const std::uint64_t end = (*offsets)[1].get<std::uint64_t>();
        if (begin > end || end > dataSize || end - begin != count * sizeof(float))
            encoderFail(damaged.arg(QStringLiteral("the tensor %1 runs past the end").arg(qname)));
        const uchar *at = data + begin;
        if (reinterpret_cast<std::uintptr_t>(at) % alignof(float) == 0)
            return reinterpret_cast<const float *>(at);
        std::vector<float> &copy = weights->realigned.emplace_back(count);
        std::memcpy(copy.data(), at, count * sizeof(float));
        return copy.data();
    };
    const std::int64_t h = shape.hidden;
    const std::int64_t f = shape.feedForward;
    weights->words = tensor("embeddings.word_embeddings.weight", {shape.vocabulary, h});
    weights->positions = tensor("embeddings.position_embeddings.weight", {shape.positions, h});
    weights->tokenTypes = tensor("embeddings.token_type_embeddings.weight", {shape.tokenTypes, h});
    weights->embeddingNorm = tensor("embeddings.LayerNorm.weight", {h});
    weights->embeddingNormBias = tensor("embeddings.LayerNorm.bias", {h});
    for (int i = 0; i < shape.layers; ++i) {
        const std::string p = "encoder.layer." + std::to_string(i) + ".";
        Weights::Layer layer{};
        layer.query = tensor(p + "attention.self.query.weight", {h, h});
        layer.queryBias = tensor(p + "attention.self.query.bias", {h});
        layer.key = tensor(p + "attention.self.key.weight", {h, h});
        layer.keyBias = tensor(p + "attention.self.key.bias", {h});
        layer.value = tensor(p + "attention.self.value.weight", {h, h});
        layer.valueBias = tensor(p + "attention.self.value.bias", {h});
        layer.attentionOut = tensor(p + "attention.output.dense.weight", {h, h});
        layer.attentionOutBias = tensor(p + "attention.output.dense.bias", {h});
        layer.attentionNorm = tensor(p + "attention.output.LayerNorm.weight", {h});
        layer.attentionNormBias = tensor(p + "attention.output.LayerNorm.bias", {h});
        layer.up = tensor(p + "intermediate.dense.weight", {f, h});
        layer.upBias = tensor(p + "intermediate.dense.bias", {f});
        layer.down = tensor(p + "output.dense.weight", {h, f});
        layer.downBias = tensor(p + "output.dense.bias", {h});
        layer.outputNorm = tensor(p + "output.LayerNorm.weight", {h});
        layer.outputNormBias = tensor(p + "output.LayerNorm.bias", {h});
        weights->layers.push_back(layer);
    }
    return encoder;
}

std::vector<int> SentenceEncoder::tokens(QStringView text) const
{
    std::vector<int> ids;
    ids.reserve(std::size_t(m_maxTokens));
    ids.push_back(m_tokenizer->startId());
    const std::vector<int> pieces = m_tokenizer->encode(text, std::size_t(std::max(0, m_maxTokens - 2)));
    ids.insert(ids.end(), pieces.begin(), pieces.end());
    ids.push_back(m_tokenizer->endId());
    return ids;
}

std::vector<std::vector<float>> SentenceEncoder::hiddenStates(const std::vector<std::vector<int>> &sequences) const
{
    // The sequences are packed one after the other instead of padded to one length: attention
    // runs within each sequence only, which is what a padding mask achieves, without the cost.
    const Eigen::Index width = m_shape.hidden;
    std::vector<Eigen::Index> starts;
    Eigen::Index total = 0;
    for (const std::vector<int> &sequence : sequences) {
        starts.push_back(total);
        total += Eigen::Index(std::min<std::size_t>(sequence.size(), std::size_t(m_shape.positions)));
    }
    EncoderMatrix x(total, width);
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        const Eigen::Index length = (s + 1 < starts.size() ? starts[s + 1] : total) - starts[s];
        for (Eigen::Index p = 0; p < length; ++p) {
            int id = sequences[s][std::size_t(p)];
            if (id < 0 || id >= m_shape.vocabulary)
                id = m_tokenizer->unknownId();
            x.row(starts[s] + p) = EncoderRow(m_weights->words + std::size_t(id) * width, width)
                + EncoderRow(m_weights->positions + std::size_t(p) * width, width)
                + EncoderRow(m_weights->tokenTypes, width);
        }
    }
    encoderLayerNorm(x, m_weights->embeddingNorm, m_weights->embeddingNormBias, m_shape.layerNormEpsilon);

    const Eigen::Index headWidth = width / m_shape.heads;
    const float scale = float(1.0 / std::sqrt(double(headWidth)));
    EncoderMatrix q, k, v, context(total, width), projected, up, down, scores;
    for (const Weights::Layer &layer : m_weights->layers) {
        encoderLinear(x, layer.query, layer.queryBias, int(width), q);
        encoderLinear(x, layer.key, layer.keyBias, int(width), k);
        encoderLinear(x, layer.value, layer.valueBias, int(width), v);
        for (std::size_t s = 0; s < sequences.size(); ++s) {
            const Eigen::Index start = starts[s];
            const Eigen::Index length = (s + 1 < starts.size() ? starts[s + 1] : total) - start;
            if (length == 0)
                continue;
            for (Eigen::Index head = 0; head < m_shape.heads; ++head) {
                const Eigen::Index column = head * headWidth;
                scores.resize(length, length);
                scores.noalias() = q.block(start, column, length, headWidth) * k.block(start, column, length, headWidth).transpose();
                scores *= scale;
                for (Eigen::Index r = 0; r < length; ++r) {
                    auto row = scores.row(r);
                    const float top = row.maxCoeff();
                    row = (row.array() - top).exp();
                    row /= row.sum();
                }
                context.block(start, column, length, headWidth).noalias() = scores * v.block(start, column, length, headWidth);
            }
        }
        encoderLinear(context, layer.attentionOut, layer.attentionOutBias, int(width), projected);
        x += projected;
        encoderLayerNorm(x, layer.attentionNorm, layer.attentionNormBias, m_shape.layerNormEpsilon);
        encoderLinear(x, layer.up, layer.upBias, m_shape.feedForward, up);
        // The exact GELU, with the error function, as the model was trained.
        up = up.unaryExpr([](float value) { return 0.5f * value * (1.0f + std::erf(value * 0.70710678118654752f)); });
        encoderLinear(up, layer.down, layer.downBias, int(width), down);
        x += down;
        encoderLayerNorm(x, layer.outputNorm, layer.outputNormBias, m_shape.layerNormEpsilon);
    }

    std::vector<std::vector<float>> states;
    states.reserve(sequences.size());
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        const Eigen::Index length = (s + 1 < starts.size() ? starts[s + 1] : total) - starts[s];
        std::vector<float> rows(std::size_t(length * width));
        Eigen::Map<EncoderMatrix>(rows.data(), length, width) = x.block(starts[s], 0, length, width);
        states.push_back(std::move(rows));
    }
    return states;
}

std::vector<std::vector<float>> SentenceEncoder::encode(const std::vector<QString> &texts) const
{
    std::vector<std::vector<int>> sequences;
    sequences.reserve(texts.size());
    for (const QString &text : texts)
        sequences.push_back(tokens(text));
    return meanVectors(sequences);
}

std::vector<std::vector<float>> SentenceEncoder::meanVectors(const std::vector<std::vector<int>> &sequences) const
{
    const std::vector<std::vector<float>> states = hiddenStates(sequences);
    const std::size_t width = std::size_t(m_shape.hidden);
    std::vector<std::vector<float>> means;
    means.reserve(states.size());
    for (const std::vector<float> &rows : states) {
        const std::size_t count = rows.size() / width;
        std::vector<double> sum(width, 0.0);
        for (std::size_t t = 0; t < count; ++t)
            for (std::size_t i = 0; i < width; ++i)
                sum[i] += double(rows[t * width + i]);
        std::vector<float> mean(width, 0.0f);
        if (count > 0)
            for (std::size_t i = 0; i < width; ++i)
                mean[i] = float(sum[i] / double(count));
        means.push_back(std::move(mean));
    }
    return means;
}

double SentenceEncoder::flops(int length) const
{
    const double n = length;
    const double h = m_shape.hidden;
    const double f = m_shape.feedForward;
    // Four h×h projections and the two feed-forward matrices per token, and the two attention
    // products (scores and context) over the sequence.
    const double perLayer = 2.0 * n * (4.0 * h * h + 2.0 * h * f) + 2.0 * 2.0 * n * n * h;
    return perLayer * m_shape.layers;
}
