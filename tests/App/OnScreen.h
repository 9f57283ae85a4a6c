#pragma once

// Runs a test on screens of given sizes: the test program runs the current test again in a child
// process per size, whose one offscreen screen has that size and draws no window frames (as a
// window manager that has not framed a window yet). A test starts with
//
//     const auto screen = onEachScreen({QSize(1024, 700), QSize(1280, 800)});
//     if (!screen)
//         return; // the children ran it, and their verdicts were checked here
//
// and goes on, in the child, on a screen of *screen.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

namespace onscreen_test {

inline const char *childVariable = "VESK_SCREEN_CHILD";

inline QString sizeText(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

} // namespace onscreen_test

inline std::optional<QSize> onEachScreen(std::initializer_list<QSize> sizes)
{
    using namespace onscreen_test;
    if (qEnvironmentVariableIsSet(childVariable)) {
        const QString wanted = qEnvironmentVariable(childVariable);
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen || sizeText(screen->geometry().size()) != wanted) {
            ADD_FAILURE() << "the child's screen is not " << wanted.toStdString();
            return std::nullopt;
        }
        return screen->geometry().size();
    }
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                                       QString::fromUtf8(test->name()));
    for (const QSize size : sizes) {
        SCOPED_TRACE(sizeText(size).toStdString());
        QTemporaryDir dir;
        QFile config(dir.filePath(QStringLiteral("screen.json")));
        if (!config.open(QIODevice::WriteOnly)) {
            ADD_FAILURE() << "no screen configuration";
            continue;
        }
        config.write(QStringLiteral(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false,
 "screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                         .arg(size.width())
                         .arg(size.height())
                         .toUtf8());
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), sizeText(size));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {filter});
        const bool ended = child.waitForFinished(600000);
        const QByteArray output = child.readAll();
        EXPECT_TRUE(ended) << output.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        if (!ended)
            child.kill();
    }
    return std::nullopt;
}
