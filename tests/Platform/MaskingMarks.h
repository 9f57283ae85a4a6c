#pragma once

// The text with each range between "<" and ">", so that a table of cases reads as the text does.

#include "Platform/Masking/MaskingText.h"

#include <QList>
#include <QString>

#include <algorithm>

inline QString markedRanges(const QString &text, QList<NameMasking::Range> ranges)
{
    std::sort(ranges.begin(), ranges.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
    QString out;
    qsizetype cursor = 0;
    for (const NameMasking::Range &r : ranges) {
        if (r.start < cursor)
            continue;
        out += QStringView(text).sliced(cursor, r.start - cursor);
        out += u'<';
        out += QStringView(text).sliced(r.start, r.end - r.start);
        out += u'>';
        cursor = r.end;
    }
    out += QStringView(text).sliced(cursor);
    return out;
}
