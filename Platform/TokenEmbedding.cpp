#include "Platform/TokenEmbedding.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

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

// Adds one feature whose hash is already known (the same two signed slots as `addFeature`).
void tokenEmbeddingAddHashed(std::vector<double> &vector, std::uint64_t h, double weight)
{
    for (std::uint64_t k = 0; k < 2; ++k) {
        const std::uint64_t slot = mix(h + k);
        const double sign = (slot >> 63) ? -1.0 : 1.0;
        vector[slot % std::uint64_t(vector.size())] += sign * weight;
    }
}

std::uint64_t tokenEmbeddingFnvStep(std::uint64_t h, unsigned char c)
{
    return (h ^ c) * 1099511628211ull;
}

// The vector of a token of ASCII characters only, which normalising leaves alone and case folding
// only lowers: the same features, hashed from the same bytes, added in the same order, without
// building their texts.
void tokenVectorAscii(QStringView token, std::vector<double> &vector)
{
    constexpr std::size_t inPlace = 64;
    unsigned char buffer[inPlace + 2];
    std::unique_ptr<unsigned char[]> large;
    const std::size_t length = std::size_t(token.size());
    unsigned char *padded = buffer;
    if (length > inPlace) {
        large.reset(new unsigned char[length + 2]);
        padded = large.get();
    }
    padded[0] = '<';
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t c = token[qsizetype(i)].unicode();
        padded[i + 1] = (c >= 'A' && c <= 'Z') ? (unsigned char)(c + ('a' - 'A')) : (unsigned char)c;
    }
    padded[length + 1] = '>';

    std::uint64_t word = fnv1a("w:");
    for (std::size_t i = 0; i < length; ++i)
        word = tokenEmbeddingFnvStep(word, padded[i + 1]);
    tokenEmbeddingAddHashed(vector, word, 1.0);
    // A token is never empty, so there are as many trigrams as characters.
    if (length > 0) {
        const double weight = 1.0 / std::sqrt(double(length));
        const std::uint64_t prefix = fnv1a("t:");
        for (std::size_t i = 0; i < length; ++i) {
            std::uint64_t h = tokenEmbeddingFnvStep(prefix, padded[i]);
            h = tokenEmbeddingFnvStep(h, padded[i + 1]);
            h = tokenEmbeddingFnvStep(h, padded[i + 2]);
            tokenEmbeddingAddHashed(vector, h, weight);
        }
    }
}

bool tokenEmbeddingAscii(QStringView token)
{
    return std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The token's vector into `vector`, which is resized to `dimension` slots and cleared first.
void tokenVectorInto(QStringView token, std::vector<double> &vector)
{
    vector.assign(TokenEmbedding::dimension, 0.0);
    if (tokenEmbeddingAscii(token)) {
        tokenVectorAscii(token, vector);
        return;
    }
    const QString folded = token.toString().normalized(QString::NormalizationForm_C).toCaseFolded();
    addFeature(vector, QStringLiteral("w:") + folded, 1.0);
    const QString padded = QLatin1Char('<') + folded + QLatin1Char('>');
    const qsizetype trigrams = std::max<qsizetype>(0, padded.size() - 2);
    if (trigrams > 0) {
        const double weight = 1.0 / std::sqrt(double(trigrams));
        for (qsizetype i = 0; i < trigrams; ++i)
            addFeature(vector, QStringLiteral("t:") + padded.mid(i, 3), weight);
    }
}

} // namespace

void TokenEmbedding::addFeature(std::vector<double> &vector, std::string_view feature, double weight)
{
    tokenEmbeddingAddHashed(vector, fnv1a(feature), weight);
}

namespace {

// A hash of a token's code units, computed once per token and used for every table it meets.
std::uint64_t tokenShareHash(std::u16string_view key)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ (std::uint64_t(key.size()) * 0xff51afd7ed558ccdull);
    const char16_t *at = key.data();
    std::size_t left = key.size();
    while (left >= 4) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        h = (h ^ word) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
        at += 4;
        left -= 4;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, at, left * sizeof(char16_t));
    h = (h ^ tail) * 0x94d049bb133111ebull;
    return h ^ (h >> 29);
}

// Token texts with their shares in one flat table (open addressing, at most half full), the
// texts side by side in one buffer: a look-up costs one hash and mostly one cache line, and
// filling it allocates nothing once it has grown. Holds at most `room` shares.
class TokenShareTable {
public:
    explicit TokenShareTable(std::size_t room) : m_room(room), m_slots(std::bit_ceil(std::max<std::size_t>(room, 8) * 2)) {}

    bool full() const { return m_used >= m_room; }
    std::size_t size() const { return m_used; }

    const std::shared_ptr<const TokenShare> *find(std::u16string_view key, std::uint64_t hash) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = std::size_t(hash) & mask;; at = (at + 1) & mask) {
            const Slot &slot = m_slots[at];
            if (!slot.share)
                return nullptr;
            if (slot.hash == hash && slot.keyLength == key.size()
                && std::u16string_view(m_keys.data() + slot.keyAt, slot.keyLength) == key)
                return &slot.share;
        }
    }
    // `key` must not be in the table, and the table must not be full.
    void put(std::u16string_view key, std::uint64_t hash, std::shared_ptr<const TokenShare> share)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = std::size_t(hash) & mask;
        while (m_slots[at].share)
            at = (at + 1) & mask;
        Slot &slot = m_slots[at];
        slot.hash = hash;
        slot.keyAt = std::uint32_t(m_keys.size());
        slot.keyLength = std::uint32_t(key.size());
        slot.share = std::move(share);
        m_keys.append(key);
        ++m_used;
    }
    void clear()
    {
        if (m_used == 0)
            return;
        for (Slot &slot : m_slots)
            slot.share.reset();
        m_keys.clear();
        m_used = 0;
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t keyAt = 0;
        std::uint32_t keyLength = 0;
        std::shared_ptr<const TokenShare> share; // empty slot without one
    };
    std::size_t m_room;
    std::vector<Slot> m_slots;
    std::u16string m_keys;
    std::size_t m_used = 0;
};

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
        TokenShareTable recent{room};
        TokenShareTable older{room};

        // Under the lock.
        std::shared_ptr<const TokenShare> find(std::u16string_view key, std::uint64_t hash)
        {
            if (const auto *found = recent.find(key, hash))
                return *found;
            const auto *found = older.find(key, hash);
            if (!found)
                return nullptr;
            std::shared_ptr<const TokenShare> share = *found;
            keep(key, hash, share);
            return share;
        }
        // Under the lock; `key` is not in the recent generation.
        void keep(std::u16string_view key, std::uint64_t hash, std::shared_ptr<const TokenShare> share)
        {
            if (recent.full()) {
                std::swap(recent, older);
                recent.clear();
            }
            recent.put(key, hash, std::move(share));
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
// writing. It holds the shares of one instance at a time, and empties when full.
struct TokenShareThreadCache {
    static constexpr std::size_t capacity = 4096;
    std::uint64_t instance = 0;
    TokenShareTable shares{capacity};
};

} // namespace

TokenEmbedding::TokenEmbedding() : m_shares(std::make_unique<ShareCache>()) {}

TokenEmbedding::~TokenEmbedding() = default;

TokenShare TokenShare::fromDense(double weight, const std::vector<double> &spelling, const std::vector<double> &extra)
{
    // Only filled that are not zero: adding a zero never changes a sum that starts at +0.
    const auto sparse = [](const std::vector<double> &dense) {
        std::vector<std::pair<std::uint32_t, double>> filled;
        filled.reserve(std::size_t(std::count_if(dense.begin(), dense.end(), [](double x) { return x != 0.0; })));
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
    std::vector<double> vector;
    tokenEmbeddingWords(text, [&](QStringView token) {
        tokenVectorInto(token, vector);
        visit(token, vector);
    });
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
    std::vector<double> spelling; // one buffer for the call's new tokens
    tokenEmbeddingWords(text, [&](QStringView token) {
        const std::u16string_view key(reinterpret_cast<const char16_t *>(token.utf16()), std::size_t(token.size()));
        const std::uint64_t hash = tokenShareHash(key);
        if (useOwn) {
            if (const auto *mine = own.shares.find(key, hash)) {
                visit(**mine);
                return;
            }
        }
        ShareCache::Shard &shard = m_shares->shards[std::size_t(hash >> 58) % ShareCache::shardCount];
        std::shared_ptr<const TokenShare> share;
        {
            std::lock_guard lock(shard.lock);
            share = shard.find(key, hash);
        }
        if (!share) {
            tokenVectorInto(token, spelling);
            auto made = std::make_shared<const TokenShare>(make(token, spelling));
            std::lock_guard lock(shard.lock);
            // Another thread may have worked out the same token meanwhile: its share is the same.
            if (const auto *found = shard.recent.find(key, hash)) {
                share = *found;
            } else {
                share = std::move(made);
                shard.keep(key, hash, share);
            }
        }
        visit(*share);
        if (useOwn) {
            if (own.shares.full())
                own.shares.clear();
            own.shares.put(key, hash, std::move(share));
        }
    });
}
