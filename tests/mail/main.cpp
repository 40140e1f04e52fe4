// The mail tests run inside the program's own application object, headless.
#include "framework/forms/application.h"
#include "mail/smtp_send.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    MailGlobalInit();
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
