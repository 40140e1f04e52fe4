// The document tests run inside the program's own application object,
// headless, with a settings store of their own.
#include "framework/forms/application.h"
#include "framework/settings/settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    QTemporaryDir dir;
    CreateAppSettings(dir.filePath(QStringLiteral("documents.xdb")));
    const int rc = RUN_ALL_TESTS();
    DestroyAppSettings();
    return rc;
}
