#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// The on-device language model behind pond search: gives one vector per token of a text. It is a
// deterministic hashed-feature model (the case-folded word and its character trigrams, hashed
// into a fixed number of signed slots), so every machine and every process gives the same
// vectors, and texts that share words or word pieces lie close together.
class TokenEmbedding {
public:
    static constexpr int dimension = 384;

    // Names the model and its version; a change here makes ponds embed their passages again.
    static QString modelIdentifier();

    // Calls `visit` with the vector of each token (a run of letters or digits), in text order.
    void forEachTokenVector(QStringView text, const std::function<void(const std::vector<double> &)> &visit) const;
    // The same, with each token's text beside its vector.
    void forEachToken(QStringView text,
                      const std::function<void(QStringView token, const std::vector<double> &)> &visit) const;
};
