#pragma once

// Local redaction of a plain text from the personal data the service found in it: nothing more is
// sent anywhere. Positions count Unicode scalar values (code points) of the text, never UTF-16
// units or user-perceived characters.

#include "ServiceClient/DocumentRecords.h"

#include <QString>

#include <vector>

namespace TextRedactor {

struct Result {
    QString text;
    // The number of replaced spans after overlapping ones were merged.
    qint64 count = 0;
    bool operator==(const Result &) const = default;
};

// Replaces every finding (its offset and length cut to the text) whose own text holds none of the
// keep words (any letter case, also inside words) by "[" its category "]", and every whole-word
// occurrence of an include word, in any letter case, by "[Redacted]". Overlapping spans become one,
// carrying the label of the span that starts first (the longer one at an equal start); spans that
// only touch stay apart. Pure: any thread, never throws.
Result redact(const QString &text, const std::vector<PiiEntity> &entities, const std::vector<QString> &includeWords,
              const std::vector<QString> &keepWords);

} // namespace TextRedactor
