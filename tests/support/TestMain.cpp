#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <QStandardPaths>
#if defined(VESK_TEST_WIDGETS_APP)
#include <QApplication>
#elif defined(VESK_TEST_GUI_APP)
#include <QGuiApplication>
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Listing tests needs no application object (and no display).
int main(int argc, char **argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            listing = true;
    }
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (!listing) {
        QStandardPaths::setTestModeEnabled(true);
#if defined(VESK_TEST_WIDGETS_APP)
        // Tests of windows and views need a widgets application; no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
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
            QThreadPool::globalInstance()->waitForDone(2000);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    return result;
}
