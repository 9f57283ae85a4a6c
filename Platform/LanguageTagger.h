#pragma once

// A rule-based English tagger over the WordNet lexicon: it splits a text into tokens, gives each
// word a word class (noun, adjective or other) and each noun its base form, and finds the names
// of people, organisations and places in runs of capitalised words.
//
// WordNet's data files are read once, when the tagger is made, into tables that are never changed
// afterwards, so one tagger may serve any number of threads at once. Without the data files the
// tagger still works, on its word lists and spelling rules alone.

#include "Platform/NameTagger.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace TaggerWords {
struct Word;
}

class LanguageTagger : public NameTagger {
public:
    enum class WordClass { noun, adjective, other };

    struct Token {
        qsizetype start;  // UTF-16 offset into the text
        qsizetype length; // in UTF-16 code units
        WordClass wordClass;
        QString lemma; // nouns only: the lower-cased base form; empty when the lexicon has none
        // Written as code rather than as a word: an identifier ("getItem", "os.path", "x2"), a
        // control word ("\\expandafter", "\\@tempa") or part of a tag ("</param>").
        bool code = false;
        bool operator==(const Token &) const = default;
    };

    // Reads WordNet's data files from `wordNetFolder`; missing or unreadable files leave the
    // lexicon empty.
    explicit LanguageTagger(const QString &wordNetFolder = defaultWordNetFolder());
    ~LanguageTagger() override;
    LanguageTagger(const LanguageTagger &) = delete;
    LanguageTagger &operator=(const LanguageTagger &) = delete;

    // The process's tagger over the installed WordNet, made on first use.
    static std::shared_ptr<const LanguageTagger> shared();
    // A name tagger over `shared()` that fetches it on its first text, so that putting a masker
    // together never reads WordNet (on the main thread); the reading happens where masking does.
    static std::shared_ptr<const NameTagger> deferredShared();
    static QString defaultWordNetFolder();

    // Whether WordNet's data could be read.
    bool hasLexicon() const;

    // Every token of the text but white space, in order: words, numbers and each punctuation
    // character on its own (so a hyphen inside "well-known" is a token of its own).
    QList<Token> lexicalTokens(const QString &text) const;

    // The word tokens with the words of each name joined into one token and tagged.
    QList<NameTagger::Token> nameTokens(const QString &text) const override;
    // The same, from the text's words as TaggerWords::words reads them (for a caller that has
    // them already).
    QList<NameTagger::Token> nameTokens(const QString &text, const QList<TaggerWords::Word> &words) const;

    // The people a masker hides, erring towards hiding: every word in a name's position that is
    // not known to be safe, the people of rows, speakers and fields, and every other mention of
    // their words (the stages of Platform/Masking). nameTokens, which the graph reads, is not
    // changed by it.
    QList<NameTagger::Token> maskedNameTokens(const QString &text) const override;

    // The base form of a word read as a noun ("children" gives "child"), lower-cased; nothing
    // when the lexicon does not know the word as a noun. In lexicalTokens a capitalised word after
    // a name keeps its own form ("Roland Mas": "mas").
    std::optional<QString> nounLemma(QStringView word) const;

    // Whether the word, or its base form, is an ordinary (lower-case) word of the lexicon.
    bool isDictionaryWord(QStringView word) const;

    // Whether the word is a function word (a determiner, pronoun, preposition, conjunction,
    // auxiliary or number word such as "this", "which", "into"), in any case.
    bool isFunctionWord(QStringView word) const;

    struct Lexicon;
    // The lexicon itself, for the masking stages' word rules (Platform/LanguageTaggerLexicon.h).
    const Lexicon &lexicon() const { return *m_lexicon; }

private:
    std::unique_ptr<const Lexicon> m_lexicon;
};
