#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// What one token adds to a text's vector, in sparse form: its weight in the mean, the slots of
// its own vector (added times the weight) and a further part added as it is (both in slot order).
// Adding it gives bit for bit what adding the dense vectors slot by slot gives.
struct TokenShare {
    double weight = 1.0;
    std::vector<std::pair<std::uint32_t, double>> spelling;
    std::vector<std::pair<std::uint32_t, double>> extra;

    // From dense vectors of `TokenEmbedding::dimension` slots (`extra` may be empty).
    static TokenShare fromDense(double weight, const std::vector<double> &spelling, const std::vector<double> &extra);
    void addTo(std::vector<double> &sum) const;
};

// The on-device language model behind pond search: gives one vector per token of a text. It is a
// deterministic hashed-feature model (the case-folded word and its character trigrams, hashed
// into a fixed number of signed slots), so every machine and every process gives the same
// vectors, and texts that share words or word pieces lie close together.
//
// Any number of threads may use one instance at once.
class TokenEmbedding {
public:
    static constexpr int dimension = 384;
    // How many different tokens the share cache keeps (beyond that it forgets words not used lately).
    static constexpr std::size_t cachedTokens = 1 << 15;

    TokenEmbedding();
    ~TokenEmbedding();
    TokenEmbedding(const TokenEmbedding &) = delete;
    TokenEmbedding &operator=(const TokenEmbedding &) = delete;

    // Calls `visit` with the vector of each token (a run of letters or digits), in text order.
    void forEachTokenVector(QStringView text, const std::function<void(const std::vector<double> &)> &visit) const;
    // Adds one hashed feature (its UTF-8 bytes) to a vector of `dimension` slots: two slots with a
    // sign each, which keeps collisions from adding up.
    static void addFeature(std::vector<double> &vector, std::string_view feature, double weight);

    // The same, with each token's text beside its vector.
    void forEachToken(QStringView text,
                      const std::function<void(QStringView token, const std::vector<double> &)> &visit) const;

    // Calls `visit` with the share of each token, in text order. `make` gives a token's share from
    // its text and vector; it is called once for a token text and its share kept for later
    // tokens of the same text (in any call, on any thread), so it must depend on nothing else.
    void forEachTokenShare(QStringView text,
                           const std::function<TokenShare(QStringView token, const std::vector<double> &)> &make,
                           const std::function<void(const TokenShare &)> &visit) const;

private:
    struct ShareCache;
    std::unique_ptr<ShareCache> m_shares;
};
