#include "Base/Async.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QStandardPaths>
#include <QTemporaryDir>
#if defined(VESK_TEST_WIDGETS_APP)
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Ponds/Graph/GraphPage.h"

#include <QApplication>
#elif defined(VESK_TEST_GUI_APP)
#include <QGuiApplication>
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#if defined(VESK_TEST_WIDGETS_APP)
// The system's web engine (its Chromium is not built with the sanitizer) frees some of its own
// objects through a base of another size when a web page goes away; that check cannot tell its
// code from ours, so it is off in the program that runs the web views (the graph page). Every other check stays,
// and ASAN_OPTIONS set by the caller still wins.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

#elif defined(__SANITIZE_ADDRESS__)
// Freed memory waits in the sanitizer's quarantine before it is used again, 256 MB of it by
// default: a test that measures how much this process grows while it reads would count the
// quarantine of its own sampling (it lists /proc every few milliseconds) as the reading's memory.
// A smaller quarantine still catches a use after free within the last 32 MB freed.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=32";
}
#endif

#if defined(VESK_TEST_WIDGETS_APP)
// The web engine and fontconfig keep a few objects of their own to the end of the process, and so
// does the system's OpenGL driver (Mesa's "<name>_dri.so"), which the web engine loads where the
// desktop has one.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n"
           "leak:_dri.so\n";
}
#endif

namespace {

// Each test process gets a home, data, config, cache, state and runtime folder of its own, removed
// when it ends: suites run side by side and must neither meet each other's files nor read or
// write the real home of whoever runs them. Set before the application object reads them.
void giveTheProcessItsOwnHome(const QTemporaryDir &root)
{
    const QString base = root.path();
    const std::pair<const char *, const char *> folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_STATE_HOME", "home/.local/state"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_RUNTIME_DIR", "run"},
    };
    for (const auto &[name, folder] : folders) {
        const QString path = base + QLatin1Char('/') + QLatin1String(folder);
        if (!QDir().mkpath(path))
            qFatal("The test home %s could not be made", qPrintable(path));
        qputenv(name, QFile::encodeName(path));
    }
    QFile::setPermissions(base + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

// Listing tests needs no application object (and no display).
int main(int argc, char **argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            listing = true;
    }
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vesk-test-home-XXXXXX"));
    std::unique_ptr<QCoreApplication> app;
    if (!listing) {
        if (!home.isValid())
            qFatal("The test home could not be made: %s", qPrintable(home.errorString()));
        giveTheProcessItsOwnHome(home);
        QStandardPaths::setTestModeEnabled(true);
#if defined(VESK_TEST_WIDGETS_APP)
        // Tests of windows and views need a widgets application; no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Web views draw as in the application; this must be set before the application object.
        GraphPage::prepareProcess();
        // The web engine's sandbox cannot start as root (as in CI); the tests load only our page.
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        app = std::make_unique<QApplication>(argc, argv);
        // The views draw in the brand look as they do in the application.
        Brand::setUpApplication();
#elif defined(VESK_TEST_GUI_APP)
        // Tests that draw (fonts, PDF fixtures) need a GUI application; no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
#else
        app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    }
    const int result = RUN_ALL_TESTS();
    if (app) {
        // Work a test left running (a reply from a server that has gone, a job on the pool, a
        // stream whose producer just closed) ends through the event loop, as it would in the
        // application; let it end before the leak check at exit looks.
        QDeadlineTimer deadline(300);
        while (!deadline.hasExpired()) {
            Async::workers()->waitForDone(2000);
            QThreadPool::globalInstance()->waitForDone(2000);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
#if defined(VESK_TEST_WIDGETS_APP) && defined(__SANITIZE_ADDRESS__)
        // Leaks are looked for while the application, and so the OpenGL driver it loaded, is still
        // there: the driver is unloaded with the display, and a leak recorded inside it would then
        // name whatever lies at its old address, which no suppression can match. What the
        // application still holds is reachable, so only real leaks are found.
        __lsan_do_leak_check();
#endif
#if defined(VESK_TEST_WIDGETS_APP)
        // As the application ends: the graph's web view, page and profile before the application.
        GraphPage::releaseShared();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
#endif
    }
    return result;
}
