#include "report/Offscreen_gui.h"

#include <QGuiApplication>

std::unique_ptr<QGuiApplication> Start_Offscreen_Gui_If_Needed(std::string &error)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    if (QCoreApplication::instance()) {
        error = "the report needs a QGuiApplication, the program runs a plain QCoreApplication";
        return nullptr;
    }
    // The application keeps argc and argv and takes the options it reads out of them.
    static char name[] = "tk360r", option[] = "-platform", platform[] = "offscreen";
    static char *argv[4];
    static int argc;
    argc = 3;
    argv[0] = name;
    argv[1] = option;
    argv[2] = platform;
    argv[3] = nullptr;
    return std::make_unique<QGuiApplication>(argc, argv);
}
