// Printing, previewing and exporting the test report of the open project.
#include "ui/Main_Form_Unit.h"

#include "model/Calibration_check.h"
#include "model/Depth_config.h"
#include "ui/Main_Form_Dialogs.h"
#include "ui/Report_Preview_Form.h"
#include "report/Report_template_path.h"
#include "report/S_grid_report.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QStatusBar>

namespace {

// After a print or an export, the template it used, when it did not come with the program: one
// in the working folder or the user's own folder may not be the one the user expects.
QString Template_Note(const Depth_Report &report)
{
    if (Is_Installed_Report_Template(report.Template_Path(), Depth_Config::Get_Instance().Get_Application_Dir()))
        return {};
    return QStringLiteral("报表模板：") + QDir::toNativeSeparators(QFile::decodeName(report.Template_Path().c_str()));
}

} // namespace

// The template is read when a report is first asked for, not before the window shows; one that
// could not be read is looked for again the next time, so that a template put in place later is used.
bool TMain_Form::Report_Ready()
{
    if (Report.Template_Loaded())
        return true;
    if (Report.Load_Template(Find_Report_Template(Depth_Config::Get_Instance().Get_Application_Dir())))
        return true;
    Show_Message(Report.Template_Failure_Message());
    return false;
}

bool TMain_Form::Calibration_Accepted()
{
    const std::string expired = Calibration_Expiry_Text_Today(Session().Project().Details);
    return expired.empty() ||
           Dialogs->Ask_Yes_No(this, QStringLiteral("提示"), QString::fromStdString(expired) + QStringLiteral("是否继续？"));
}

bool TMain_Form::Run_Report_Job(const QString &caption, Report_Progress &progress, const std::function<bool()> &work)
{
    // What an earlier run left there (a cancel, say) does not describe this one.
    sStatusBar1->clearMessage();
    return Dialogs->Run_With_Progress(this, caption, progress, work);
}

void TMain_Form::Print_ActExecute()
{
    if (!Report_Ready() || !Calibration_Accepted())
        return;
    Print_Report();
}

void TMain_Form::Print_Report()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!Dialogs->Choose_Printer(this, printer))
        return;
    Report_Progress progress;
    const bool printed =
        Run_Report_Job(QStringLiteral("打印"), progress, [&] { return Report.Print(printer, &progress); });
    if (Report.Depth_Grid_Report().Cancelled()) {
        sStatusBar1->showMessage(QStringLiteral("打印已取消：已发送 %1 页，共 %2 页").arg(progress.Page).arg(progress.Pages),
                                 10000);
        return;
    }
    if (!printed) {
        Show_Message(QStringLiteral("报表打印失败！"));
        return;
    }
    if (const QString note = Template_Note(Report); !note.isEmpty())
        sStatusBar1->showMessage(note, 10000);
}

void TMain_Form::Print_Preview_ActExecute()
{
    if (!Report_Ready() || !Calibration_Accepted())
        return;
    if (!Report.Prepare_Preview()) {
        Show_Message(QStringLiteral("报表打印失败！"));
        return;
    }
    TReport_Preview_Form preview(Report, this);
    Dialogs->Run_Modal(preview);
    if (preview.Print_Chosen())
        Print_Report();
}

void TMain_Form::Export_Pdf_ActExecute()
{
    if (!Report_Ready() || !Calibration_Accepted())
        return;
    const QString path =
        Export_File_Name(QStringLiteral("导出PDF"), QStringLiteral("PDF文件(*.pdf);;所有文件(*.*)"), QStringLiteral(".pdf"));
    if (path.isEmpty())
        return;
    const QString shown = QDir::toNativeSeparators(path);
    QString error;
    Report_Progress progress;
    const bool exported =
        Run_Report_Job(QStringLiteral("导出PDF"), progress, [&] { return Report.Export_Pdf(path, &error, &progress); });
    if (Report.Depth_Grid_Report().Cancelled()) {
        sStatusBar1->showMessage(QStringLiteral("PDF导出已取消"), 10000);
        return;
    }
    if (!exported) {
        Show_Message(error);
        return;
    }
    const QString note = Template_Note(Report);
    sStatusBar1->showMessage(QStringLiteral("报表已导出到 %1").arg(shown) + (note.isEmpty() ? QString() : QStringLiteral("；") + note),
                             10000);
}
