#include "framework/settings/settings.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#ifdef KARVONEL_QUIT_SIGNALS_CHILD
int QuitSignalsChild();  // quit_signals_test.cpp
#endif

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
#ifdef KARVONEL_QUIT_SIGNALS_CHILD
    if (argc == 2 && std::strcmp(argv[1], "--quit-signals-child") == 0)
        return QuitSignalsChild();
#endif
    // The store the windows keep their placement in, in a folder of its own.
    QTemporaryDir settingsDir;
    CreateAppSettings(settingsDir.filePath(QStringLiteral("app_tests.xdb")));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    DestroyAppSettings();
    return result;
}
