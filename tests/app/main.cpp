#include "framework/settings/settings.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

int QuitSignalsChild();  // quit_signals_test.cpp

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--quit-signals-child") == 0)
        return QuitSignalsChild();
    // The store the windows keep their placement in, in a folder of its own.
    QTemporaryDir settingsDir;
    CreateAppSettings(settingsDir.filePath(QStringLiteral("app_tests.xdb")));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    DestroyAppSettings();
    return result;
}
