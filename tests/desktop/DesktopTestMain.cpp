// One QApplication for the whole test process, made as the program makes its
// own: every test makes its own backend over it, as a program makes one
// backend over its own.

#include "platform/desktop/DesktopBackend.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The scale comes from the environment, as for the program: the suite
    // runs once per scale.
    std::unique_ptr<QApplication> app = platform::createDesktopQApplication(argc, argv);
    return RUN_ALL_TESTS();
}
