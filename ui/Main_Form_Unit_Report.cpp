// Printing, previewing and exporting the test report of the open project.
#include "Main_Form_Unit.h"

#include "Main_Form_Dialogs.h"
#include "S_string_grid.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPrinter>
#include <QStatusBar>

bool TMain_Form::Report_Ready()
{
    if (Report.Template_Loaded())
        return true;
    Show_Message(Report.Template_Failure_Message());
    return false;
}

void TMain_Form::End_Report_Run()
{
    // The grid's cell drawing reads the feeding counter, which the run moved and set back.
    Data_View_Grid->viewport()->update();
    Data_View_Grid->horizontalHeader()->viewport()->update();
}

void TMain_Form::Print_ActExecute()
{
    if (!Report_Ready())
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!Dialogs->Choose_Printer(this, printer))
        return;
    const bool printed = Report.Print(printer);
    End_Report_Run();
    if (!printed)
        Show_Message(QStringLiteral("报表打印失败！"));
}

void TMain_Form::Print_Preview_ActExecute()
{
    if (!Report_Ready())
        return;
    QPrinter printer(QPrinter::HighResolution);
    Dialogs->Show_Print_Preview(this, printer, [this](QPrinter &target) {
        Report.Print(target);
        End_Report_Run();
    });
}

void TMain_Form::Export_Pdf_ActExecute()
{
    if (!Report_Ready())
        return;
    QString path = Dialogs->Save_File_Name(this, QStringLiteral("导出PDF"), QStringLiteral("PDF文件(*.pdf);;所有文件(*.*)"), QString());
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo::exists(path)
        && !Dialogs->Ask_Yes_No(this, QStringLiteral("提示"), QStringLiteral("文件%1已存在，是否覆盖？").arg(shown)))
        return;
    QString error;
    const bool exported = Report.Export_Pdf(path, &error);
    End_Report_Run();
    if (!exported) {
        Show_Message(error);
        return;
    }
    sStatusBar1->showMessage(QStringLiteral("报表已导出到 %1").arg(shown), 10000);
}
