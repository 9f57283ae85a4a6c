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

QCoro::Task<void> DBusNotifier::post(QString title, QString body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw MessageError(QStringLiteral("No desktop session bus to show notifications on"));

    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), AppInfo::desktopFileName);
    // app_name, replaces_id (0: a new notification), app_icon, summary, body, actions, hints,
    // expire_timeout (-1: the server's default).
    message << AppInfo::name << uint(0) << AppInfo::desktopFileName << title << escapedBody(body) << QStringList() << hints
            << int(-1);
    const QDBusPendingCall call = bus.asyncCall(message);

    std::function<void(Async::Completion<void>)> start = [call](Async::Completion<void> done) {
        auto *watcher = new QDBusPendingCallWatcher(call);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done, watcher] {
            watcher->deleteLater();
            if (watcher->isError())
                done.reject(std::make_exception_ptr(MessageError(watcher->error().message())));
            else
                done.resolve();
        });
    };
    co_await Async::awaitCallback<void>(std::move(start));
}
