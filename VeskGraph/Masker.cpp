#include "VeskGraph/Masker.h"

#include "Base/Text.h"
#include "Platform/DataDetector.h"
#include "Platform/NameTagger.h"

#include <QList>
#include <QSet>

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

struct MaskPattern {
    QString label;
    std::unique_ptr<Text::Regex> regex;
    bool capitalsOnly = false; // counts only when written without lower-case letters
};

// Built once per process on first use; every row ignores case. Every row runs in time linear in
// the text's length: runs are consumed possessively or are bounded.
const std::vector<MaskPattern> &maskPatterns()
{
    static const std::vector<MaskPattern> patterns = [] {
        // The words that may stand between "passport" (or "registration") and its number.
        const QString joining = QStringLiteral(R"((?:[ \t]{0,3}(?:no\.?|nr\.?|num\.?|number|nummer|numéro|número|n°|is|:|#|-)){0,3}[ \t:]{1,3})");
        std::vector<MaskPattern> rows;
        // A match can start only where a run of address characters starts (or where the last
        // match ended): every later start in the same run reaches the same "@" and the same
        // outcome, and trying each of them made the search quadratic in the run's length.
        rows.push_back({QStringLiteral("Email"),
                        std::make_unique<Text::Regex>(QStringLiteral(R"((?:\G|(?<![A-Z0-9._%+-]))[A-Z0-9._%+-]++@[A-Z0-9.-]+\.[A-Z]{2,})"), true)});
        rows.push_back({QStringLiteral("IBAN"), std::make_unique<Text::Regex>(QStringLiteral(R"(\b[A-Z]{2}\d{2}(?: ?[A-Z0-9]{4}){3,7}(?: ?[A-Z0-9]{1,3})?\b)"), true)});
        rows.push_back({QStringLiteral("Card"), std::make_unique<Text::Regex>(QStringLiteral(R"(\b(?:\d[ -]?){13,19}\b)"), true)});
        rows.push_back({QStringLiteral("NationalInsurance"), std::make_unique<Text::Regex>(QStringLiteral(R"(\b[A-Z]{2} ?\d{2} ?\d{2} ?\d{2} ?[A-D]\b)"), true)});
        rows.push_back({QStringLiteral("SSN"), std::make_unique<Text::Regex>(QStringLiteral(R"(\b\d{3}-\d{2}-\d{4}\b)"), true)});
        rows.push_back({QStringLiteral("SortCode"), std::make_unique<Text::Regex>(QStringLiteral(R"(\b\d{2}-\d{2}-\d{2}\b)"), true)});
        rows.push_back({QStringLiteral("Postcode"), std::make_unique<Text::Regex>(QStringLiteral(R"(\b[A-Z]{1,2}\d[A-Z\d]? ?\d[A-Z]{2}\b)"), true)});
        // ID numbers. Like postcodes they count only when written in capitals, the way they are
        // printed; their shapes are then specific enough not to meet ordinary words.
        // UK driving licence: five letters of the surname (9 for missing ones), the birth date
        // with the month's first digit 5 or 6 for women, two initials, a digit, two check
        // characters ("OLSEN806226H99XY"), as printed or in groups.
        rows.push_back({QStringLiteral("DrivingLicence"),
                        std::make_unique<Text::Regex>(QStringLiteral(R"(\b[A-Z][A-Z9]{4} ?\d[0156]\d[0-3]\d\d ?[A-Z9]{2} ?\d[A-Z0-9]{2}\b)"), true), true});
        // Passport numbers have no shape of their own (nine digits in the UK and the US, letters
        // and digits elsewhere): the number that follows the word passport in the common
        // languages of Europe.
        rows.push_back({QStringLiteral("Passport"),
                        std::make_unique<Text::Regex>(QStringLiteral(R"((?<=\b(?:passport|reisepass|passeport|pasaporte|paspoort|passaporto))")
                                                          + joining + QStringLiteral(R"()(?-i:(?=[A-Z]{0,3}\d)[A-Z0-9]{6,10})\b)"), true), true});
        // Vehicle registrations of the formats that cannot be mistaken for other things: the UK's
        // (YA19 KXD, with a year code that plates carry), France's (AB-123-CD, without I, O and
        // U), the Netherlands' sidecodes with dashes and their consonants (12-BHL-3, XX-99-XX), Germany's with the dash after the district
        // (B-MW 1234); and any plate-like group after a word for it ("Kennzeichen M AB 123",
        // "matrícula 1234 BCD"), which covers the formats that alone would meet codes and years.
        rows.push_back({QStringLiteral("VehicleRegistration"),
                        std::make_unique<Text::Regex>(QStringLiteral(R"(\b(?:[A-Z]{2}(?:0[2-9]|[1-2]\d|5[1-9]|[67]\d) ?[A-Z]{3}|[A-HJ-NP-TV-Z]{2}[- ]\d{3}[- ][A-HJ-NP-TV-Z]{2})\b)"), true), true});
        rows.push_back({QStringLiteral("VehicleRegistration"),
                        std::make_unique<Text::Regex>(QStringLiteral(R"(\b(?:\d{2}-[BDFGHJKLNPRSTVXZ]{2,3}-\d{1,2}|\d-[BDFGHJKLNPRSTVXZ]{3}-\d{2}|[BDFGHJKLNPRSTVXZ]{2}-\d{2,3}-[BDFGHJKLNPRSTVXZ]{1,2}|[BDFGHJKLNPRSTVXZ]{1,3}-\d{2,3}-[BDFGHJKLNPRSTVXZ]{2}|[BDFGHJKLNPRSTVXZ]{2}-[BDFGHJKLNPRSTVXZ]{2}-\d{2}|\d{2}-\d{2}-[BDFGHJKLNPRSTVXZ]{2}|[BDFGHJKLNPRSTVXZ]{2}-\d{2}-\d{2}|\d{2}-[BDFGHJKLNPRSTVXZ]{2}-[BDFGHJKLNPRSTVXZ]{2}|\d-[BDFGHJKLNPRSTVXZ]{2}-\d{3}|\d{3}-[BDFGHJKLNPRSTVXZ]{2}-\d)\b)"), true), true});
        rows.push_back({QStringLiteral("VehicleRegistration"),
                        std::make_unique<Text::Regex>(QStringLiteral(R"(\b[A-ZÄÖÜ]{1,3}-[A-Z]{1,2} ?\d{1,4}[EH]?\b)"), true), true});
        rows.push_back({QStringLiteral("VehicleRegistration"),
                        std::make_unique<Text::Regex>(QStringLiteral(R"((?<=\b(?:registration|reg\.|number plate|licen[cs]e plate|kennzeichen|immatriculation|plaque|kenteken|matrícula|matricula|targa))")
                                                          + joining + QStringLiteral(R"()(?-i:(?=[A-Z0-9 -]{0,7}\d)(?=[0-9 -]{0,7}[A-Z])[A-Z0-9]{1,4}(?:[ -][A-Z0-9]{1,4}){0,3})\b)"), true), true});
        return rows;
    }();
    return patterns;
}

// Words that make a capitalised run the name of a product or a company, never of a person, however
// much its other word looks like a given name ("Skoda Octavia", "Berliner Sparkasse"): the makes of
// cars, legal forms and the kinds of firm that go into company names. Case folded.
bool maskerCompanyWord(const QString &folded)
{
    static const QSet<QString> words = [] {
        static const char *const list[] = {
            // makes
            "skoda", "škoda", "volkswagen", "vw", "audi", "bmw", "mercedes", "opel", "vauxhall",
            "renault", "peugeot", "citroën", "citroen", "fiat", "lancia", "cupra", "dacia", "toyota",
            "lexus", "nissan", "honda", "mazda", "subaru", "suzuki", "mitsubishi", "hyundai", "kia", "volvo", "saab",
            "tesla", "jaguar", "jeep", "chevrolet", "chrysler", "lada", "polestar", "iphone", "ipad", "macbook", "samsung", "galaxy", "pixel",
            "thinkpad", "playstation", "xbox", "nintendo",
            // legal forms
            "gmbh", "ag", "kg", "ohg", "ug", "ltd", "limited", "plc", "llc", "llp", "inc", "corp", "corporation",
            "sas", "sarl", "bv", "nv", "spa", "srl",
            // kinds of firm
            "bank", "banken", "sparkasse", "volksbank", "raiffeisenbank", "kasse", "krankenkasse", "versicherung",
            "insurance", "assurance", "building", "society", "group", "holdings", "holding", "partners", "motors",
            "airlines", "airways", "telecom", "energie", "energy", "stadtwerke", "university", "universität",
            "college", "school", "hospital", "klinik", "clinic", "council", "ministry", "finanzamt", "hmrc",
        };
        QSet<QString> set;
        for (const char *word : list)
            set.insert(QString::fromUtf8(word));
        return set;
    }();
    return words.contains(folded);
}

bool maskerProductOrCompany(QStringView name)
{
    for (const QString &word : Text::splitWords(name)) {
        if (maskerCompanyWord(word.toCaseFolded()))
            return true;
    }
    return false;
}

struct Span {
    qsizetype start;
    qsizetype end;
    QString label;
};

template <typename Test>
bool anyCodePoint(QStringView text, Test test)
{
    for (const char32_t c : text.toUcs4())
        if (test(UChar32(c)))
            return true;
    return false;
}

qsizetype numberCharacters(QStringView text)
{
    qsizetype count = 0;
    for (const char32_t c : text.toUcs4())
        if (u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE)
            ++count;
    return count;
}

} // namespace

bool PersonalDataMasker::luhnValid(QStringView text)
{
    std::vector<int> digits;
    for (const char32_t c : text.toUcs4()) {
        const int value = u_charDigitValue(UChar32(c));
        if (value >= 0)
            digits.push_back(value);
    }
    if (digits.size() < 13 || digits.size() > 19)
        return false;
    int sum = 0;
    int position = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++position) {
        int value = *it;
        if (position % 2 == 1) {
            value *= 2;
            if (value > 9)
                value -= 9;
        }
        sum += value;
    }
    return sum % 10 == 0;
}

QString PersonalDataMasker::mask(const QString &text) const
{
    if (text.isEmpty())
        return text;
    QList<Span> spans;

    for (const MaskPattern &row : maskPatterns()) {
        for (const Text::Regex::Match &m : row.regex->matches(text)) {
            const QStringView matched = QStringView(text).sliced(m.start, m.end - m.start);
            if (row.label == u"Card" && !luhnValid(matched))
                continue;
            if ((row.capitalsOnly || row.label == u"Postcode")
                && anyCodePoint(matched, [](UChar32 c) { return u_isULowercase(c); }))
                continue;
            spans.append({m.start, m.end, row.label});
        }
    }

    const DataDetector detector(DataDetector::PhoneNumber | DataDetector::Address);
    for (const DataDetector::Match &m : detector.matches(text)) {
        if (m.type == DataDetector::PhoneNumber) {
            if (numberCharacters(m.text) > 8)
                spans.append({m.start, m.start + m.length, QStringLiteral("Phone")});
        } else {
            spans.append({m.start, m.start + m.length, QStringLiteral("Address")});
        }
    }

    if (names && tagger) {
        for (const NameTagger::Token &token : tagger->nameTokens(text)) {
            if (token.tag == NameTagger::NameType::personalName && token.start >= 0 && token.length > 0
                && token.start + token.length <= text.size()
                && !maskerProductOrCompany(QStringView(text).sliced(token.start, token.length)))
                spans.append({token.start, token.start + token.length, QStringLiteral("Person")});
        }
    }

    std::stable_sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });

    QString result;
    result.reserve(text.size());
    qsizetype cursor = 0;
    for (const Span &span : spans) {
        if (span.start < cursor)
            continue;
        result += QStringView(text).sliced(cursor, span.start - cursor);
        result += u'[' + span.label + u']';
        cursor = span.end;
    }
    result += QStringView(text).sliced(cursor);
    return result;
}
