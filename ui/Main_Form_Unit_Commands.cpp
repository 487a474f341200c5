// The project commands and the project information command.
#include "Main_Form_Unit.h"

#include "About_Form_Unit.h"
#include "Main_Form_Dialogs.h"
#include "Project_Info_Frm_Unit.h"
#include "S_string_grid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString Project_Extension = QStringLiteral(".prj");

std::string File_System_Name(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

void TMain_Form::New_ActExecute()
{
    Current_Item = No_Item;
    Current_Point = -1;
    Date_Fault_Reported = nullptr;
    Project.Clear_Elements();
    Refresh_Element_List();
}

void TMain_Form::Open_ActExecute()
{
    const QString path = Dialogs->Open_File_Name(this, File_Filter);
    if (path.isEmpty())
        return;
    Open_Project_File(path);
}

bool TMain_Form::Open_Project_File(const QString &path)
{
    // Read aside first: a damaged file changes nothing in the open project, so no half-read
    // texts or components slip unseen into the next save.
    Depth_Project opened;
    if (!opened.Load_From_File(File_System_Name(path))) {
        Show_Message(QStringLiteral("工程文件[%1]导入失败！").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        Project.Text(i) = opened.Text(i);
    for (auto &element : opened.Elements)
        Project.Elements.push_back(std::move(element));
    opened.Elements.clear();
    Date_Fault_Reported = nullptr;
    Refresh_Element_List();
    return true;
}

void TMain_Form::Save_ActExecute()
{
    QString path = Dialogs->Save_File_Name(this, QString(), File_Filter);
    if (path.isEmpty())
        return;
    // Only the exact lower-case extension counts: "x.PRJ" is saved as "x.PRJ.prj".
    if (!path.endsWith(Project_Extension, Qt::CaseSensitive))
        path += Project_Extension;
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo::exists(path)
        && !Dialogs->Ask_Yes_No(this, QStringLiteral("提示"), QStringLiteral("文件%1已存在，是否覆盖？").arg(shown)))
        return;
    if (!Project.Save_To_File(File_System_Name(path)))
        Show_Message(QStringLiteral("工程文件[%1]导出失败！").arg(shown));
}

void TMain_Form::Create_Component_ActExecute()
{
    if (!Project.Add_Element()) {
        Show_Message(QStringLiteral("构件添加失败"));
        return;
    }
    Refresh_Element_List();
    Data_View_Grid->viewport()->update();
}

void TMain_Form::Remove_Component_ActExecute()
{
    if (Current_Item == No_Item)
        return;
    if (!Project.Remove_Element(Current_Item)) {
        Show_Message(QStringLiteral("构件[%1]删除失败").arg(Current_Item + 1));
        return;
    }
    Date_Fault_Reported = nullptr;
    Refresh_Element_List();
}

void TMain_Form::Exit_ActExecute()
{
    close();
}

void TMain_Form::About_ActExecute()
{
    if (!About_Form)
        About_Form = new TAbout_Form(this);
    Dialogs->Run_Modal(*About_Form);
}

void TMain_Form::Project_Info_ActExecute()
{
    if (!Project_Info_Frm)
        Project_Info_Frm = new TProject_Info_Frm(this);
    Project_Info_Frm->Edit_Project(Project);
}
