/*
 * Answers two questions from an item's own data: how large its file may be for an operation, and
 * whether its stored results show personal data.
 */
#include "VeskCore/BatchItem.h"

#include "VeskCore/FileKinds.h"

qint64 BatchItem::byteLimit(Operation op) const
{
    return FileKinds::maxBytes(file.url, op == Operation::piiRedact && FileKinds::isVideo(file.url));
}

bool BatchItem::containsPii() const
{
    if (const OpState *detect = state(Operation::piiDetect); detect && detect->result) {
        if (const auto *found = detect->result->as<OpResult::PiiDetect>()) {
            if (!found->entities.empty() || (found->faces && *found->faces > 0))
                return true;
        }
    }
    // A detection that found nothing does not settle the answer; the redaction is still consulted.
    if (const OpState *redact = state(Operation::piiRedact); redact && redact->result) {
        if (const auto *copy = redact->result->as<OpResult::Redacted>())
            return !copy->count || *copy->count > 0;
    }
    return false;
}
