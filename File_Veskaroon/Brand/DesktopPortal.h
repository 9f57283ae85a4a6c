#pragma once

// Reads of the desktop's settings through the desktop portal (org.freedesktop.portal.Settings).

#include <QString>
#include <QVariant>

#include <optional>

namespace DesktopPortal {

// The value of `key` in `group` ("org.freedesktop.appearance", "color-scheme"), unwrapped from the
// variants the portal sends it in; none when there is no session bus or no portal, or when the
// portal does not answer within half a second or does not know the key.
std::optional<QVariant> readSetting(const QString &group, const QString &key);

} // namespace DesktopPortal
