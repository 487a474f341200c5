#include "Command_line.h"
#include "Depth_config.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

#include <exception>
#include <filesystem>

namespace {

void Show_Start_Up_Failure(const QString &message)
{
    QMessageBox::critical(nullptr, QApplication::applicationName(), message);
}

int Run_Windows(QApplication &application)
{
    // The main window looks for the report template under the working directory.
    Depth_Config::Get_Instance().Set_Application_Dir(std::filesystem::current_path().string());
    QMainWindow main_form;
    main_form.setWindowTitle(QStringLiteral("TK360-R 非金属板厚度测试仪"));
    main_form.showMaximized();
    application.exec();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Console commands run without a display, so they start no windowing system.
    if (Is_Console_Command(argc, argv))
        return Run_Console_Command(Parse_Command_Line(argc, argv));

    QApplication application(argc, argv);
    const Command_Line command = Parse_Command_Line(argc, argv);
    if (command.Command != Command_Line::Action::Open_Windows)
        return Run_Console_Command(command);
    try {
        return Run_Windows(application);
    } catch (const std::exception &error) {
        Show_Start_Up_Failure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        Show_Start_Up_Failure(QString());
    }
    return 0;
}
