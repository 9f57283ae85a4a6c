#pragma once

#include <QString>
#include <QStringView>

#include <QHash>

#include <vector>

// The BERT tokeniser: cleans the text, splits it at white space, punctuation and around CJK
// ideographs, optionally lower-cases and strips accents, then cuts each word into the longest
// pieces of the vocabulary ("##" marks a piece inside a word); a word it cannot cut is "[UNK]".
// Immutable after construction; any thread may tokenise at once.
class WordPiece {
public:
    struct Options {
        bool lowerCase = true;
        bool stripAccents = true;
        bool splitCjk = true;
    };

    // `vocabulary` holds one piece per line, the line number being its id. Throws MessageError
    // when a special piece ("[UNK]", "[CLS]", "[SEP]") is missing.
    WordPiece(const QByteArray &vocabulary, Options options);

    // The pieces' ids of `text`, without "[CLS]" and "[SEP]", at most `limit` of them.
    std::vector<int> encode(QStringView text, std::size_t limit) const;
    // The words before they are cut into pieces (for tests and tools).
    std::vector<QString> words(QStringView text) const;
    // The pieces as text (for tests and tools).
    std::vector<QString> pieces(QStringView text) const;

    int size() const { return int(m_pieces.size()); }
    int unknownId() const { return m_unknown; }
    int startId() const { return m_start; }
    int endId() const { return m_end; }
    const QString &piece(int id) const { return m_pieces[std::size_t(id)]; }

private:
    void cut(const QString &word, std::vector<int> &out) const;

    Options m_options;
    std::vector<QString> m_pieces;
    QHash<QString, int> m_ids;
    int m_unknown = -1;
    int m_start = -1;
    int m_end = -1;
};
