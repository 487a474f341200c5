// The program's look as the program applies it at start (style, palette, font, icon theme), in
// a test program of its own: the look stays on the application for the rest of the process.
#include "tests/ui/Gui_test_environment.h"
#include "ui/Main_Form_Look.h"
#include "ui/Main_Form_Unit.h"
#include "tests/ui/Program_icon_check.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class Main_Form_Look_Test : public ::testing::Test {
protected:
    void SetUp() override { Apply_Look(*qApp); }
};

TEST_F(Main_Form_Look_Test, WindowIconIsTheProgramsDrawingInEverySize)
{
    TMain_Form form;
    Expect_Program_Drawing(form.windowIcon());
    EXPECT_EQ(form.windowIcon().availableSizes().size(), 8);
    // As a high-resolution screen asks for it: twice the pixels of the size drawn.
    EXPECT_EQ(Program_Icon().pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
}

TEST_F(Main_Form_Look_Test, IconThemeIsLookedForInTheSystemsIconFolders)
{
    const QStringList folders = QIcon::themeSearchPaths();
    EXPECT_TRUE(folders.contains(QStringLiteral("/usr/share/icons"))) << folders.join(u',').toStdString();
    EXPECT_TRUE(folders.contains(QStringLiteral(":/icons"))) << folders.join(u',').toStdString();
    EXPECT_FALSE(QIcon::themeName().isEmpty());
}

} // namespace
