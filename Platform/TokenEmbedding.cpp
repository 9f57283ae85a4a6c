#include "Platform/TokenEmbedding.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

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

namespace {

struct TokenShareKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view key) const { return std::hash<std::u16string_view>()(key); }
};

using TokenShareMap = std::unordered_map<std::u16string, std::shared_ptr<const TokenShare>, TokenShareKeyHash, std::equal_to<>>;

} // namespace

// One cache per instance, split in shards by the token's hash so that threads embedding at once
// seldom wait for each other. Shares are held by shared pointers, so a shard can drop shares
// while threads still use shares they took from it.
struct TokenEmbedding::ShareCache {
    static constexpr std::size_t shardCount = 64;
    // Two generations per shard, each of half the shard's room: when the recent one is full it
    // becomes the older one (whose shares are dropped), and a share found in the older one moves
    // back to the recent one. Words in use stay; words of a passing text go.
    struct Shard {
        static constexpr std::size_t room = cachedTokens / shardCount / 2;
        std::mutex lock;
        TokenShareMap recent;
        TokenShareMap older;

        // Under the lock.
        std::shared_ptr<const TokenShare> find(std::u16string_view key)
        {
            if (const auto found = recent.find(key); found != recent.end())
                return found->second;
            const auto found = older.find(key);
            if (found == older.end())
                return nullptr;
            std::shared_ptr<const TokenShare> share = found->second;
            keep(key, share);
            return share;
        }
        void keep(std::u16string_view key, std::shared_ptr<const TokenShare> share)
        {
            if (recent.size() >= room) {
                older = std::move(recent);
                recent = TokenShareMap();
            }
            recent.emplace(std::u16string(key), std::move(share));
        }
    };
    std::array<Shard, shardCount> shards;
    // Tells this instance's shares from another's in a thread's own cache; never reused, unlike
    // an address.
    const std::uint64_t instance = nextInstance();

    static std::uint64_t nextInstance()
    {
        static std::atomic<std::uint64_t> counter = 0;
        return ++counter;
    }
};

namespace {

// Each thread's own cache of the shares it used last, in front of the shared one: the common
// words of a text come from it without a lock, an allocation or a cache line another core is
// writing. It holds the shares of one instance at a time.
struct TokenShareThreadCache {
    static constexpr std::size_t capacity = 2048;
    std::uint64_t instance = 0;
    TokenShareMap shares;
};

} // namespace

TokenEmbedding::TokenEmbedding() : m_shares(std::make_unique<ShareCache>()) {}

TokenEmbedding::~TokenEmbedding() = default;

TokenShare TokenShare::fromDense(double weight, const std::vector<double> &spelling, const std::vector<double> &extra)
{
    // Only filled that are not zero: adding a zero never changes a sum that starts at +0.
    const auto sparse = [](const std::vector<double> &dense) {
        std::vector<std::pair<std::uint32_t, double>> filled;
        for (std::size_t i = 0; i < dense.size(); ++i) {
            if (dense[i] != 0.0)
                filled.emplace_back(std::uint32_t(i), dense[i]);
        }
        return filled;
    };
    return TokenShare{weight, sparse(spelling), sparse(extra)};
}

void TokenShare::addTo(std::vector<double> &sum) const
{
    for (const auto &[slot, value] : spelling)
        sum[slot] += weight * value;
    for (const auto &[slot, value] : extra)
        sum[slot] += value;
}

namespace {

std::unique_ptr<icu::BreakIterator> tokenEmbeddingWordBreaker()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    return U_FAILURE(status) ? nullptr : std::move(made);
}

// Word breaking with a break iterator made once per thread (making one reads ICU's rules); a
// call made from inside a visit gets one of its own.
template <typename Visit>
void tokenEmbeddingWords(QStringView text, Visit &&visit)
{
    if (text.isEmpty())
        return;
    thread_local std::unique_ptr<icu::BreakIterator> threadWords = tokenEmbeddingWordBreaker();
    thread_local bool inUse = false;
    std::unique_ptr<icu::BreakIterator> own;
    icu::BreakIterator *words = threadWords.get();
    if (inUse) {
        own = tokenEmbeddingWordBreaker();
        words = own.get();
    }
    if (!words)
        return;
    const bool outer = !inUse;
    inUse = true;
    struct Release {
        bool outer;
        icu::BreakIterator *words;
        ~Release()
        {
            // The iterator must not keep pointing at the caller's text.
            static const icu::UnicodeString nothing;
            words->setText(nothing);
            if (outer)
                inUse = false;
        }
    } release{outer, words};
    const icu::UnicodeString source(false, reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
    words->setText(source);
    int32_t start = words->first();
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
        // Only letters, numbers and ideographs are tokens; spaces and punctuation are not.
        if (words->getRuleStatus() == UBRK_WORD_NONE)
            continue;
        visit(text.mid(start, end - start));
    }
}

} // namespace

void TokenEmbedding::forEachTokenVector(QStringView text, const std::function<void(const std::vector<double> &)> &visit) const
{
    forEachToken(text, [&visit](QStringView, const std::vector<double> &vector) { visit(vector); });
}

void TokenEmbedding::forEachToken(QStringView text,
                                  const std::function<void(QStringView token, const std::vector<double> &)> &visit) const
{
    tokenEmbeddingWords(text, [&visit](QStringView token) { visit(token, tokenVector(token.toString())); });
}

void TokenEmbedding::forEachTokenShare(QStringView text,
                                       const std::function<TokenShare(QStringView token, const std::vector<double> &)> &make,
                                       const std::function<void(const TokenShare &)> &visit) const
{
    thread_local TokenShareThreadCache own;
    thread_local bool ownInUse = false;
    // A call from inside `make` or `visit` leaves the thread's cache to the outer call, whose
    // shares it holds by reference meanwhile.
    const bool useOwn = !ownInUse;
    struct Release {
        bool used;
        ~Release()
        {
            if (used)
                ownInUse = false;
        }
    } release{useOwn};
    if (useOwn) {
        ownInUse = true;
        if (own.instance != m_shares->instance) {
            own.shares.clear();
            own.instance = m_shares->instance;
        }
    }
    tokenEmbeddingWords(text, [&](QStringView token) {
        const std::u16string_view key(reinterpret_cast<const char16_t *>(token.utf16()), std::size_t(token.size()));
        if (useOwn) {
            if (const auto mine = own.shares.find(key); mine != own.shares.end()) {
                visit(*mine->second);
                return;
            }
        }
        const std::size_t hash = std::hash<std::u16string_view>()(key);
        ShareCache::Shard &shard = m_shares->shards[(hash >> 7) % ShareCache::shardCount];
        std::shared_ptr<const TokenShare> share;
        {
            std::lock_guard lock(shard.lock);
            share = shard.find(key);
        }
        if (!share) {
            share = std::make_shared<const TokenShare>(make(token, tokenVector(token.toString())));
            std::lock_guard lock(shard.lock);
            shard.keep(key, share);
        }
        visit(*share);
        if (useOwn) {
            if (own.shares.size() >= TokenShareThreadCache::capacity)
                own.shares.clear();
            own.shares.emplace(std::u16string(key), std::move(share));
        }
    });
}
