#include <QCoreApplication>
#include <QStandardPaths>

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
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
