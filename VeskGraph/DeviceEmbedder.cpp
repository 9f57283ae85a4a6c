#include "VeskGraph/DeviceEmbedder.h"

#include "Base/Async.h"
#include "Base/Text.h"
#include "VeskGraph/VectorMath.h"
#include "VeskGraph/WordSenses.h"

#include <cmath>
#include <string_view>
#include <unordered_set>

namespace {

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

const WordSenses *DeviceEmbedder::senses() const
{
    // Read on first use, on whichever thread embeds first; shared by every embedder.
    return m_withSenses ? WordSenses::shared().get() : nullptr;
}

std::vector<float> DeviceEmbedder::embedOne(const QString &text) const
{
    const QList<qsizetype> boundaries = Text::characterBoundaries(text);
    const qsizetype cut = boundaries.size() > maxCharacters ? boundaries[maxCharacters] : text.size();
    const QStringView head = QStringView(text).left(cut);

    const WordSenses *meanings = senses();
    std::vector<double> sum(TokenEmbedding::dimension, 0.0);
    double total = 0;
    // A token's share depends on its text alone: worked out once, then taken from the cache.
    const auto share = [meanings](QStringView token, const std::vector<double> &spelling) {
        const std::string word = token.toString().toCaseFolded().toStdString();
        const bool function = isFunctionWord(word);
        const double weight = function ? functionWordWeight : 1.0;
        std::vector<double> meaning;
        if (function || !meanings)
            return TokenShare::fromDense(weight, spelling, meaning);
        std::vector<WordSenses::Feature> features;
        meanings->features(word, features);
        if (features.empty())
            return TokenShare::fromDense(weight, spelling, meaning);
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

QCoro::Task<std::vector<std::vector<float>>> DeviceEmbedder::embed(std::vector<QString> texts)
{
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
