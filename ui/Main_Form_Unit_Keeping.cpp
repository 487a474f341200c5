// Keeping the user's work: the modified state in the title, the questions before anything
// is discarded, the undo history, the recent files and window settings, the recovery copy.
#include "ui/Main_Form_Unit.h"

#include "ui/Element_List_Model.h"
#include "ui/History_keys.h"
#include "ui/Main_Form_Dialogs.h"
#include "ui/Program_settings.h"
#include "session/Project_undo_steps.h"
#include "session/Recovery_copy.h"
#include "ui/S_string_grid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QUndoStack>

#include <utility>

namespace {

const QString Main_Caption = QStringLiteral("TK360-R 非金属板厚度测试仪");
const QString Question_Caption = QStringLiteral("提示");
const QString Geometry_Key = QStringLiteral("Window/Geometry");
const QString Splitters_Key = QStringLiteral("Window/Splitters");

// The question names the project and tells how recent the copy is, so that the user knows
// which work comes back.
QString Recovery_Question(const Recovery_Copy::Leftover &leftover)
{
    const QString file = leftover.Original_Name.isEmpty() ? QStringLiteral("（从未保存过的新工程）")
                                                          : QDir::toNativeSeparators(leftover.Original_Name);
    return QStringLiteral("上次未保存的工程可以恢复。是否恢复？\n工程文件：%1\n副本时间：%2")
        .arg(file, leftover.Written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace

void TMain_Form::Create_Keeping()
{
    Undo_Stack = new QUndoStack(this);
    Undo_Stack->setObjectName(QStringLiteral("Undo_Stack"));
    Undo_Act = Undo_Stack->createUndoAction(this, QStringLiteral("撤销"));
    Undo_Act->setObjectName(QStringLiteral("Undo_Act"));
    Redo_Act = Undo_Stack->createRedoAction(this, QStringLiteral("重做"));
    Redo_Act->setObjectName(QStringLiteral("Redo_Act"));
    addAction(Undo_Act);
    addAction(Redo_Act);
    Set_Standard_Shortcuts(Undo_Act, QKeySequence::Undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    Set_Standard_Shortcuts(Redo_Act, QKeySequence::Redo,
                           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // A reading being typed is ended first, so that the step undone or redone is the last one
    // the user sees (the number typed so far is one itself).
    for (const auto &[action, step] : {std::pair{Undo_Act, &QUndoStack::undo}, std::pair{Redo_Act, &QUndoStack::redo}}) {
        disconnect(action, &QAction::triggered, Undo_Stack, step);
        connect(action, &QAction::triggered, this, [this, step = step] {
            Data_View_Grid->End_Edit();
            (Undo_Stack->*step)();
        });
    }
    new History_Keys(*this, *Undo_Act, *Redo_Act);
    connect(Undo_Stack, &QUndoStack::cleanChanged, this, &TMain_Form::Update_Title);
    connect(Undo_Stack, &QUndoStack::cleanChanged, this, &TMain_Form::Project_History_Changed);
    connect(Undo_Stack, &QUndoStack::indexChanged, this, &TMain_Form::Project_History_Changed);

    Recovery = new Recovery_Copy(Project, [this] { return Project_File; }, this);
    Recovery->setObjectName(QStringLiteral("Recovery"));
    connect(Recovery, &Recovery_Copy::Copy_Written, this, [this](bool written, const QString &reason) {
        if (!written)
            sStatusBar1->showMessage(QStringLiteral("恢复副本未能写入：") + reason);
    });

    Recent_Menu = new QMenu(QStringLiteral("最近打开的工程"), this);
    Recent_Menu->setObjectName(QStringLiteral("Recent_Menu"));
    Recent_Menu->menuAction()->setObjectName(QStringLiteral("Recent_Menu"));
    Rebuild_Recent_Menu();
    // A burst of typing ends when the focus moves on.
    connect(qApp, &QApplication::focusChanged, this, [this] { ++Edit_Burst; });
    Update_Title();
}

void TMain_Form::Set_Standard_Shortcuts(QAction *action, QKeySequence::StandardKey key,
                                        std::initializer_list<QKeySequence> required)
{
    // The platform's keys for the command, and the usual ones where the platform has none.
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    for (const QKeySequence &sequence : required)
        if (!keys.contains(sequence))
            keys.append(sequence);
    action->setShortcuts(keys);
}

bool TMain_Form::Project_Modified() const
{
    return !Undo_Stack->isClean();
}

void TMain_Form::Update_Title()
{
    const QString name = Project_File.isEmpty() ? QStringLiteral("新工程") : QFileInfo(Project_File).fileName();
    setWindowTitle(name + QStringLiteral("[*] - ") + Main_Caption);
    setWindowFilePath(Project_File);
    setWindowModified(Project_Modified());
}

QString TMain_Form::Message_Caption() const
{
    return Main_Caption;
}

void TMain_Form::Project_History_Changed()
{
    if (Project_Modified())
        Recovery->Project_Changed();
    else
        Recovery->Discard(); // back at the saved state: the file holds it
}

void TMain_Form::Record(QUndoCommand *step)
{
    const bool merging = step->id() != -1;
    Undo_Stack->push(step);
    if (!merging)
        ++Edit_Burst;
}

std::function<void(int, bool)> TMain_Form::Step_Shown()
{
    return [this](int element_index, bool rows_changed) { Show_Step(element_index, rows_changed); };
}

void TMain_Form::Show_Step(int element_index, bool rows_changed)
{
    ++Edit_Burst;
    Date_Fault_Reported = nullptr;
    const int count = static_cast<int>(Project.Element_Count());
    if (!rows_changed) {
        // One component's values, or the project texts: its row and the totals, not the whole list.
        Totals = Sum_Totals(Project);
        Show_Totals();
        if (element_index < 0 || element_index >= count)
            return;
        Element_Model->Row_Changed(element_index);
        Current_Item = element_index;
        Select_Row(element_index);
        Show_Current_Again();
        return;
    }
    if (element_index >= 0 && element_index < count) {
        Current_Item = element_index;
        Refresh_Element_List();
        Select_Row(element_index);
        return;
    }
    if (Current_Item >= count)
        Current_Item = count > 0 ? count - 1 : No_Item;
    Refresh_Element_List();
}

bool TMain_Form::Confirm_Discard()
{
    if (!Project_Modified())
        return true;
    switch (Dialogs->Ask_Choice(this, Question_Caption, QStringLiteral("工程已修改，是否保存？"),
                                {QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")}, 2)) {
    case 0:
        return Save_Project();
    case 1:
        return true;
    default:
        return false;
    }
}

void TMain_Form::Take_Project(Depth_Project &&project, const QString &path)
{
    Project.Clear_Elements();
    Set_Texts(Project, Texts_Of(project));
    Project.Extension = std::move(project.Extension);
    Project.Rule = project.Rule;
    Project.Elements = std::move(project.Elements);
    project.Elements.clear();
    Current_Item = No_Item;
    Current_Point = -1;
    Date_Fault_Reported = nullptr;
    Project_File = path;
    Undo_Stack->clear();
    Recovery->Discard();
    // What the status bar said was about the project that is gone ("工程已保存到 …").
    sStatusBar1->clearMessage();
    Update_Title();
    Refresh_Element_List();
}

void TMain_Form::Append_Project(Depth_Project &&project, const QString &path)
{
    const Project_Texts before = Texts_Of(Project);
    Project_Texts after = Texts_Of(project);
    // A file whose block could not be read brings no details: the project keeps its own.
    if (project.Extension.Read_Only())
        after.Details = Project.Details;
    const int first = static_cast<int>(Project.Element_Count());
    const int count = static_cast<int>(project.Element_Count());
    const bool second_sample_due = Second_Sample_Due();
    Set_Texts(Project, after);
    for (auto &element : project.Elements)
        Project.Elements.push_back(std::move(element));
    project.Elements.clear();
    Offer_Second_Sample(first, second_sample_due);
    Date_Fault_Reported = nullptr;
    sStatusBar1->clearMessage(); // it told of the project before the file came in
    Record(new Elements_Appended_Step(QStringLiteral("打开 %1").arg(QFileInfo(path).fileName()), Project,
                                      Step_Shown(), first, count, std::pair{before, after}));
    Refresh_Element_List();
}

void TMain_Form::Project_Saved_Or_Opened(const QString &path)
{
    Remember_Recent_Project(path);
    Remember_Last_Folder(QFileInfo(path).absolutePath());
    Rebuild_Recent_Menu();
}

void TMain_Form::Rebuild_Recent_Menu()
{
    Recent_Menu->clear();
    const QStringList recent = Recent_Projects();
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        QAction *entry = Recent_Menu->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName().replace(QLatin1Char('&'), QStringLiteral("&&"))));
        entry->setToolTip(QDir::toNativeSeparators(path));
        entry->setData(path);
        connect(entry, &QAction::triggered, this, [this, path] { Open_Recent(path); });
    }
    Recent_Menu->setEnabled(!recent.isEmpty());
}

void TMain_Form::Open_Recent(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        Forget_Recent_Project(path);
        Rebuild_Recent_Menu();
        Show_Message(QStringLiteral("工程文件[%1]已不存在，已从最近打开的工程中移除。").arg(QDir::toNativeSeparators(path)));
        return;
    }
    Open_Project_File(path);
}

void TMain_Form::Restore_Window_Settings()
{
    const std::unique_ptr<QSettings> settings = Open_Settings();
    const QByteArray geometry = settings->value(Geometry_Key).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        setWindowState(windowState() | Qt::WindowMaximized);
    const QList<QVariant> splitters = settings->value(Splitters_Key).toList();
    QSplitter *const all[] = {Top_Splitter, Left_Splitter, Right_Splitter};
    for (int i = 0; i < splitters.size() && i < 3; ++i)
        all[i]->restoreState(splitters[i].toByteArray());
}

void TMain_Form::Store_Window_Settings() const
{
    const std::unique_ptr<QSettings> settings = Open_Settings();
    settings->setValue(Geometry_Key, saveGeometry());
    settings->setValue(Splitters_Key,
                       QList<QVariant>{Top_Splitter->saveState(), Left_Splitter->saveState(), Right_Splitter->saveState()});
}

void TMain_Form::closeEvent(QCloseEvent *event)
{
    // A running download is asked about first; the window closes once it has ended.
    if (!Download_Allows_Close() || !Confirm_Discard()) {
        event->ignore();
        return;
    }
    Store_Window_Settings();
    Recovery->Discard();
    event->accept();
}

void TMain_Form::Offer_Recovery()
{
    for (const Recovery_Copy::Leftover &leftover : Recovery_Copy::Leftovers()) {
        const int answer = Dialogs->Ask_Choice(this, Question_Caption, Recovery_Question(leftover),
                                               {QStringLiteral("恢复"), QStringLiteral("丢弃")}, -1);
        if (answer == 1) {
            Recovery_Copy::Remove(leftover.Copy);
            continue;
        }
        if (answer != 0)
            continue; // neither: the copy waits for the next start
        Depth_Project recovered;
        if (!Read_Project_File(leftover.Copy, recovered))
            continue; // it waits for the next start
        Take_Project(std::move(recovered), leftover.Original_Name);
        // Modified, with nothing to undo: no state of the history is the saved one.
        Undo_Stack->resetClean();
        Recovery->Adopt(leftover);
        Recovery->Project_Changed();
        return;
    }
}
