/*
 * Starts the GUI test program, with the temporary home in place before QApplication exists.
 */
#include "tests/support/TempHome.h"
#include "windows/frame/ChildFrames.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    UseProcessTempHome();
    QApplication app(argc, argv);
    UseCheapChildFrames();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
