#include "Platform/UserAuthentication.h"

#include "Base/Async.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using UserAuthentication::Result;

// Made-up passwords only: nothing here may ever be a real one.
TEST(UserAuthenticationTest, AWrongPasswordOfTheCurrentUserIsRefusedAsWrong)
{
    const QString service = QStringLiteral("/etc/pam.d/") + QString::fromLatin1(UserAuthentication::serviceName);
    // Two checks at once: they run off this thread, one after the other, and both answer.
    QCoro::Task<Result> first = UserAuthentication::verifyUserPassword(QStringLiteral("not-the-password-4f1c"));
    QCoro::Task<Result> second = UserAuthentication::verifyUserPassword(QString::fromUtf8("wr\xC3\xB6ng \xE2\x80\x94 p\xC3\xA4ss"));
    const Result results[] = {Async::syncWait(std::move(first)), Async::syncWait(std::move(second))};
    for (const Result &result : results) {
        if (result.kind == Result::Kind::unavailable && !QFile::exists(service))
            GTEST_SKIP() << "PAM cannot run here: " << service.toStdString() << " is missing ("
                         << result.message.toStdString() << ")";
        EXPECT_EQ(result.kind, Result::Kind::wrongPassword) << result.message.toStdString();
        EXPECT_EQ(result.message, "Incorrect password. Try again.");
        EXPECT_FALSE(result.succeeded());
    }
}

} // namespace
