#pragma once

#include "Platform/TokenEmbedding.h"
#include "VeskGraph/Embedder.h"

#include <memory>
#include <mutex>

class SentenceEncoder;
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

    // The contextual model's identifier once it is there, else the WordNet model's.
    QString identifier() const override;
    QCoro::Task<std::vector<std::vector<float>>> embed(std::vector<QString> texts) override;
    QCoro::Task<std::vector<std::vector<float>>> embedWith(const QString &identifier, std::vector<QString> texts) override;
    bool serves(const QString &identifier) const override;

    // The WordNet model's identifier, which serves until a contextual model is handed over.
    QString wordNetIdentifier() const { return m_identifier; }
    // Serves `encoder` under `identifier` ("device-contextual-" + its name and revision) from now
    // on. Any thread.
    void useContextual(std::shared_ptr<const SentenceEncoder> encoder, QString identifier);
    // The contextual vectors of `texts` (their first 2000 characters, mean of the token vectors,
    // unit length), in batches on the calling thread and on helpers while fewer than `threads`
    // threads encode in the whole process (other calls' included).
    static std::vector<std::vector<float>> embedContextual(const SentenceEncoder &encoder, const std::vector<QString> &texts,
                                                           int threads);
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
    mutable std::mutex m_lock;
    bool m_ready = false;
    std::shared_ptr<const SentenceEncoder> m_contextual;
    QString m_contextualIdentifier;
};
