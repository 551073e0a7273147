/*
 * Runs the linked tests under one QCoreApplication.
 */
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Comes first, before Qt or a test can look up the home.
    UseProcessTempHome();
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
