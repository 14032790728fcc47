// One QApplication for the whole test process: every test makes its own
// backend over it, as a program makes one backend over its own.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The scale comes from the environment, as for the program: the suite
    // runs once per scale.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
