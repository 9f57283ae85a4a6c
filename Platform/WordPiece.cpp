#include "Platform/WordPiece.h"

#include "Base/Error.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

// Longer words are rare junk (hashes, base64); the model's own tokeniser gives up on them too.
constexpr int wordPieceLongestWord = 100;

bool wordPieceIsSpace(char32_t c)
{
    if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r')
        return true;
    return u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

bool wordPieceIsControl(char32_t c)
{
    if (c == U'\t' || c == U'\n' || c == U'\r')
        return false;
    const int8_t type = u_charType(UChar32(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

bool wordPieceIsPunctuation(char32_t c)
{
    // The model treats every ASCII symbol as punctuation, "$" and "^" included.
    if ((c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126))
        return true;
    return (U_GET_GC_MASK(UChar32(c)) & U_GC_P_MASK) != 0;
}

bool wordPieceIsCjk(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF)
        || (c >= 0x2A700 && c <= 0x2B73F) || (c >= 0x2B740 && c <= 0x2B81F) || (c >= 0x2B820 && c <= 0x2CEAF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

QString wordPieceFold(const QString &word, bool lower, bool strip)
{
    icu::UnicodeString text(false, reinterpret_cast<const char16_t *>(word.utf16()), int32_t(word.size()));
    icu::UnicodeString folded = text;
    if (lower)
        folded.toLower(icu::Locale::getRoot());
    if (strip) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_SUCCESS(status)) {
            icu::UnicodeString decomposed = nfd->normalize(folded, status);
            if (U_SUCCESS(status)) {
                icu::UnicodeString kept;
                for (int32_t i = 0; i < decomposed.length();) {
                    const UChar32 c = decomposed.char32At(i);
                    if (u_charType(c) != U_NON_SPACING_MARK)
                        kept.append(c);
                    i += U16_LENGTH(c);
                }
                folded = kept;
            }
        }
    }
    return QString(reinterpret_cast<const QChar *>(folded.getBuffer()), folded.length());
}

} // namespace

WordPiece::WordPiece(const QByteArray &vocabulary, Options options) : m_options(options)
{
    qsizetype start = 0;
    while (start < vocabulary.size()) {
        qsizetype end = vocabulary.indexOf('\n', start);
        if (end < 0)
            end = vocabulary.size();
        QByteArray line = vocabulary.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        const QString piece = QString::fromUtf8(line);
        // A repeated piece keeps its first id, as the model's own tokeniser does.
        if (!m_ids.contains(piece))
            m_ids.insert(piece, int(m_pieces.size()));
        m_pieces.push_back(piece);
        start = end + 1;
    }
    m_unknown = m_ids.value(QStringLiteral("[UNK]"), -1);
    m_start = m_ids.value(QStringLiteral("[CLS]"), -1);
    m_end = m_ids.value(QStringLiteral("[SEP]"), -1);
    if (m_unknown < 0 || m_start < 0 || m_end < 0)
        throw MessageError(QStringLiteral("The vocabulary lacks one of the pieces [UNK], [CLS] and [SEP]."));
}

std::vector<QString> WordPiece::words(QStringView text) const
{
    std::vector<QString> result;
    QString current;
    auto finish = [&]() {
        if (current.isEmpty())
            return;
        const QString folded = wordPieceFold(current, m_options.lowerCase, m_options.stripAccents);
        // Punctuation splits only after folding: stripping accents can leave a bare symbol.
        QString part;
        const QList<uint> points = folded.toUcs4();
        for (const uint point : points) {
            const char32_t c = char32_t(point);
            if (wordPieceIsPunctuation(c)) {
                if (!part.isEmpty())
                    result.push_back(part);
                part.clear();
                result.push_back(QString::fromUcs4(&c, 1));
            } else {
                part.append(QString::fromUcs4(&c, 1));
            }
        }
        if (!part.isEmpty())
            result.push_back(part);
        current.clear();
    };
    const QList<uint> points = text.toUcs4();
    for (const uint point : points) {
        const char32_t c = char32_t(point);
        if (c == 0 || c == 0xFFFD || wordPieceIsControl(c))
            continue;
        if (wordPieceIsSpace(c)) {
            finish();
        } else if (m_options.splitCjk && wordPieceIsCjk(c)) {
            finish();
            current = QString::fromUcs4(&c, 1);
            finish();
        } else {
            current.append(QString::fromUcs4(&c, 1));
        }
    }
    finish();
    return result;
}

void WordPiece::cut(const QString &word, std::vector<int> &out) const
{
    const QList<uint> points = word.toUcs4();
    if (points.size() > wordPieceLongestWord) {
        out.push_back(m_unknown);
        return;
    }
    std::vector<int> found;
    qsizetype start = 0;
    while (start < points.size()) {
        qsizetype end = points.size();
        int id = -1;
        while (start < end) {
            QString candidate = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData() + start), end - start);
            if (start > 0)
                candidate.prepend(QStringLiteral("##"));
            const auto hit = m_ids.constFind(candidate);
            if (hit != m_ids.constEnd()) {
                id = hit.value();
                break;
            }
            --end;
        }
        if (id < 0) {
            out.push_back(m_unknown);
            return;
        }
        found.push_back(id);
        start = end;
    }
    out.insert(out.end(), found.begin(), found.end());
}

std::vector<int> WordPiece::encode(QStringView text, std::size_t limit) const
{
    std::vector<int> ids;
    for (const QString &word : words(text)) {
        if (ids.size() >= limit)
            break;
        cut(word, ids);
    }
    if (ids.size() > limit)
        ids.resize(limit);
    return ids;
}

std::vector<QString> WordPiece::pieces(QStringView text) const
{
    std::vector<QString> result;
    for (const int id : encode(text, std::size_t(-1)))
        result.push_back(piece(id));
    return result;
}
