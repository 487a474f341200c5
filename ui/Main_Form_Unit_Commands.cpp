// The project commands and the project information command.
#include "ui/Main_Form_Unit.h"

#include "ui/About_Form_Unit.h"
#include "model/Batch_judgement.h"
#include "model/Extension_problem_text.h"
#include "model/Load_failure_text.h"
#include "ui/Main_Form_Dialogs.h"
#include "ui/Program_settings.h"
#include "ui/Project_Info_Frm_Unit.h"
#include "ui/Rule_Dialog.h"
#include "ui/S_string_grid.h"
#include "text/S_text_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QUndoStack>

#include <algorithm>

namespace {

const QString Project_Extension = QStringLiteral(".prj");

// Whether a component brings a 部位 or 备注, which only the file's extension block holds.
bool Has_Record_Fields(const Depth_Project &project)
{
    return std::any_of(project.Elements.begin(), project.Elements.end(),
                       [](const auto &element) { return !element->Location.empty() || !element->Remark.empty(); });
}

} // namespace

void TMain_Form::New_ActExecute()
{
    if (!Confirm_Discard())
        return;
    Session().Start_New_Project();
}

void TMain_Form::Open_ActExecute()
{
    const QString &file = Session().File_Name();
    const QString start = file.isEmpty() ? Last_Folder() : QFileInfo(file).absolutePath();
    const QString path = Dialogs->Open_File_Name(this, File_Filter, start);
    if (path.isEmpty())
        return;
    Open_Project_File(path);
}

bool TMain_Form::Read_Project_File(const QString &path, Depth_Project &project)
{
    Load_Failure failure;
    if (Project_Session::Read_File(path, project, &failure))
        return true;
    Show_Message(QStringLiteral("工程文件[%1]导入失败！").arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n')
                 + QString::fromStdString(Load_Failure_Text(failure)));
    return false;
}

void TMain_Form::Tell_Extension_Problem(const Extension_Problem &problem, bool appended)
{
    if (problem.What == Extension_Problem::None)
        return;
    // Appended components come without the block's fields; the open project keeps its own block.
    const QString text = appended ? QString::fromStdString(Extension_Problem_Cause(problem)) +
                                        QStringLiteral("追加的构件没有部位和备注，人员与仪器信息未采用。")
                                  : QString::fromStdString(Extension_Problem_Text(problem));
    Show_Message(text);
}

bool TMain_Form::Open_Project_File(const QString &path)
{
    // Read aside first: a damaged file changes nothing in the open project, so no half-read
    // texts or components slip unseen into the next save.
    Depth_Project opened;
    if (!Read_Project_File(path, opened))
        return false;
    bool append = false;
    if (Session().Project().Element_Count() > 0) {
        const int answer = Dialogs->Ask_Choice(
            this, QStringLiteral("打开"),
            QStringLiteral("当前工程已有构件。要把工程文件[%1]的构件追加到当前工程，还是用它替换当前工程？")
                .arg(QDir::toNativeSeparators(path)),
            {QStringLiteral("追加"), QStringLiteral("替换"), QStringLiteral("取消")}, 2);
        if (answer != 0 && answer != 1)
            return false;
        append = answer == 0;
    }
    if (!append && !Confirm_Discard())
        return false;
    const Extension_Problem problem = opened.Extension.Problem;
    const bool fields_not_kept = append && Session().Project().Extension.Read_Only() && Has_Record_Fields(opened);
    if (append) {
        const bool mark_second_sample = Offer_Second_Sample(static_cast<int>(opened.Element_Count()));
        Date_Fault_Reported = nullptr;
        sStatusBar1->clearMessage(); // it told of the project before the file came in
        Session().Append_Project(std::move(opened), path, mark_second_sample);
    } else {
        Session().Take_Project(std::move(opened), path);
    }
    Project_Saved_Or_Opened(path);
    Tell_Extension_Problem(problem, append);
    // The open project's block is written back as it was, so these fields have nowhere to go.
    if (fields_not_kept)
        Show_Message(QStringLiteral("此工程文件的扩展信息无法读取，追加的构件的部位和备注不能保存。"));
    return true;
}

void TMain_Form::Save_ActExecute()
{
    Save_Project();
}

void TMain_Form::Save_As_ActExecute()
{
    Save_Project_As();
}

bool TMain_Form::Save_Project()
{
    // The file the project came from or went to last is the one the user means: no question.
    if (Session().File_Name().isEmpty())
        return Save_Project_As();
    return Write_Project_File(Session().File_Name());
}

bool TMain_Form::Save_Project_As()
{
    const QString start = Session().File_Name().isEmpty() ? Last_Folder() : Session().File_Name();
    QString path = Dialogs->Save_File_Name(this, QString(), File_Filter, start);
    if (path.isEmpty())
        return false;
    // Only the exact lower-case extension counts: "x.PRJ" is saved as "x.PRJ.prj".
    if (!path.endsWith(Project_Extension, Qt::CaseSensitive))
        path += Project_Extension;
    if (!May_Write(path))
        return false;
    return Write_Project_File(path);
}

bool TMain_Form::Write_Project_File(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!Session().Save_To(path)) {
        Show_Message(QStringLiteral("工程文件[%1]导出失败！").arg(shown));
        return false;
    }
    Project_Saved_Or_Opened(path);
    sStatusBar1->showMessage(QStringLiteral("工程已保存到 %1").arg(shown));
    return true;
}

void TMain_Form::Create_Component_ActExecute()
{
    if (!Session().Add_Element()) {
        Show_Message(QStringLiteral("构件添加失败"));
        return;
    }
    Data_View_Grid->viewport()->update();
}

void TMain_Form::Remove_Component_ActExecute()
{
    if (Current_Item == No_Item)
        return;
    if (!Session().Project().Get_Element(Current_Item)) {
        Show_Message(QStringLiteral("构件[%1]删除失败").arg(Current_Item + 1));
        return;
    }
    Date_Fault_Reported = nullptr;
    Session().Remove_Element(Current_Item);
}

void TMain_Form::Remove_Component_KeyPressed()
{
    const Depth_Element *element = Current_Element();
    if (!element)
        return;
    // A key is pressed by mistake more easily than a command is chosen: readings are asked about.
    const int32_t count = element->Reading_Count();
    if (count > 0 && !Dialogs->Ask_Yes_No(this, QStringLiteral("提示"),
                                          QStringLiteral("构件[%1]“%2”有 %3 个测点，是否移除？")
                                              .arg(Current_Item + 1)
                                              .arg(Gbk_To_QString(element->Name.str()))
                                              .arg(count)))
        return;
    Remove_Component_Act->trigger();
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

void TMain_Form::Rule_ActExecute()
{
    // A block this program cannot read is written back as it was: a new choice would be lost.
    if (Session().Project().Extension.Read_Only()) {
        Show_Message(QStringLiteral("此工程文件的扩展信息无法读取，评定规则不能保存。"));
        return;
    }
    TRule_Dialog dialog(Session().Project().Rule, Current_Element() != nullptr, this);
    Dialogs->Run_Modal(dialog);
    if (dialog.result() != QDialog::Accepted)
        return;
    using Limits_For = Project_Session::Limits_For;
    const int to = dialog.Apply_Limits_To();
    const Limits_For limits_for = to == TRule_Dialog::All_Components      ? Limits_For::All_Components
                                  : to == TRule_Dialog::Current_Component ? Limits_For::One_Component
                                                                          : Limits_For::No_Component;
    Session().Choose_Rule(dialog.Chosen_Rule(), limits_for, Current_Item);
}

void TMain_Form::Project_Info_ActExecute()
{
    if (!Project_Info_Frm)
        Project_Info_Frm = new TProject_Info_Frm(this);
    Session().Change_Texts(Project_Info_Act->text(),
                           [this](Depth_Project &project) { return Project_Info_Frm->Edit_Project(project); });
}
