/*
 * Checks the application object the tests run under, and that escaping turns &, < and > in a
 * notification body into entities.
 */
#include "File_Veskaroon/AppInfo.h"
#include "File_Veskaroon/Shell/Notifier.h"

#include <QApplication>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

TEST(AppInfo, TheTestsRunUnderAWidgetsApplication)
{
    EXPECT_NE(qobject_cast<QApplication *>(QCoreApplication::instance()), nullptr);
    EXPECT_EQ(AppInfo::name, "File Veskaroon");
}

TEST(DBusNotifierBody, MarkupInABodyIsShownAsTyped)
{
    // The last case is text that already looks escaped: its ampersand is escaped again, so the
    // five typed characters survive.
    const std::vector<std::pair<QString, QString>> cases{
        {"plain", "plain"},
        {"<b>report</b>.pdf", "&lt;b&gt;report&lt;/b&gt;.pdf"},
        {"Tom & Jerry's notes", "Tom &amp; Jerry's notes"},
        {"&amp;", "&amp;amp;"},
    };
    for (const auto &[body, sent] : cases)
        EXPECT_EQ(DBusNotifier::escapedBody(body), sent) << body.toStdString();
}
