#include "Base/Async.h"
#include "Base/Settings.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "File_Veskaroon/Shell/SignInView.h"
#include "ServiceClient/KeyStore.h"
#include "ServiceClient/Transfer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPaintEvent>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

// How soon the sign-in code shows after the service sent it, and how long the window stops
// answering meanwhile, with the application's own model against a small service on loopback:
//     xvfb-run -a build/rel/bench/SignInBench
//
// BM_CodeShows/0: the browser takes 3 s to start (a desktop asked over D-Bus, a browser's own
// start). BM_CodeShows/1: the application's own opener, with an `xdg-open` that only
// exits put first on the PATH, so no browser starts. BM_CodeShows/2: as /0, with the sign-in
// screen on show at the main window's size, its pond moving as it does after a click. Counters:
// "code_shown_ms" from the service's reply to the code on screen (the goal is 500),
// "longest_wait_ms" the longest the main thread kept its event loop from running meanwhile,
// "painted_kpx" the thousands of pixels the screen's widgets painted meanwhile.
namespace {

using namespace std::chrono_literals;

// Answers the code route with a code and the token route with "authorization_pending".
class SignInService : public QTcpServer {
public:
    SignInService() { listen(QHostAddress::LocalHost); }
    QElapsedTimer answered; // started when the code went out

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_buffer[socket] += socket->readAll();
            const QByteArray &request = m_buffer[socket];
            const int end = request.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const int lengthAt = request.toLower().indexOf("content-length:");
            const int length = lengthAt < 0 ? 0 : request.mid(lengthAt + 15, request.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toInt();
            if (request.size() < end + 4 + length)
                return;
            const bool code = request.startsWith("POST /api/device/code");
            const QByteArray body = code ? QByteArray(R"({"device_code":"dev","user_code":"ABCD-EFGH","verification_uri":"https://vesk.example/device",)"
                                                      R"("verification_uri_complete":"https://vesk.example/device?code=ABCD","expires_in":600,"interval":5})")
                                         : QByteArray(R"({"error":"authorization_pending"})");
            const QByteArray status = code ? "200 OK" : "400 Bad Request";
            socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\nConnection: close\r\n\r\n" + body);
            socket->flush();
            if (code)
                answered.start();
            m_buffer.remove(socket);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    QHash<QTcpSocket *, QByteArray> m_buffer;
};

// Adds up the area of every paint event its widgets get.
class PaintCounter : public QObject {
public:
    qint64 pixels = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(rect.width()) * rect.height();
        }
        return false;
    }
};

void BM_CodeShows(benchmark::State &state)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("support"));
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    QDir(dir.path()).mkpath(QStringLiteral("bin"));
    const QByteArray path = qgetenv("PATH");
    if (state.range(0) == 1) {
        QFile stub(dir.filePath(QStringLiteral("bin/xdg-open")));
        stub.open(QIODevice::WriteOnly);
        stub.write("#!/bin/sh\nexit 0\n");
        stub.close();
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.filePath(QStringLiteral("bin")).toLocal8Bit() + ':' + path);
    }
    SignInService service;
    QNetworkAccessManager network;
    auto http = std::make_shared<HttpSession>();
    http->manager = &network;
    AppModel::Parts parts;
    parts.baseURL = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(service.serverPort()));
    parts.keyStore = std::make_shared<MemoryKeyStore>(std::nullopt);
    parts.settings = std::make_shared<Settings>(dir.filePath(QStringLiteral("config")));
    parts.supportFolder = dir.filePath(QStringLiteral("support"));
    parts.http = http;
    parts.isActive = [] { return true; };
    if (state.range(0) != 1)
        parts.openBrowser = [](const QUrl &) {
            QThread::sleep(3);
            return true;
        };
    parts.deviceName = [] { return QStringLiteral("Bench"); };
    auto model = std::make_unique<AppModel>(std::move(parts));
    std::unique_ptr<SignInView> screen;
    PaintCounter painted;
    if (state.range(0) == 2) {
        screen = std::make_unique<SignInView>(*model);
        screen->resize(1100, 720);
        screen->show();
        QEventLoop settle;
        QTimer::singleShot(300ms, &settle, &QEventLoop::quit);
        settle.exec();
        for (QWidget *widget : screen->findChildren<QWidget *>())
            widget->installEventFilter(&painted);
        screen->installEventFilter(&painted);
    }

    double shown = 0, longest = 0;
    for (auto _ : state) {
        QElapsedTimer beat;
        qint64 last = 0;
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            longest = std::max(longest, double(beat.elapsed() - last));
            last = beat.elapsed();
        });
        QEventLoop loop;
        QObject::connect(model.get(), &AppModel::sessionChanged, &loop, [&] {
            if (model->session().state == AppModel::Session::State::signingIn && shown == 0) {
                shown = double(service.answered.nsecsElapsed()) / 1e6;
                loop.quit();
            }
        });
        QTimer::singleShot(20s, &loop, &QEventLoop::quit);
        beat.start();
        watchdog.start(5);
        painted.pixels = 0;
        // The click: input sets the screen's idle motion going.
        if (screen)
            QCoreApplication::postEvent(screen.get(), new QEvent(QEvent::WindowActivate));
        model->signIn();
        loop.exec();
        watchdog.stop();
        model->cancelSignIn();
    }
    state.counters["code_shown_ms"] = shown;
    state.counters["longest_wait_ms"] = longest;
    state.counters["painted_kpx"] = double(painted.pixels) / 1000;
    screen.reset();
    // The opener may still be starting its browser; it ends on its own thread.
    QEventLoop rest;
    QTimer::singleShot(state.range(0) != 1 ? 3500ms : 500ms, &rest, &QEventLoop::quit);
    rest.exec();
    model.reset();
    qputenv("PATH", path);
}
BENCHMARK(BM_CodeShows)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        QApplication app(argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        Async::workers()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    benchmark::Shutdown();
    return 0;
}
