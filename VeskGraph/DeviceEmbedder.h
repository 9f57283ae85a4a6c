#pragma once

#include "Platform/TokenEmbedding.h"
#include "VeskGraph/Embedder.h"

#include <memory>
#include <mutex>

class WordSenses;

// The embedder that runs on this computer: the weighted mean of the token vectors of a text's
// first 2000 characters, scaled to unit length. A token's vector holds its spelling (the hashed
// word and its pieces) and, where WordNet knows the word, its meaning: its base form, the synonym
// groups of its commonest senses and the more general groups above them. Small function words
// count for little.
class DeviceEmbedder : public Embedder {
public:
    // Gives nothing when there is no model for the language.
    static std::shared_ptr<DeviceEmbedder> create(const QString &language = QStringLiteral("en"));

    QString identifier() const override { return m_identifier; }
    QCoro::Task<std::vector<std::vector<float>>> embed(std::vector<QString> texts) override;
    // Reads WordNet on a worker thread (once per process).
    void prepare() override;

    // The vector of one text, on the calling thread.
    std::vector<float> embedOne(const QString &text) const;

    // Names the model: with or without WordNet's meanings (the vectors differ).
    static QString modelIdentifier(bool withSenses);

    static constexpr int maxCharacters = 2000;
    // The share of a word's vector that its meaning takes, against its spelling.
    static constexpr double meaningWeight = 1.5;
    // The weight of a function word ("the", "of") against other words.
    static constexpr double functionWordWeight = 0.05;

private:
    DeviceEmbedder();
    void makeReady();
    const WordSenses *senses() const;

    QString m_identifier;
    TokenEmbedding m_model;
    bool m_withSenses = false;
    std::mutex m_lock;
    bool m_ready = false;
};
