#pragma once

// Desktop notifications. The application posts through the desktop's notification service on the
// session bus (org.freedesktop.Notifications); tests put a recording notifier in its place.

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class Notifier {
public:
    virtual ~Notifier() = default;

    // Shows one notification at once. Throws when it cannot be delivered.
    virtual QCoro::Task<void> post(QString title, QString body) = 0;
    // As `post`, with one button titled `actionTitle`; a click on it calls `chosen` on the main
    // thread, once. A notifier without buttons shows the notification alone.
    virtual QCoro::Task<void> postWithAction(QString title, QString body, QString actionTitle, std::function<void()> chosen);
};

// Posts through org.freedesktop.Notifications on the session bus, under the application's name
// and icon. Without a session bus, or when the service refuses, the post throws.
class DBusNotifier final : public Notifier {
public:
    QCoro::Task<void> post(QString title, QString body) override;
    QCoro::Task<void> postWithAction(QString title, QString body, QString actionTitle, std::function<void()> chosen) override;
    // The body as sent: "&", "<" and ">" escaped for servers that read markup in it.
    static QString escapedBody(const QString &body);
};

// The buttons of the notifications this process posted, by notification id, until the server
// says the notification was clicked or closed. Lives on the main thread for the whole process.
class NotificationActions final : public QObject {
    Q_OBJECT
public:
    static NotificationActions &shared();
    void expect(uint id, std::function<void()> chosen);

private slots:
    void invoked(uint id, const QString &key);
    void closed(uint id, uint reason);

private:
    NotificationActions();
    QHash<uint, std::function<void()>> m_pending;
};
