#include "Platform/Browser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// An `xdg-open` of the test's own, first on the PATH, that notes its argument and then acts as
// told; PATH is set back afterwards.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("bin"));
        m_path = qgetenv("PATH");
        qputenv("PATH", dir.filePath("bin").toLocal8Bit() + ':' + m_path);
    }
    void TearDown() override { qputenv("PATH", m_path); }

    void opener(const QByteArray &then)
    {
        QFile stub(dir.filePath("bin/xdg-open"));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + dir.filePath("asked").toLocal8Bit() + "'\n" + then + "\n");
        stub.close();
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QByteArray asked() const
    {
        QFile file(dir.filePath("asked"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;

private:
    QByteArray m_path;
};

// Only an opener that succeeded, or one still waiting on the browser it started, counts as a
// browser having the page; a failed one (no browser, no handler) does not.
TEST_F(BrowserTest, SaysABrowserTookThePageOnlyWhenTheOpenerDidNotFail)
{
    const QUrl page("http://127.0.0.1:8080/device?code=AB CD&x=1");
    const struct {
        const char *then;
        bool took;
    } cases[] = {
        {"exit 0", true},
        {"exit 3", false}, // no handler for the address
        {"exit 4", false}, // the handler failed
        {"kill -9 $$", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.then);
        opener(c.then);
        EXPECT_EQ(Browser::open(page), c.took);
        EXPECT_EQ(asked(), "http://127.0.0.1:8080/device?code=AB%20CD&x=1");
    }
}

TEST_F(BrowserTest, AnOpenerWaitingOnItsBrowserHasHandedThePageOver)
{
    // It goes on (as it would while its browser runs) and ends on its own a little later.
    opener("exec sleep 3");
    EXPECT_TRUE(Browser::open(QUrl("https://vesk.test/device"), 200ms));
}

TEST_F(BrowserTest, NoOpenerOnThePathOpensNothing)
{
    qputenv("PATH", dir.filePath("bin").toLocal8Bit());
    EXPECT_FALSE(Browser::open(QUrl("https://vesk.test/device")));
}

} // namespace
