/*
 * Maps each personal-data group to fixed English display text, separate from its raw value.
 */
#include "ServiceClient/ServiceOptions.h"

QString title(PiiGroup group)
{
    switch (group) {
    case PiiGroup::commonPii:
        return QStringLiteral("Common PII");
    case PiiGroup::personalIdentifiers:
        return QStringLiteral("Personal identifiers");
    case PiiGroup::financial:
        return QStringLiteral("Financial");
    case PiiGroup::governmentIds:
        return QStringLiteral("Government IDs");
    case PiiGroup::onlineIdentifiers:
        return QStringLiteral("Online identifiers");
    }
    // Reached only by a value outside the enumeration: a null string.
    return {};
}
