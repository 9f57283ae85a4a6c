#include "File_Veskaroon/Shell/Notifier.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "File_Veskaroon/AppInfo.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString notifierActionKey = QStringLiteral("file-veskaroon-action");

QDBusMessage notifierMessage(const QString &title, const QString &body, const QStringList &actions)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), AppInfo::desktopFileName);
    // app_name, replaces_id (0: a new notification), app_icon, summary, body, actions, hints,
    // expire_timeout (-1: the server's default).
    message << AppInfo::name << uint(0) << AppInfo::desktopFileName << title << DBusNotifier::escapedBody(body) << actions
            << hints << int(-1);
    return message;
}

// Sends the notification; its id.
QCoro::Task<uint> notifierSend(QDBusMessage message)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw MessageError(QStringLiteral("No desktop session bus to show notifications on"));
    const QDBusPendingCall call = bus.asyncCall(message);
    std::function<void(Async::Completion<uint>)> start = [call](Async::Completion<uint> done) {
        auto *watcher = new QDBusPendingCallWatcher(call);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done, watcher] {
            watcher->deleteLater();
            if (watcher->isError())
                done.reject(std::make_exception_ptr(MessageError(watcher->error().message())));
            else
                done.resolve(watcher->reply().arguments().value(0).toUInt());
        });
    };
    const uint id = co_await Async::awaitCallback<uint>(std::move(start));
    co_return id;
}

} // namespace

QString DBusNotifier::escapedBody(const QString &body)
{
    // Servers that read the body as markup show these three as typed; file names may hold them.
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar c : body) {
        if (c == QLatin1Char('&'))
            escaped += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

QCoro::Task<void> Notifier::postWithAction(QString title, QString body, QString, std::function<void()>)
{
    co_await post(std::move(title), std::move(body));
}

QCoro::Task<void> DBusNotifier::post(QString title, QString body)
{
    QDBusMessage message = notifierMessage(title, body, QStringList());
    co_await notifierSend(std::move(message));
}

QCoro::Task<void> DBusNotifier::postWithAction(QString title, QString body, QString actionTitle, std::function<void()> chosen)
{
    // The listener is in place before any answer can come.
    NotificationActions &actions = NotificationActions::shared();
    const QStringList buttons{notifierActionKey, actionTitle};
    QDBusMessage message = notifierMessage(title, body, buttons);
    const uint id = co_await notifierSend(std::move(message));
    actions.expect(id, std::move(chosen));
}

// ---- the buttons ------------------------------------------------------------------------------------------

NotificationActions &NotificationActions::shared()
{
    static NotificationActions *actions = new NotificationActions;
    return *actions;
}

NotificationActions::NotificationActions()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The server's signals, from whichever connection holds its name.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
                QStringLiteral("ActionInvoked"), this, SLOT(invoked(uint,QString)));
    bus.connect(QString(), QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
                QStringLiteral("NotificationClosed"), this, SLOT(closed(uint,uint)));
}

void NotificationActions::expect(uint id, std::function<void()> chosen)
{
    if (id != 0 && chosen)
        m_pending.insert(id, std::move(chosen));
}

void NotificationActions::invoked(uint id, const QString &key)
{
    if (key != notifierActionKey)
        return;
    const std::function<void()> chosen = m_pending.take(id);
    if (chosen)
        chosen();
}

void NotificationActions::closed(uint id, uint) { m_pending.remove(id); }
