#pragma once

// A test that locks the keyring runs again as a child of its program, in a throw-away GNOME
// keyring on a session bus of its own (scripts/with-test-keyring), so the keyring the other tests
// share stays unlocked. The child has no display: an unlock prompt fails at once, as a cancelled
// one does, instead of waiting for a click. Needs VESK_TEST_KEYRING_SCRIPT from the build.

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

namespace own_keyring {

// Whether this process is the child, in a keyring of its own that is up and unlocked.
inline bool inOwnKeyring()
{
    return qEnvironmentVariable("VESK_OWN_KEYRING") == QLatin1String("1")
           && qEnvironmentVariable("VESK_TEST_KEYRING") == QLatin1String("1");
}

// Runs the test `name` ("Suite.Case") of this program as that child and expects it to pass;
// skips when the tools for a keyring of its own are missing.
inline void runInOwnKeyring(const QString &name)
{
    const QString busRunner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (busRunner.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
        GTEST_SKIP() << "needs dbus-run-session and gnome-keyring-daemon";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESK_OWN_KEYRING"), QStringLiteral("1"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("VESK_TEST_KEYRING"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(busRunner, {QStringLiteral("--"), QStringLiteral(VESK_TEST_KEYRING_SCRIPT),
                            QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString output = QString::fromUtf8(child.readAll());
    if (output.contains(QStringLiteral("the test keyring did not come up")))
        GTEST_SKIP() << "the keyring of its own did not come up";
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// Locks the keyring's login collection, as a screen lock does.
inline bool lockLoginCollection()
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("dbus-send"),
               {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.secrets"),
                QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")});
    return tool.waitForFinished(30000) && tool.exitCode() == 0;
}

// How many items of `service` and account "device" the keyring holds, locked ones included.
inline int itemCount(const QString &service)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("secret-tool"), {"search", "--all", "service", service, "account", "device"});
    tool.waitForFinished(30000);
    int count = 0;
    for (const QString &line : QString::fromUtf8(tool.readAll()).split(QLatin1Char('\n')))
        count += line.startsWith(QLatin1Char('[')) ? 1 : 0;
    return count;
}

} // namespace own_keyring
