// Keeping the user's work: the modified state in the title, the questions before anything
// is discarded, the undo and redo commands, the recent files and window settings, the
// recovery copy offered at start and told when it fails. The history and the copy are the session's.
#include "ui/Main_Form_Unit.h"

#include "ui/Element_List_Model.h"
#include "ui/History_keys.h"
#include "ui/Main_Form_Dialogs.h"
#include "ui/Program_settings.h"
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
    QUndoStack *history = &Session().History();
    Undo_Act = history->createUndoAction(this, QStringLiteral("撤销"));
    Undo_Act->setObjectName(QStringLiteral("Undo_Act"));
    Redo_Act = history->createRedoAction(this, QStringLiteral("重做"));
    Redo_Act->setObjectName(QStringLiteral("Redo_Act"));
    addAction(Undo_Act);
    addAction(Redo_Act);
    Set_Standard_Shortcuts(Undo_Act, QKeySequence::Undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    Set_Standard_Shortcuts(Redo_Act, QKeySequence::Redo,
                           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // A reading being typed is ended first, so that the step undone or redone is the last one
    // the user sees (the number typed so far is one itself).
    for (const auto &[action, step] : {std::pair{Undo_Act, &QUndoStack::undo}, std::pair{Redo_Act, &QUndoStack::redo}}) {
        disconnect(action, &QAction::triggered, history, step);
        connect(action, &QAction::triggered, this, [this, history, step = step] {
            Data_View_Grid->End_Edit();
            (history->*step)();
        });
    }
    new History_Keys(*this, *Undo_Act, *Redo_Act);

    connect(&Session().Recovery(), &Recovery_Copy::Copy_Written, this, [this](bool written, const QString &reason) {
        if (!written)
            sStatusBar1->showMessage(QStringLiteral("恢复副本未能写入：") + reason);
    });

    Recent_Menu = new QMenu(QStringLiteral("最近打开的工程"), this);
    Recent_Menu->setObjectName(QStringLiteral("Recent_Menu"));
    Recent_Menu->menuAction()->setObjectName(QStringLiteral("Recent_Menu"));
    Rebuild_Recent_Menu();
    // A burst of typing ends when the focus moves on.
    connect(qApp, &QApplication::focusChanged, this, [this] { Session().New_Edit_Burst(); });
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

void TMain_Form::Update_Title()
{
    const QString &file = Session().File_Name();
    const QString name = file.isEmpty() ? QStringLiteral("新工程") : QFileInfo(file).fileName();
    setWindowTitle(name + QStringLiteral("[*] - ") + Main_Caption);
    setWindowFilePath(file);
    setWindowModified(Session().Modified());
}

QString TMain_Form::Message_Caption() const
{
    return Main_Caption;
}

void TMain_Form::Show_Step(int element_index, bool rows_changed)
{
    Date_Fault_Reported = nullptr;
    const int count = static_cast<int>(Session().Project().Element_Count());
    if (!rows_changed) {
        // One component's values, or the project texts: its row and the totals, not the whole list.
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
    if (!Session().Modified())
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

void TMain_Form::Show_Project_Replaced()
{
    Current_Item = No_Item;
    Current_Point = -1;
    Date_Fault_Reported = nullptr;
    // What the status bar said was about the project that is gone ("工程已保存到 …").
    sStatusBar1->clearMessage();
    Update_Title();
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
    Session().Discard_Recovery();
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
        Session().Recover(std::move(recovered), leftover);
        return;
    }
}
