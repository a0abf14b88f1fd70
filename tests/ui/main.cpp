// The window tests run inside one QApplication with the program's style, on the offscreen
// platform unless the environment names another.
#include <QApplication>
#include <gtest/gtest.h>

#include "ui/ProgramStyle.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvik::ApplyProgramStyle(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
