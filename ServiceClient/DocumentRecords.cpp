#include "ServiceClient/DocumentRecords.h"

#include <QHash>

// The codings that are not a field list: extracted content in its two shapes, and URLs.

namespace Json {

DocumentResult::Content Decode<DocumentResult::Content, void>::from(const Value &v, const QString &path, KeyStyle style)
{
    // A list of strings is chunks; failing that, one string is the whole text.
    try {
        return DocumentResult::Content::makeChunks(decodeValue<std::vector<QString>>(v, path, style));
    } catch (const DecodeError &) {
    }
    return DocumentResult::Content::makeText(decodeValue<QString>(v, path, style));
}

Value Encode<DocumentResult::Content, void>::to(const DocumentResult::Content &v, KeyStyle style)
{
    if (v.kind == DocumentResult::Content::Kind::text)
        return encodeValue(v.text, style);
    return encodeValue(v.chunks, style);
}

QUrl Decode<QUrl, void>::from(const Value &v, const QString &path, KeyStyle style)
{
    const QString text = decodeValue<QString>(v, path, style);
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        throw DecodeError(QStringLiteral("Invalid URL string \"%1\"").arg(text), path);
    return url;
}

} // namespace Json

size_t qHash(const PiiEntity &e, size_t seed) noexcept
{
    seed = qHashMulti(seed, e.text, e.category, e.subcategory.value_or(QString()), e.subcategory.has_value(),
                      e.confidenceScore, e.offset, e.length);
    return qHashMulti(seed, e.startTime.value_or(0.0), e.startTime.has_value(), e.endTime.value_or(0.0),
                      e.endTime.has_value());
}
