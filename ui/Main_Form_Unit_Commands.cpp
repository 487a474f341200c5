// The project commands and the project information command.
#include "ui/Main_Form_Unit.h"

#include "ui/About_Form_Unit.h"
#include "model/Batch_judgement.h"
#include "model/Extension_problem_text.h"
#include "model/Load_failure_text.h"
#include "ui/Main_Form_Dialogs.h"
#include "ui/Program_settings.h"
#include "ui/Project_Info_Frm_Unit.h"
#include "session/Project_undo_steps.h"
#include "ui/Rule_Dialog.h"
#include "ui/S_string_grid.h"
#include "text/S_text_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QUndoStack>

namespace {

const QString Project_Extension = QStringLiteral(".prj");

std::string File_System_Name(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

void TMain_Form::New_ActExecute()
{
    if (!Confirm_Discard())
        return;
    // The project information texts stay: they usually go on from one project to the next.
    Depth_Project emptied;
    Set_Texts(emptied, Texts_Of(Project));
    Take_Project(std::move(emptied), QString());
}

void TMain_Form::Open_ActExecute()
{
    const QString start = Project_File.isEmpty() ? Last_Folder() : QFileInfo(Project_File).absolutePath();
    const QString path = Dialogs->Open_File_Name(this, File_Filter, start);
    if (path.isEmpty())
        return;
    Open_Project_File(path);
}

bool TMain_Form::Read_Project_File(const QString &path, Depth_Project &project)
{
    Load_Failure failure;
    if (project.Load_From_File(File_System_Name(path), &failure))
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
    if (Project.Element_Count() > 0) {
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
    if (append)
        Append_Project(std::move(opened), path);
    else
        Take_Project(std::move(opened), path);
    Project_Saved_Or_Opened(path);
    Tell_Extension_Problem(problem, append);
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
    if (Project_File.isEmpty())
        return Save_Project_As();
    return Write_Project_File(Project_File);
}

bool TMain_Form::Save_Project_As()
{
    const QString start = Project_File.isEmpty() ? Last_Folder() : Project_File;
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
    if (!Project.Save_To_File(File_System_Name(path))) {
        Show_Message(QStringLiteral("工程文件[%1]导出失败！").arg(shown));
        return false;
    }
    Project_File = path;
    Undo_Stack->setClean();
    ++Edit_Burst;
    Update_Title();
    Project_Saved_Or_Opened(path);
    sStatusBar1->showMessage(QStringLiteral("工程已保存到 %1").arg(shown));
    return true;
}

void TMain_Form::Create_Component_ActExecute()
{
    Depth_Element *element = Project.Add_Element();
    if (!element) {
        Show_Message(QStringLiteral("构件添加失败"));
        return;
    }
    Give_Rule_Limits(*element, Project.Rule);
    Record(new Elements_Appended_Step(Create_Component_Act->text(), Project, Step_Shown(),
                                      static_cast<int>(Project.Element_Count()) - 1, 1));
    Refresh_Element_List();
    Data_View_Grid->viewport()->update();
}

void TMain_Form::Remove_Component_ActExecute()
{
    if (Current_Item == No_Item)
        return;
    if (!Project.Get_Element(Current_Item)) {
        Show_Message(QStringLiteral("构件[%1]删除失败").arg(Current_Item + 1));
        return;
    }
    // The step keeps the component, so an undo brings back its readings as they were.
    std::unique_ptr<Depth_Element> removed = std::move(Project.Elements[static_cast<std::size_t>(Current_Item)]);
    Project.Elements.erase(Project.Elements.begin() + Current_Item);
    Record(new Element_Removed_Step(Remove_Component_Act->text(), Project, Step_Shown(), Current_Item,
                                    std::move(removed)));
    Date_Fault_Reported = nullptr;
    Refresh_Element_List();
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
    if (Project.Extension.Read_Only()) {
        Show_Message(QStringLiteral("此工程文件的扩展信息无法读取，评定规则不能保存。"));
        return;
    }
    TRule_Dialog dialog(Project.Rule, Current_Element() != nullptr, this);
    Dialogs->Run_Modal(dialog);
    if (dialog.result() == QDialog::Accepted)
        Choose_Rule(dialog.Chosen_Rule(), dialog.Apply_Limits_To());
}

void TMain_Form::Choose_Rule(const Acceptance_Rule &rule, int to)
{
    std::vector<Rule_Change_Step::Limits> changed;
    const int count = static_cast<int>(Project.Element_Count());
    for (int i = 0; i < count && rule.Has_Limits && to != TRule_Dialog::No_Component; ++i) {
        if (to == TRule_Dialog::Current_Component && i != Current_Item)
            continue;
        Depth_Element &element = *Project.Get_Element(i);
        changed.push_back({i, element.Positive_Limit, element.Negative_Limit, rule.Positive_Limit, rule.Negative_Limit});
        Give_Rule_Limits(element, rule);
    }
    if (rule == Project.Rule && changed.empty())
        return;
    const Acceptance_Rule before = Project.Rule;
    Project.Rule = rule;
    Record(new Rule_Change_Step(QStringLiteral("评定规则"), Project, Step_Shown(), before, rule, std::move(changed)));
    Refresh_Element_List();
}

void TMain_Form::Project_Info_ActExecute()
{
    if (!Project_Info_Frm)
        Project_Info_Frm = new TProject_Info_Frm(this);
    const Project_Texts before = Texts_Of(Project);
    if (!Project_Info_Frm->Edit_Project(Project))
        return;
    const Project_Texts after = Texts_Of(Project);
    if (after != before)
        Record(new Texts_Change_Step(Project_Info_Act->text(), Project, Step_Shown(), before, after));
}
