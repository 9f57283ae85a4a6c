#pragma once

#include "Platform/TokenEmbedding.h"
#include "VeskGraph/Embedder.h"

#include <memory>
#include <mutex>

// The embedder that runs on this computer: the mean of the token vectors of a text's first 2000
// characters, scaled to unit length.
class DeviceEmbedder : public Embedder {
public:
    // Gives nothing when there is no model for the language.
    static std::shared_ptr<DeviceEmbedder> create(const QString &language = QStringLiteral("en"));

    QString identifier() const override { return m_identifier; }
    QCoro::Task<std::vector<std::vector<float>>> embed(std::vector<QString> texts) override;

    // The vector of one text, on the calling thread.
    std::vector<float> embedOne(const QString &text) const;

    static constexpr int maxCharacters = 2000;

private:
    DeviceEmbedder();
    void makeReady();

    QString m_identifier;
    TokenEmbedding m_model;
    std::mutex m_lock;
    bool m_ready = false;
};
