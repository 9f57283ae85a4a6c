#include "VeskGraph/DeviceEmbedder.h"

#include "Base/Async.h"
#include "Base/Text.h"
#include "VeskGraph/VectorMath.h"

DeviceEmbedder::DeviceEmbedder() : m_identifier(QStringLiteral("device-") + TokenEmbedding::modelIdentifier()) {}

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

std::vector<float> DeviceEmbedder::embedOne(const QString &text) const
{
    const QList<qsizetype> boundaries = Text::characterBoundaries(text);
    const qsizetype cut = boundaries.size() > maxCharacters ? boundaries[maxCharacters] : text.size();
    const QStringView head = QStringView(text).left(cut);

    std::vector<double> sum(TokenEmbedding::dimension, 0.0);
    std::size_t count = 0;
    m_model.forEachTokenVector(head, [&](const std::vector<double> &token) {
        VectorMath::add(sum, token);
        ++count;
    });
    if (count == 0)
        return std::vector<float>(TokenEmbedding::dimension, 0.0f);
    std::vector<float> mean(sum.size());
    for (std::size_t i = 0; i < sum.size(); ++i)
        mean[i] = float(sum[i] / double(count));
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
