#include "File_Veskaroon/AppInfo.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(AppInfo, TheTestsRunUnderAWidgetsApplication)
{
    EXPECT_NE(qobject_cast<QApplication *>(QCoreApplication::instance()), nullptr);
    EXPECT_EQ(AppInfo::name, "File Veskaroon");
}
