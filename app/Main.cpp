#include "app/Command_line.h"
#include "app/Font_preload.h"
#include "model/Depth_config.h"
#include "model/Program_version.h"
#include "plot/S_trace_category.h"
#include "text/S_text_codec.h"
#include "ui/Main_Form_Look.h"
#include "ui/Main_Form_Unit.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTranslator>

#include <cstdio>
#include <exception>
#include <filesystem>

namespace {

// Before anything else, the command line included: the name decides the per-user folders
// (~/.config/tk360r, ~/.local/share/tk360r), the desktop entry the window belongs to, and,
// with the version, what the PDF and the print job say made them.
void Name_The_Program()
{
    QCoreApplication::setApplicationName(QLatin1String(Program_Name));
    QCoreApplication::setApplicationVersion(QLatin1String(Program_Version));
    QGuiApplication::setDesktopFileName(QLatin1String(Program_Name));
}

// The main window looks for the report template under the working directory first; settings
// belong in the per-user configuration folder (Settings_Folder). Neither folder is created here.
void Record_Folders()
{
    Depth_Config::Get_Instance().Set_Application_Dir(std::filesystem::current_path().string());
}

void Show_Start_Up_Failure(const QString &message)
{
    QMessageBox::critical(nullptr, QApplication::applicationName(), message);
}

// Qt's own dialogs (buttons, file dialog, calendar) speak the program's language. Without
// the translation package they stay in English, which is no reason to stop.
void Use_Chinese_Texts(QApplication &application)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(translator);
}

int Run_Windows(QApplication &application, const std::string &project_file)
{
    Record_Folders();
    Apply_Look(application);
    Use_Chinese_Texts(application);
    application.setWindowIcon(Program_Icon()); // for every window and dialog
    // The About box and the project information dialog are made the first time they are asked
    // for, not before the window shows, and then live, hidden, as long as the main window.
    TMain_Form main_form;
    // Maximised unless the window's last geometry was stored.
    main_form.show();
    // Made absolute here, once: the project keeps its whole path, in the title's file path, the
    // recent files and the recovery copy, whatever folder the program is started from next.
    if (!project_file.empty())
        main_form.Open_Project_File(QFileInfo(QFile::decodeName(project_file.c_str())).absoluteFilePath());
    // Asked after the file given to open: that file is unmodified, so recovering loses nothing.
    main_form.Offer_Recovery();
    application.exec();
    return 0;
}

// Every text of a project goes through the code page 936 conversion: without it the program
// would show and write empty names, so it refuses to start.
int Refuse_Without_Conversion(int argc, char *argv[], bool console)
{
    const QString text = Gbk_Conversion_Missing_Text();
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (!console) {
        QApplication application(argc, argv);
        Show_Start_Up_Failure(text);
    }
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    Name_The_Program();
    Follow_Trace_Category(); // trace lines only when QT_LOGGING_RULES asks for them
    const bool console = Is_Console_Command(argc, argv);
    if (!Gbk_Conversion_Available())
        return Refuse_Without_Conversion(argc, argv, console);
    // The program's own options need no display, so they start no windowing system.
    if (console)
        return Run_Console_Command(Parse_Command_Line(argc, argv));

    // Read while the application and the window are made, on a thread of their own.
    Font_Preload fonts;
    QApplication application(argc, argv); // takes Qt's own options out of argv
    fonts.Fill_Font_Database();
    const auto read = qScopeGuard([&fonts] { fonts.Wait(); }); // before the application goes
    const Command_Line command = Parse_Command_Line(argc, argv);
    if (command.Command != Command_Line::Action::Open_Windows)
        return Run_Console_Command(command);
    try {
        return Run_Windows(application, command.Input);
    } catch (const std::exception &error) {
        Show_Start_Up_Failure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        Show_Start_Up_Failure(QString());
    }
    return 0;
}
