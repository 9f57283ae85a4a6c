#include "Platform/PlainSpelling.h"

#include <algorithm>

// The same rules as plain-spelling.mjs, which writes the lexicon's and the gazetteer's words:
// a word is found only when both spell it alike.
QString plainSpelling(QStringView text)
{
    QString lower = text.toString().toLower();
    if (std::all_of(lower.cbegin(), lower.cend(), [](QChar ch) { return ch.unicode() < 0x80; }))
        return lower;
    QString plain;
    plain.reserve(lower.size());
    for (const QChar ch : lower.normalized(QString::NormalizationForm_D)) {
        if (ch.category() == QChar::Mark_NonSpacing)
            continue;
        switch (ch.unicode()) {
        case 0x00DF: plain += QLatin1String("ss"); break; // ß
        case 0x00F8: plain += u'o'; break;                // ø
        case 0x0142: plain += u'l'; break;                // ł
        case 0x00E6: plain += QLatin1String("ae"); break; // æ
        case 0x0153: plain += QLatin1String("oe"); break; // œ
        case 0x0111:                                      // đ
        case 0x00F0: plain += u'd'; break;                // ð
        case 0x00FE: plain += QLatin1String("th"); break; // þ
        case 0x0131: plain += u'i'; break;                // ı
        case 0x0127: plain += u'h'; break;                // ħ
        case 0x0167: plain += u't'; break;                // ŧ
        case 0x0140: plain += u'l'; break;                // ŀ
        default: plain += ch;
        }
    }
    return plain.normalized(QString::NormalizationForm_C);
}
