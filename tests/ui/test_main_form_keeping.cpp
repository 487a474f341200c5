// Never losing the user's work: the modified state in the title, the question before anything
// discards changes, undo and redo of every kind of change, the recent files, the window's
// settings, the shortcuts and the recovery copy.
#include "tests/ui/test_main_form_fixture.h"

#include "tests/model/Damaged_project_files.h"
#include "model/Inspection_detail_names.h"
#include "tests/model/Lock_holder.h"
#include "ui/Program_settings.h"
#include "ui/Project_Info_Frm_Unit.h"
#include "session/Recovery_copy.h"
#include "ui/S_date_edit.h"
#include "tests/usb_sim/Usb_sim.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Drives a real main window through its actions, widgets and keys, and judges the result mostly by
// the bytes the project would save. Answers to the window's questions are queued in Dialogs before
// a command runs, and the questions it asked are read back from there. The fixture below keeps
// projects, settings and recovery copies in one temporary folder per test. Tables of cases hold
// lambdas that act on that fixture, and parameterized tests run them. This function reads a file
// raw for the byte comparisons; a file that cannot be opened gives an empty string, so existence
// is checked separately where it matters.
std::string Read_Bytes(const QString &path)
{
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The case tables hold plain lambdas outside the class, so what they use of the base fixture is
// made public again here, and the helpers they call are public too. Tests that need parameters
// derive from this class once more.
class Main_Form_Keeping_Test : public Main_Form_Test {
public:
    // Public for the cases of the test tables.
    using Main_Form_Test::Action;
    using Main_Form_Test::Child;
    using Main_Form_Test::Click_Cell;
    using Main_Form_Test::Click_Row;
    using Main_Form_Test::Dialogs;
    using Main_Form_Test::Form;
    using Main_Form_Test::Type_In_Cell;
    using Main_Form_Test::Leave_Editor;

protected:
    // The order matters: on this platform Qt finds the settings and data folders through the XDG
    // variables, so both must point into Scratch before the base fixture sets up anything that
    // reads them.
    void SetUp() override
    {
        // Each test starts without settings and recovery copies.
        qputenv("XDG_CONFIG_HOME", Scratch.filePath(QStringLiteral("config")).toLocal8Bit());
        // Recovery copies go below this folder, in data/<application name>/recovery, as the
        // recovery tests check.
        qputenv("XDG_DATA_HOME", Scratch.filePath(QStringLiteral("data")).toLocal8Bit());
        // The simulated instruments belong to no fixture object, so one added by an earlier test
        // would otherwise still be there for the next download.
        Usb_Sim::Reset();
        Main_Form_Test::SetUp();
    }

public:
    // Builds the name and creates nothing; some tests rely on the file or its folder not being
    // there.
    QString Path(const QString &leaf) const { return Scratch.filePath(leaf); }

    // A project file with the given client text and components named after the readings' count.
    QString Write_Project(const QString &leaf, const char *agent, std::initializer_list<std::vector<int>> components)
    {
        // This project is separate from the window's, so writing a file here leaves the open
        // project, its undo steps and its modified state alone.
        Depth_Project project;
        project.Agent = agent;
        for (const std::vector<int> &readings : components) {
            Depth_Element &element = *project.Add_Element();
            // For example {{1, 2}, {3}} gives the components F2 and F1; two lists of equal length
            // give two components of the same name.
            element.Name = ("F" + std::to_string(readings.size())).c_str();
            for (int reading : readings)
                element.Depths[element.Points_Num++] = reading;
            // Computed after the last reading is in, so that the file holds statistics that cover
            // all of them.
            element.Compute_Statistics();
        }
        const QString path = Path(leaf);
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(project.Save_To_File(QFile::encodeName(path).toStdString()));
        return path;
    }

    // The bytes of the open project as a file saved now.
    std::string Project_Bytes()
    {
        // The counter goes up first, giving compare-1.prj, compare-2.prj and so on, so that no
        // call writes over the file of an earlier one.
        const QString path = Path(QStringLiteral("compare-%1.prj").arg(++Compared));
        // Saves through the model and not through the window's command: the window's file name,
        // undo steps and saved state stay as they are, so a test may call this between any two
        // steps.
        EXPECT_TRUE(Form->Session().Project().Save_To_File(QFile::encodeName(path).toStdString()));
        return Read_Bytes(path);
    }

    // A project with two components, one with readings and statistics, shown.
    void Start_Project()
    {
        // The limits allow 6 - 1 = 5 to 6 + 1 = 7, so all three readings pass and the largest is
        // 7; tests that look at the statistics count on both numbers. This component has index 0,
        // and B, without readings, has index 1.
        Add("A", {5, 6, 7}, 6, 1, -1);
        Add("B", {});
        // Part of the project information and not of a component, so a test can tell whether New
        // keeps it.
        Staged.Report_Serial = "R-1";
        // Puts the staged project in the window as an unmodified one; the undo tests check that
        // state before they make their change.
        Show_Added();
    }

    // Adds one component as one undo step. The ASSERT ends only this helper when it fails, and the
    // calling test goes on.
    void Make_Modified()
    {
        Action("Create_Component_Act")->trigger();
        ASSERT_TRUE(Form->isWindowModified());
    }

    // A new project modified, and its recovery copy written: whether it was written.
    bool Modify_And_Wait_For_The_Copy()
    {
        // 20 ms in place of the default delay, so that a test does not wait seconds for a copy.
        Child<Recovery_Copy>("Recovery")->Set_Delay(20);
        // The spy is set up before the change, so that the copy's signal cannot come before anyone
        // counts it.
        QSignalSpy written(Child<Recovery_Copy>("Recovery"), &Recovery_Copy::Copy_Written);
        Start_Project();
        Make_Modified();
        // wait() gives false when no signal came within 10 s, and the && then keeps front() from
        // being called on an empty list. The signal's first argument tells whether the copy was
        // written.
        return written.wait(10000) && written.front().front().toBool();
    }

    // Runs the project information command; edit acts on the modal dialog, which it must close.
    void Edit_Project_Info(const std::function<void(TProject_Info_Frm &)> &edit)
    {
        // The window is the dialog's parent and so owns it. Handing this very instance to the
        // window lets the test reach the dialog that the command is about to run.
        auto *dialog = new TProject_Info_Frm(Form.get());
        Form->Set_Project_Info_Form(dialog);
        // trigger() does not return while the modal dialog is open, so the edit is queued first
        // and runs in the dialog's own event loop. An edit that does not close the dialog would
        // leave the command waiting. With the dialog as the context, the call is dropped if the
        // dialog is destroyed first.
        QTimer::singleShot(0, dialog, [dialog, edit] { edit(*dialog); });
        Action("Project_Info_Act")->trigger();
    }

    // Holds the files of one test, its settings and recovery copies included. QTemporaryDir
    // deletes the folder when the fixture is destroyed, so nothing is handed on to the next test.
    QTemporaryDir Scratch;
    int Compared = 0;
};

// ---- Undo and redo of every kind of step ----

struct Step_Case {
    // Name becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in its table. Make has to change the saved bytes and leave
    // exactly one step on the undo stack. Undo_Text is the whole text of the undo command after
    // that step, from which the test also derives the redo text.
    const char *Name;
    std::function<void(Main_Form_Keeping_Test &)> Make;
    const char *Undo_Text;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// its messages in place of the struct's raw bytes.
void PrintTo(const Step_Case &c, std::ostream *out)
{
    *out << c.Name;
}

// Three tables run through this one test: the basic steps, the record fields and the fields of the
// information dialog.
class Main_Form_Undo_Test : public Main_Form_Keeping_Test, public testing::WithParamInterface<Step_Case> {};

// Takes the project's bytes before and after one change, then expects undo to give the first, redo
// the second and another undo the first again. Comparing bytes covers every field the file stores,
// so a field that a step forgets to restore shows up without being named here.
TEST_P(Main_Form_Undo_Test, UndoRestoresTheSavedBytesAndRedoTheChangedOnes)
{
    Start_Project();
    const std::string before = Project_Bytes();
    ASSERT_FALSE(Form->isWindowModified());

    // The case acts on this same fixture, so its own checks count for this test; an ASSERT that
    // fails in it ends only the lambda.
    GetParam().Make(*this);
    const std::string after = Project_Bytes();
    // Stops a case that changed nothing, for which the comparisons after undo and redo would hold
    // without proving anything.
    ASSERT_NE(after, before);
    EXPECT_TRUE(Form->isWindowModified());
    // One step even where the case presses several keys or brings in several components: the
    // download adds three at once.
    EXPECT_EQ(Child<QUndoStack>("Undo_Stack")->count(), 1);
    EXPECT_EQ(Action("Undo_Act")->text(), QString::fromUtf8(GetParam().Undo_Text));

    Action("Undo_Act")->trigger();
    EXPECT_EQ(Project_Bytes(), before);
    EXPECT_FALSE(Form->isWindowModified()); // back at the saved state
    // Only the first word differs between the two commands: 撤销 新增构件 becomes 重做 新增构件.
    EXPECT_EQ(Action("Redo_Act")->text(), QString::fromUtf8(GetParam().Undo_Text).replace("撤销", "重做"));

    Action("Redo_Act")->trigger();
    EXPECT_EQ(Project_Bytes(), after);
    EXPECT_TRUE(Form->isWindowModified());
    // What the window shows follows the project.
    EXPECT_EQ(List_Rows(), static_cast<int>(Form->Session().Project().Element_Count()));

    // A second undo shows that redo left the step complete, with what it needs to be taken back
    // once more.
    Action("Undo_Act")->trigger();
    EXPECT_EQ(Project_Bytes(), before);
    EXPECT_EQ(List_Rows(), static_cast<int>(Form->Session().Project().Element_Count()));
}

// Each case starts from the project of Start_Project: A at index 0 with 5, 6, 7, and B at index 1
// without readings. In the grid, cell (1, n) holds the n-th reading, which is stored in Depths[n -
// 1].
const Step_Case Step_Cases[] = {
    {"create_component", [](Main_Form_Keeping_Test &t) { t.Action("Create_Component_Act")->trigger(); },
     "撤销 新增构件"},
    {"remove_component_with_readings",
     [](Main_Form_Keeping_Test &t) {
         // The first component is current after the rebuild; its readings and statistics go with it.
         t.Action("Remove_Component_Act")->trigger();
         // Of A and B only B is left; undo must bring back A with its three readings and its
         // statistics.
         EXPECT_EQ(t.Form->Session().Project().Element_Count(), 1u);
     },
     "撤销 移除构件"},
    {"project_information",
     [](Main_Form_Keeping_Test &t) {
         t.Edit_Project_Info([](TProject_Info_Frm &dialog) {
             dialog.Agent_Edit->setText(QStringLiteral("委托单位甲"));
             dialog.Ok_Btn->click();
         });
     },
     "撤销 工程信息"},
    {"appending_open",
     [](Main_Form_Keeping_Test &t) {
         // Open asks for the file first and then, as there are components already, how to bring it
         // in, so both answers are queued before the command. The file's two components make 2 + 2
         // = 4.
         t.Dialogs.Open_Names.push_back(t.Write_Project("more.prj", "client", {{1, 2}, {3}}));
         t.Dialogs.Choice_Answers.push_back(QStringLiteral("追加"));
         t.Action("Open_Act")->trigger();
         EXPECT_EQ(t.Form->Session().Project().Element_Count(), 4u);
     },
     "撤销 打开 more.prj"},
    {"download",
     [](Main_Form_Keeping_Test &t) {
         // The simulated instrument holds three components, so the project grows from two to five.
         Usb_Sim::Add_Instrument(3);
         t.Action("Import_Data_Act")->trigger();
         // The command only starts the download; the components are there once it has ended, so
         // the count and the test's comparison must wait for that.
         ASSERT_TRUE(QTest::qWaitFor([&] { return !t.Form->Download_Running(); }, 10000));
         EXPECT_EQ(t.Form->Session().Project().Element_Count(), 5u);
     },
     "撤销 导入数据"},
    {"typed_reading_burst",
     [](Main_Form_Keeping_Test &t) {
         // 123 less its last digit leaves 12 in the second reading. The three digits and the
         // Backspace belong to one stay in the cell and must come out as one step.
         QLineEdit *editor = t.Type_In_Cell(1, 2, "123");
         ASSERT_NE(editor, nullptr);
         QTest::keyClick(editor, Qt::Key_Backspace);
         // Ends the edit before the test compares bytes and uses the undo command.
         t.Leave_Editor();
         EXPECT_EQ(t.Form->Session().Project().Get_Element(0)->Depths[1], 12);
     },
     "撤销 输入厚度值"},
    {"reading_typed_into_a_component_without_readings",
     [](Main_Form_Keeping_Test &t) {
         // Row 1 is B, whose count of readings is 0. Typing into its first cell makes the count 1,
         // and undo must take away the reading as well as its value.
         t.Click_Row(1);
         QLineEdit *editor = t.Type_In_Cell(1, 1, "42");
         ASSERT_NE(editor, nullptr);
         t.Leave_Editor();
         EXPECT_EQ(t.Form->Session().Project().Get_Element(1)->Points_Num, 1);
     },
     "撤销 输入厚度值"},
    {"add_data",
     [](Main_Form_Keeping_Test &t) {
         // A reading is added beside the current cell's, so the count goes from 3 to 4; a current
         // cell must be chosen first.
         t.Click_Cell(1, 2);
         t.Action("Add_Data_Act")->trigger();
         EXPECT_EQ(t.Form->Session().Project().Get_Element(0)->Points_Num, 4);
     },
     "撤销 添加数据"},
    {"remove_data",
     [](Main_Form_Keeping_Test &t) {
         // Makes the second reading the one to remove, which takes the count from 3 to 2.
         t.Click_Cell(1, 2);
         t.Action("Remove_Data_Act")->trigger();
         EXPECT_EQ(t.Form->Session().Project().Get_Element(0)->Points_Num, 2);
     },
     "撤销 移除数据"},
    {"design_thickness_typed",
     [](Main_Form_Keeping_Test &t) {
         QSpinBox *edit = t.Child<QSpinBox>("Design_Depth_Edit");
         edit->setFocus();
         // Selects the old value 6, so that the typed digits replace it and are not put beside it.
         QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(edit, "10");
         // The arrow key steps the typed 10 to 11. Typing and stepping in the same edit make one
         // step, so a single undo goes from 11 back to 6.
         QTest::keyClick(edit, Qt::Key_Up);
         EXPECT_EQ(t.Form->Session().Project().Get_Element(0)->Design_Depth, 11);
     },
     "撤销 设计厚度"},
    {"negative_limit",
     [](Main_Form_Keeping_Test &t) {
         // The limit starts at -1, and one step down gives -2.
         t.Child<QSpinBox>("Negative_Limit_Edit")->setFocus();
         QTest::keyClick(t.Child<QSpinBox>("Negative_Limit_Edit"), Qt::Key_Down);
         EXPECT_EQ(t.Form->Session().Project().Get_Element(0)->Negative_Limit, -2);
     },
     "撤销 允许负偏差"},
    {"component_name_typed",
     [](Main_Form_Keeping_Test &t) {
         QLineEdit *edit = t.Child<QLineEdit>("Element_Name_Edit");
         edit->setFocus();
         // Puts the cursor behind the A, so that the typed text is appended and the name becomes
         // A-2a.
         QTest::keyClick(edit, Qt::Key_End);
         QTest::keyClicks(edit, "-2a");
         EXPECT_EQ(t.Form->Session().Project().Get_Element(0)->Name.str(), "A-2a");
     },
     "撤销 构件名称"},
    {"check_date",
     [](Main_Form_Keeping_Test &t) { t.Child<S_Date_Edit>("Date_Edit")->setDate(QDate(2019, 3, 4)); },
     "撤销 检测日期"},
};

// Text that an input method commits, as Chinese, Korean and emoji reach an edit.
void Commit_Text(QWidget *edit, const QString &text)
{
    // A commit string reaches the edit whole and without key events, so this tests another way in
    // than typed keys do. sendEvent handles the event before it returns and does not take
    // ownership, so the event may live on the stack and the edit has changed when this function
    // ends.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

// The component's own record and the project's details, which the instrument's format has no
// place for, are undo steps like every other change.
const Step_Case Record_Step_Cases[] = {
    {"location_typed",
     [](Main_Form_Keeping_Test &t) {
         // Text committed by an input method and text typed by keys in the same edit must merge
         // into one step. The space at the end of the committed part has to survive between the
         // two.
         auto *edit = t.Child<QLineEdit>("Location_Edit");
         edit->setFocus();
         Commit_Text(edit, QStringLiteral("3号楼 5层 "));
         QTest::keyClicks(edit, "B-C/2-3");
         EXPECT_EQ(t.Form->Session().Project().Get_Element(0)->Location, "3号楼 5层 B-C/2-3");
     },
     "撤销 部位"},
    {"remark_typed_over_lines",
     [](Main_Form_Keeping_Test &t) {
         auto *edit = t.Child<QPlainTextEdit>("Remark_Edit");
         edit->setFocus();
         QTest::keyClicks(edit, "crack");
         // In this edit Return adds a line break, stored as \n, and does not end the step: the
         // text before and after it is undone together.
         QTest::keyClick(edit, Qt::Key_Return);
         Commit_Text(edit, QStringLiteral("균열 😀"));
         EXPECT_EQ(t.Form->Session().Project().Get_Element(0)->Remark, "crack\n균열 😀");
     },
     "撤销 备注"},
    {"appending_open_with_record_fields",
     [](Main_Form_Keeping_Test &t) {
         // The file's component lands behind A and B, at index 2. Its details come into the open
         // project too, and one undo must take back both the component and the details.
         Depth_Project file;
         file.Add_Element()->Location = "地下室";
         file.Details.Approver = "李四";
         const QString path = t.Path(QStringLiteral("fields.prj"));
         ASSERT_TRUE(file.Save_To_File(QFile::encodeName(path).toStdString()));
         t.Dialogs.Open_Names.push_back(path);
         t.Dialogs.Choice_Answers.push_back(QStringLiteral("追加"));
         t.Action("Open_Act")->trigger();
         ASSERT_EQ(t.Form->Session().Project().Element_Count(), 3u);
         EXPECT_EQ(t.Form->Session().Project().Get_Element(2)->Location, "地下室");
         EXPECT_EQ(t.Form->Session().Project().Details.Approver, "李四");
     },
     "撤销 打开 fields.prj"},
};

// One case for each field of the information dialog's second page, typed there.
std::vector<Step_Case> Detail_Step_Cases()
{
    // A function and not an array, because the cases are generated from the model's own table of
    // detail texts.
    std::vector<Step_Case> cases;
    // A detail added to that table gets its undo case here without a change to this function.
    for (const Inspection_Detail_Text &detail : Inspection_Detail_Texts)
        cases.push_back({detail.Name,
                         [name = detail.Name](Main_Form_Keeping_Test &t) {
                             // The lambda takes a copy of the name's pointer, as it runs later,
                             // inside the dialog's event loop.
                             t.Edit_Project_Info([name](TProject_Info_Frm &dialog) {
                                 // The edit is found by object name, the detail's name followed by
                                 // _Edit. A dialog field that does not follow this pattern fails
                                 // the next check.
                                 auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(name) + QStringLiteral("_Edit"));
                                 ASSERT_NE(edit, nullptr);
                                 // An edit on a page that is not showing cannot hold the keyboard
                                 // focus, so its page is brought to the front before the focus is
                                 // set.
                                 dialog.Pages->setCurrentWidget(dialog.People_Page);
                                 edit->setFocus();
                                 QTest::keyClicks(edit, "x1");
                                 dialog.Ok_Btn->click();
                             });
                         },
                         "撤销 工程信息"});
    // The calibration date is not in the table of texts and is set through a date edit, so its
    // case is written out by hand.
    cases.push_back({Valid_Until_Name,
                     [](Main_Form_Keeping_Test &t) {
                         t.Edit_Project_Info([](TProject_Info_Frm &dialog) {
                             dialog.Calibration_Valid_Until_Edit->setDate(QDate(2030, 6, 30));
                             dialog.Ok_Btn->click();
                         });
                         // The detail is optional; the step must have given it a value and not
                         // left it unset.
                         ASSERT_TRUE(t.Form->Session().Project().Details.Calibration_Valid_Until);
                     },
                     "撤销 工程信息"});
    return cases;
}

// The last argument names each test after its case, so that a failure shows create_component and
// not an index. Names need to be unique only within one instantiation.
INSTANTIATE_TEST_SUITE_P(Steps, Main_Form_Undo_Test, testing::ValuesIn(Step_Cases),
                         [](const testing::TestParamInfo<Step_Case> &info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Record_Steps, Main_Form_Undo_Test, testing::ValuesIn(Record_Step_Cases),
                         [](const testing::TestParamInfo<Step_Case> &info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Detail_Steps, Main_Form_Undo_Test, testing::ValuesIn(Detail_Step_Cases()),
                         [](const testing::TestParamInfo<Step_Case> &info) { return std::string(info.param.Name); });

// Builds a history of two steps and walks back through it, comparing with the bytes taken at each
// stage, then branches off it with a new change.
TEST_F(Main_Form_Keeping_Test, StepsUndoInReverseOrderAndANewChangeDropsTheRedo)
{
    Start_Project();
    const std::string start = Project_Bytes();
    Action("Create_Component_Act")->trigger();
    const std::string one = Project_Bytes();
    // Selects A for removal, whichever component the creation left as the current one.
    Click_Row(0);
    Action("Remove_Component_Act")->trigger();
    // With A gone, B has moved up to index 0.
    EXPECT_EQ(Name_Of(*Form->Session().Project().Get_Element(0)), "B");
    EXPECT_EQ(Action("Undo_Act")->text(), QStringLiteral("撤销 移除构件"));

    Action("Undo_Act")->trigger();
    // The first undo takes back the removal alone; the created component is still there.
    EXPECT_EQ(Project_Bytes(), one);
    // The component that came back is the current one again.
    EXPECT_EQ(Selected_Row(), 0);
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), "A");
    EXPECT_EQ(Child<QLineEdit>("Points_Number_Edit")->text(), "3");
    Action("Undo_Act")->trigger();
    EXPECT_EQ(Project_Bytes(), start);
    // Two steps were made and two taken back, so the command must be disabled at the bottom of the
    // history.
    EXPECT_FALSE(Action("Undo_Act")->isEnabled());

    // Only the creation is made again, so the earlier removal is still waiting to be redone when
    // the next change comes.
    Action("Redo_Act")->trigger();
    Action("Remove_Component_Act")->trigger(); // a new change: the removal left to redo is gone
    EXPECT_FALSE(Action("Redo_Act")->isEnabled());
    // The creation and the new removal; the old removal would make it three.
    EXPECT_EQ(Child<QUndoStack>("Undo_Stack")->count(), 2);
}

// Leaving the editor ends a step. Three visits to cells give three steps, although the last two
// are in the same cell, while keys typed during one visit merge.
TEST_F(Main_Form_Keeping_Test, EachCellTypedInIsAStepOfItsOwn)
{
    Start_Project();
    const std::string start = Project_Bytes();
    QLineEdit *editor = Type_In_Cell(1, 1, "11");
    ASSERT_NE(editor, nullptr);
    Leave_Editor();
    // The state with 11 in the first cell and the third still 7, to which undoing both later edits
    // must lead.
    const std::string first = Project_Bytes();
    editor = Type_In_Cell(1, 3, "33");
    ASSERT_NE(editor, nullptr);
    Leave_Editor();
    editor = Type_In_Cell(1, 3, "4"); // the same cell again, a new burst
    ASSERT_NE(editor, nullptr);
    Leave_Editor();
    EXPECT_EQ(Child<QUndoStack>("Undo_Stack")->count(), 3);
    // The first undo takes back the 4 and the second the 33, both in the third cell.
    Action("Undo_Act")->trigger();
    Action("Undo_Act")->trigger();
    EXPECT_EQ(Project_Bytes(), first);
    Action("Undo_Act")->trigger();
    EXPECT_EQ(Project_Bytes(), start);
    // The panel shows the statistics as they were.
    EXPECT_EQ(Child<QLineEdit>("Max_Depth_Edit")->text(), "7");
    // All of 5, 6 and 7 lie within 6 plus or minus 1 again, so three readings pass.
    EXPECT_EQ(Child<QLineEdit>("Pass_Points_Num_Edit")->text(), "3");
}

// A save in the middle of typing must close the step. If the next digit merged into the step from
// before the save, one undo would jump past the state the file holds and no undo would lead back
// to it.
TEST_F(Main_Form_Keeping_Test, TypingOnAfterASaveIsANewStep)
{
    Start_Project();
    // The editor is deliberately not left, so that the save comes while the edit is still under
    // way.
    QLineEdit *editor = Type_In_Cell(1, 1, "1");
    ASSERT_NE(editor, nullptr);
    Dialogs.Save_Names.push_back(Path(QStringLiteral("mid.prj")));
    Action("Save_Act")->trigger();
    QTest::keyClicks(editor, "2");
    EXPECT_TRUE(Form->isWindowModified());
    // One step for the 1 typed before the save and one for the 2 typed after it.
    EXPECT_EQ(Child<QUndoStack>("Undo_Stack")->count(), 2);
    Action("Undo_Act")->trigger();
    EXPECT_FALSE(Form->isWindowModified());
    // A single undo leads exactly to the contents of the saved file, which is why the window
    // counts as unmodified.
    EXPECT_EQ(Project_Bytes(), Read_Bytes(Path(QStringLiteral("mid.prj"))));
}

TEST_F(Main_Form_Keeping_Test, CancelledOrUnchangedProjectInformationIsNoStep)
{
    // The text is changed before Cancel is pressed, so this shows that the dialog's contents are
    // dropped and not merely that nothing was entered.
    Edit_Project_Info([](TProject_Info_Frm &dialog) {
        dialog.Agent_Edit->setText(QStringLiteral("x"));
        dialog.Cancel_Btn->click();
    });
    // OK without any edit: confirming equal information must not add a step that undoes nothing.
    Edit_Project_Info([](TProject_Info_Frm &dialog) { dialog.Ok_Btn->click(); });
    EXPECT_EQ(Child<QUndoStack>("Undo_Stack")->count(), 0);
    EXPECT_FALSE(Form->isWindowModified());
}

// ---- Title and modified state ----

TEST_F(Main_Form_Keeping_Test, TitleShowsTheFileAndTheMarkerFollowsTheSavedState)
{
    // [*] is Qt's place for the modified mark. windowTitle() returns it as set, so the text here
    // is the same in both states, and isWindowModified() tells them apart.
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("新工程[*] - TK360-R 非金属板厚度测试仪"));
    Make_Modified();
    const QString path = Path(QStringLiteral("site.prj"));
    Dialogs.Save_Names.push_back(path);
    Action("Save_Act")->trigger();
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("site.prj[*] - TK360-R 非金属板厚度测试仪"));
    EXPECT_EQ(Form->windowFilePath(), path);
    EXPECT_FALSE(Form->isWindowModified());
    // The message shows the path with the platform's own separators, so the expected text is built
    // the same way.
    EXPECT_EQ(Form->statusBar()->currentMessage(), QStringLiteral("工程已保存到 %1").arg(QDir::toNativeSeparators(path)));

    Action("Create_Component_Act")->trigger();
    EXPECT_TRUE(Form->isWindowModified());
    Action("Undo_Act")->trigger();
    EXPECT_FALSE(Form->isWindowModified()); // undone back to what the file holds
    Action("Undo_Act")->trigger();
    EXPECT_TRUE(Form->isWindowModified()); // before the save: not what the file holds
}

TEST_F(Main_Form_Keeping_Test, FailedSaveKeepsTheProjectModified)
{
    Make_Modified();
    // The folder named missing is never made, so the file cannot be created there.
    Dialogs.Save_Names.push_back(Path(QStringLiteral("missing/site.prj")));
    Action("Save_Act")->trigger();
    EXPECT_TRUE(Form->isWindowModified());
    // A failed save must not give the project the file's name, or the next save would go to that
    // place without asking.
    EXPECT_TRUE(Form->Session().File_Name().isEmpty());
    EXPECT_EQ(Message_Texts().size(), 1u);
}

// Starts records the place at which each file dialog opens, in the order of the calls, including
// dialogs that are cancelled. Here it is the opened file, then the saved one, then the folder.
TEST_F(Main_Form_Keeping_Test, SaveAsDialogStartsAtTheFileLastOpenedOrSaved)
{
    const QString opened = Write_Project("opened.prj", "c", {{1}});
    Form->Open_Project_File(opened);
    Dialogs.Save_Names.push_back(Path(QStringLiteral("saved.prj")));
    Action("Save_As_Act")->trigger();
    // The one queued name was used up by the call before, so this dialog gets no answer and counts
    // as cancelled; its start is recorded all the same.
    Action("Save_As_Act")->trigger(); // cancelled
    Dialogs.Open_Names.clear();
    Action("Open_Act")->trigger(); // cancelled
    ASSERT_EQ(Dialogs.Starts.size(), 3u);
    EXPECT_EQ(Dialogs.Starts[0], opened);
    EXPECT_EQ(Dialogs.Starts[1], Path(QStringLiteral("saved.prj")));
    EXPECT_EQ(Dialogs.Starts[2], Scratch.path()); // the open dialog starts in the file's folder
}

// ---- Save and Save As ----

// 保存 (Ctrl+S) writes to the project's own file at once; a project without a file, and
// 另存为… (Ctrl+Shift+S) always, ask for the name.
struct Save_Case {
    // Name follows the same rules as in the other tables, as it ends up in the test's name.
    const char *Name;
    const char *Start; // "new": never saved, "opened": opened from a file, "saved": saved once
    bool Save_As;      // Ctrl+Shift+S instead of Ctrl+S
};

// Lets messages show the case by its name.
void PrintTo(const Save_Case &c, std::ostream *out)
{
    *out << c.Name;
}

class Main_Form_Save_Test : public Main_Form_Keeping_Test, public testing::WithParamInterface<Save_Case> {};

// One test for both commands: whether a dialog is due follows from the case, and the target from
// that. With save_opened no dialog is due, own.prj is written and chosen.prj must not appear. With
// save_as_opened the dialog starts at own.prj, chosen.prj is written and own.prj keeps its old
// bytes.
TEST_P(Main_Form_Save_Test, SaveWritesToTheProjectsFileAndSaveAsAsks)
{
    const Save_Case &c = GetParam();
    const QString start = QString::fromLatin1(c.Start);
    QString own;
    if (start == "opened") {
        own = Write_Project("own.prj", "own", {{1, 2}});
        ASSERT_TRUE(Form->Open_Project_File(own));
    } else if (start == "saved") {
        // The first save of a project without a file asks for a name, which gives the project its
        // own file before the command under test.
        own = Path(QStringLiteral("own.prj"));
        Dialogs.Save_Names.push_back(own);
        Action("Save_Act")->trigger();
        ASSERT_EQ(Form->Session().File_Name(), own);
    }
    // Taken before the change, to show later that Save As did not touch this file.
    const std::string own_bytes = own.isEmpty() ? std::string() : Read_Bytes(own);
    Make_Modified();
    // Forgets the dialog of the preparing save, so that only the command under test is counted.
    Dialogs.Starts.clear();
    Dialogs.Save_Names.clear();
    const QString chosen = Path(QStringLiteral("chosen.prj"));
    // Queued even when no dialog is expected: a dialog shown by mistake would then get an answer
    // and write chosen.prj, which the last check notices.
    Dialogs.Save_Names.push_back(chosen);
    // A project with a file suggests that file; one without starts in the folder used last.
    const QString dialog_start = own.isEmpty() ? Last_Folder() : own;

    Form->activateWindow();
    // Keyboard shortcuts take effect in the active window, so the key must not be sent before the
    // window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_S, c.Save_As ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);

    // A dialog is due for Save As in any state and for a plain save when there is no file yet.
    const bool asks = c.Save_As || own.isEmpty();
    const QString target = asks ? chosen : own;
    ASSERT_EQ(Dialogs.Starts.size(), asks ? 1u : 0u);
    if (asks) {
        EXPECT_EQ(Dialogs.Starts[0], dialog_start);
    }
    EXPECT_TRUE(Dialogs.Questions.empty()); // no overwrite question, for the own file neither
    EXPECT_EQ(Read_Bytes(target), Project_Bytes());
    EXPECT_EQ(Form->Session().File_Name(), target);
    EXPECT_FALSE(Form->isWindowModified());
    EXPECT_EQ(Form->statusBar()->currentMessage(),
              QStringLiteral("工程已保存到 %1").arg(QDir::toNativeSeparators(target)));
    if (asks && !own.isEmpty()) {
        EXPECT_EQ(Read_Bytes(own), own_bytes); // Save As leaves the file it came from alone
    }
    // The chosen file exists exactly when the dialog was due.
    EXPECT_EQ(QFileInfo::exists(chosen), asks);
}

// Covers both commands from each of the three starting states.
const Save_Case Save_Cases[] = {
    {"save_never_saved", "new", false},     {"save_opened", "opened", false}, {"save_saved", "saved", false},
    {"save_as_never_saved", "new", true},   {"save_as_opened", "opened", true}, {"save_as_saved", "saved", true},
};

INSTANTIATE_TEST_SUITE_P(Commands, Main_Form_Save_Test, testing::ValuesIn(Save_Cases),
                         [](const testing::TestParamInfo<Save_Case> &info) { return std::string(info.param.Name); });

// The project's file can no longer be written (its folder is gone): 保存 says so and the project
// stays modified; 另存为… still saves it elsewhere.
TEST_F(Main_Form_Keeping_Test, SaveToAFileThatCannotBeWrittenFailsAndSaveAsStillSaves)
{
    // The folder must exist while the project is written and opened; it is removed only after the
    // change below.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("gone"))));
    const QString own = Write_Project("gone/own.prj", "own", {{1}});
    ASSERT_TRUE(Form->Open_Project_File(own));
    Make_Modified();
    // From here on the project still knows its file, but nothing can be written at that path.
    ASSERT_TRUE(QDir(Path(QStringLiteral("gone"))).removeRecursively());
    Action("Save_Act")->trigger();
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("工程文件[%1]导出失败！").arg(QDir::toNativeSeparators(own))});
    // The failed save does not turn into a Save As by itself; the user is told and decides.
    EXPECT_TRUE(Dialogs.Starts.empty());
    EXPECT_TRUE(Form->isWindowModified());
    // The project keeps its file name after the failure, so it is still the same project in the
    // title and for later saves.
    EXPECT_EQ(Form->Session().File_Name(), own);

    // The name is given without an extension; the window adds .prj, as the checks after the
    // command show.
    const QString elsewhere = Path(QStringLiteral("elsewhere"));
    Dialogs.Save_Names.push_back(elsewhere);
    Action("Save_As_Act")->trigger();
    EXPECT_EQ(Read_Bytes(elsewhere + QStringLiteral(".prj")), Project_Bytes());
    EXPECT_EQ(Form->Session().File_Name(), elsewhere + QStringLiteral(".prj"));
    EXPECT_FALSE(Form->isWindowModified());
}

// The question before a project is left saves a project that has a file into it, without a dialog.
TEST_F(Main_Form_Keeping_Test, SavingBeforeNewWritesTheProjectsOwnFile)
{
    const QString own = Write_Project("own.prj", "own", {{1}});
    ASSERT_TRUE(Form->Open_Project_File(own));
    Make_Modified();
    // Taken now, because after New the window no longer holds this project to compare with.
    const std::string modified = Project_Bytes();
    Dialogs.Choice_Answers.push_back(QStringLiteral("保存"));
    Action("New_Act")->trigger();
    // No file dialog was opened: the project already has a file to be saved into.
    EXPECT_TRUE(Dialogs.Starts.empty());
    EXPECT_EQ(Read_Bytes(own), modified);
    EXPECT_EQ(Form->Session().Project().Element_Count(), 0u);
}

// ---- The status bar ----

// What the status bar says about one project goes when another is opened (or appended) or a new
// one made.
TEST_F(Main_Form_Keeping_Test, StatusMessagesAboutAProjectGoWithIt)
{
    // Has a component of its own, so that opening and appending really bring something in.
    const QString other = Write_Project("other.prj", "other", {{3}});
    // Each entry is one way to leave or change the project. The lambdas queue just the answers
    // their command needs; the project has been saved by then, so none of them meets the question
    // about saving.
    const std::vector<std::pair<const char *, std::function<void()>>> leaving = {
        {"new", [&] { Action("New_Act")->trigger(); }},
        {"open", [&] {
             Dialogs.Open_Names.push_back(other);
             Dialogs.Choice_Answers.push_back(QStringLiteral("替换"));
             Action("Open_Act")->trigger();
         }},
        {"append", [&] {
             Dialogs.Open_Names.push_back(other);
             Dialogs.Choice_Answers.push_back(QStringLiteral("追加"));
             Action("Open_Act")->trigger();
         }},
        {"recent", [&] {
             // The project has a component at this point, so the recent entry leads to the same
             // append or replace question as Open does.
             Dialogs.Choice_Answers.push_back(QStringLiteral("替换"));
             Child<QMenu>("Recent_Menu")->actions().front()->trigger();
         }},
    };
    const QString site = Path(QStringLiteral("site.prj"));
    for (const auto &[name, leave] : leaving) {
        SCOPED_TRACE(name);
        // Gives the project a component in each round, also after New has emptied it, so that
        // opening has something to ask about.
        Action("Create_Component_Act")->trigger();
        Dialogs.Save_Names.push_back(site);
        // From the second round on site.prj is there from the round before, and the save dialog's
        // overwrite question needs an answer.
        if (QFileInfo::exists(site))
            Dialogs.Answers.push_back(true); // replacing it
        Action("Save_As_Act")->trigger();
        // Makes sure there was a message to clear; without it the check after leaving would hold
        // for an empty status bar too.
        ASSERT_TRUE(Form->statusBar()->currentMessage().startsWith(QStringLiteral("工程已保存到 ")));
        leave();
        EXPECT_EQ(Form->statusBar()->currentMessage(), QString());
    }
}

// ---- The question before discarding changes ----

struct Question_Case {
    const char *Name;
    const char *Command; // "new", "exit", "close", "open"
    const char *Answer;  // button clicked on "工程已修改，是否保存？"
    const char *Save_As; // file chosen in the save dialog under 保存; null: cancelled, "missing/": fails
    // True when the command must finish and the project is left. False when the window must stay
    // open with the changes in it, which includes a save that fails or whose dialog is cancelled.
    bool Goes_On;
};

void PrintTo(const Question_Case &c, std::ostream *out)
{
    *out << c.Name;
}

class Main_Form_Question_Test : public Main_Form_Keeping_Test, public testing::WithParamInterface<Question_Case> {
};

// Runs one command on a modified project with one answer. If the command stops, the project must
// be unchanged and still modified; if it goes on, the changes were saved to the chosen file or
// given up on request.
TEST_P(Main_Form_Question_Test, CommandGoesOnOnlyWhenNothingUnsavedIsLost)
{
    const Question_Case &c = GetParam();
    const QString command = QString::fromLatin1(c.Command);
    const QString other = Write_Project("other.prj", "other", {{4, 4}});
    Start_Project();
    Make_Modified();
    // The state that must be in the saved file afterwards or, when the command stops, still in the
    // window.
    const std::string modified = Project_Bytes();
    // Open has two questions here, append or replace first and saving second, and the answers are
    // used in the order in which they are queued.
    if (command == "open") {
        Dialogs.Open_Names.push_back(other);
        Dialogs.Choice_Answers.push_back(QStringLiteral("替换"));
    }
    // An empty answer stands for the box being closed without a button.
    Dialogs.Choice_Answers.push_back(QString::fromUtf8(c.Answer));
    // Without a name in the case nothing is queued for the save dialog, which then counts as
    // cancelled.
    const QString saved = c.Save_As ? Path(QString::fromLatin1(c.Save_As)) : QString();
    if (c.Save_As)
        Dialogs.Save_Names.push_back(saved);

    if (command == "new")
        Action("New_Act")->trigger();
    else if (command == "exit")
        Action("Exit_Act")->trigger();
    else if (command == "close")
        Form->close();
    else
        Action("Open_Act")->trigger();

    ASSERT_FALSE(Dialogs.Choices.empty());
    // The last question asked, because Open asks about appending before it.
    const auto &asked = Dialogs.Choices.back();
    EXPECT_EQ(asked.Text, QStringLiteral("工程已修改，是否保存？"));
    EXPECT_EQ(asked.Buttons, QStringList({"保存", "不保存", "取消"}));
    // Looks at the disk too: for missing/kept.prj the answer is 保存 but no file comes into being,
    // so the window is expected to stay modified.
    const bool saved_now = c.Save_As && QString::fromUtf8(c.Answer) == "保存" && QFileInfo::exists(saved);
    if (saved_now) {
        // The file holds the project as it was before the command, not the empty or newly opened
        // one.
        EXPECT_EQ(Read_Bytes(saved), modified);
    }
    // The project must be complete and the window visible; the modified state may be gone only if
    // the save really happened.
    if (!c.Goes_On) {
        EXPECT_TRUE(Form->isVisible());
        EXPECT_EQ(Project_Bytes(), modified);
        EXPECT_EQ(Form->isWindowModified(), !saved_now);
        return;
    }
    if (command == "new") {
        EXPECT_EQ(Form->Session().Project().Element_Count(), 0u);
    } else if (command == "open") {
        // Replaced and not appended: the window's project equals the other file byte for byte.
        EXPECT_EQ(Project_Bytes(), Read_Bytes(other));
    } else {
        // Exit and close both end with the window hidden; there is no new project to look at.
        EXPECT_FALSE(Form->isVisible());
    }
    if (command == "new" || command == "open") {
        EXPECT_FALSE(Form->isWindowModified());
    }
}

// Each command is tried with a save that works, a save that fails, changes given up, and the
// question cancelled. New also covers a cancelled save dialog and a closed question box.
const Question_Case Question_Cases[] = {
    {"new_save", "new", "保存", "kept.prj", true},
    {"new_save_fails", "new", "保存", "missing/kept.prj", false},
    {"new_save_cancelled", "new", "保存", nullptr, false},
    {"new_dont_save", "new", "不保存", nullptr, true},
    {"new_cancel", "new", "取消", nullptr, false},
    {"new_box_closed", "new", "", nullptr, false},
    {"exit_save", "exit", "保存", "kept.prj", true},
    {"exit_save_fails", "exit", "保存", "missing/kept.prj", false},
    {"exit_dont_save", "exit", "不保存", nullptr, true},
    {"exit_cancel", "exit", "取消", nullptr, false},
    {"close_save", "close", "保存", "kept.prj", true},
    {"close_save_fails", "close", "保存", "missing/kept.prj", false},
    {"close_dont_save", "close", "不保存", nullptr, true},
    {"close_cancel", "close", "取消", nullptr, false},
    {"open_save", "open", "保存", "kept.prj", true},
    {"open_save_fails", "open", "保存", "missing/kept.prj", false},
    {"open_dont_save", "open", "不保存", nullptr, true},
    {"open_cancel", "open", "取消", nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Commands, Main_Form_Question_Test, testing::ValuesIn(Question_Cases),
                         [](const testing::TestParamInfo<Question_Case> &info) {
                             return std::string(info.param.Name);
                         });

TEST_F(Main_Form_Keeping_Test, UnmodifiedProjectIsLeftWithoutAQuestion)
{
    // There are components in the project but no changes, so the question must depend on the
    // modified state and not on whether the project is empty.
    Start_Project();
    Action("New_Act")->trigger();
    EXPECT_EQ(Form->Session().Project().Element_Count(), 0u);
    EXPECT_EQ(Form->Session().Project().Report_Serial.str(), "R-1"); // New keeps the project information
    Form->close();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Dialogs.Choices.empty());
}

TEST_F(Main_Form_Keeping_Test, OpenWithComponentsAppendsReplacesOrCancels)
{
    // Three components are open and the file has one: appending gives 3 + 1 = 4, replacing gives
    // 1, and the other answers leave 3. Agent tells whose project information is in force
    // afterwards.
    struct Case {
        const char *Answer;
        unsigned Components;
        const char *Agent;
        bool Modified;
    };
    const Case cases[] = {
        {"追加", 4, "file", true},  // the file's texts, its components after those there
        {"替换", 1, "file", false}, // the file alone, as the open file
        {"取消", 3, "mine", false},
        {"", 3, "mine", false}, // the box closed
    };
    const QString file = Write_Project("file.prj", "file", {{9}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Answer);
        // A new window for each answer, so that no undo step, file name or modified state is left
        // over from the round before. It needs the scripted dialogs again, as they were set on the
        // old window.
        Form = std::make_unique<TMain_Form>();
        Form->Set_Dialogs(&Dialogs);
        Dialogs.Choices.clear();
        for (int i = 0; i < 3; ++i)
            Staged.Add_Element();
        Staged.Agent = "mine";
        Show_Added();
        Dialogs.Open_Names.push_back(file);
        Dialogs.Choice_Answers.push_back(QString::fromUtf8(c.Answer));
        Action("Open_Act")->trigger();
        ASSERT_EQ(Dialogs.Choices.size(), 1u); // unmodified: no question about saving
        EXPECT_EQ(Dialogs.Choices[0].Buttons, QStringList({"追加", "替换", "取消"}));
        EXPECT_EQ(Form->Session().Project().Element_Count(), c.Components);
        EXPECT_EQ(Form->Session().Project().Agent.str(), c.Agent);
        // Only appending leaves something unsaved: the mixture of both projects is in no file,
        // while a replaced project equals its file.
        EXPECT_EQ(Form->isWindowModified(), c.Modified);
    }
}

// With no components to keep, there is nothing to append to, so the file simply becomes the open
// project. That is a fresh start and not an undo step, unlike an appending Open.
TEST_F(Main_Form_Keeping_Test, OpenIntoAnEmptyProjectAsksNothingAndBecomesTheFile)
{
    const QString file = Write_Project("file.prj", "file", {{9}, {8}});
    EXPECT_TRUE(Form->Open_Project_File(file));
    EXPECT_TRUE(Dialogs.Choices.empty());
    // Saving what was opened gives the same bytes, so reading the file lost nothing.
    EXPECT_EQ(Project_Bytes(), Read_Bytes(file));
    EXPECT_EQ(Form->Session().File_Name(), file);
    EXPECT_FALSE(Form->isWindowModified());
    EXPECT_EQ(Child<QUndoStack>("Undo_Stack")->count(), 0);
}

// Blocks of the file beyond the instrument's format, read or not, go with the project into a
// save and into the recovery copy.
TEST_F(Main_Form_Keeping_Test, FileExtensionBlockIsKeptBySaveAndRecoveryCopy)
{
    // Location and Tester have no place in the instrument's format, so saving them puts the
    // extension block into the file.
    Depth_Project with_fields;
    with_fields.Add_Element()->Location = "3号楼 5层";
    with_fields.Details.Tester = "张三";
    const QString good = Path(QStringLiteral("good.prj"));
    ASSERT_TRUE(with_fields.Save_To_File(QFile::encodeName(good).toStdString()));
    std::string damaged_bytes = Read_Bytes(good);
    // Flips one bit in the last byte, which leaves the length as it was and the rest of the file
    // intact.
    damaged_bytes[damaged_bytes.size() - 1] ^= 1; // the checksum
    const QString damaged = Path(QStringLiteral("damaged.prj"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged_bytes.data(), static_cast<qint64>(damaged_bytes.size()));
    }
    // A short delay, so that both rounds get their copy quickly.
    Child<Recovery_Copy>("Recovery")->Set_Delay(20);
    for (const QString &file : {good, damaged}) {
        // An empty, unmodified project takes the place of the last round's, so that opening the
        // next file asks nothing.
        Form->Session().Take_Project(Depth_Project());
        ASSERT_TRUE(Form->Open_Project_File(file));
        const QString saved = Path(QStringLiteral("saved-") + QFileInfo(file).fileName());
        Dialogs.Save_Names.push_back(saved);
        Action("Save_As_Act")->trigger();
        // Holds for the damaged file as well: its block could not be read, yet it is written back
        // with the same bytes and not dropped or repaired.
        EXPECT_EQ(Read_Bytes(saved), Read_Bytes(file));

        // Made anew in each round, so that it counts only the copy that follows this round's
        // change.
        QSignalSpy written(Child<Recovery_Copy>("Recovery"), &Recovery_Copy::Copy_Written);
        Make_Modified();
        ASSERT_TRUE(written.wait(10000));
        const std::string copy = Read_Bytes(Child<Recovery_Copy>("Recovery")->Copy_File());
        // The copy equals the project as it is after the change, not the file it was opened from.
        EXPECT_EQ(copy, Project_Bytes());
        // The tester's name is still found in the copy of the damaged file, so its block was
        // carried along unread.
        EXPECT_NE(copy.find("张三"), std::string::npos) << file.toStdString();
    }
}

// ---- Recent files and window settings ----

TEST_F(Main_Form_Keeping_Test, NothingIsStoredBeforeThereIsSomethingToStore)
{
    // A change and its undo go through the window without giving it anything worth keeping for the
    // next start.
    Action("Create_Component_Act")->trigger();
    Action("Undo_Act")->trigger();
    EXPECT_FALSE(QFileInfo::exists(Settings_File()));
    EXPECT_EQ(Settings_File(), Scratch.filePath(QStringLiteral("config/%1/Config.ini")
                                                    .arg(QCoreApplication::applicationName())));
    // Opening a file puts it among the recent projects, and that is what first creates the
    // settings file.
    Form->Open_Project_File(Write_Project("a.prj", "", {}));
    EXPECT_TRUE(QFileInfo::exists(Settings_File()));
}

// Ten files are opened and then one of them again. The list must hold eight, newest first, with no
// file in it twice.
TEST_F(Main_Form_Keeping_Test, RecentFilesNewestFirstAtMostEight)
{
    QStringList opened;
    for (int i = 0; i < 10; ++i) {
        // Prepending keeps the newest first: after the loop opened[0] is p9.prj and opened[5] is
        // p4.prj. The files have no components, so opening one after the other asks nothing.
        opened.prepend(Write_Project(QStringLiteral("p%1.prj").arg(i), "", {}));
        Form->Open_Project_File(opened.front());
    }
    Form->Open_Project_File(opened[5]); // opened again: to the front, once
    // The eight newest are p9 to p2. Moving p4 to the front gives p4, p9, p8, p7, p6, p5, p3, p2,
    // still eight.
    QStringList expected = opened.mid(0, 8);
    expected.removeAll(opened[5]);
    expected.prepend(opened[5]);
    EXPECT_EQ(Recent_Projects(), expected);
    const QList<QAction *> entries = Child<QMenu>("Recent_Menu")->actions();
    ASSERT_EQ(entries.size(), 8);
    // The entry shows a number and the leaf name; the & makes the digit its access key.
    EXPECT_EQ(entries[0]->text(), QStringLiteral("&1 p4.prj"));
    // The entry's data holds the full path, by which files of the same name in different folders
    // stay apart.
    EXPECT_EQ(entries[1]->data().toString(), opened[0]);

    // A new window reads the list; choosing an entry opens that file.
    Form = std::make_unique<TMain_Form>();
    // The entry chosen below is the third, p8.prj, which opening then moves to the front of the
    // list.
    Form->Set_Dialogs(&Dialogs);
    Child<QMenu>("Recent_Menu")->actions()[2]->trigger();
    EXPECT_EQ(Form->Session().File_Name(), expected[2]);
    EXPECT_EQ(Recent_Projects().front(), expected[2]);
}

TEST_F(Main_Form_Keeping_Test, RecentFileThatIsGoneIsRemovedWithAMessage)
{
    const QString gone = Write_Project("gone.prj", "", {});
    const QString kept = Write_Project("kept.prj", "", {});
    Form->Open_Project_File(gone);
    Form->Open_Project_File(kept);
    // Removed after both files were opened, so that the list still names it. The file opened last
    // is entry 0, which makes this one entry 1.
    QFile::remove(gone);
    Child<QMenu>("Recent_Menu")->actions()[1]->trigger();
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("工程文件[%1]已不存在，已从最近打开的工程中移除。")
                                                        .arg(QDir::toNativeSeparators(gone))});
    EXPECT_EQ(Message_Failures(), std::vector<bool>{true});
    // Only the missing file's entry is dropped, and the project that was open stays open.
    EXPECT_EQ(Recent_Projects(), QStringList{kept});
    EXPECT_EQ(Child<QMenu>("Recent_Menu")->actions().size(), 1);
    EXPECT_EQ(Form->Session().File_Name(), kept);
}

// A folder now stands where the file was: it is not taken for an empty file.
TEST_F(Main_Form_Keeping_Test, RecentFileThatIsNowAFolderSaysSoAndChangesNothing)
{
    const QString moved = Write_Project("moved.prj", "", {});
    const QString kept = Write_Project("kept.prj", "Kept", {{1, 2}});
    Form->Open_Project_File(moved);
    Form->Open_Project_File(kept);
    // The path stays in the recent list while a folder takes the file's place, so a check for mere
    // existence would find something there.
    ASSERT_TRUE(QFile::remove(moved));
    ASSERT_TRUE(QDir().mkdir(moved));
    // Leaves only the messages of the next command to compare.
    Dialogs.Messages.clear();
    Child<QMenu>("Recent_Menu")->actions()[1]->trigger();
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("工程文件[%1]导入失败！\n这不是文件，而是文件夹。")
                                                        .arg(QDir::toNativeSeparators(moved))});
    EXPECT_EQ(Message_Failures(), std::vector<bool>{true});
    // The failed opening must leave the open project alone: its file, its texts and its component
    // are checked in turn.
    EXPECT_EQ(Form->Session().File_Name(), kept);
    EXPECT_EQ(Form->Session().Project().Agent.str(), "Kept");
    EXPECT_EQ(Form->Session().Project().Element_Count(), 1u);
}

TEST_F(Main_Form_Keeping_Test, WindowGeometryAndSplittersComeBackAndLastFolderIsKept)
{
    // A window that is maximized would not show the size set next, so it is brought to its normal
    // state first.
    Form->showNormal();
    Form->setGeometry(40, 50, 900, 700);
    Child<QSplitter>("Left_Splitter")->setSizes({300, 560});
    // Read back and not taken from the line above, because the splitter fits the requested sizes
    // to the room it has.
    const QList<int> left = Child<QSplitter>("Left_Splitter")->sizes();
    Form->Open_Project_File(Write_Project("a.prj", "", {}));
    Form->close();

    // A second window stands for the next start of the program: it must take its geometry and
    // splitters from what the first one stored.
    Form = std::make_unique<TMain_Form>();
    Form->Set_Dialogs(&Dialogs);
    EXPECT_FALSE(Form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Form->size(), QSize(900, 700));
    Form->show();
    // The splitter's sizes are settled once the window is laid out and shown, so they are compared
    // after that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    EXPECT_EQ(Child<QSplitter>("Left_Splitter")->sizes(), left);
    Action("Open_Act")->trigger();
    // The folder of a.prj, the file opened in the first window.
    EXPECT_EQ(Dialogs.Starts.back(), Scratch.path());
}

// ---- Shortcuts ----

TEST_F(Main_Form_Keeping_Test, CommandsHaveTheirStandardShortcuts)
{
    // Each listed key must be among the command's shortcuts; a command may have more. Redo is
    // expected under two keys.
    const std::vector<std::pair<QAction *, QList<QKeySequence>>> expected = {
        {Action("New_Act"), {QKeySequence(Qt::CTRL | Qt::Key_N)}},
        {Action("Open_Act"), {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {Action("Save_Act"), {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {Action("Save_As_Act"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
        {Action("Print_Act"), {QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {Action("Exit_Act"), {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {Action("Undo_Act"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
        {Action("Redo_Act"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}},
    };
    for (const auto &[action, keys] : expected)
        for (const QKeySequence &key : keys)
            EXPECT_TRUE(action->shortcuts().contains(key)) << action->objectName().toStdString() << " "
                                                           << key.toString().toStdString();
    // These commands must have no key at all, so that a project is not changed, nor a download
    // begun, by a stray shortcut.
    for (QAction *action : {Action("Import_Data_Act"), Action("Create_Component_Act"), Action("Remove_Component_Act")})
        EXPECT_TRUE(action->shortcuts().isEmpty()) << action->objectName().toStdString();
}

// Tries the shortcuts with real key presses, with the focus in the component list. The number of
// components follows the history: 1 after the command, 0 after undo, 1 after Ctrl+Y, 0 after undo,
// and 1 after Ctrl+Shift+Z.
TEST_F(Main_Form_Keeping_Test, KeysUndoRedoAndSave)
{
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Child<QTreeView>("Element_List")->setFocus();
    Action("Create_Component_Act")->trigger();
    QTest::keyClick(Child<QTreeView>("Element_List"), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form->Session().Project().Element_Count(), 0u);
    QTest::keyClick(Child<QTreeView>("Element_List"), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Form->Session().Project().Element_Count(), 1u);
    QTest::keyClick(Child<QTreeView>("Element_List"), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(Child<QTreeView>("Element_List"), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Form->Session().Project().Element_Count(), 1u);
    Dialogs.Save_Names.push_back(Path(QStringLiteral("keys.prj")));
    QTest::keyClick(Child<QTreeView>("Element_List"), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("keys.prj"))));
    // The project has just been saved, so this closes the window without a question.
    QTest::keyClick(Child<QTreeView>("Element_List"), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Form->isVisible());
}

// ---- Undo and redo keys wherever the focus is ----

struct Focus_Case {
    // Name ends up in the test's name and is unique in its table. Change must leave exactly one
    // step and keep the focus in the widget it returns; a null result ends the test.
    const char *Name;
    // Makes one change with the focus in the place and returns the widget that has the focus.
    std::function<QWidget *(Main_Form_Keeping_Test &)> Change;
};

void PrintTo(const Focus_Case &c, std::ostream *out)
{
    *out << c.Name;
}

// Saving through the window's command between the key presses also shows that the file gets what
// undo and redo left, not text still standing in an edit.
class Main_Form_History_Key_Test : public Main_Form_Keeping_Test, public testing::WithParamInterface<Focus_Case> {
protected:
    // The bytes the window's own 保存 writes now.
    std::string Saved_Bytes()
    {
        // The name is used only the first time, when the project has no file yet; later saves go
        // to that same file without a dialog. That is why the file is read back by the session's
        // name and not by this one.
        Dialogs.Save_Names.push_back(Path(QStringLiteral("saved-%1.prj").arg(++Saves)));
        Action("Save_Act")->trigger();
        EXPECT_FALSE(Form->isWindowModified());
        return Read_Bytes(Form->Session().File_Name());
    }
    static void Press(int key, Qt::KeyboardModifiers modifiers)
    {
        // Asks for the focus at each press, because undo can close the grid's editor and pass the
        // focus on, which would leave a widget remembered earlier out of date.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    }
    int Saves = 0;
};

// A change made with a command, then one in the place: with the focus there, the keys take back
// and redo both, the first of which no widget's own undo knows of.
TEST_P(Main_Form_History_Key_Test, UndoAndRedoKeysActOnTheProjectsHistory)
{
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Start_Project();
    const std::string start = Project_Bytes();
    // The first step comes from a command, so an edit that used its own undo for the keys could
    // not take it back.
    Action("Create_Component_Act")->trigger();
    const std::string before = Project_Bytes();
    ASSERT_NE(before, start);
    QWidget *place = GetParam().Change(*this);
    ASSERT_NE(place, nullptr);
    // The keys go to the widget that has the focus, so the case proves something about its place
    // only if the focus is really there.
    ASSERT_EQ(QApplication::focusWidget(), place);
    const std::string after = Project_Bytes();
    ASSERT_NE(after, before);
    QUndoStack *history = Child<QUndoStack>("Undo_Stack");

    // Two undo presses lead from after through before to start, and the two redo keys lead back
    // the same way. The bytes are compared at each stop.
    Press(Qt::Key_Z, Qt::ControlModifier);
    // An edit of a reading under way ended first.
    EXPECT_EQ(Child<S_String_Grid>("Data_View_Grid")->Inplace_Editor(), nullptr);
    EXPECT_EQ(Saved_Bytes(), before);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Saved_Bytes(), start);
    // The stack is at its beginning, so the next press has nothing to act on.
    EXPECT_EQ(history->index(), 0);
    Press(Qt::Key_Z, Qt::ControlModifier); // nothing left to undo: nothing changes
    EXPECT_EQ(Saved_Bytes(), start);

    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Saved_Bytes(), before);
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Saved_Bytes(), after);
    // No widget recorded a step of its own.
    EXPECT_EQ(history->count(), 2);
    // What the window shows follows the project.
    ASSERT_GE(Selected_Row(), 0);
    // The panel must show the selected component as it is now and not the text that was typed
    // before the undo.
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), Name_Of(*Form->Session().Project().Get_Element(Selected_Row())));
}

// Replaces the value of the spin box with that name by 3 and returns the box, which keeps the
// focus.
QWidget *Type_Into_Spin(Main_Form_Keeping_Test &t, const char *name)
{
    auto *edit = t.Child<QSpinBox>(name);
    edit->setFocus();
    // Without selecting the old value, the digit would be added to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "3");
    return edit;
}

const Focus_Case Focus_Cases[] = {
    {"grid_editor_just_opened_by_enter",
     [](Main_Form_Keeping_Test &t) -> QWidget * {
         // The reading is finished with Return, after which the grid has an editor open again. The
         // focus is then in an edit in which nothing has been typed.
         QLineEdit *editor = t.Type_In_Cell(1, 1, "11");
         if (!editor)
             return nullptr;
         QTest::keyClick(editor, Qt::Key_Return);
         // Asked of the grid anew, as the editor that took the 11 need not be the one that is open
         // now.
         return t.Child<S_String_Grid>("Data_View_Grid")->Inplace_Editor();
     }},
    {"grid_editor_with_typed_text",
     [](Main_Form_Keeping_Test &t) -> QWidget * { return t.Type_In_Cell(1, 2, "42"); }},
    {"grid_editor_with_refused_text_after_a_reading",
     [](Main_Form_Keeping_Test &t) -> QWidget * {
         QLineEdit *editor = t.Type_In_Cell(1, 1, "11");
         if (!editor)
             return nullptr;
         QTest::keyClick(editor, Qt::Key_Return);
         // The 11 is the one change of this case. The test counts two steps in all, the command's
         // and this one, so the text typed here must add none.
         QTest::keyClicks(t.Child<S_String_Grid>("Data_View_Grid")->Inplace_Editor(), "9x");
         return t.Child<S_String_Grid>("Data_View_Grid")->Inplace_Editor();
     }},
    {"design_thickness", [](Main_Form_Keeping_Test &t) { return Type_Into_Spin(t, "Design_Depth_Edit"); }},
    {"positive_limit", [](Main_Form_Keeping_Test &t) { return Type_Into_Spin(t, "Positive_Limit_Edit"); }},
    {"negative_limit", [](Main_Form_Keeping_Test &t) { return Type_Into_Spin(t, "Negative_Limit_Edit"); }},
    {"component_name",
     [](Main_Form_Keeping_Test &t) -> QWidget * {
         auto *edit = t.Child<QLineEdit>("Element_Name_Edit");
         edit->setFocus();
         QTest::keyClick(edit, Qt::Key_End);
         QTest::keyClicks(edit, "xyz");
         return edit;
     }},
    {"check_date",
     [](Main_Form_Keeping_Test &t) -> QWidget * {
         auto *edit = t.Child<S_Date_Edit>("Date_Edit");
         edit->setFocus();
         // The arrow key steps the selected section, so the year is chosen to make the change a
         // definite one.
         edit->setSelectedSection(QDateTimeEdit::YearSection);
         QTest::keyClick(edit, Qt::Key_Up);
         return edit;
     }},
    {"component_list",
     [](Main_Form_Keeping_Test &t) -> QWidget * {
         auto *list = t.Child<QTreeView>("Element_List");
         list->setFocus();
         QTest::keyClick(list, Qt::Key_Insert);
         return list;
     }},
};

INSTANTIATE_TEST_SUITE_P(Places, Main_Form_History_Key_Test, testing::ValuesIn(Focus_Cases),
                         [](const testing::TestParamInfo<Focus_Case> &info) { return std::string(info.param.Name); });

// The context menus of the window's edits offer the project's undo and redo, not their own.
TEST_F(Main_Form_Keeping_Test, EditMenusOfferTheProjectsUndoAndRedo)
{
    // One line edit and one spin box, as the two kinds of edit bring up their menus in different
    // ways.
    for (const char *name : {"Element_Name_Edit", "Design_Depth_Edit"}) {
        SCOPED_TRACE(name);
        // Clears the last round's project first, so that each round begins with an unmodified one.
        Form->Session().Take_Project(Depth_Project());
        Start_Project();
        const std::string before = Project_Bytes();
        auto *edit = Child<QWidget>(name);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        // Typed at the end of the text, so the name A, for one, becomes A4.
        QTest::keyClicks(edit, "4");
        ASSERT_NE(Project_Bytes(), before);
        QStringList entries;
        bool undone = false;
        // A spin box's menu runs its own loop: it is read and answered once it is up.
        std::function<void()> use_menu = [&] {
            // Runs from a timer and looks for the open popup. While there is none it tries again
            // 10 ms later, since the moment the menu appears is not known. The locals it refers to
            // outlive it, because the test waits below until the menu has been used.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) {
                QTimer::singleShot(10, use_menu);
                return;
            }
            // The window's own commands are known by their object names. Entries without one are
            // noted by their text, so that Qt's own undo and redo would be recognised.
            for (QAction *entry : menu->actions())
                entries << (entry->objectName().isEmpty() ? entry->text() : entry->objectName());
            // The menu must hold the window's very action object; triggering it while the menu is
            // open stands for the user's click.
            if (menu->actions().contains(Action("Undo_Act"))) {
                Action("Undo_Act")->trigger();
                undone = true;
            }
            // Closing the menu ends its loop, so that the event sent below can return where the
            // menu blocks.
            menu->close();
        };
        // Queued before the event is sent, because sending it may not return until the menu is
        // closed.
        QTimer::singleShot(0, use_menu);
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit, &request);
        // For a menu that does not block, the event returns before the timer has run, so the test
        // waits until the entries were read and the popup is gone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !entries.isEmpty() && !QApplication::activePopupWidget(); }, 10000));
        EXPECT_TRUE(entries.contains(QStringLiteral("Undo_Act")));
        EXPECT_TRUE(entries.contains(QStringLiteral("Redo_Act")));
        // The edit's own entries, in the words Qt gives them, are gone.
        for (const char *own : {"&Undo", "&Redo"})
            for (const QString &entry : entries)
                EXPECT_FALSE(entry.startsWith(QCoreApplication::translate("QLineEdit", own))) << own;
        EXPECT_TRUE(undone);
        // The entry took back the typed text through the project's history.
        EXPECT_EQ(Project_Bytes(), before);
    }
}

// ---- Recovery copy ----

TEST_F(Main_Form_Keeping_Test, ModifiedProjectGetsARecoveryCopyThatASaveRemoves)
{
    // Writes a copy of a new, modified project with the short delay; a copy that failed or never
    // came ends the test here.
    ASSERT_TRUE(Modify_And_Wait_For_The_Copy());
    const QString copy = Child<Recovery_Copy>("Recovery")->Copy_File();
    EXPECT_EQ(QFileInfo(copy).path(), Scratch.filePath(QStringLiteral("data/%1/recovery")
                                                           .arg(QCoreApplication::applicationName())));
    // The copy is a complete project file with the project's present contents.
    EXPECT_EQ(Read_Bytes(copy), Project_Bytes());

    Dialogs.Save_Names.push_back(Path(QStringLiteral("saved.prj")));
    Action("Save_Act")->trigger();
    EXPECT_FALSE(QFileInfo::exists(copy));
    // The folder is empty, so whatever was kept beside the copy has gone with it.
    EXPECT_TRUE(QDir(Recovery_Copy::Folder()).isEmpty());
}

TEST_F(Main_Form_Keeping_Test, RecoveryCopyGoesWithNewAndExitAndWithAnUndoToTheSavedState)
{
    Child<Recovery_Copy>("Recovery")->Set_Delay(20);
    // The name stays the same through the rounds; that the file exists under it is checked again
    // in each one.
    const QString copy = Child<Recovery_Copy>("Recovery")->Copy_File();
    // The order counts: exit comes last because it closes the window. Undo and New both leave a
    // project without changes, so the next round starts from a saved state.
    const std::vector<std::pair<const char *, std::function<void()>>> ends = {
        {"undo", [&] { Action("Undo_Act")->trigger(); }},
        {"new", [&] {
             Dialogs.Choice_Answers.push_back(QStringLiteral("不保存"));
             Action("New_Act")->trigger();
         }},
        {"exit", [&] {
             Dialogs.Choice_Answers.push_back(QStringLiteral("不保存"));
             Action("Exit_Act")->trigger();
         }},
    };
    for (const auto &[name, end] : ends) {
        SCOPED_TRACE(name);
        // A new spy for each round, so that the wait is for this round's copy and not met by an
        // earlier signal.
        QSignalSpy written(Child<Recovery_Copy>("Recovery"), &Recovery_Copy::Copy_Written);
        Action("Create_Component_Act")->trigger();
        ASSERT_TRUE(written.wait(10000));
        // Shows that there was a copy to remove before the project is ended.
        ASSERT_TRUE(QFileInfo::exists(copy));
        end();
        EXPECT_FALSE(QFileInfo::exists(copy));
    }
}

// A user who changes something five times within the copy's delay, for several delays on end,
// still gets copies: the first unsaved change starts the copy's timer and later changes do not
// put it off. Typing into one field merges into one step; commands are a step each. The copy's
// delay is a second here, a fifth of the program's, so that the case takes seconds.
struct Steady_Case {
    // Begin runs once before the first change, for instance to set the focus; Change then makes
    // one change per second.
    const char *Name;
    std::function<void(Main_Form_Keeping_Test &)> Begin;
    std::function<void(Main_Form_Keeping_Test &, int)> Change; // the n-th change, from 0
};

void PrintTo(const Steady_Case &c, std::ostream *out)
{
    *out << c.Name;
}

// Uses the copy's default delay, unlike the other recovery tests, so each case takes about half a
// minute at most in normal running.
class Main_Form_Steady_Changes_Test : public Main_Form_Keeping_Test,
                                      public testing::WithParamInterface<Steady_Case> {};

TEST_P(Main_Form_Steady_Changes_Test, RecoveryCopiesFollowSteadyChanges)
{
    constexpr int Changes = 20;
    constexpr int Delay = 1000;
    constexpr int Change_Interval = Delay / 5;
    Start_Project();
    auto *recovery = Child<Recovery_Copy>("Recovery");
    recovery->Set_Delay(Delay);
    QSignalSpy written(recovery, &Recovery_Copy::Copy_Written);
    GetParam().Begin(*this);
    int made = 0;
    QTimer user;
    user.setInterval(Change_Interval);
    QObject::connect(&user, &QTimer::timeout, Form.get(), [&] {
        if (made < Changes)
            GetParam().Change(*this, made++);
    });
    GetParam().Change(*this, made++);
    user.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return made == Changes; }, 2 * Changes * Change_Interval));
    user.stop();
    // 19 intervals of changes with a copy at most a delay after the first unsaved one, and again
    // after each copy.
    EXPECT_GE(written.count(), Changes / (Delay / Change_Interval) - 1);
    for (const QList<QVariant> &signal : written)
        EXPECT_TRUE(signal.front().toBool());
    // The last change, too, reaches a copy.
    const std::string last = Project_Bytes();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Read_Bytes(recovery->Copy_File()) == last; }, 2 * Delay));
}

const Steady_Case Steady_Cases[] = {
    {"name_typed_in_one_burst",
     [](Main_Form_Keeping_Test &t) {
         QLineEdit *edit = t.Child<QLineEdit>("Element_Name_Edit");
         edit->setFocus();
         QTest::keyClick(edit, Qt::Key_End);
     },
     [](Main_Form_Keeping_Test &t, int n) {
         // n goes from 0 to 19, so the letters a to t are typed, a different name each second
         // although the undo stack may show a single step throughout.
         QTest::keyClick(t.Child<QLineEdit>("Element_Name_Edit"), static_cast<char>('a' + n));
     }},
    {"component_added_each_time", [](Main_Form_Keeping_Test &) {},
     [](Main_Form_Keeping_Test &t, int) { t.Action("Create_Component_Act")->trigger(); }},
};

INSTANTIATE_TEST_SUITE_P(Changes, Main_Form_Steady_Changes_Test, testing::ValuesIn(Steady_Cases),
                         [](const testing::TestParamInfo<Steady_Case> &info) { return std::string(info.param.Name); });

// Gives a process id that no running process has. The child ends at once with _exit, which runs
// none of the exit handlers it inherited from the test program.
pid_t Ended_Process_Id()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    // Collecting the child's status frees its id; until then the ended child would still count as
    // a process.
    waitpid(child, &status, 0);
    return child;
}

// Places a recovery copy of project as if left by a process that has ended.
QString Leave_Copy(const Depth_Project &project, const QString &original)
{
    // A copy is named after the process that wrote it, so an ended process makes it a leftover.
    const pid_t child = Ended_Process_Id();
    // No copy need have been written yet in this test, so the folder may not exist.
    QDir().mkpath(Recovery_Copy::Folder());
    const QString copy = Recovery_Copy::Folder() + QStringLiteral("/%1.prj").arg(child);
    EXPECT_TRUE(project.Save_To_File(QFile::encodeName(copy).toStdString()));
    // The file with the same number and the ending .name holds the path of the project's original
    // file in UTF-8. It is empty for a project that was never saved.
    QFile name(Recovery_Copy::Folder() + QStringLiteral("/%1.name").arg(child));
    EXPECT_TRUE(name.open(QIODevice::WriteOnly));
    name.write(original.toUtf8());
    return copy;
}

// Sets up two copies, one free and one locked, and takes the offer. The recovered project must
// behave as the lost one did: same contents, same file name, still unsaved.
TEST_F(Main_Form_Keeping_Test, LeftCopyIsRecoveredAsAModifiedProjectUnderItsOriginalName)
{
    Depth_Project left;
    left.Agent = "left";
    left.Add_Element()->Name = "L1";
    // Only a name: site.prj is never written here, so the save at the end has to create it.
    const QString original = Path(QStringLiteral("site.prj"));
    const QString copy = Leave_Copy(left, original);
    // Kept now, because the copy itself is gone once it has been recovered.
    const std::string left_bytes = Read_Bytes(copy);
    // A copy that a running process holds is not offered, whatever its name.
    const QString live = Recovery_Copy::Folder() + QStringLiteral("/%1.prj").arg(Ended_Process_Id());
    // Has the same contents and also the id of an ended process, so only the lock can keep it from
    // being offered.
    QFile::copy(copy, live);
    // Lives until the end of the test, so the copy stays locked during the offer.
    const model_test::Lock_Holder holder(QFile::encodeName(live).toStdString());

    // A fixed time, so that the question's text can be compared in full.
    const QDateTime written(QDate(2026, 3, 4), QTime(5, 6, 7));
    {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }

    Dialogs.Choice_Answers.push_back(QStringLiteral("恢复"));
    Form->Offer_Recovery();
    // One question for two copies: the locked one was passed over.
    ASSERT_EQ(Dialogs.Choices.size(), 1u);
    EXPECT_EQ(Dialogs.Choices[0].Text, QStringLiteral("上次未保存的工程可以恢复。是否恢复？\n工程文件：%1\n副本时间：2026-03-04 05:06:07")
                                           .arg(QDir::toNativeSeparators(original)));
    EXPECT_EQ(Dialogs.Choices[0].Buttons, QStringList({"恢复", "丢弃"}));
    EXPECT_EQ(Project_Bytes(), left_bytes);
    EXPECT_EQ(Form->Session().File_Name(), original);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("site.prj[*] - TK360-R 非金属板厚度测试仪"));
    // Modified although nothing can be undone: the contents came from the copy and are not yet in
    // the project's file.
    EXPECT_TRUE(Form->isWindowModified());
    EXPECT_FALSE(Action("Undo_Act")->isEnabled());
    // The copy is this process's own now and goes when the project is saved.
    EXPECT_FALSE(QFileInfo::exists(copy));
    // Already written when the offer returns, without waiting for the delay, so there is no moment
    // in which the recovered work is in no file.
    EXPECT_EQ(Read_Bytes(Child<Recovery_Copy>("Recovery")->Copy_File()), left_bytes);
    // The recovered project has its file: 保存 writes there without a dialog.
    Action("Save_Act")->trigger();
    EXPECT_TRUE(Dialogs.Starts.empty());
    // The original file now holds the recovered project, and with that the copy has done its work
    // and goes.
    EXPECT_EQ(Read_Bytes(original), left_bytes);
    EXPECT_FALSE(QFileInfo::exists(Child<Recovery_Copy>("Recovery")->Copy_File()));
}

// A copy that cannot be read is reported as an open failure is, with the reason, and stays for
// the next start: the user may still want what it holds.
TEST_F(Main_Form_Keeping_Test, UnreadableCopyTellsWhyChangesNothingAndIsOfferedAgain)
{
    // A sound copy at first; its contents are replaced in each round below, while the file with
    // the original's name stays.
    const QString copy = Leave_Copy(Depth_Project(), Path(QStringLiteral("site.prj")));
    // The window's project is still empty, and no failed recovery may change that.
    const std::string empty_bytes = Project_Bytes();
    for (const model_test::Damaged_File &damaged : model_test::Damaged_Files()) {
        SCOPED_TRACE(damaged.Name);
        // The same file is overwritten, so each round offers a copy of the same name with another
        // kind of damage.
        model_test::Write_File(QFile::encodeName(copy).toStdString(), damaged.Bytes);
        Dialogs.Messages.clear();
        Dialogs.Choice_Answers.push_back(QStringLiteral("恢复"));
        Form->Offer_Recovery();
        // The message names the copy and not the project's original file, followed by the reason
        // that belongs to this damage.
        EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("工程文件[%1]导入失败！\n%2")
                                                            .arg(QDir::toNativeSeparators(copy),
                                                                 QString::fromStdString(damaged.Reason))});
        EXPECT_EQ(Project_Bytes(), empty_bytes);
        EXPECT_TRUE(Form->Session().File_Name().isEmpty());
        EXPECT_FALSE(Form->isWindowModified());
        EXPECT_TRUE(QFileInfo::exists(copy));
    }
    // One question for each kind of damage, so the copy was found again after every failure.
    EXPECT_EQ(Dialogs.Choices.size(), model_test::Damaged_Files().size());
    Dialogs.Choice_Answers.push_back(QStringLiteral("丢弃"));
    // Only the user's own decision to discard removes a copy that cannot be read.
    Form->Offer_Recovery();
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(Main_Form_Keeping_Test, DiscardedCopyIsRemovedAndAnUnansweredOneWaits)
{
    Depth_Project left;
    // The original's name is empty, as for a project that was never saved.
    const QString copy = Leave_Copy(left, QString());
    // Closing the box is not a decision, so it must not delete anything.
    Dialogs.Choice_Answers.push_back(QString()); // closed without an answer
    Form->Offer_Recovery();
    EXPECT_TRUE(QFileInfo::exists(copy));
    Dialogs.Choice_Answers.push_back(QStringLiteral("丢弃"));
    Form->Offer_Recovery();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(Dialogs.Choices.size(), 2u);
    // Nothing is left to offer, so the number of questions stays at two.
    Form->Offer_Recovery();
    EXPECT_EQ(Dialogs.Choices.size(), 2u);
    EXPECT_FALSE(Form->isWindowModified());
}

// A copy whose name carries this process's own id (the id came round again after a power loss)
// is still a leftover, and the copy this process writes takes another name beside it.
TEST_F(Main_Form_Keeping_Test, LeftCopyUnderThisProcesssIdIsOfferedAndKept)
{
    Depth_Project left;
    left.Agent = "before the power loss";
    QDir().mkpath(Recovery_Copy::Folder());
    // The name that this process would take for its own copy if it were free.
    const QString copy = Recovery_Copy::Folder() + QStringLiteral("/%1.prj").arg(getpid());
    ASSERT_TRUE(left.Save_To_File(QFile::encodeName(copy).toStdString()));
    const std::string left_bytes = Read_Bytes(copy);
    Dialogs.Choice_Answers.push_back(QString()); // not answered: it waits
    // The copy must be recognised as a leftover although its name carries the id of a running
    // process: no one holds it.
    Form->Offer_Recovery();
    EXPECT_EQ(Dialogs.Choices.size(), 1u);

    ASSERT_TRUE(Modify_And_Wait_For_The_Copy());
    // The first name is taken by the leftover, so the new copy must go beside it and leave the old
    // bytes as they are.
    EXPECT_NE(Child<Recovery_Copy>("Recovery")->Copy_File(), copy);
    EXPECT_EQ(Read_Bytes(copy), left_bytes);
    EXPECT_EQ(Read_Bytes(Child<Recovery_Copy>("Recovery")->Copy_File()), Project_Bytes());
}

// A program killed while writing its copy leaves the copy's temporary file or private folder in
// the recovery folder; looking for leftovers at the next start removes those no one holds locked,
// so that a recovered and saved project leaves the folder empty.
// Another user who may write to the recovery folder plants links at the names the next copies
// take, to the user's files; the folder is refused, nothing is written through the links, and
// the status bar says why. A folder of its own again, and the next change writes the copy.
TEST_F(Main_Form_Keeping_Test, RecoveryFolderOthersMayWriteToIsRefusedAndItsLinksAreNotFollowed)
{
    const QString folder = Recovery_Copy::Folder();
    QDir().mkpath(folder);
    // Stands for a file of the user's outside the recovery folder; the links below all lead to it.
    const std::string precious = QFile::encodeName(Scratch.filePath(QStringLiteral("precious.prj"))).toStdString();
    model_test::Write_File(precious, std::string(91000, 'p'));
    // Covers the names a copy may take next, the plain process id and then the id with -1 to -19,
    // each with both endings: 20 names and 40 links.
    for (int next = 0; next < 20; ++next)
        for (const char *suffix : {".prj", ".name"}) {
            const QString name = next == 0 ? QString::number(getpid()) : QStringLiteral("%1-%2").arg(getpid()).arg(next);
            symlink(precious.c_str(), QFile::encodeName(folder + QLatin1Char('/') + name + QLatin1String(suffix)).constData());
        }
    struct Case {
        const char *Name;
        mode_t Mode;
    };
    // In both modes someone other than the owner may write to the folder; the second leaves out
    // all but the owner and the group.
    for (const Case &c : {Case{"world-writable", 0777}, Case{"group-writable", 0770}}) {
        SCOPED_TRACE(c.Name);
        // chmod sets the mode exactly, without the umask that applies when a folder is created.
        chmod(QFile::encodeName(folder).constData(), c.Mode);
        Child<Recovery_Copy>("Recovery")->Set_Delay(20);
        QSignalSpy written(Child<Recovery_Copy>("Recovery"), &Recovery_Copy::Copy_Written);
        Action("Create_Component_Act")->trigger();
        // The signal comes for a failed attempt too, with false as its argument, so the wait ends
        // in either case.
        ASSERT_TRUE(written.wait(10000));
        EXPECT_FALSE(written.front().front().toBool());
        EXPECT_TRUE(Form->statusBar()->currentMessage().startsWith(QStringLiteral("恢复副本未能写入：")))
            << Form->statusBar()->currentMessage().toStdString();
        // The file still has its 91000 bytes of p: nothing was written through a link, nor was the
        // file cut short.
        EXPECT_EQ(model_test::Read_File(precious), std::string(91000, 'p'));
        EXPECT_TRUE(Recovery_Copy::Leftovers().empty()); // nothing in such a folder is offered
    }
    // The folder belongs to its owner alone again, while the links are still in it; the next copy
    // must get past them.
    chmod(QFile::encodeName(folder).constData(), 0700);
    // A new spy, so that the failed attempts above are not taken for this copy.
    QSignalSpy written(Child<Recovery_Copy>("Recovery"), &Recovery_Copy::Copy_Written);
    Action("Create_Component_Act")->trigger();
    ASSERT_TRUE(written.wait(10000));
    EXPECT_TRUE(written.front().front().toBool());
    EXPECT_EQ(model_test::Read_File(precious), std::string(91000, 'p'));
    EXPECT_EQ(Read_Bytes(Child<Recovery_Copy>("Recovery")->Copy_File()), Project_Bytes());
    // The copy is a file of its own and not written at the end of one of the links.
    EXPECT_FALSE(QFileInfo(Child<Recovery_Copy>("Recovery")->Copy_File()).isSymLink());
    // Reading and writing for the owner alone. Qt also reports the rights of the current user, who
    // is the owner here, so both pairs of flags are expected.
    EXPECT_EQ(QFileInfo(Child<Recovery_Copy>("Recovery")->Copy_File()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

} // namespace

namespace {

// While the verdict is 需复检, components an appending Open brings are offered as the second
// sample; the answer No leaves them in the first.
TEST_F(Main_Form_Keeping_Test, AppendedComponentsAreOfferedAsTheSecondSampleWhileOneIsDue)
{
    // The verdict, and with it the question about a second sample, depends on this rule.
    Staged.Rule = *Find_Rule("GB 50204-2015 楼板厚度");
    // 120 with +10 and -5 allows 115 to 130, so all three readings pass, while the readings 110 to
    // 112 of the next component all fall short.
    Add("good", {120, 121, 119}, 120, 10, -5);
    Add("thin", {110, 111, 112}, 120, 10, -5); // 1 of 2: below 70 %, 不合格
    Show_Added();
    Dialogs.Open_Names.push_back(Write_Project("more.prj", "client", {{1, 2}}));
    Dialogs.Choice_Answers.push_back(QStringLiteral("追加"));
    Action("Open_Act")->trigger();
    // With 1 of 2 components good, which is 50 %, the verdict is 不合格 and not 需复检, so the appending
    // Open asks only how to bring the file in.
    EXPECT_TRUE(Dialogs.Questions.empty()); // no second sample is due

    // Takes the appended component out again, so that it does not count in the verdict prepared
    // next.
    Action("Undo_Act")->trigger();
    for (int i = 0; i < 2; ++i)
        Add("good", {120, 121, 119}, 120, 10, -5); // 3 of 4: 需复检
    Show_Added();
    // 3 of 4 is 75 %, no longer below 70 %, and the verdict asks for as many components again as
    // there are. The rounds below make sense only in this state.
    ASSERT_EQ(Child<QLineEdit>("Total_Verdict_Edit")->text(), QStringLiteral("需复检（再抽取 4 个构件）"));
    for (const bool answer : {true, false}) {
        Dialogs.Questions.clear();
        // The file brings one component, which is the number the question has to name.
        Dialogs.Open_Names.push_back(Write_Project("more.prj", "client", {{120, 120, 120}}));
        Dialogs.Choice_Answers.push_back(QStringLiteral("追加"));
        // Yes or no questions take their answers from this list, separate from the choice between
        // appending and replacing.
        Dialogs.Answers.push_back(answer);
        Action("Open_Act")->trigger();
        ASSERT_EQ(Dialogs.Questions.size(), 1u);
        EXPECT_EQ(Dialogs.Questions[0].Text, QStringLiteral("当前判定为需复检。是否将新增的 1 个构件标记为复检构件？"));
        // The appended component is the last one; its mark must equal the answer.
        EXPECT_EQ(Form->Session().Project().Elements.back()->Second_Sample, answer);
        // One undo takes back the component and its mark, so the second answer is tried with the
        // same four components and the same verdict.
        Action("Undo_Act")->trigger();
    }
}

} // namespace
