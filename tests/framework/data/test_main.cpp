#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);  // timers of the idle commit
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
