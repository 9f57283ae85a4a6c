#pragma once

// Replaces contact, account and identity details in a text by bracketed labels ("[Email]",
// "[Card]", "[AccountNumber]", ...), on this computer and without the cloud service: fixed
// expressions for the details' shapes and for numbers after the word that names them, phone
// numbers and postal addresses from the data detector (national numbers of several countries read
// under any locale; any number after a word for a telephone or for calling; none after a word that
// names it otherwise, such as an order's or an ISBN), and, when asked, people's
// names from a name tagger, erring towards hiding where the tagger is unsure (a name that reads as a
// whole as a company's or a product's stays).

#include <QList>
#include <QSet>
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

    // Every label `mask` writes between brackets ("Person", "Phone", "AccountNumber", ...).
    static const QSet<QString> &labels();
    // The label that `name` is, written bare or in brackets and in any case ("person", "[Phone]"),
    // or an empty string.
    static QString labelNamed(QStringView name);
    // The text with the inside of every label in brackets blanked ("[Person]" -> "[      ]"): of
    // the same length, and with no word where the label was, for readers of a masked text that
    // must not take a label for a thing.
    static QString blankLabels(const QString &text);

    // A detail found: its range in the text and its label.
    struct Span {
        qsizetype start;
        qsizetype end;
        QString label;
        bool operator==(const Span &) const = default;
    };
    // The spans of the fixed patterns (e-mail addresses, account and ID numbers, ...) that `mask`
    // starts from, in the patterns' order. With `everyPlace` each pattern is searched at every
    // place of the text rather than only within reach of its word: the same spans, found slower;
    // for comparing the two. Any thread.
    static QList<Span> patternSpans(const QString &text, bool everyPlace = false);

    // Whether the digits of a card-number match pass the Luhn check (13 to 19 digits).
    static bool luhnValid(QStringView text);
};
