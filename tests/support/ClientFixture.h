#pragma once

// A client talking to a FakeHttpServer on loopback, for the endpoint tests.

#include "ServiceClient/VeskClient.h"

#include "FakeHttpServer.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto s = std::make_shared<HttpSession>();
        s->manager = &manager;
        session = s;
    }

    VeskClient client(std::optional<QString> key = QStringLiteral("secret-key")) const { return client(server.url(), key); }
    VeskClient client(QUrl base, std::optional<QString> key = QStringLiteral("secret-key")) const
    {
        return VeskClient(std::move(base), session, [key]() -> QCoro::Task<std::optional<QString>> { co_return key; });
    }

    // An address where nobody listens.
    static QUrl unreachableURL()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    }

    // A file in the test's own folder.
    QUrl makeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    // Upload body files still lying in the private temporary folder.
    static QStringList leftoverBodies()
    {
        return QDir(Paths::privateTemp()).entryList({QStringLiteral("vesk-upload-*")}, QDir::Files | QDir::Hidden);
    }

    // The error a call fails with, or nothing when it succeeds.
    template <typename T>
    static std::optional<VeskError> failure(QCoro::Task<T> task)
    {
        try {
            Async::syncWait(std::move(task));
        } catch (const VeskError &error) {
            return error;
        }
        return std::nullopt;
    }

    QNetworkAccessManager manager;
    std::shared_ptr<HttpSession> session;
    FakeHttpServer server;
    QTemporaryDir dir;
};
