#pragma once

#include "Base/Error.h"

#include <QCoroTask>
#include <QString>

#include <vector>

class EmbeddingError : public Error {
public:
    enum class Kind { unavailable };
    explicit EmbeddingError(Kind kind = Kind::unavailable) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString description() const override
    {
        return QStringLiteral("On-device search isn't available on this computer yet (its language model hasn't downloaded).");
    }

private:
    Kind m_kind;
};

// Turns texts into vectors of unit length (or all zeros for a text without tokens) so that
// passages and queries can be compared by meaning.
class Embedder {
public:
    virtual ~Embedder() = default;
    // Names the model that makes the vectors; a pond re-embeds when it changes.
    virtual QString identifier() const = 0;
    // One vector per text, in order; the first failure fails the whole call.
    virtual QCoro::Task<std::vector<std::vector<float>>> embed(std::vector<QString> texts) = 0;
    // Whether `embedWith` can give vectors of the model named `identifier`.
    virtual bool serves(const QString &identifier) const { return identifier == this->identifier(); }
    // The same as `embed` with the model named `identifier`, so that a pond keeps comparing
    // vectors of one model while another takes over. An embedder of one model has nothing to
    // choose and embeds; one that changes models throws EmbeddingError for a model it no longer
    // serves.
    virtual QCoro::Task<std::vector<std::vector<float>>> embedWith(const QString &identifier, std::vector<QString> texts)
    {
        Q_UNUSED(identifier);
        return embed(std::move(texts));
    }
    // Starts reading what the first embedding needs on a worker thread, so that the first search
    // does not wait for it; returns at once. Called when a pond that embeds is opened.
    virtual void prepare() {}
};
