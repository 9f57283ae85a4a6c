#include "VeskGraph/DeviceEmbedder.h"

#include "Base/Async.h"
#include "Base/Text.h"
#include "Platform/SentenceEncoder.h"
#include "VeskGraph/VectorMath.h"
#include "VeskGraph/WordSenses.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_set>

namespace {

// The threads encoding with the contextual model at this moment, over all calls.
std::atomic<int> contextualBusy{0};

bool isFunctionWord(const std::string &word)
{
    static const std::unordered_set<std::string_view> words = {
        "a", "about", "after", "all", "also", "an", "and", "any", "are", "as", "at", "be", "been", "but", "by", "can",
        "could", "do", "does", "for", "from", "had", "has", "have", "he", "her", "his", "how", "i", "if", "in", "into",
        "is", "it", "its", "may", "more", "most", "must", "no", "not", "of", "on", "one", "or", "other", "our", "she",
        "should", "so", "some", "such", "than", "that", "the", "their", "them", "then", "there", "these", "they",
        "this", "those", "to", "up", "was", "we", "were", "what", "when", "where", "which", "while", "who", "will",
        "with", "would", "you", "your"};
    return words.count(word) > 0;
}

// The case-folded UTF-8 of a token; ASCII, by far the commonest, is only lowered.
void deviceEmbedderFold(QStringView token, std::string &out)
{
    out.clear();
    if (std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        out.reserve(std::size_t(token.size()));
        for (const QChar c : token) {
            const char16_t u = c.unicode();
            out.push_back(char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u));
        }
        return;
    }
    out = token.toString().toCaseFolded().toStdString();
}

double norm(const std::vector<double> &vector)
{
    double squares = 0;
    for (double x : vector)
        squares += x * x;
    return std::sqrt(squares);
}

} // namespace

DeviceEmbedder::DeviceEmbedder()
    : m_identifier(QStringLiteral("device-") + modelIdentifier(WordSenses::available())), m_withSenses(WordSenses::available())
{
}

QString DeviceEmbedder::modelIdentifier(bool withSenses)
{
    return withSenses ? QStringLiteral("hashed-senses-%1-v2").arg(TokenEmbedding::dimension)
                      : QStringLiteral("hashed-trigram-%1-v2").arg(TokenEmbedding::dimension);
}

std::shared_ptr<DeviceEmbedder> DeviceEmbedder::create(const QString &language)
{
    // The hashed model reads any script; it has no per-language assets to be missing.
    Q_UNUSED(language);
    return std::shared_ptr<DeviceEmbedder>(new DeviceEmbedder());
}

void DeviceEmbedder::makeReady()
{
    {
        std::lock_guard lock(m_lock);
        if (m_ready)
            return;
    }
    // The model is part of the program: present and loaded once it is constructed.
    std::lock_guard lock(m_lock);
    m_ready = true;
}

void DeviceEmbedder::prepare()
{
    if (!m_withSenses)
        return;
    // Reading the lexicon takes up to a second and a half; an embedding that comes while it is
    // read waits for the same reading rather than starting its own.
    static std::once_flag started;
    std::call_once(started, [] { Async::workers()->start([] { WordSenses::shared(); }); });
}

const WordSenses *DeviceEmbedder::senses() const
{
    // Read on first use, on whichever thread embeds first; shared by every embedder.
    return m_withSenses ? WordSenses::shared().get() : nullptr;
}

std::vector<float> DeviceEmbedder::embedOne(const QString &text) const
{
    // A text of no more code units than the limit has no more characters either: nothing to cut.
    qsizetype cut = text.size();
    if (text.size() > maxCharacters) {
        const QList<qsizetype> boundaries = Text::characterBoundaries(text);
        if (boundaries.size() > maxCharacters)
            cut = boundaries[maxCharacters];
    }
    const QStringView head = QStringView(text).left(cut);

    const WordSenses *meanings = senses();
    std::vector<double> sum(TokenEmbedding::dimension, 0.0);
    double total = 0;
    // A token's share depends on its text alone: worked out once, then taken from the cache.
    const auto share = [meanings](QStringView token, const std::vector<double> &spelling) {
        // Buffers of the thread's new tokens, kept from one token to the next.
        thread_local std::string word;
        thread_local std::vector<WordSenses::Feature> features;
        thread_local std::vector<double> meaning;
        deviceEmbedderFold(token, word);
        const bool function = isFunctionWord(word);
        const double weight = function ? functionWordWeight : 1.0;
        if (function || !meanings)
            return TokenShare::fromDense(weight, spelling, {});
        features.clear();
        meanings->features(word, features);
        if (features.empty())
            return TokenShare::fromDense(weight, spelling, {});
        meaning.assign(TokenEmbedding::dimension, 0.0);
        for (const WordSenses::Feature &feature : features)
            TokenEmbedding::addFeature(meaning, feature.key, feature.weight);
        const double meaningNorm = norm(meaning);
        if (!(meaningNorm > 0))
            return TokenShare::fromDense(weight, spelling, {});
        const double scale = meaningWeight * norm(spelling) / meaningNorm;
        for (double &x : meaning)
            x = scale * x;
        return TokenShare::fromDense(weight, spelling, meaning);
    };
    m_model.forEachTokenShare(head, share, [&](const TokenShare &token) {
        token.addTo(sum);
        total += token.weight;
    });
    if (!(total > 0))
        return std::vector<float>(TokenEmbedding::dimension, 0.0f);
    std::vector<float> mean(sum.size());
    for (std::size_t i = 0; i < sum.size(); ++i)
        mean[i] = float(sum[i] / total);
    return VectorMath::normalise(mean);
}

QString DeviceEmbedder::identifier() const
{
    std::lock_guard lock(m_lock);
    return m_contextual ? m_contextualIdentifier : m_identifier;
}

bool DeviceEmbedder::serves(const QString &identifier) const
{
    std::lock_guard lock(m_lock);
    return identifier == m_identifier || (m_contextual && identifier == m_contextualIdentifier);
}

void DeviceEmbedder::useContextual(std::shared_ptr<const SentenceEncoder> encoder, QString identifier)
{
    std::lock_guard lock(m_lock);
    m_contextual = std::move(encoder);
    m_contextualIdentifier = std::move(identifier);
}

std::vector<std::vector<float>> DeviceEmbedder::embedContextual(const SentenceEncoder &encoder, const std::vector<QString> &texts,
                                                                int threads)
{
    // Sequences are packed, not padded, so a batch costs what its texts cost; a batch of a few
    // texts keeps the matrices wide enough for the products to run at full speed.
    constexpr std::size_t batchSize = 8;
    std::vector<QString> heads;
    heads.reserve(texts.size());
    for (const QString &text : texts) {
        const QList<qsizetype> boundaries = Text::characterBoundaries(text);
        const qsizetype cut = boundaries.size() > maxCharacters ? boundaries[maxCharacters] : text.size();
        heads.push_back(text.left(cut));
    }
    std::vector<std::vector<float>> vectors(texts.size());
    const std::size_t batches = (heads.size() + batchSize - 1) / batchSize;
    auto work = [&](std::size_t first, std::size_t step) {
        for (std::size_t b = first; b < batches; b += step) {
            const std::size_t begin = b * batchSize;
            const std::size_t end = std::min(heads.size(), begin + batchSize);
            const std::vector<QString> batch(heads.begin() + qsizetype(begin), heads.begin() + qsizetype(end));
            std::vector<std::vector<float>> means = encoder.encode(batch);
            for (std::size_t i = begin; i < end; ++i)
                vectors[i] = VectorMath::normalise(means[i - begin]);
        }
    };
    // The calling thread works, and takes helpers only while fewer than `threads` threads encode
    // in the whole process: the slices of a long file, or several files, embedded at once then
    // share the cores instead of each starting a thread per core (each thread runs its products
    // on itself; OpenBLAS starts none of its own).
    const int limit = std::max(1, threads);
    contextualBusy.fetch_add(1);
    std::size_t workers = 1;
    while (workers < batches) {
        int busy = contextualBusy.load();
        if (busy >= limit)
            break;
        if (contextualBusy.compare_exchange_weak(busy, busy + 1))
            ++workers;
    }
    struct Release {
        std::size_t count;
        ~Release() { contextualBusy.fetch_sub(int(count)); }
    } release{workers};
    if (workers <= 1) {
        work(0, 1);
        return vectors;
    }
    std::vector<std::thread> pool;
    for (std::size_t w = 1; w < workers; ++w)
        pool.emplace_back(work, w, workers);
    work(0, workers);
    for (std::thread &thread : pool)
        thread.join();
    return vectors;
}

QCoro::Task<std::vector<std::vector<float>>> DeviceEmbedder::embed(std::vector<QString> texts)
{
    return embedWith(identifier(), std::move(texts));
}

QCoro::Task<std::vector<std::vector<float>>> DeviceEmbedder::embedWith(const QString &identifier, std::vector<QString> texts)
{
    std::shared_ptr<const SentenceEncoder> contextual;
    {
        std::lock_guard lock(m_lock);
        if (m_contextual && identifier == m_contextualIdentifier)
            contextual = m_contextual;
        else if (identifier != m_identifier)
            throw EmbeddingError();
    }
    if (contextual) {
        const int threads = std::max(1, Async::workers()->maxThreadCount());
        auto encode = [contextual, threads, texts = std::move(texts)]() { return embedContextual(*contextual, texts, threads); };
        std::vector<std::vector<float>> vectors = co_await Async::run(std::move(encode));
        co_return vectors;
    }
    makeReady();
    auto work = [this, texts = std::move(texts)]() {
        std::vector<std::vector<float>> vectors;
        vectors.reserve(texts.size());
        for (const QString &text : texts)
            vectors.push_back(embedOne(text));
        return vectors;
    };
    std::vector<std::vector<float>> vectors = co_await Async::run(std::move(work));
    co_return vectors;
}
