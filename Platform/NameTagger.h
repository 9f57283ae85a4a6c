#pragma once

// The name-type view of a language tagger: the text walked word by word, without punctuation and
// white space, with the words of one multi-word name joined into a single token, and each token
// tagged as a personal, place or organisation name, or not a name at all.

#include <QList>
#include <QString>

#include <optional>

class NameTagger {
public:
    enum class NameType { personalName, placeName, organizationName };

    struct Token {
        qsizetype start;  // UTF-16 offset into the text
        qsizetype length; // in UTF-16 code units
        std::optional<NameType> tag;
        bool operator==(const Token &) const = default;
    };

    virtual ~NameTagger() = default;

    // The word tokens of the whole text in order.
    virtual QList<Token> nameTokens(const QString &text) const = 0;

    // The people's names a masker hides, in text order, each tagged personalName; ranges may
    // overlap. A tagger that can lean towards recall here (mask when unsure) says more than
    // nameTokens; this one returns the personal names of nameTokens.
    virtual QList<Token> maskedNameTokens(const QString &text) const
    {
        QList<Token> people;
        for (const Token &token : nameTokens(text))
            if (token.tag == NameType::personalName)
                people.append(token);
        return people;
    }
};
