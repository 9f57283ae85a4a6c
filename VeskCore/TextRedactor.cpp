#include "VeskCore/TextRedactor.h"

#include "Base/Text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace TextRedactor {

namespace {

struct Span {
    qint64 start;
    qint64 end;
    QString label;
};

QString fromScalars(const QList<uint> &scalars, qint64 from, qint64 to)
{
    if (from >= to)
        return {};
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()) + from, to - from);
}

// Unicode default full case folding (so "ß" and "SS" meet), independent of the locale.
QString caseFolded(const QString &text)
{
    if (text.isEmpty())
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const int32_t needed = u_strFoldCase(nullptr, 0, source, int32_t(text.size()), U_FOLD_CASE_DEFAULT, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return text.toCaseFolded();
    QString folded(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), needed, source, int32_t(text.size()), U_FOLD_CASE_DEFAULT,
                  &status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    return folded;
}

bool containsAnyKeepWord(const QString &finding, const QStringList &foldedKeepWords)
{
    if (foldedKeepWords.isEmpty())
        return false;
    const QString folded = caseFolded(finding);
    return std::any_of(foldedKeepWords.begin(), foldedKeepWords.end(),
                       [&](const QString &word) { return folded.contains(word); });
}

// The word as a literal pattern: every ASCII punctuation character is quoted with a backslash.
QString escapedPattern(const QString &word)
{
    QString out;
    out.reserve(word.size() * 2);
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (u < 0x80 && std::ispunct(int(u)))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

qint64 saturatingEnd(qint64 offset, qint64 length)
{
    qint64 end = 0;
    if (__builtin_add_overflow(offset, length, &end))
        return length > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return end;
}

} // namespace

Result redact(const QString &text, const std::vector<PiiEntity> &entities, const std::vector<QString> &includeWords,
              const std::vector<QString> &keepWords)
{
    const QList<uint> scalars = text.toUcs4();
    const qint64 n = scalars.size();

    QStringList foldedKeepWords;
    for (const QString &word : keepWords)
        if (!word.isEmpty())
            foldedKeepWords << caseFolded(word);

    std::vector<Span> spans;
    for (const PiiEntity &entity : entities) {
        const qint64 start = std::max<qint64>(entity.offset, 0);
        const qint64 end = std::min(saturatingEnd(entity.offset, entity.length), n);
        if (start >= end)
            continue;
        if (containsAnyKeepWord(fromScalars(scalars, start, end), foldedKeepWords))
            continue;
        spans.push_back({start, end, entity.category});
    }

    if (std::any_of(includeWords.begin(), includeWords.end(), [](const QString &w) { return !w.isEmpty(); })) {
        const QString rebuilt = QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()), scalars.size());
        // The scalar index of every UTF-16 position; -1 inside a surrogate pair.
        std::vector<qint64> scalarAt(size_t(rebuilt.size()) + 1, -1);
        qint64 count = 0;
        for (qsizetype i = 0; i < rebuilt.size(); ++i) {
            if (rebuilt.at(i).isLowSurrogate() && i > 0 && rebuilt.at(i - 1).isHighSurrogate())
                continue;
            scalarAt[size_t(i)] = count++;
        }
        scalarAt[size_t(rebuilt.size())] = count;

        for (const QString &word : includeWords) {
            if (word.isEmpty())
                continue;
            const Text::Regex regex(QStringLiteral("\\b") + escapedPattern(word) + QStringLiteral("\\b"), true);
            if (!regex.isValid())
                continue;
            for (const Text::Regex::Match &match : regex.matches(rebuilt)) {
                if (match.start < 0 || match.end > rebuilt.size() || match.start > match.end)
                    continue;
                const qint64 start = scalarAt[size_t(match.start)];
                const qint64 end = scalarAt[size_t(match.end)];
                if (start < 0 || end < 0)
                    continue;
                spans.push_back({start, end, QStringLiteral("Redacted")});
            }
        }
    }

    std::stable_sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.end > b.end;
    });

    std::vector<Span> merged;
    for (Span &span : spans) {
        if (!merged.empty() && span.start < merged.back().end)
            merged.back().end = std::max(merged.back().end, span.end);
        else
            merged.push_back(std::move(span));
    }

    QString out;
    out.reserve(text.size() + qsizetype(merged.size()) * 8);
    qint64 cursor = 0;
    for (const Span &span : merged) {
        out += fromScalars(scalars, cursor, span.start);
        out += QLatin1Char('[') + span.label + QLatin1Char(']');
        cursor = span.end;
    }
    out += fromScalars(scalars, cursor, n);
    return {out, qint64(merged.size())};
}

} // namespace TextRedactor
