#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <string_view>
#include <vector>

// The on-device language model behind pond search: gives one vector per token of a text. It is a
// deterministic hashed-feature model (the case-folded word and its character trigrams, hashed
// into a fixed number of signed slots), so every machine and every process gives the same
// vectors, and texts that share words or word pieces lie close together.
class TokenEmbedding {
public:
    static constexpr int dimension = 384;

    // Calls `visit` with the vector of each token (a run of letters or digits), in text order.
    void forEachTokenVector(QStringView text, const std::function<void(const std::vector<double> &)> &visit) const;
    // Adds one hashed feature (its UTF-8 bytes) to a vector of `dimension` slots: two slots with a
    // sign each, which keeps collisions from adding up.
    static void addFeature(std::vector<double> &vector, std::string_view feature, double weight);

    // The same, with each token's text beside its vector.
    void forEachToken(QStringView text,
                      const std::function<void(QStringView token, const std::vector<double> &)> &visit) const;
};
