#pragma once

// Replaces contact, account and identity details in a text by bracketed labels ("[Email]",
// "[Card]", "[AccountNumber]", ...), on this computer and without the cloud service: fixed
// expressions for the details' shapes and for numbers after the word that names them, phone
// numbers and postal addresses from the data detector (national numbers read for several countries
// when the locale names none; any number after a word for a telephone), and, when asked, people's
// names from a name tagger, erring towards hiding where the tagger is unsure (a name that reads as a
// whole as a company's or a product's stays).

#include <QString>

#include <memory>

class NameTagger;

class PersonalDataMasker {
public:
    PersonalDataMasker() = default;
    // `tagger` finds the names masked when `names` is set (its maskedNameTokens); without one no
    // names are masked.
    explicit PersonalDataMasker(bool names, std::shared_ptr<const NameTagger> tagger = {})
        : names(names), tagger(std::move(tagger))
    {
    }

    bool names = false; // also replace people's names
    std::shared_ptr<const NameTagger> tagger;

    bool operator==(const PersonalDataMasker &) const = default;

    // The text with every surviving span replaced by "[" label "]"; everything else unchanged.
    QString mask(const QString &text) const;

    // Whether the digits of a card-number match pass the Luhn check (13 to 19 digits).
    static bool luhnValid(QStringView text);
};
