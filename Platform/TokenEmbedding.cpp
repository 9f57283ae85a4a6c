#include "Platform/TokenEmbedding.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace {

std::uint64_t fnv1a(std::string_view bytes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::uint64_t mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

void addFeature(std::vector<double> &vector, const QString &feature, double weight)
{
    const QByteArray bytes = feature.toUtf8();
    TokenEmbedding::addFeature(vector, std::string_view(bytes.constData(), std::size_t(bytes.size())), weight);
}

std::vector<double> tokenVector(const QString &token)
{
    std::vector<double> vector(TokenEmbedding::dimension, 0.0);
    const QString folded = token.normalized(QString::NormalizationForm_C).toCaseFolded();
    addFeature(vector, QStringLiteral("w:") + folded, 1.0);
    const QString padded = QLatin1Char('<') + folded + QLatin1Char('>');
    const qsizetype trigrams = std::max<qsizetype>(0, padded.size() - 2);
    if (trigrams > 0) {
        const double weight = 1.0 / std::sqrt(double(trigrams));
        for (qsizetype i = 0; i < trigrams; ++i)
            addFeature(vector, QStringLiteral("t:") + padded.mid(i, 3), weight);
    }
    return vector;
}

} // namespace

void TokenEmbedding::addFeature(std::vector<double> &vector, std::string_view feature, double weight)
{
    const std::uint64_t h = fnv1a(feature);
    for (std::uint64_t k = 0; k < 2; ++k) {
        const std::uint64_t slot = mix(h + k);
        const double sign = (slot >> 63) ? -1.0 : 1.0;
        vector[slot % std::uint64_t(vector.size())] += sign * weight;
    }
}

void TokenEmbedding::forEachTokenVector(QStringView text, const std::function<void(const std::vector<double> &)> &visit) const
{
    forEachToken(text, [&visit](QStringView, const std::vector<double> &vector) { visit(vector); });
}

void TokenEmbedding::forEachToken(QStringView text,
                                  const std::function<void(QStringView token, const std::vector<double> &)> &visit) const
{
    if (text.isEmpty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return;
    const icu::UnicodeString source(false, reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
    words->setText(source);
    int32_t start = words->first();
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
        // Only letters, numbers and ideographs are tokens; spaces and punctuation are not.
        if (words->getRuleStatus() == UBRK_WORD_NONE)
            continue;
        const QStringView token = text.mid(start, end - start);
        visit(token, tokenVector(token.toString()));
    }
}
