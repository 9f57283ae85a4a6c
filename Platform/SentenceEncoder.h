#pragma once

#include "Base/Error.h"
#include "Platform/WordPiece.h"

#include <QString>

#include <memory>
#include <vector>

// A BERT-family sentence encoder on the CPU: the model folder's "config.json" gives its shape,
// "vocab.txt" (with "tokenizer_config.json" when present) its tokeniser and "model.safetensors"
// its 32-bit weights, which are read into memory at load (the file may change or go afterwards).
// `encode` gives the mean of each text's token vectors over all its tokens ("[CLS]" and "[SEP]"
// included). Immutable once loaded: any number of threads may encode at once. Each call runs its
// matrix products on the calling thread (loading sets OpenBLAS to one thread for the process):
// callers spread batches over threads.
class SentenceEncoder {
public:
    // Why a model folder cannot be used; the sentence names the file at fault.
    class Failure : public Error {
    public:
        explicit Failure(QString sentence) : m_sentence(std::move(sentence)) {}
        QString description() const override { return m_sentence; }

    private:
        QString m_sentence;
    };

    struct Shape {
        int layers = 0;
        int hidden = 0;
        int heads = 0;
        int feedForward = 0;
        int vocabulary = 0;
        int positions = 0;
        int tokenTypes = 0;
        double layerNormEpsilon = 1e-12;
    };

    // Reads and checks the folder; `maxTokens` (0: the folder's own setting) bounds a text's
    // pieces, "[CLS]" and "[SEP]" included. The folder's own setting is "max_seq_length" of
    // "sentence_bert_config.json", else "model_max_length" of "tokenizer_config.json", never more
    // than the position embeddings. Throws Failure, also when the weights change while read.
    static std::unique_ptr<SentenceEncoder> load(const QString &folder, int maxTokens = 0);
    ~SentenceEncoder();

    const Shape &shape() const { return m_shape; }
    int dimension() const { return m_shape.hidden; }
    int maxTokens() const { return m_maxTokens; }
    const WordPiece &tokenizer() const { return *m_tokenizer; }

    // "[CLS]", the text's pieces cut to fit, "[SEP]".
    std::vector<int> tokens(QStringView text) const;
    // The final hidden state of every token of each sequence (rows of `dimension` floats), in
    // one pass over the whole batch; the sequences never see each other.
    std::vector<std::vector<float>> hiddenStates(const std::vector<std::vector<int>> &sequences) const;
    // The mean of each text's token vectors (summed in double precision); an empty text still has
    // "[CLS]" and "[SEP]". Not scaled to unit length.
    std::vector<std::vector<float>> encode(const std::vector<QString> &texts) const;
    // The same for sequences of piece ids.
    std::vector<std::vector<float>> meanVectors(const std::vector<std::vector<int>> &sequences) const;
    // The multiply-adds of one pass over a sequence of `length` tokens, times two.
    double flops(int length) const;

    struct Weights;

private:
    SentenceEncoder() = default;

    Shape m_shape;
    int m_maxTokens = 0;
    std::unique_ptr<WordPiece> m_tokenizer;
    std::unique_ptr<Weights> m_weights;
};
