#include "VeskGraph/Masker.h"

#include "Base/Text.h"
#include "Platform/DataDetector.h"
#include "Platform/NameTagger.h"

#include <QList>

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct MaskPattern {
    QString label;
    Text::Regex regex;
};

// Built once per process on first use; every row ignores case. Every row runs in time linear in
// the text's length: runs are consumed possessively or are bounded.
const std::array<MaskPattern, 7> &maskPatterns()
{
    static const std::array<MaskPattern, 7> patterns{{
        // A match can start only where a run of address characters starts (or where the last
        // match ended): every later start in the same run reaches the same "@" and the same
        // outcome, and trying each of them made the search quadratic in the run's length.
        {QStringLiteral("Email"),
         Text::Regex(QStringLiteral(R"((?:\G|(?<![A-Z0-9._%+-]))[A-Z0-9._%+-]++@[A-Z0-9.-]+\.[A-Z]{2,})"), true)},
        {QStringLiteral("IBAN"), Text::Regex(QStringLiteral(R"(\b[A-Z]{2}\d{2}(?: ?[A-Z0-9]{4}){3,7}(?: ?[A-Z0-9]{1,3})?\b)"), true)},
        {QStringLiteral("Card"), Text::Regex(QStringLiteral(R"(\b(?:\d[ -]?){13,19}\b)"), true)},
        {QStringLiteral("NationalInsurance"), Text::Regex(QStringLiteral(R"(\b[A-Z]{2} ?\d{2} ?\d{2} ?\d{2} ?[A-D]\b)"), true)},
        {QStringLiteral("SSN"), Text::Regex(QStringLiteral(R"(\b\d{3}-\d{2}-\d{4}\b)"), true)},
        {QStringLiteral("SortCode"), Text::Regex(QStringLiteral(R"(\b\d{2}-\d{2}-\d{2}\b)"), true)},
        {QStringLiteral("Postcode"), Text::Regex(QStringLiteral(R"(\b[A-Z]{1,2}\d[A-Z\d]? ?\d[A-Z]{2}\b)"), true)},
    }};
    return patterns;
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
        for (const Text::Regex::Match &m : row.regex.matches(text)) {
            const QStringView matched = QStringView(text).sliced(m.start, m.end - m.start);
            if (row.label == u"Card" && !luhnValid(matched))
                continue;
            if (row.label == u"Postcode" && anyCodePoint(matched, [](UChar32 c) { return u_isULowercase(c); }))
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
                && token.start + token.length <= text.size())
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
