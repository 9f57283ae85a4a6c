#pragma once

// Reads of the desktop's settings through the desktop portal (org.freedesktop.portal.Settings),
// and the portal's news of a changed setting.

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class QDBusMessage;

namespace DesktopPortal {

// The value of `key` in `group` ("org.freedesktop.appearance", "color-scheme"), unwrapped from the
// variants the portal sends it in; none when there is no session bus or no portal, or when the
// portal does not answer within half a second or does not know the key.
std::optional<QVariant> readSetting(const QString &group, const QString &key);

} // namespace DesktopPortal

// Listens on the session bus for the portal's SettingChanged and tells of each change, unwrapped,
// on the thread it lives in. Without a session bus it stays silent.
class PortalSettingWatcher : public QObject {
    Q_OBJECT
public:
    explicit PortalSettingWatcher(QObject *parent = nullptr);
    // Whether it listens (a session bus was there).
    bool listening() const { return m_listening; }

signals:
    void changed(const QString &group, const QString &key, const QVariant &value);

private slots:
    // Takes the whole message: this Qt's bus refuses a slot that has a variant among other
    // arguments, and arguments of another shape are passed over here.
    void settingChanged(const QDBusMessage &message);

private:
    bool m_listening = false;
};
