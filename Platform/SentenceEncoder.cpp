/*
 * Loads a BERT-type encoder from a model folder and turns texts into vectors of floats. The load
 * checks the configuration first, because the shape it gives is what the vocabulary and each
 * weight tensor are then checked against; tensors are first given places, then read into one block
 * that the weight pointers refer to. Encoding goes from text to piece ids, through one packed
 * forward pass over the whole batch, and then to one mean per sequence. The pass only reads the
 * loaded shape and weights, and allocates its working buffers anew for each call.
 */
#include "Platform/SentenceEncoder.h"

#include "Base/Files.h"
#include "Platform/EncoderKernels.h"

#include <cblas.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

QString encoderFile(const QString &folder, const char *name)
{
    return QDir(folder).filePath(QString::fromLatin1(name));
}

// Marked as never returning, so a caller can go on after a failed check as if it had held, and a
// function that ends in this call needs no return value.
[[noreturn]] void encoderFail(const QString &sentence)
{
    throw SentenceEncoder::Failure(sentence);
}

// A file of the model folder, whole. Only a regular file is read, opened without blocking: a
// pipe or a device planted in the folder must not hold the load for ever.
QByteArray encoderReadFile(const QString &path, const QString &unreadable)
{
    try {
        return Files::readAll(path);
    } catch (const Files::FileError &) {
        encoderFail(unreadable);
    }
}

// An absent optional file gives an empty result, but one that is present and unreadable or
// malformed still fails the load, so a broken setting is not silently replaced by a default.
std::optional<nlohmann::json> encoderReadJson(const QString &path, bool required)
{
    if (!required && !QFileInfo::exists(path))
        return std::nullopt;
    const QByteArray bytes =
        encoderReadFile(path, QStringLiteral("The search model's file %1 can't be read.").arg(QDir::toNativeSeparators(path)));
    // The last argument turns parse exceptions off: bad JSON comes back as a discarded value,
    // which the next check turns into a Failure naming the file.
    nlohmann::json value = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        encoderFail(QStringLiteral("The search model's file %1 is not a JSON object.").arg(QDir::toNativeSeparators(path)));
    return value;
}

// Accepts whole numbers from 1 to 2^24. The upper bound also keeps later size sums within 64 bits:
// a matrix of 2^24 by 2^24 floats takes 2^50 bytes.
int encoderInt(const nlohmann::json &config, const char *key, const QString &path)
{
    const auto found = config.find(key);
    if (found == config.end() || !found->is_number_integer() || found->get<long long>() <= 0
        || found->get<long long>() > (1 << 24))
        encoderFail(QStringLiteral("The search model's %1 lacks a sensible \"%2\".").arg(QDir::toNativeSeparators(path), QString::fromLatin1(key)));
    return int(found->get<long long>());
}

// The open weights file, closed on every way out.
struct EncoderWeightsFile {
    int descriptor = -1;
    ~EncoderWeightsFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

// Reads exactly `size` bytes at `offset`; false when the file ends first or cannot be read.
bool encoderReadAt(int descriptor, void *to, std::uint64_t size, std::uint64_t offset)
{
    char *out = static_cast<char *>(to);
    while (size > 0) {
        // Each read names its own offset, so the descriptor's file position plays no part. A read
        // may return less than was asked, and one call asks for at most 1 GiB, so the loop moves
        // on by what came: 3 GiB takes at least three rounds.
        const ssize_t got = ::pread(descriptor, out, std::size_t(std::min<std::uint64_t>(size, 1u << 30)), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file came before `size` bytes did, which is a failure here
        // just as an error is.
        if (got <= 0)
            return false;
        out += got;
        size -= std::uint64_t(got);
        offset += std::uint64_t(got);
    }
    return true;
}

// The change time is compared as well as the modification time, since a program can set the latter
// back after writing but not the former.
bool encoderSameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Rows of the feed-forward layer's wide middle computed at a time: 256 rows of 1536 floats stay
// in the core's own cache between the two products.
constexpr long encoderFeedForwardRows = 256;

// Memory from aligned_alloc has to go back through free; the default deleter of a float array
// would use delete[].
struct EncoderFree {
    void operator()(float *block) const { std::free(block); }
};
using EncoderBlock = std::unique_ptr<float[], EncoderFree>;

// Room for `count` floats on a cache line's boundary, not cleared.
EncoderBlock encoderAllocate(std::size_t count)
{
    // Rounded up to whole 64-byte lines, as the size should be a multiple of the alignment: 17
    // floats are 68 bytes and take 128. A count of zero still gets one line, so a null result can
    // only mean that memory ran out.
    const std::size_t bytes = (std::max<std::size_t>(count, 1) * sizeof(float) + 63) / 64 * 64;
    float *block = static_cast<float *>(std::aligned_alloc(64, bytes));
    if (!block)
        throw std::bad_alloc();
    return EncoderBlock(block);
}

} // namespace

// The pointers own nothing: they point into `block` and live as long as it does. Matrices are
// stored by rows as [outputs, inputs], which is why the forward pass multiplies by their
// transpose.
struct SentenceEncoder::Weights {
    struct Layer {
        // The query, key and value projections stacked: [3 · width, width] and [3 · width].
        const float *attentionIn, *attentionInBias;
        // With width h and middle width f, `attentionOut` is [h, h], `up` is [f, h] and `down` is
        // [h, f]; the biases and norms are vectors as long as their layer's output.
        const float *attentionOut, *attentionOutBias, *attentionNorm, *attentionNormBias;
        const float *up, *upBias, *down, *downBias, *outputNorm, *outputNormBias;
    };
    const float *words = nullptr;
    const float *positions = nullptr;
    const float *tokenTypes = nullptr;
    const float *embeddingNorm = nullptr;
    const float *embeddingNormBias = nullptr;
    std::vector<Layer> layers;
    // Every tensor above, read from the file into one block.
    EncoderBlock block;
};

// Defined here and not in the header, because destroying the pointer to Weights needs the complete
// type.
SentenceEncoder::~SentenceEncoder() = default;

std::unique_ptr<SentenceEncoder> SentenceEncoder::load(const QString &folder, int maxTokens)
{
    // The constructor is private, so make_unique can't be used. The object is held from the start,
    // so a check that throws part of the way through frees whatever was already filled in.
    std::unique_ptr<SentenceEncoder> encoder(new SentenceEncoder());
    Shape &shape = encoder->m_shape;

    const QString configPath = encoderFile(folder, "config.json");
    // Dereferenced without a test: with `required` true the call either returns an object or
    // throws.
    const nlohmann::json config = *encoderReadJson(configPath, true);
    const std::string type = config.value("model_type", std::string());
    if (type != "bert")
        encoderFail(QStringLiteral("The search model's config.json describes a \"%1\" model; only BERT encoders can be run.")
                        .arg(QString::fromStdString(type)));
    // A configuration that names no activation is taken to mean "gelu", whereas a missing model
    // type is refused above.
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
    // Each head takes hidden / heads columns, for example 384 / 12 = 32. With 10 heads the
    // division would give 38, and the last 4 of the 384 columns would belong to no head and stay
    // unset in the attention result.
    if (shape.hidden % shape.heads != 0)
        encoderFail(QStringLiteral("The search model's config.json gives %1 heads, which do not divide its width %2.")
                        .arg(shape.heads)
                        .arg(shape.hidden));

    // The tokeniser: lower-casing and accents as the model was trained.
    WordPiece::Options options;
    // The folder's own length: its sentence-transformers setting (the length the model was tuned
    // for) where it has one, else its tokeniser's; never past the position embeddings.
    long long folderMaxTokens = 0;
    if (const auto tokenizer = encoderReadJson(encoderFile(folder, "tokenizer_config.json"), false)) {
        if (tokenizer->contains("do_lower_case") && (*tokenizer)["do_lower_case"].is_boolean())
            options.lowerCase = (*tokenizer)["do_lower_case"].get<bool>();
        // Accent stripping follows lower-casing unless the file sets it explicitly, so this must
        // come after the lower-case setting is read and before the explicit one.
        options.stripAccents = options.lowerCase;
        if (tokenizer->contains("strip_accents") && (*tokenizer)["strip_accents"].is_boolean())
            options.stripAccents = (*tokenizer)["strip_accents"].get<bool>();
        if (tokenizer->contains("tokenize_chinese_chars") && (*tokenizer)["tokenize_chinese_chars"].is_boolean())
            options.splitCjk = (*tokenizer)["tokenize_chinese_chars"].get<bool>();
        if (tokenizer->contains("model_max_length") && (*tokenizer)["model_max_length"].is_number_integer())
            folderMaxTokens = (*tokenizer)["model_max_length"].get<long long>();
    }
    if (const auto sentence = encoderReadJson(encoderFile(folder, "sentence_bert_config.json"), false)) {
        // A length of 2 or less is passed over here, which leaves the tokeniser's own length in
        // force.
        if (sentence->contains("max_seq_length") && (*sentence)["max_seq_length"].is_number_integer()
            && (*sentence)["max_seq_length"].get<long long>() > 2)
            folderMaxTokens = (*sentence)["max_seq_length"].get<long long>();
    }
    // Two places go to the start and end tokens, so a length of 2 or less has no room for text.
    // This also brings absurdly large settings down to the position count, which makes the
    // narrowing to int below lossless.
    if (folderMaxTokens <= 2 || folderMaxTokens > shape.positions)
        folderMaxTokens = shape.positions;
    // A caller's limit above 2 replaces the folder's. With 512 positions and a folder length of
    // 256, a `maxTokens` of 0 gives 256, 100 gives 100 and 1000 gives 512.
    encoder->m_maxTokens = std::min(maxTokens > 2 ? maxTokens : int(folderMaxTokens), shape.positions);

    QByteArray pieces =
        encoderReadFile(encoderFile(folder, "vocab.txt"), QStringLiteral("The search model's vocab.txt can't be read."));
    // Only one newline is removed, so a blank last line still reaches the tokeniser and counts in
    // the size check below.
    if (pieces.endsWith('\n'))
        pieces.chop(1);
    try {
        encoder->m_tokenizer = std::make_unique<WordPiece>(pieces, options);
    } catch (const Error &error) {
        encoderFail(QStringLiteral("The search model's vocab.txt can't be used: %1").arg(error.description()));
    }
    // A piece's id is its row in the word embeddings, so a vocabulary of another length than the
    // table can't belong to these weights.
    if (encoder->m_tokenizer->size() != shape.vocabulary)
        encoderFail(QStringLiteral("The search model's vocab.txt holds %1 pieces where its config.json says %2.")
                        .arg(encoder->m_tokenizer->size())
                        .arg(shape.vocabulary));

    // The weights are read into memory, not mapped: a map of the file would kill the process at
    // the first touch of a page that a change to the file on disk has taken away.
    const QString weightsPath = encoderFile(folder, "model.safetensors");
    const QString unreadable = QStringLiteral("The search model's model.safetensors can't be read.");
    const QString damaged = QStringLiteral("The search model's model.safetensors is damaged (%1).");
    const QString changed =
        QStringLiteral("The search model's model.safetensors changed while it was read; try again once it is complete.");
    EncoderWeightsFile file;
    // Not blocking: a pipe planted under the name must not hold the load.
    file.descriptor = ::open(QFile::encodeName(weightsPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Taken from the open descriptor and not from the path, so it describes the very file that is
    // read below. It is kept for comparison once the last tensor is in.
    struct stat before {};
    if (file.descriptor < 0 || ::fstat(file.descriptor, &before) != 0 || !S_ISREG(before.st_mode))
        encoderFail(unreadable);
    const std::uint64_t size = std::uint64_t(std::max<off_t>(before.st_size, 0));
    unsigned char prefix[8];
    if (size < 8 || !encoderReadAt(file.descriptor, prefix, 8, 0))
        encoderFail(damaged.arg(QStringLiteral("too short")));
    // The header's length is stored lowest byte first, so the loop runs from the last byte down.
    // Bytes 0x10, 0x01 and six zeros give 0x0110, which is 272.
    std::uint64_t headerSize = 0;
    for (int i = 7; i >= 0; --i)
        headerSize = (headerSize << 8) | prefix[i];
    // The subtraction can't wrap, since a size below 8 was refused above. The limit of 100 MiB
    // bounds the string allocated next, whatever length the prefix claims.
    if (headerSize > size - 8 || headerSize > (100u << 20))
        encoderFail(damaged.arg(QStringLiteral("its header runs past the end")));
    std::string headerText(std::size_t(headerSize), '\0');
    // The length was just checked against the file's size, so failing to get these bytes is
    // reported as a change to the file and not as damage.
    if (!encoderReadAt(file.descriptor, headerText.data(), headerSize, 8))
        encoderFail(changed);
    const nlohmann::json header = nlohmann::json::parse(headerText, nullptr, false);
    if (header.is_discarded() || !header.is_object())
        encoderFail(damaged.arg(QStringLiteral("its header is not JSON")));
    // The header's tensor offsets count from here: with a header of 272 bytes, offset 0 is byte
    // 280 of the file.
    const std::uint64_t dataStart = 8 + headerSize;
    const std::uint64_t dataSize = size - dataStart;

    // Where each tensor goes in the one block: on a cache line's boundary, or right after the
    // tensor before it (the stacked attention projections).
    struct Placed {
        // In bytes from the start of the file, while `count` and `at` are in floats, `at` being an
        // index into the block.
        std::uint64_t from;
        std::uint64_t count;
        std::size_t at;
    };
    std::vector<Placed> placed;
    std::size_t cursor = 0;
    // Checks one tensor's entry and reserves its place, but reads no data. It returns an index and
    // not a pointer because the block can't be allocated until each tensor has been placed and the
    // total is known.
    auto tensor = [&](const std::string &name, std::vector<std::int64_t> expected, bool follows = false) -> std::size_t {
        auto found = header.find(name);
        // Some files store the encoder's tensors under a "bert." prefix; the plain name is tried
        // first.
        if (found == header.end())
            found = header.find("bert." + name);
        const QString qname = QString::fromStdString(name);
        if (found == header.end() || !found->is_object())
            encoderFail(QStringLiteral("The search model's model.safetensors lacks the tensor %1.").arg(qname));
        const nlohmann::json &entry = *found;
        if (entry.value("dtype", std::string()) != "F32")
            encoderFail(QStringLiteral("The search model's tensor %1 is not stored as 32-bit floats.").arg(qname));
        std::vector<std::int64_t> actual;
        // A dimension that isn't a whole number becomes -1, which can't equal an expected size, so
        // the comparison below refuses it.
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
        // The order matters: `begin` is known not to exceed `end` before the two are subtracted.
        // The byte length must match the shape exactly, so the read below fills the reserved place
        // and no more.
        if (begin > end || end > dataSize || end - begin != count * sizeof(float))
            encoderFail(damaged.arg(QStringLiteral("the tensor %1 runs past the end").arg(qname)));
        // 16 floats make one 64-byte line, so a cursor at 20 moves to 32. A tensor that follows
        // skips this, since a gap would break the stacked matrix.
        if (!follows)
            cursor = (cursor + 15) / 16 * 16;
        const std::size_t at = cursor;
        cursor += std::size_t(count);
        placed.push_back({dataStart + begin, count, at});
        return at;
    };
    // The same members as a Weights layer, held as indexes until the block exists.
    struct LayerPlaces {
        std::size_t attentionIn, attentionInBias, attentionOut, attentionOutBias, attentionNorm, attentionNormBias;
        std::size_t up, upBias, down, downBias, outputNorm, outputNormBias;
    };
    const std::int64_t h = shape.hidden;
    const std::int64_t f = shape.feedForward;
    const std::size_t words = tensor("embeddings.word_embeddings.weight", {shape.vocabulary, h});
    const std::size_t positions = tensor("embeddings.position_embeddings.weight", {shape.positions, h});
    const std::size_t tokenTypes = tensor("embeddings.token_type_embeddings.weight", {shape.tokenTypes, h});
    const std::size_t embeddingNorm = tensor("embeddings.LayerNorm.weight", {h});
    const std::size_t embeddingNormBias = tensor("embeddings.LayerNorm.bias", {h});
    std::vector<LayerPlaces> layers;
    for (int i = 0; i < shape.layers; ++i) {
        const std::string p = "encoder.layer." + std::to_string(i) + ".";
        LayerPlaces layer{};
        // Query, key and value must be placed in this order with nothing between them: only the
        // query's index is kept, and the forward pass reads all three as one matrix of 3h rows.
        // The key then starts h × h floats in and the value 2 × h × h.
        layer.attentionIn = tensor(p + "attention.self.query.weight", {h, h});
        tensor(p + "attention.self.key.weight", {h, h}, true);
        tensor(p + "attention.self.value.weight", {h, h}, true);
        layer.attentionInBias = tensor(p + "attention.self.query.bias", {h});
        tensor(p + "attention.self.key.bias", {h}, true);
        tensor(p + "attention.self.value.bias", {h}, true);
        layer.attentionOut = tensor(p + "attention.output.dense.weight", {h, h});
        layer.attentionOutBias = tensor(p + "attention.output.dense.bias", {h});
        layer.attentionNorm = tensor(p + "attention.output.LayerNorm.weight", {h});
        layer.attentionNormBias = tensor(p + "attention.output.LayerNorm.bias", {h});
        // The first dimension is the output's: `up` widens from h to f and `down` brings f back to
        // h.
        layer.up = tensor(p + "intermediate.dense.weight", {f, h});
        layer.upBias = tensor(p + "intermediate.dense.bias", {f});
        layer.down = tensor(p + "output.dense.weight", {h, f});
        layer.downBias = tensor(p + "output.dense.bias", {h});
        layer.outputNorm = tensor(p + "output.LayerNorm.weight", {h});
        layer.outputNormBias = tensor(p + "output.LayerNorm.bias", {h});
        layers.push_back(layer);
    }

    auto &weights = encoder->m_weights;
    weights = std::make_unique<Weights>();
    // The cursor now stands at the total number of floats, alignment gaps included. The gaps are
    // left unset, as no tensor covers them.
    weights->block = encoderAllocate(cursor);
    float *block = weights->block.get();
    // In the file's order, so that a cold file is read front to back.
    std::sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.from < b.from; });
    for (const Placed &piece : placed)
        if (!encoderReadAt(file.descriptor, block + piece.at, piece.count * sizeof(float), piece.from))
            encoderFail(changed);
    // Compared only after the last read. A file rewritten in place meanwhile could have given some
    // tensors from the old contents and some from the new, with each read succeeding.
    struct stat after {};
    if (::fstat(file.descriptor, &after) != 0 || !encoderSameFile(before, after))
        encoderFail(changed);
    // The weights now live in the block: the kernel need not keep the file's pages as well.
    ::posix_fadvise(file.descriptor, 0, 0, POSIX_FADV_DONTNEED);

    // From here on indexes become pointers, which stay valid because the block is never
    // reallocated.
    weights->words = block + words;
    weights->positions = block + positions;
    weights->tokenTypes = block + tokenTypes;
    weights->embeddingNorm = block + embeddingNorm;
    weights->embeddingNormBias = block + embeddingNormBias;
    for (const LayerPlaces &at : layers) {
        // Filled by position, so the order must match the declaration of Layer. The members are
        // all pointers to float, and the compiler would not notice two that were swapped.
        weights->layers.push_back({block + at.attentionIn, block + at.attentionInBias, block + at.attentionOut,
                                   block + at.attentionOutBias, block + at.attentionNorm, block + at.attentionNormBias,
                                   block + at.up, block + at.upBias, block + at.down, block + at.downBias,
                                   block + at.outputNorm, block + at.outputNormBias});
    }
    // Batches are spread over threads by the callers; OpenBLAS's own threads on top of them would
    // fight over the same cores.
    static std::once_flag oneThread;
    // The setting holds for the whole process, so it is made once, even when several encoders load
    // at the same time.
    std::call_once(oneThread, [] { openblas_set_num_threads(1); });
    return encoder;
}

std::vector<int> SentenceEncoder::tokens(QStringView text) const
{
    std::vector<int> ids;
    ids.reserve(std::size_t(m_maxTokens));
    ids.push_back(m_tokenizer->startId());
    // Two places are kept for the start and end ids: a limit of 512 leaves 510 pieces. The floor
    // of 0 keeps a tiny limit from wrapping to a huge unsigned number.
    const std::vector<int> pieces = m_tokenizer->encode(text, std::size_t(std::max(0, m_maxTokens - 2)));
    ids.insert(ids.end(), pieces.begin(), pieces.end());
    ids.push_back(m_tokenizer->endId());
    return ids;
}

namespace {

// The final hidden states of packed sequences: row `starts[s] + p` is token p of sequence s.
struct EncoderPass {
    EncoderBlock states;
    // Has one entry per sequence, empty ones included, so results line up with the input.
    std::vector<std::size_t> starts;
    std::size_t total = 0;
    // The last sequence has no successor and ends at `total`. Lengths 3, 0 and 5 give starts 0, 3,
    // 3 and a total of 8, so the middle one comes out as 3 - 3 = 0.
    std::size_t length(std::size_t s) const { return (s + 1 < starts.size() ? starts[s + 1] : total) - starts[s]; }
};

} // namespace

// The sequences are packed one after the other instead of padded to one length: attention runs
// within each sequence only, which is what a padding mask achieves, without the cost. Passes over
// memory are few: each product adds into rows that already hold its bias or the residual, and the
// bias, activation and normalisation that follow a product are one pass each.
static EncoderPass encoderForward(const SentenceEncoder::Shape &shape, const SentenceEncoder::Weights &weights,
                                  int unknownId, const std::vector<std::vector<int>> &sequences)
{
    const EncoderKernels &kernels = encoderKernels();
    EncoderPass pass;
    std::size_t longest = 0;
    for (const std::vector<int> &sequence : sequences) {
        pass.starts.push_back(pass.total);
        // Longer sequences are cut here, because a token's place is also its row in the position
        // table. Callers must therefore take lengths from the pass and not from their input.
        const std::size_t length = std::min<std::size_t>(sequence.size(), std::size_t(shape.positions));
        pass.total += length;
        longest = std::max(longest, length);
    }
    const long width = shape.hidden;
    const long total = long(pass.total);
    pass.states = encoderAllocate(pass.total * std::size_t(width));
    float *x = pass.states.get();
    // An empty batch, or one of empty sequences only, stops here. The starts are already filled
    // in, so `length` still answers 0 for each sequence.
    if (total == 0)
        return pass;
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        const std::size_t length = pass.length(s);
        for (std::size_t p = 0; p < length; ++p) {
            // Ids may come straight from a caller, so one outside the vocabulary is replaced by
            // the unknown piece; otherwise it would address memory beyond the table.
            int id = sequences[s][p];
            if (id < 0 || id >= shape.vocabulary)
                id = unknownId;
            float *row = x + (pass.starts[s] + p) * std::size_t(width);
            const float *word = weights.words + std::size_t(id) * std::size_t(width);
            const float *position = weights.positions + p * std::size_t(width);
            // The token type pointer isn't advanced, so each token gets type 0, the first row of
            // that table.
            for (long i = 0; i < width; ++i)
                row[i] = word[i] + position[i] + weights.tokenTypes[i];
        }
    }
    // The null stands where later calls pass the bias of a product; the sum of embeddings has
    // none.
    kernels.addBiasNormalise(x, nullptr, weights.embeddingNorm, weights.embeddingNormBias, total, width, shape.layerNormEpsilon);

    const long wide = shape.feedForward;
    const long headWidth = width / shape.heads;
    // Passed to the score product as its factor, which saves a separate pass over the scores. A
    // head 32 wide gives about 0.177.
    const float scale = float(1.0 / std::sqrt(double(headWidth)));
    const long middleRows = std::min(total, encoderFeedForwardRows);
    EncoderBlock attentionIn = encoderAllocate(pass.total * std::size_t(3 * width));
    EncoderBlock context = encoderAllocate(pass.total * std::size_t(width));
    // Sized for the longest sequence and reused by each head of each sequence, which works because
    // they run one after another.
    EncoderBlock scores = encoderAllocate(longest * longest);
    EncoderBlock middle = encoderAllocate(std::size_t(middleRows * wide));
    float *qkv = attentionIn.get();
    for (const SentenceEncoder::Weights::Layer &layer : weights.layers) {
        // Queries, keys and values in one product: [total, 3 · width].
        kernels.fillRows(qkv, layer.attentionInBias, total, 3 * width);
        // The factor 1 on the target adds the product to the biases just written there. `x` is
        // only read, so it still holds the layer's input for the residual addition after
        // attention.
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(total), int(3 * width), int(width), 1.0f, x, int(width),
                    layer.attentionIn, int(width), 1.0f, qkv, int(3 * width));
        // Each head of each sequence: its scores stay in the cache from product to softmax to
        // product.
        for (std::size_t s = 0; s < sequences.size(); ++s) {
            const int length = int(pass.length(s));
            if (length == 0)
                continue;
            for (long head = 0; head < shape.heads; ++head) {
                // A row of `qkv` holds the query, key and value side by side, each split into
                // heads. With width 384 and heads of 32, head 2 has its query at column 64, its
                // key at 448 and its value at 832. The row stride stays 3 · width throughout.
                const float *query = qkv + pass.starts[s] * std::size_t(3 * width) + std::size_t(head * headWidth);
                const float *key = query + width;
                const float *value = query + 2 * width;
                // Row i holds token i's query against each key of the same sequence. The factor 0
                // on the target discards what the previous head left there.
                cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, length, length, int(headWidth), scale, query,
                            int(3 * width), key, int(3 * width), 0.0f, scores.get(), length);
                kernels.softmaxRows(scores.get(), length, length, length);
                // Each head writes only its own columns of `context`, with the full width as
                // stride, so the heads together fill each row before the output projection reads
                // it.
                cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, length, int(headWidth), length, 1.0f, scores.get(),
                            length, value, int(3 * width), 0.0f,
                            context.get() + pass.starts[s] * std::size_t(width) + std::size_t(head * headWidth), int(width));
            }
        }
        // x += context · Wᵀ, then bias and normalisation in one pass.
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(total), int(width), int(width), 1.0f, context.get(),
                    int(width), layer.attentionOut, int(width), 1.0f, x, int(width));
        // Must follow the product above: what gets normalised is the sum of the layer's input and
        // the attention output.
        kernels.addBiasNormalise(x, layer.attentionOutBias, layer.attentionNorm, layer.attentionNormBias, total, width,
                                 shape.layerNormEpsilon);
        // The feed-forward layer a block of rows at a time, its wide middle kept in the cache.
        for (long first = 0; first < total; first += middleRows) {
            // The last block may be shorter: 600 rows run as 256, 256 and 88. Splitting doesn't
            // alter the result, as the feed-forward layer treats each row on its own.
            const long rows = std::min(middleRows, total - first);
            float *block = x + first * width;
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(rows), int(wide), int(width), 1.0f, block, int(width),
                        layer.up, int(width), 0.0f, middle.get(), int(wide));
            // The exact GELU, with the error function, as the model was trained.
            kernels.addBiasGelu(middle.get(), layer.upBias, rows, wide);
            // Adds to the rows that were this block's input, which forms the second residual. The
            // matching bias waits for the normalisation after the loop, where it is added to all
            // rows at once.
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(rows), int(width), int(wide), 1.0f, middle.get(),
                        int(wide), layer.down, int(wide), 1.0f, block, int(width));
        }
        kernels.addBiasNormalise(x, layer.downBias, layer.outputNorm, layer.outputNormBias, total, width, shape.layerNormEpsilon);
    }
    return pass;
}

// Copies the rows out of the packed block, one flat vector per sequence with token after token. A
// sequence cut to the position count gives fewer rows than it had ids, and an empty one gives an
// empty vector.
std::vector<std::vector<float>> SentenceEncoder::hiddenStates(const std::vector<std::vector<int>> &sequences) const
{
    const EncoderPass pass = encoderForward(m_shape, *m_weights, m_tokenizer->unknownId(), sequences);
    const std::size_t width = std::size_t(m_shape.hidden);
    std::vector<std::vector<float>> states;
    states.reserve(sequences.size());
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        const float *first = pass.states.get() + pass.starts[s] * width;
        states.emplace_back(first, first + pass.length(s) * width);
    }
    return states;
}

// Results keep the order of the texts. The whole batch goes through a single pass, so working
// memory grows with the total number of tokens.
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
    const EncoderPass pass = encoderForward(m_shape, *m_weights, m_tokenizer->unknownId(), sequences);
    const std::size_t width = std::size_t(m_shape.hidden);
    std::vector<std::vector<float>> means;
    means.reserve(sequences.size());
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        // The length after any cut, so the divisor matches the rows that are really there.
        const std::size_t count = pass.length(s);
        const float *rows = pass.states.get() + pass.starts[s] * width;
        std::vector<double> sum(width, 0.0);
        for (std::size_t t = 0; t < count; ++t)
            for (std::size_t i = 0; i < width; ++i)
                sum[i] += double(rows[t * width + i]);
        // Starts as zeros and stays so for an empty sequence, which avoids dividing by zero and
        // still gives a vector of full width.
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
    // Held as doubles because the products soon outgrow an int: six layers in the example below
    // already pass 2^31.
    const double n = length;
    const double h = m_shape.hidden;
    const double f = m_shape.feedForward;
    // Four h×h projections and the two feed-forward matrices per token, and the two attention
    // products (scores and context) over the sequence.
    const double perLayer = 2.0 * n * (4.0 * h * h + 2.0 * h * f) + 2.0 * 2.0 * n * n * h;
    // With h = 384, f = 1536 and 128 tokens, the matrices cost 452,984,832 and the attention
    // products 25,165,824, so 478,150,656 per layer. The first part grows with the length and the
    // second with its square. Biases, normalisation, softmax and activation are not counted.
    return perLayer * m_shape.layers;
}
