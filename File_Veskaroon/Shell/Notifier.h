#pragma once

// Desktop notifications. The application posts through the desktop's notification service on the
// session bus (org.freedesktop.Notifications); tests put a recording notifier in its place.

#include <QCoroTask>
#include <QString>

class Notifier {
public:
    virtual ~Notifier() = default;

    // Shows one notification at once. Throws when it cannot be delivered.
    virtual QCoro::Task<void> post(QString title, QString body) = 0;
};

// Posts through org.freedesktop.Notifications on the session bus, under the application's name
// and icon. Without a session bus, or when the service refuses, the post throws.
class DBusNotifier final : public Notifier {
public:
    QCoro::Task<void> post(QString title, QString body) override;
    // The body as sent: "&", "<" and ">" escaped for servers that read markup in it.
    static QString escapedBody(const QString &body);
};
