/*
 * Talks to the settings interface of the freedesktop portal over the session bus, by a blocking
 * read and by a signal subscription. Both paths send the received value through the same
 * unwrapping, so a value has the same shape whichever way it came. Neither path reports an error:
 * a missing bus, a failed call or a message of another shape ends in an empty optional or in no
 * signal.
 */
#include "File_Veskaroon/Brand/DesktopPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");

// The portal wraps a value in one or two variants.
QVariant portalUnwrap(QVariant value)
{
    // Two rounds at most: a value sent as a variant within a variant comes out bare, and a plain
    // value leaves the loop at once.
    for (int depth = 0; depth < 2 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

namespace DesktopPortal {

std::optional<QVariant> readSetting(const QString &group, const QString &key)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"), portalPath,
                                                       portalSettings, QStringLiteral("Read"));
    call << group << key;
    // The calling thread waits here, for 500 ms at most; a timeout comes back as an error message
    // and fails the type test below.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return portalUnwrap(reply.arguments().first());
}

} // namespace DesktopPortal

PortalSettingWatcher::PortalSettingWatcher(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Any sender: the portal's bus name is owned by whichever portal process runs.
    m_listening = bus.connect(QString(), portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                              SLOT(settingChanged(QDBusMessage)));
}

void PortalSettingWatcher::settingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments.at(0).typeId() != QMetaType::QString
        || arguments.at(1).typeId() != QMetaType::QString)
        return;
    emit changed(arguments.at(0).toString(), arguments.at(1).toString(), portalUnwrap(arguments.at(2)));
}
