#pragma once

// Finds dates, phone numbers, links and postal addresses in running text. Phone numbers come
// from libphonenumber; dates, links and addresses from our own ICU expressions (English forms,
// German, Dutch, French, Spanish, Italian and Polish street lines, and the street lines of an
// addressee's block; a numbered list's lines are none). Results never overlap:
// where two candidates do, the one that starts first wins, and at the same start the longer one.

#include <QDate>
#include <QFlags>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class DataDetector {
public:
    enum Type {
        Date = 0x1,
        PhoneNumber = 0x2,
        Link = 0x4,
        Address = 0x8,
    };
    Q_DECLARE_FLAGS(Types, Type)

    struct Match {
        Type type;
        qsizetype start;  // UTF-16 offset into the text
        qsizetype length; // in UTF-16 code units
        QString text;
        bool operator==(const Match &) const = default;
    };

    // `region` is the two-letter country code that phone numbers written without a country code
    // are read for; empty means defaultRegion(). Phone numbers with fewer than `fewestPhoneDigits`
    // digits are neither read nor returned (a reader that keeps only longer ones reads less).
    explicit DataDetector(Types types, QString region = {}, int fewestPhoneDigits = 0);

    Types types() const { return m_types; }
    QString region() const { return m_region; }

    // Every match in the text, in text order.
    QList<Match> matches(const QString &text) const;

    // The phone numbers of the text as the people of any of `regions` (two-letter codes) write
    // them nationally, or as anyone writes them with a country code, in text order. Only runs that
    // look like a number (9 to 15 digits among spaces, brackets, dots, dashes and slashes) are
    // read, each with its neighbours, so the work grows with the number of such runs, not with the
    // length of the text. A run that a phone number of `known` covers whole is not read again; the
    // first region that reads a whole run has it.
    static QList<Match> nationalPhoneNumbers(const QString &text, const QStringList &regions, const QList<Match> &known = {});

    // The phone numbers that `matches` finds for `region` (empty: defaultRegion()), read as the
    // matcher reads each long piece of the text whole rather than stretch by stretch: the same
    // numbers, in time that grows with the square of a piece's candidates. For comparing the two.
    static QList<Match> phoneNumbersReadWhole(const QString &text, const QString &region = {});

    // The country of the default locale, or "US" when it names none.
    static QString defaultRegion();

    // The day a date match names (the text of a Date match). A day and month without a year name
    // a day only with `yearIfMissing` (nothing otherwise); a month without a day is its first day;
    // "today", "tomorrow" and "yesterday" count from `today`; a year of two digits is the one of
    // the 80 years before `today` or the 19 after. Numeric days are read day first unless the
    // locale writes the month first.
    static std::optional<QDate> dateOf(const QString &text, const QDate &today = QDate::currentDate(),
                                       std::optional<int> yearIfMissing = std::nullopt);

private:
    Types m_types;
    QString m_region;
    int m_fewestPhoneDigits = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataDetector::Types)
