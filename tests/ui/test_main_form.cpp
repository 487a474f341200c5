#include "tests/ui/test_main_form_fixture.h"

#include "tests/model/Damaged_project_files.h"
#include "tests/ui/Program_icon_check.h"
#include "ui/About_Form_Unit.h"
#include "model/Program_version.h"
#include "ui/Rule_Dialog.h"
#include "ui/S_date_edit.h"
#include "model/Short_date.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Turns a menu or tool bar into one list, with "|" for a separator, so that order and grouping are
// compared together. A submenu counts as one entry under the name of its own action.
QStringList Entries(const QList<QAction *> &actions)
{
    QStringList entries;
    for (const QAction *action : actions)
        entries << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    return entries;
}

// Compares the whole title with its mnemonic, as in 文件(&F). Null when no title matches or the
// entry opens no menu.
QMenu *Menu_Titled(QMenuBar *bar, const QString &title)
{
    for (QAction *action : bar->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

// Dark pixels inside rect: text drawn there, the borders of the cells left out.
int Text_Pixels(const QImage &image, const QRect &rect)
{
    int dark = 0;
    // Takes 4 pixels off each side. A rect of 8 pixels or less in width or height has nothing
    // left, and the loops then count 0. The bounds are inclusive, because bottom() and right() of
    // a QRect are its last pixels.
    const QRect inner = rect.adjusted(4, 4, -4, -4);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // All three channels have to be low, so light grey lines and strong colours do not
            // count as text.
            if (pixel.red() < 100 && pixel.green() < 100 && pixel.blue() < 100)
                ++dark;
        }
    return dark;
}

using Main_Form_Layout_Test = Main_Form_Test;

TEST_F(Main_Form_Layout_Test, WindowCarriesItsCaptionActionsAndMenus)
{
    // The [*] is Qt's place for the modified mark. windowTitle() returns it as it was set, whether
    // or not the mark is showing.
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("新工程[*] - TK360-R 非金属板厚度测试仪"));
    EXPECT_FALSE(Form->isWindowModified());
    EXPECT_TRUE(Form->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(Form->windowIcon().isNull());

    const std::vector<std::pair<const char *, const char *>> actions = {
        {"Open_Act", "打开(&O)"},        {"Exit_Act", "退出(&X)"},          {"Save_Act", "保存(&S)"},
        {"Import_Data_Act", "导入数据"}, {"Print_Act", "打印(&P)"},         {"Print_Preview_Act", "打印预览"},
        {"About_Act", "关于..."},        {"Project_Info_Act", "工程信息"},  {"New_Act", "新建工程(&N)"},
        {"Create_Component_Act", "新增构件"}, {"Remove_Component_Act", "移除构件"},
        {"Add_Data_Act", "添加数据"},    {"Remove_Data_Act", "移除数据"},   {"Recompute_Act", "重新计算"},
        {"Export_Pdf_Act", "导出PDF"},     {"Export_Xlsx_Act", "导出Excel…"}, {"Export_Csv_Act", "导出CSV…"},
        {"Export_Docx_Act", "导出Word…"},  {"Save_As_Act", "另存为(&A)…"},
    };
    for (const auto &[name, caption] : actions) {
        const auto *action = Form->findChild<QAction *>(QLatin1String(name));
        // Fatal, because the following lines go through the pointer.
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text(), QString::fromUtf8(caption)) << name;
        // Insert and Delete act on the readings, and only in the data grid; the file commands
        // have the platform's standard keys.
        const bool data = action == Action("Add_Data_Act") || action == Action("Remove_Data_Act");
        const bool standard = action == Action("New_Act") || action == Action("Open_Act") || action == Action("Save_Act") ||
                              action == Action("Save_As_Act") || action == Action("Print_Act") || action == Action("Exit_Act");
        // Holds in both directions: an action in either group must have a shortcut, and one in
        // neither, such as About_Act, must have none. A shortcut given to a further action
        // therefore has to be entered in one of the groups above.
        EXPECT_EQ(action->shortcut().isEmpty(), !data && !standard) << name;
    }
    EXPECT_EQ(Action("Add_Data_Act")->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_EQ(Action("Remove_Data_Act")->shortcut(), QKeySequence(Qt::Key_Delete));
    // With this context the key works only while the widget that carries the action has the focus,
    // so Delete in the list or in a text edit keeps its own meaning there.
    EXPECT_EQ(Action("Remove_Data_Act")->shortcutContext(), Qt::WidgetShortcut);
    for (QAction *action : {Action("Open_Act"), Action("Save_Act"), Action("New_Act"), Action("Import_Data_Act"), Action("Exit_Act"),
                            Action("Create_Component_Act"), Action("Remove_Component_Act")})
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();

    QMenuBar *bar = Form->menuBar();
    EXPECT_EQ(bar->objectName(), QStringLiteral("MainMenu1"));
    QStringList titles;
    for (QAction *action : bar->actions())
        titles << action->text();
    EXPECT_EQ(titles, QStringList({"文件(&F)", "编辑(&E)", "帮助(&H)"}));
    EXPECT_EQ(Entries(Menu_Titled(bar, "文件(&F)")->actions()),
              QStringList({"New_Act", "Open_Act", "Recent_Menu", "|", "Save_Act", "Save_As_Act", "|", "Print_Act",
                           "Print_Preview_Act", "Export_Pdf_Act", "Export_Xlsx_Act", "Export_Csv_Act", "Export_Docx_Act",
                           "|", "Exit_Act"}));
    EXPECT_EQ(Entries(Menu_Titled(bar, "编辑(&E)")->actions()),
              QStringList({"Undo_Act", "Redo_Act", "|", "Import_Data_Act", "|", "Project_Info_Act", "Rule_Act"}));
    EXPECT_EQ(Entries(Menu_Titled(bar, "帮助(&H)")->actions()), QStringList({"About_Act"}));
    EXPECT_EQ(Entries(Child<QToolBar>("sToolBar1")->actions()),
              QStringList({"New_Act", "Open_Act", "Save_Act", "|", "Print_Act", "Print_Preview_Act", "|",
                           "Import_Data_Act", "|", "Create_Component_Act", "Remove_Component_Act", "|",
                           "Exit_Act"}));
    EXPECT_EQ(Child<QToolBar>("sToolBar1")->toolButtonStyle(), Qt::ToolButtonIconOnly);

    // Compared by text, in which a separator is an empty string. The order matters beyond this
    // test: others trigger the first two entries of this menu by their index.
    QStringList view_menu;
    for (QAction *action : Child<QMenu>("Component_View_Menu")->actions())
        view_menu << action->text();
    EXPECT_EQ(view_menu, QStringList({"新增构件++", "移除构件--", "", "标记为复检构件"}));
    EXPECT_EQ(Entries(Child<QMenu>("Component_Data_Menu")->actions()), QStringList({"Add_Data_Act", "Remove_Data_Act"}));
}

TEST_F(Main_Form_Layout_Test, PanelListAndGridAreLaidOutAsLabelledControls)
{
    // Some captions occur twice, such as 平均厚度： for the component and for the totals, so a caption
    // alone does not identify an edit.
    const std::vector<std::pair<const char *, const char *>> edits = {
        {"Element_Name_Edit", "构件名称："},  {"Date_Edit", "检测日期："},
        {"Design_Depth_Edit", "设计厚度："},  {"Positive_Limit_Edit", "允许正偏差："},
        {"Negative_Limit_Edit", "允许负偏差："}, {"Max_Depth_Edit", "最大厚度："},
        {"Min_Depth_Edit", "最小厚度："},     {"Points_Number_Edit", "数据个数："},
        {"Avg_Depth_Edit", "平均厚度："},     {"Pass_Points_Num_Edit", "合格点数："},
        {"Pass_Percent_Edit", "合格率："},    {"Total_Points_Num_Edit", "测点总数："},
        {"Total_Pass_Points_Num_Edit", "合格总数："}, {"Total_Pass_Percent_Edit", "整体合格率："},
        {"Range_Edit", "极差："},             {"Deviation_Edit", "标准差："},
        {"Total_Avg_Depth_Edit", "平均厚度："}, {"Total_Range_Edit", "极差："},
        {"Total_Deviation_Edit", "标准差："}, {"Total_Components_Edit", "构件总数："},
        {"Total_Pass_Components_Edit", "合格构件数："}, {"Total_Verdict_Edit", "判定："},
    };
    for (const auto &[name, caption] : edits) {
        // Looked up as QWidget, since the table mixes line edits, spin boxes and the date edit.
        auto *edit = Form->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(edit, nullptr) << name;
        bool labelled = false;
        // A label counts only if it is the buddy of this very edit and has the right text. The
        // buddy link also gives the edit its accessible name.
        for (const QLabel *label : Form->findChildren<QLabel *>())
            labelled = labelled || (label->buddy() == edit && label->text() == QString::fromUtf8(caption));
        EXPECT_TRUE(labelled) << name;
    }
    for (QWidget *read_only : {Child<QLineEdit>("Max_Depth_Edit"), Child<QLineEdit>("Min_Depth_Edit"), Child<QLineEdit>("Points_Number_Edit"),
                               Child<QLineEdit>("Avg_Depth_Edit"), Child<QLineEdit>("Pass_Points_Num_Edit"), Child<QLineEdit>("Pass_Percent_Edit"),
                               Child<QLineEdit>("Total_Points_Num_Edit"), Child<QLineEdit>("Total_Pass_Points_Num_Edit"),
                               Child<QLineEdit>("Total_Pass_Percent_Edit"), Child<QLineEdit>("Range_Edit"),
                               Child<QLineEdit>("Deviation_Edit"), Child<QLineEdit>("Total_Verdict_Edit")})
        EXPECT_FALSE(read_only->isEnabled()) << read_only->objectName().toStdString();
    for (QSpinBox *spin : {Child<QSpinBox>("Design_Depth_Edit"), Child<QSpinBox>("Positive_Limit_Edit"), Child<QSpinBox>("Negative_Limit_Edit")}) {
        EXPECT_FALSE(spin->isEnabled()); // until the project has a component
        // The range reaches below zero because the negative limit is entered with its sign, as in
        // -5.
        EXPECT_EQ(spin->minimum(), -9999);
        EXPECT_EQ(spin->maximum(), 99999);
    }
    EXPECT_TRUE(Child<S_Date_Edit>("Date_Edit")->calendarPopup());
    EXPECT_EQ(Child<QGroupBox>("Total_Info_Box")->title(), QStringLiteral("全部构件信息"));
    // isAncestorOf holds at any depth, so further containers may come in between without breaking
    // these checks.
    EXPECT_TRUE(Child<QWidget>("Left_Panel")->isAncestorOf(Child<QTreeView>("Element_List")));
    EXPECT_TRUE(Child<QWidget>("Left_Panel")->isAncestorOf(Child<QGroupBox>("Total_Info_Box")));
    EXPECT_TRUE(Child<QWidget>("Element_Panel")->isAncestorOf(Child<QWidget>("Element_View")));
    EXPECT_TRUE(Child<QScrollArea>("Project_Info_Box")->isAncestorOf(Child<QWidget>("Project_Panel")));

    QStringList headers;
    for (int column = 0; column < List()->model()->columnCount(); ++column)
        headers << List()->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"序号", "构件名称", "日期", "判定"}));
    EXPECT_EQ(List()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(List()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(Grid()->columnCount(), 4);
    // The header row and one blank row: the grid keeps a row below its header also when there is
    // no reading.
    EXPECT_EQ(Grid()->Row_Count(), 2);
    EXPECT_EQ(Child<QStatusBar>("sStatusBar1")->objectName(), QStringLiteral("sStatusBar1"));
}

// Without a component the panel shows nothing at all (no values of a component that does not
// exist), with the totals of an empty project; a component shown afterwards fills it again.
TEST_F(Main_Form_Layout_Test, StartsWithAnEmptyPanelAndZeroTotals)
{
    // Reads the texts anew at each call, so one lambda serves for the empty panel, the new
    // component and the emptied panel. The spin boxes are read by text and not by value, because a
    // spin box holds a number even while it shows nothing.
    const auto panel = [&] {
        QStringList texts;
        for (const char *name : {"Element_Name_Edit", "Max_Depth_Edit", "Min_Depth_Edit", "Points_Number_Edit",
                                 "Avg_Depth_Edit", "Pass_Points_Num_Edit", "Pass_Percent_Edit", "Range_Edit", "Deviation_Edit"})
            texts << Child<QLineEdit>(name)->text();
        texts << Child<S_Date_Edit>("Date_Edit")->text();
        for (const char *name : {"Design_Depth_Edit", "Positive_Limit_Edit", "Negative_Limit_Edit"})
            texts << Child<QSpinBox>(name)->text();
        return texts;
    };
    // Nine line edits, the date and three spin boxes.
    const QStringList empty(13, QString());
    EXPECT_EQ(List_Rows(), 0);
    EXPECT_EQ(Selected_Row(), -1);
    EXPECT_EQ(Form->Current_Reading(), -1);
    EXPECT_EQ(panel(), empty);
    EXPECT_EQ(Child<QLineEdit>("Total_Points_Num_Edit")->text(), "0");
    EXPECT_EQ(Child<QLineEdit>("Total_Pass_Points_Num_Edit")->text(), "0");
    // Counts and the percentage start at zero, but a mean or deviation of no readings does not
    // exist and shows as a dash.
    EXPECT_EQ(Child<QLineEdit>("Total_Pass_Percent_Edit")->text(), "0.00%");
    EXPECT_EQ(Child<QLineEdit>("Total_Avg_Depth_Edit")->text(), "—");
    EXPECT_EQ(Child<QLineEdit>("Total_Deviation_Edit")->text(), "—");
    // A project without a chosen rule judges single readings: no batch verdict, no component counts.
    EXPECT_EQ(Child<QLineEdit>("Total_Verdict_Edit")->text(), "—");
    EXPECT_TRUE(Child<QLineEdit>("Total_Components_Edit")->isHidden());
    EXPECT_TRUE(Child<QLineEdit>("Total_Pass_Components_Edit")->isHidden());
    EXPECT_EQ(Grid()->Cells(1, 0), QStringLiteral("厚度值(mm)"));

    // A new component shows its own values: none derived from readings it does not have.
    Action("Create_Component_Act")->trigger();
    // In the order of the lambda: name, maximum, minimum, count, mean, passes, percentage, range,
    // deviation, date, design depth and the two limits. The last three show that a new component
    // starts with design 0 and limits 8 and -5.
    EXPECT_EQ(panel(), (QStringList{QStringLiteral("新构件"), QStringLiteral("—"), QStringLiteral("—"), "0",
                                    QStringLiteral("—"), "0", "0.00%", QStringLiteral("—"), QStringLiteral("—"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), "0", "8", "-5"}));
    // Creating the component modified the project, so the new project asks about saving first.
    Dialogs.Choice_Answers.push_back(QStringLiteral("不保存"));
    Action("New_Act")->trigger();
    EXPECT_EQ(panel(), empty);
}

// The headers tell what the grid holds also while it has nothing to hold; its cells stay blank
// until the project has a component.
TEST_F(Main_Form_Layout_Test, GridHeadersShowAlsoWithoutAComponent)
{
    const auto header_and_first_row = [&] {
        // The picture covers the whole grid with its header. The header's geometry is already in
        // the grid's coordinates, but visualRect counts from the viewport and has to be moved by
        // the viewport's position.
        const QImage image = Grid()->grab().toImage();
        const QRect header = Grid()->horizontalHeader()->geometry();
        const QRect first_row = Grid()->visualRect(Grid()->model()->index(0, 0)).translated(Grid()->viewport()->pos());
        return std::pair(Text_Pixels(image, header), Text_Pixels(image, first_row));
    };
    const auto [empty_header, empty_row] = header_and_first_row();
    EXPECT_GT(empty_header, 20);
    // Exactly 0 where the header only needs more than 20: a single dark pixel would mean that
    // something is drawn in the cell.
    EXPECT_EQ(empty_row, 0);

    Action("Create_Component_Act")->trigger();
    Action("Add_Data_Act")->trigger();
    const auto [header, row] = header_and_first_row();
    // The same count as before, so the header is drawn alike with and without a component.
    EXPECT_EQ(header, empty_header);
    EXPECT_GT(row, 5);
}

using Main_Form_List_Test = Main_Form_Test;

TEST_F(Main_Form_List_Test, WorkedExampleShowsDeviationsVerdictsAndStatistics)
{
    // The mean is 38 / 4 = 9.5. The distances from it are 2.5, 3.5, -2.5 and -3.5, their squares
    // add up to 37, and the root of 37 / 3 is 3.51, shown as 3.5. The divisor is therefore the
    // count less one; with 4 it would be 3.0.
    Add("B1", {12, 13, 7, 6}, 10, 2, -3);
    Show_Added();

    EXPECT_EQ(Column(0), (std::vector<QString>{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(1), (std::vector<QString>{"12", "13", "7", "6"}));
    // Reading minus design depth. A deviation equal to a limit passes: 2 and -3 do, 3 and -4 do
    // not.
    EXPECT_EQ(Column(2), (std::vector<QString>{"2", "3", "-3", "-4"}));
    EXPECT_EQ(Column(3), (std::vector<QString>{"合格", "不合格", "合格", "不合格"}));
    EXPECT_EQ(Child<QLineEdit>("Max_Depth_Edit")->text(), "13");
    EXPECT_EQ(Child<QLineEdit>("Min_Depth_Edit")->text(), "6");
    // The mean with one decimal; the stored whole-number mean stays 9.
    EXPECT_EQ(Child<QLineEdit>("Avg_Depth_Edit")->text(), "9.5");
    EXPECT_EQ(Child<QLineEdit>("Range_Edit")->text(), "7");
    EXPECT_EQ(Child<QLineEdit>("Deviation_Edit")->text(), "3.5");
    EXPECT_EQ(Child<QLineEdit>("Pass_Points_Num_Edit")->text(), "2");
    EXPECT_EQ(Child<QLineEdit>("Pass_Percent_Edit")->text(), "50.00%");
    // Under the default rule, which judges single readings, the verdict column of the list holds
    // the percentage of passing readings.
    EXPECT_EQ(List()->model()->index(0, 3).data().toString(), QStringLiteral("50.00%"));
    EXPECT_EQ(Child<QSpinBox>("Positive_Limit_Edit")->value(), 2);
    EXPECT_EQ(Child<QSpinBox>("Negative_Limit_Edit")->value(), -3);
}

TEST_F(Main_Form_List_Test, ARuleThatJudgesComponentsShowsTheirVerdictsAndTheBatchVerdict)
{
    // This rule judges the mean of a component. A, B and C have the mean 120 and pass, thin is 9
    // below with 5 allowed. That makes 3 of 4, or 75 %, short of the 80 % the rule asks for, so
    // the batch needs a second sample.
    Staged.Rule = *Find_Rule("GB 50204-2015 楼板厚度");
    for (const char *name : {"A", "B", "C"})
        Add(name, {120, 121, 119}, 120, 10, -5);
    Add("thin", {110, 111, 112}, 120, 10, -5); // mean 111: 9 below
    Add("none", {}, 120, 10, -5);
    Show_Added();
    const std::vector<QString> verdicts = {List_Text(0, 3), List_Text(1, 3), List_Text(2, 3), List_Text(3, 3), List_Text(4, 3)};
    // The component without readings has no verdict and is left out of the counts, which is why
    // the total below is 4 and not 5.
    EXPECT_EQ(verdicts, (std::vector<QString>{"合格", "合格", "合格", "不合格", "—"}));
    EXPECT_EQ(Child<QLineEdit>("Total_Verdict_Edit")->text(), QStringLiteral("需复检（再抽取 4 个构件）"));
    EXPECT_FALSE(Child<QLineEdit>("Total_Components_Edit")->isHidden());
    EXPECT_EQ(Child<QLineEdit>("Total_Components_Edit")->text(), "4");
    EXPECT_EQ(Child<QLineEdit>("Total_Pass_Components_Edit")->text(), "3");
    EXPECT_EQ(Child<QLineEdit>("Total_Avg_Depth_Edit")->text(), "117.8"); // 1413 / 12 = 117.75
    // From the largest reading of all components to the smallest: 121 - 110.
    EXPECT_EQ(Child<QLineEdit>("Total_Range_Edit")->text(), "11");

    // A thinner design makes the thin component pass: its row and the batch follow at once.
    Click_Row(3);
    // The mean of 111 is now 4 below the design, within the 5 allowed, so all 4 measured
    // components pass.
    Child<QSpinBox>("Design_Depth_Edit")->setValue(115);
    EXPECT_EQ(List_Text(3, 3), QStringLiteral("合格"));
    EXPECT_EQ(Child<QLineEdit>("Total_Verdict_Edit")->text(), QStringLiteral("合格"));
    EXPECT_EQ(Child<QLineEdit>("Total_Pass_Components_Edit")->text(), "4");
}

// Components marked as the second sample through the list's menu are judged with the first
// sample; each mark is an undo step, and the rule's limits are those of a new component.
TEST_F(Main_Form_List_Test, MarkedSecondSampleIsJudgedWithTheFirst)
{
    Staged.Rule = *Find_Rule("GB 50204-2015 楼板厚度");
    for (const char *name : {"A", "B", "C"})
        Add(name, {120, 121, 119}, 120, 10, -5);
    Add("thin", {110, 111, 112}, 120, 10, -5);
    // Add returns the staged component, so the mark is set before the window sees it. D and E then
    // belong to the second sample from the start.
    for (const char *name : {"D", "E"})
        Add(name, {120, 121, 119}, 120, 10, -5)->Second_Sample = true;
    Add("again thin", {110, 111, 112}, 120, 10, -5);
    Show_Added();
    // The first sample: A, B, C and both thin ones, 60 %.
    EXPECT_EQ(Child<QLineEdit>("Total_Verdict_Edit")->text(), QStringLiteral("不合格"));
    // The prefix tells that the component counts in the second sample; its own verdict stays what
    // its readings make it.
    EXPECT_EQ(List_Text(4, 3), QStringLiteral("复检 合格"));

    QAction *mark = Action("Mark_Second_Sample_Act");
    Click_Row(6);
    // Raised by hand in place of opening the menu, so that the tick is read as the user would find
    // it.
    emit Child<QMenu>("Component_View_Menu")->aboutToShow();
    EXPECT_FALSE(mark->isChecked());
    mark->trigger();
    // 75 % in the first sample; the second holds 3 of the 4 components it needs.
    EXPECT_EQ(List_Text(6, 3), QStringLiteral("复检 不合格"));
    // Moving again thin out of the first sample leaves 3 of 4 passing there. The second then holds
    // D, E and again thin, one short of the 4 required.
    EXPECT_EQ(Child<QLineEdit>("Total_Verdict_Edit")->text(), QStringLiteral("需复检（再抽取 1 个构件）"));
    EXPECT_TRUE(Form->Session().Modified());
    emit Child<QMenu>("Component_View_Menu")->aboutToShow();
    EXPECT_TRUE(mark->isChecked());
    Action("Undo_Act")->trigger();
    // One undo takes back the mark, the prefix in the list and the verdict on the batch together.
    EXPECT_EQ(List_Text(6, 3), QStringLiteral("不合格"));
    EXPECT_EQ(Child<QLineEdit>("Total_Verdict_Edit")->text(), QStringLiteral("不合格"));
    Action("Redo_Act")->trigger();
    EXPECT_EQ(Child<QLineEdit>("Total_Verdict_Edit")->text(), QStringLiteral("需复检（再抽取 1 个构件）"));

    // A new component has the rule's limits.
    Action("Create_Component_Act")->trigger();
    // A created component is appended, so it is the last one. Its positive limit tells the source:
    // 10 comes from the rule, where the default would be 8.
    const Depth_Element &created = *Form->Session().Project().Elements.back();
    EXPECT_EQ(created.Positive_Limit, 10);
    EXPECT_EQ(created.Negative_Limit, -5);
}

// 编辑 → 评定规则…: the choice with its limits for every component is one undo step that marks
// the project modified; a built-in rule's numbers are shown but not edited.
TEST_F(Main_Form_List_Test, RuleDialogChoosesTheRuleAndGivesItsLimitsToTheComponents)
{
    for (const char *name : {"A", "B", "C"})
        Add(name, {120, 121, 119}, 120);
    Add("thin", {110, 111, 112}, 120);
    Show_Added();
    EXPECT_EQ(Child<QLineEdit>("Total_Verdict_Edit")->text(), QStringLiteral("—"));
    // The expectations inside the lambda run only if the dialog opens. Without this flag the test
    // would not notice that they had been skipped.
    bool shown = false;
    Dialogs.While_Modal = [&](QDialog &dialog) {
        // A cast to a reference throws if another dialog opens, so the test fails there instead of
        // going on with a null pointer.
        auto &rules = dynamic_cast<TRule_Dialog &>(dialog);
        shown = true;
        EXPECT_EQ(rules.Rule_Combo->currentText(), QStringLiteral("逐点判定"));
        // The custom rule comes first so that the limits are seen both unlocked and locked again
        // by the built-in rule.
        rules.Rule_Combo->setCurrentText(QStringLiteral("自定义"));
        EXPECT_TRUE(rules.Positive_Limit_Spin->isEnabled());
        rules.Rule_Combo->setCurrentText(QStringLiteral("GB 50204-2015 楼板厚度"));
        EXPECT_FALSE(rules.Positive_Limit_Spin->isEnabled());
        EXPECT_EQ(rules.Positive_Limit_Spin->value(), 10);
        EXPECT_EQ(rules.Pass_Percent_Spin->value(), 80);
        // Gives the limits of the rule to the components already in the project; the check of each
        // element after the dialog relies on it.
        rules.Apply_Combo->setCurrentIndex(TRule_Dialog::All_Components);
        // Comes last in the lambda, because the click ends the dialog.
        rules.Buttons->button(QDialogButtonBox::Ok)->click();
    };
    Action("Rule_Act")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(Form->Session().Project().Rule.Name, "GB 50204-2015 楼板厚度");
    // Both limits are compared as one pair, so a failure shows them together.
    for (const auto &element : Form->Session().Project().Elements)
        EXPECT_EQ(std::pair(element->Positive_Limit, element->Negative_Limit), std::pair(10, -5));
    EXPECT_EQ(Child<QLineEdit>("Total_Verdict_Edit")->text(), QStringLiteral("需复检（再抽取 4 个构件）"));
    EXPECT_EQ(List_Text(3, 3), QStringLiteral("不合格"));
    EXPECT_TRUE(Form->Session().Modified());

    Action("Undo_Act")->trigger();
    // A single undo brings back both the rule and the limits of the components; 8 is the default
    // the components were staged with.
    EXPECT_EQ(Form->Session().Project().Rule, Default_Rule());
    EXPECT_EQ(Form->Session().Project().Get_Element(0)->Positive_Limit, 8);
    EXPECT_EQ(Child<QLineEdit>("Total_Verdict_Edit")->text(), QStringLiteral("—"));
    Action("Redo_Act")->trigger();
    EXPECT_EQ(Form->Session().Project().Get_Element(0)->Positive_Limit, 10);

    // Cancelled, nothing changes.
    Dialogs.While_Modal = [](QDialog &dialog) {
        auto &rules = dynamic_cast<TRule_Dialog &>(dialog);
        // Another rule is chosen before the cancel, so that a dialog writing straight into the
        // project would be found out below.
        rules.Rule_Combo->setCurrentText(QStringLiteral("逐点判定"));
        rules.Buttons->button(QDialogButtonBox::Cancel)->click();
    };
    Action("Rule_Act")->trigger();
    EXPECT_EQ(Form->Session().Project().Rule.Name, "GB 50204-2015 楼板厚度");
}

// The list is laid out as a report: rows at least 22 pixels high with grid lines under and
// between their cells, also in a window that started with no rows at all.
TEST_F(Main_Form_List_Test, RowsOfAListThatStartedEmptyHaveTheReportsGridLines)
{
    Action("Create_Component_Act")->trigger();
    Action("Create_Component_Act")->trigger();
    auto *list = Child<QTreeView>("Element_List");
    const QRect cell = list->visualRect(list->model()->index(1, 1)); // not the selected row
    EXPECT_GE(cell.height(), 22);
    const QImage image = list->viewport()->grab().toImage();
    const QRgb grid = qRgb(0xdb, 0xe5, 0xf1);
    EXPECT_EQ(image.pixel(cell.center().x(), cell.bottom()), grid);
    EXPECT_EQ(image.pixel(cell.right(), cell.center().y()), grid);
    EXPECT_NE(image.pixel(cell.center()), grid);
}

TEST_F(Main_Form_List_Test, ComponentWithoutReadingsLeavesOneEmptyRow)
{
    Add("three", {100, 101, 102}, 100);
    Add("none", {});
    Show_Added();
    // Three readings and the header row. Column leaves the header out, which is why it returns
    // three values.
    EXPECT_EQ(Grid()->Row_Count(), 4);
    EXPECT_EQ(Column(1), (std::vector<QString>{"100", "101", "102"}));

    Click_Row(1);
    EXPECT_EQ(Selected_Row(), 1);
    // Coming from a component with three readings, the grid has to shrink and blank the row it
    // keeps.
    EXPECT_EQ(Grid()->Row_Count(), 2);
    EXPECT_EQ(Column(0), std::vector<QString>{""});
    EXPECT_EQ(Column(1), std::vector<QString>{""});
    EXPECT_EQ(Column(3), std::vector<QString>{""});
    EXPECT_EQ(Child<QLineEdit>("Points_Number_Edit")->text(), "0");
}

TEST_F(Main_Form_List_Test, TotalsSumReadingsAndPassesOverAllComponents)
{
    // With the default limits of 8 and -5, A passes 7 of 8 and B none of 2. The total is 7 of 10
    // readings, or 70 %; the mean of the two percentages would be 43.75 %.
    Add("A", {100, 100, 100, 100, 100, 100, 100, 200}, 100);
    Add("B", {300, 300}, 100);
    Show_Added();
    EXPECT_EQ(Child<QLineEdit>("Total_Points_Num_Edit")->text(), "10");
    EXPECT_EQ(Child<QLineEdit>("Total_Pass_Points_Num_Edit")->text(), "7");
    EXPECT_EQ(Child<QLineEdit>("Total_Pass_Percent_Edit")->text(), "70.00%");
    EXPECT_EQ(Child<QLineEdit>("Pass_Percent_Edit")->text(), "87.50%");
}

TEST_F(Main_Form_List_Test, SelectingARowShowsThatComponent)
{
    Add("C1", {1});
    Add("C2", {2, 2});
    Add("C3", {3, 3, 3});
    Show_Added();
    // Showing a project selects its first component without a click.
    EXPECT_EQ(Selected_Row(), 0);
    EXPECT_EQ(List_Text(2, 0), "3");
    EXPECT_EQ(List_Text(2, 1), "C3");

    Click_Row(1);
    EXPECT_EQ(Selected_Row(), 1);
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), "C2");
    EXPECT_EQ(Column(1), (std::vector<QString>{"2", "2"}));

    // A rebuild keeps the current component by its position, and its row stays selected.
    Action("Create_Component_Act")->trigger();
    EXPECT_EQ(List_Rows(), 4);
    // Appending a component rebuilds the list but must not move the user to the new row.
    EXPECT_EQ(Selected_Row(), 1);
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), "C2");

    // The arrow keys go on from the shown component, not from the top of the list.
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Down);
    EXPECT_EQ(Selected_Row(), 2);
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), "C3");
}

TEST_F(Main_Form_List_Test, UnreadableDateIsKeptAndReportedOnce)
{
    // The pointers from Add stay valid once the project is shown, so the test can read the stored
    // dates through them later on.
    Depth_Element *good = Add("Good", {5});
    good->Check_Date = "2013-4-9";
    Depth_Element *bad = Add("Bad", {7, 8}, 3);
    bad->Check_Date = "13/99/2013";
    Show_Added();
    // The notice belongs to the component on show. Good is shown first, so the bad date further
    // down the list is not reported yet.
    EXPECT_TRUE(Form->statusBar()->currentMessage().isEmpty());

    Click_Row(1);
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), "Bad");
    // The unreadable date does not hold up the rest of the panel: design depth and readings are
    // filled in as well.
    EXPECT_EQ(Child<QSpinBox>("Design_Depth_Edit")->value(), 3);
    EXPECT_EQ(Column(1), (std::vector<QString>{"7", "8"}));
    EXPECT_FALSE(Child<S_Date_Edit>("Date_Edit")->Has_Readable_Date());
    // The edit shows no date, but showing it must not write anything back. The stored text stays
    // as it came from the file.
    EXPECT_EQ(bad->Check_Date.str(), "13/99/2013");
    EXPECT_EQ(List_Text(1, 2), "13/99/2013");
    const QString message = Form->statusBar()->currentMessage();
    // Only the name and the stored text are looked for, so the wording around them can change
    // freely.
    EXPECT_TRUE(message.contains("Bad")) << message.toStdString();
    EXPECT_TRUE(message.contains("13/99/2013")) << message.toStdString();

    // Rebuilds that go on showing the same component do not tell it again.
    Form->statusBar()->clearMessage();
    Action("Create_Component_Act")->trigger();
    Action("Recompute_Act")->trigger();
    EXPECT_TRUE(Form->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(bad->Check_Date.str(), "13/99/2013");

    Click_Row(0);
    EXPECT_TRUE(Child<S_Date_Edit>("Date_Edit")->Has_Readable_Date());
    EXPECT_EQ(Child<S_Date_Edit>("Date_Edit")->Date_Text(), "2013-4-9");
    // Moving through the components leaves a readable date in its stored form too; it does not
    // come back with leading zeros.
    EXPECT_EQ(good->Check_Date.str(), "2013-4-9");
}

TEST_F(Main_Form_List_Test, PickingADateEndsTheNoticeAboutTheUnreadableOne)
{
    Depth_Element *bad = Add("Bad", {7}, 3);
    bad->Check_Date = "13/99/2013";
    Show_Added();
    // Fatal, because without a notice at this point the empty status bar at the end would prove
    // nothing.
    ASSERT_FALSE(Form->statusBar()->currentMessage().isEmpty());

    Child<S_Date_Edit>("Date_Edit")->setFocus();
    // From no date the edit steps to today. That date has to reach the component and its row in
    // the list, and the notice about the old text has to go.
    QTest::keyClick(Child<S_Date_Edit>("Date_Edit"), Qt::Key_Up);
    EXPECT_EQ(bad->Check_Date.str(), Today_Short_Date());
    EXPECT_EQ(List_Text(0, 2), QString::fromStdString(Today_Short_Date()));
    EXPECT_TRUE(Form->statusBar()->currentMessage().isEmpty());
}

using Main_Form_Command_Test = Main_Form_Test;

TEST_F(Main_Form_Command_Test, CreatingComponentsKeepsTheFirstSelected)
{
    Action("Create_Component_Act")->trigger();
    EXPECT_EQ(List_Rows(), 1);
    EXPECT_EQ(Selected_Row(), 0);
    EXPECT_EQ(List_Text(0, 1), QStringLiteral("新构件"));
    EXPECT_EQ(List_Text(0, 2), QString::fromStdString(Today_Short_Date()));

    QLineEdit *name = Child<QLineEdit>("Element_Name_Edit");
    name->setFocus();
    // Selects the default name, so that the typed one replaces it.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, "First");
    // The first entry of the context menu creates a component as the action does. It is triggered
    // while the name edit still has the focus, so the typed name must already be in the component
    // to survive the rebuild.
    Child<QMenu>("Component_View_Menu")->actions().at(0)->trigger();
    EXPECT_EQ(List_Rows(), 2);
    EXPECT_EQ(Selected_Row(), 0);
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), "First");
    EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(Main_Form_Command_Test, RemovingMovesToTheNextThenToNothing)
{
    Add("R1", {1});
    Add("R2", {2});
    Add("R3", {3});
    Show_Added();
    Click_Row(1);

    Action("Remove_Component_Act")->trigger();
    EXPECT_EQ(List_Rows(), 2);
    // The selection keeps its position and not its component: R2 is gone from row 1, R3 has moved
    // up into it and is numbered 2 from now on.
    EXPECT_EQ(Selected_Row(), 1);
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), "R3");
    EXPECT_EQ(List_Text(1, 0), "2");

    // The second entry of the context menu removes the current component. R3 was the last, so no
    // component is left at row 1.
    Child<QMenu>("Component_View_Menu")->actions().at(1)->trigger();
    EXPECT_EQ(List_Rows(), 1);
    EXPECT_EQ(Name_Of(*Form->Session().Project().Get_Element(0)), "R1");
    // Nothing is at the position now: the panel is empty, not a component's defaults.
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), QString());
    EXPECT_EQ(Child<QLineEdit>("Points_Number_Edit")->text(), QString());
    EXPECT_TRUE(Dialogs.Messages.empty());

    Action("Remove_Component_Act")->trigger();
    EXPECT_EQ(List_Rows(), 1);
    // The position is still row 1, past the end of the list, so there is nothing to remove. The
    // message counts from 1 and therefore says 2.
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("构件[2]删除失败")});
    EXPECT_EQ(Message_Failures(), std::vector<bool>{true});
}

TEST_F(Main_Form_Command_Test, RemoveWithoutCurrentRowDoesNothing)
{
    // Here no component was ever selected, and the command stays silent. It reports a failure only
    // for a position that has lost its component.
    Action("Remove_Component_Act")->trigger();
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(List_Rows(), 0);
}

TEST_F(Main_Form_Command_Test, NewEmptiesTheListAndKeepsTheTexts)
{
    Staged.Project_Name = "Bridge";
    Add("N1", {1, 2});
    Add("N2", {3});
    Show_Added();
    Click_Row(1);
    Click_Cell(1, 1);
    // Readings count from 0 and the grid's rows from its header, so grid row 1 is reading 0.
    EXPECT_EQ(Form->Current_Reading(), 0);

    Action("New_Act")->trigger();
    EXPECT_EQ(List_Rows(), 0);
    EXPECT_EQ(Form->Session().Project().Element_Count(), 0u);
    EXPECT_EQ(Selected_Row(), -1);
    EXPECT_EQ(Form->Current_Reading(), -1);
    // A new project drops the components and the current reading but goes on with the texts of the
    // one before.
    EXPECT_EQ(Form->Session().Project().Project_Name.str(), "Bridge");
    EXPECT_EQ(Child<QLineEdit>("Total_Points_Num_Edit")->text(), "0");
}

class Main_Form_File_Test : public Main_Form_Test {
protected:
    QString Path(const QString &name) const { return Folder.filePath(name); }

    // A project file with the given project name and components.
    QString Write_Project(const QString &name, const char *project_name, std::initializer_list<const char *> names)
    {
        // Built and saved with the model alone, so the file does not depend on the window under
        // test.
        Depth_Project project;
        project.Project_Name = project_name;
        for (const char *component : names)
            project.Add_Element()->Name = component;
        const QString path = Path(name);
        // Not an ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(project.Save_To_File(QFile::encodeName(path).toStdString()));
        return path;
    }

    // Each test has a folder of its own, which is deleted with the fixture.
    QTemporaryDir Folder;
};

TEST_F(Main_Form_File_Test, OpenAppendsTheFilesComponentsAndTakesItsTexts)
{
    Add("Old1", {1});
    Add("Old2", {2});
    Add("Old3", {3});
    Show_Added();
    Click_Row(2);
    Dialogs.Open_Names.push_back(Write_Project("two.prj", "Dam", {"New1", "New2"}));

    Action("Open_Act")->trigger();
    EXPECT_EQ(Dialogs.Filters.at(0), QStringLiteral("工程文件(*.prj);;所有文件(*.*)"));
    // The three components on show stay in front and the two from the file follow at rows 3 and 4,
    // so the row selected before the Open still shows Old3.
    EXPECT_EQ(List_Rows(), 5);
    EXPECT_EQ(List_Text(3, 1), "New1");
    EXPECT_EQ(List_Text(4, 1), "New2");
    EXPECT_EQ(List_Text(4, 0), "5");
    EXPECT_EQ(Form->Session().Project().Project_Name.str(), "Dam");
    EXPECT_EQ(Selected_Row(), 2);
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), "Old3");
    EXPECT_TRUE(Dialogs.Messages.empty());
}

// The open project's extension block could not be read and is written back as it was: the 部位
// and 备注 of appended components have nowhere to go, and the user is told so at the Open.
TEST_F(Main_Form_File_Test, AppendingIntoAProjectWithAnUnreadableBlockTellsWhatASaveCannotKeep)
{
    struct Case {
        const char *Location;
        const char *Remark;
        bool Told;
    };
    // Either field alone is enough for the warning. A component with neither loses nothing, and
    // then no message may appear.
    const Case cases[] = {{"3层B轴", "", true}, {"", "表面有裂缝", true}, {"", "", false}};
    for (const Case &c : cases) {
        Depth_Project open;
        open.Add_Element()->Name = "Old";
        // Set directly in the model, so that the test needs no damaged file.
        open.Extension.Unreadable_Block = "kept bytes";
        // Replaces the project of the turn before, so each turn starts with one component and has
        // two after the Open.
        Form->Session().Take_Project(std::move(open));
        Depth_Project other;
        Depth_Element *element = other.Add_Element();
        element->Name = "New";
        element->Location = c.Location;
        element->Remark = c.Remark;
        const QString path = Path(QStringLiteral("fields.prj"));
        ASSERT_TRUE(other.Save_To_File(QFile::encodeName(path).toStdString()));
        // Messages collect over the turns, and the count below is meant for this turn only.
        Dialogs.Messages.clear();
        Dialogs.Open_Names.push_back(path);
        Dialogs.Choice_Answers.push_back(QStringLiteral("追加"));

        Action("Open_Act")->trigger();
        EXPECT_EQ(List_Rows(), 2) << c.Location << c.Remark;
        if (c.Told) {
            ASSERT_EQ(Dialogs.Messages.size(), 1u) << c.Location << c.Remark;
            EXPECT_EQ(Dialogs.Messages[0].Text,
                      QStringLiteral("此工程文件的扩展信息无法读取，追加的构件的部位和备注不能保存。"));
        } else {
            EXPECT_TRUE(Dialogs.Messages.empty());
        }
    }
}

// The damaged files the model and the command line know, and some the window alone tries.
std::vector<model_test::Damaged_File> Window_Damaged_Files()
{
    // The offsets used below hold for exactly this file of 173 bytes. The size is checked first,
    // so that a changed example is noticed before the offsets go astray.
    const std::string good = model_test::Two_Component_File();
    // In that file F1 starts at byte 53 (its reading count at 101), F2 at 117 (its date at 123).
    EXPECT_EQ(good.size(), 173u);
    using model_test::Patched;
    std::vector<model_test::Damaged_File> files = model_test::Damaged_Files();
    // Where a cut falls decides the place the message names: 80 lies between the start of F1 at 53
    // and its reading count at 101, and 120 between the start of F2 at 117 and its date at 123.
    // The length 2147483647 is the largest signed 32-bit number, which would overflow if a reader
    // added it to a position in 32 bits.
    files.insert(files.end(), {
        {"cut in a component's numbers", good.substr(0, 80),
         "文件只有 80 字节，在第 1 个构件（共 2 个）的设计厚度与统计值处提前结束。"},
        {"cut in a name", good.substr(0, 120), "文件只有 120 字节，在第 2 个构件（共 2 个）的名称处提前结束。"},
        {"negative reading count", Patched(good, 101, -1), "第 1 个构件的测点数为 -1，超出 0 到 100 的范围。"},
        {"name longer than the file", Patched(good, 53, 2147483647),
         "第 1 个构件（共 2 个）的名称长度为 2147483647 字节，不可能（文件共 173 字节）。"},
        {"negative date length", Patched(good, 123, -3),
         "第 2 个构件（共 2 个）的检测日期长度为 -3 字节，不可能（文件共 173 字节）。"},
    });
    return files;
}

// The second line of the open failure says what is wrong with the file; the first stays as it was.
TEST_F(Main_Form_File_Test, OpenFailureTellsTheFileWhyAndChangesNothing)
{
    // A name and a component of its own, so that a part of a broken file taken over before the
    // failure would show.
    Staged.Project_Name = "Mine";
    Add("Own", {1});
    Show_Added();
    for (const model_test::Damaged_File &test : Window_Damaged_Files()) {
        SCOPED_TRACE(test.Name);
        const QString path = Path(QStringLiteral("broken.prj"));
        // Every case overwrites the same file, so the messages differ only in their reason.
        model_test::Write_File(QFile::encodeName(path).toStdString(), test.Bytes);
        Dialogs.Messages.clear();
        Dialogs.Open_Names.push_back(path);
        Action("Open_Act")->trigger();
        // Compared as a whole list, which also makes sure that there is a single message for each
        // failure.
        EXPECT_EQ(Message_Texts(),
                  std::vector<QString>{QStringLiteral("工程文件[%1]导入失败！\n%2")
                                           .arg(QDir::toNativeSeparators(path), QString::fromStdString(test.Reason))});
        EXPECT_EQ(Message_Failures(), std::vector<bool>{true});
        EXPECT_EQ(List_Rows(), 1);
        EXPECT_EQ(Form->Session().Project().Element_Count(), 1u);
        EXPECT_EQ(Form->Session().Project().Project_Name.str(), "Mine");
    }

    Dialogs.Messages.clear();
    EXPECT_FALSE(Form->Open_Project_File(Path("missing.prj")));
    EXPECT_EQ(Message_Texts(), std::vector<QString>{QStringLiteral("工程文件[%1]导入失败！\n文件不存在或无法读取。")
                                                        .arg(QDir::toNativeSeparators(Path("missing.prj")))});
    // The undamaged file opens.
    const QString path = Path(QStringLiteral("good.prj"));
    model_test::Write_File(QFile::encodeName(path).toStdString(), model_test::Two_Component_File());
    EXPECT_TRUE(Form->Open_Project_File(path));
    // The own component and the two of the file. The failed attempts before it have left nothing
    // behind.
    EXPECT_EQ(Form->Session().Project().Element_Count(), 3u);
    // No file name is queued, which stands for a cancelled dialog. The one message left is the one
    // about the missing file.
    Action("Open_Act")->trigger(); // cancelled dialog
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
}

TEST_F(Main_Form_File_Test, OpenProjectFileDoesWhatOpenDoes)
{
    EXPECT_TRUE(Form->Open_Project_File(Write_Project("start.prj", "Tunnel", {"T1", "T2"})));
    EXPECT_EQ(List_Rows(), 2);
    // In a window that was empty, the first component of the file becomes the selected one.
    EXPECT_EQ(Selected_Row(), 0);
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), "T1");
    // The result tells the caller of the failure, and the user still gets the message.
    EXPECT_FALSE(Form->Open_Project_File(Path("missing.prj")));
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
}

TEST_F(Main_Form_File_Test, SaveAppendsTheExtensionAndAsksBeforeOverwriting)
{
    Add("S1", {4, 5});
    Show_Added();
    const QString target = Path("report.prj");

    // Typed without an extension; the file has to appear under the name with .prj added.
    Dialogs.Save_Names.push_back(Path("report"));
    Action("Save_Act")->trigger();
    ASSERT_TRUE(QFile::exists(target));
    EXPECT_TRUE(Dialogs.Questions.empty());

    Depth_Project saved;
    ASSERT_TRUE(saved.Load_From_File(QFile::encodeName(target).toStdString()));
    EXPECT_EQ(saved.Element_Count(), 1u);

    // 另存为… onto the file: the project has it as its own now, which 保存 would write at once.
    Action("Create_Component_Act")->trigger();
    Dialogs.Save_Names.push_back(target);
    // The window now has two components and the file one, so the count in the file tells whether
    // it was written.
    Dialogs.Answers.push_back(false);
    Action("Save_As_Act")->trigger();
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(Dialogs.Questions[0].Caption, QStringLiteral("提示"));
    EXPECT_EQ(Dialogs.Questions[0].Text,
              QStringLiteral("文件%1已存在，是否覆盖？").arg(QDir::toNativeSeparators(target)));
    Depth_Project after_no;
    ASSERT_TRUE(after_no.Load_From_File(QFile::encodeName(target).toStdString()));
    // After a No the file is as it was, although the project has grown.
    EXPECT_EQ(after_no.Element_Count(), 1u);

    Dialogs.Save_Names.push_back(target);
    Dialogs.Answers.push_back(true);
    Action("Save_As_Act")->trigger();
    Depth_Project after_yes;
    ASSERT_TRUE(after_yes.Load_From_File(QFile::encodeName(target).toStdString()));
    EXPECT_EQ(after_yes.Element_Count(), 2u);
    EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(Main_Form_File_Test, NameTypedWithoutTheExtensionAsksAboutTheFileItWouldReplace)
{
    const QString target = Write_Project("site.prj", "Kept", {"K1"});
    Add("New", {1});
    Show_Added();

    // The file on disk is site.prj and no file named site exists. The extension therefore has to
    // be added before the question whether the file exists; the other way round, site.prj would be
    // replaced without asking.
    Dialogs.Save_Names.push_back(Path("site"));
    Dialogs.Answers.push_back(false);
    Action("Save_Act")->trigger();
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(Dialogs.Questions[0].Text,
              QStringLiteral("文件%1已存在，是否覆盖？").arg(QDir::toNativeSeparators(target)));
    Depth_Project kept;
    ASSERT_TRUE(kept.Load_From_File(QFile::encodeName(target).toStdString()));
    EXPECT_EQ(kept.Project_Name.str(), "Kept");
    // A No must not leave a file under the bare name either.
    EXPECT_FALSE(QFile::exists(Path("site")));
}

TEST_F(Main_Form_File_Test, ExtensionRuleIsCaseSensitive)
{
    // Only the lower-case .prj counts as the extension. A name ending in .PRJ gets a second one,
    // so the file is x.PRJ.prj.
    Dialogs.Save_Names.push_back(Path("x.PRJ"));
    Action("Save_Act")->trigger();
    EXPECT_TRUE(QFile::exists(Path("x.PRJ.prj")));
    EXPECT_FALSE(QFile::exists(Path("x.PRJ")));
}

TEST_F(Main_Form_File_Test, SaveFailureTellsTheFullName)
{
    // The folder does not exist, so writing fails. The message has to name the file with the
    // extension added, not what was typed.
    const QString target = Path("no-such-folder/p.prj");
    Dialogs.Save_Names.push_back(Path("no-such-folder/p"));
    Action("Save_Act")->trigger();
    EXPECT_EQ(Message_Texts(),
              std::vector<QString>{QStringLiteral("工程文件[%1]导出失败！").arg(QDir::toNativeSeparators(target))});
    EXPECT_EQ(Message_Failures(), std::vector<bool>{true});
}

TEST_F(Main_Form_Command_Test, WindowCarriesTheProgramsOwnIconInEveryThemeSize)
{
    Expect_Program_Drawing(Form->windowIcon());
}

TEST_F(Main_Form_Command_Test, AboutShowsTheAboutBoxAndExitCloses)
{
    Action("About_Act")->trigger();
    ASSERT_EQ(Dialogs.Modal_Dialogs.size(), 1u);
    // The box can still be read after the action has returned. The cast gives null for any other
    // dialog, which the next check reports.
    auto *about = qobject_cast<TAbout_Form *>(Dialogs.Modal_Dialogs[0]);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("关于..."));
    EXPECT_EQ(about->Version_Label->text(), "V1.0 2011-10-8");
    // Put together from the program's own constant, so a new version needs no change here.
    EXPECT_EQ(about->Program_Version_Label->text(), QStringLiteral("软件版本 ") + QLatin1String(Program_Version));
    EXPECT_EQ(about->Product_Label->text(), QStringLiteral("TK360-R 非金属板厚度测试仪"));
    EXPECT_TRUE(about->Ok_Btn->isDefault());

    Action("Exit_Act")->trigger();
    EXPECT_FALSE(Form->isVisible());
}

using Main_Form_Keyboard_Test = Main_Form_Test;

TEST_F(Main_Form_Keyboard_Test, TheListHasTheFocusAtStart)
{
    // Qt reports a focus widget only for the active window, so the window has to be active before
    // the question makes sense.
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    EXPECT_EQ(QApplication::focusWidget(), List());
}

// Insert and Delete in the list add and remove components; Delete asks first when the
// component has readings, and only Yes removes it.
TEST_F(Main_Form_Keyboard_Test, InsertAndDeleteInTheListAddAndRemoveComponents)
{
    Add("Measured", {5, 6});
    Show_Added();
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Insert);
    // Fatal, since the next steps click on a row and delete it.
    ASSERT_EQ(List_Rows(), 2);
    EXPECT_EQ(List_Text(1, 1), QStringLiteral("新构件"));
    EXPECT_TRUE(Dialogs.Questions.empty());

    Click_Row(0);
    QTest::keyClick(List(), Qt::Key_Delete); // the scripted answer is No
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    // The question counts components from 1 and gives name and number of readings, so the user
    // sees what would be lost.
    EXPECT_EQ(Dialogs.Questions[0].Text, QStringLiteral("构件[1]“Measured”有 2 个测点，是否移除？"));
    EXPECT_EQ(List_Rows(), 2);
    // The question comes again for the second Delete; this time the queued answer lets the
    // component go.
    Dialogs.Answers.push_back(true);
    QTest::keyClick(List(), Qt::Key_Delete);
    ASSERT_EQ(List_Rows(), 1);
    EXPECT_EQ(Name_Of(*Form->Session().Project().Get_Element(0)), QStringLiteral("新构件"));

    // A component without readings goes without a question.
    Click_Row(0);
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_EQ(List_Rows(), 0);
    // Still the two questions about Measured, so removing the empty component added none.
    EXPECT_EQ(Dialogs.Questions.size(), 2u);
    // Delete in the grid still removes a reading, not the component.
    Add("Grid", {1, 2, 3});
    // Measured was handed over by the earlier Show_Added, so Grid is the only component now.
    Show_Added();
    Click_Cell(1, 2);
    QTest::keyClick(Grid(), Qt::Key_Delete);
    EXPECT_EQ(List_Rows(), 1);
    // The second of three readings is gone and the component itself is still there.
    EXPECT_EQ(Form->Session().Project().Get_Element(0)->Points_Num, 2);
}

// Shift+F10 opens the context menu of the list and of the grid where the current item is.
TEST_F(Main_Form_Keyboard_Test, ShiftF10OpensTheContextMenuAtTheCurrentItem)
{
    Add("One", {1, 2, 3});
    Show_Added();
    // Makes the last reading current, so a menu opened at the first row or at the mouse would be
    // in the wrong place.
    Click_Cell(1, 3);
    const std::pair<QAbstractItemView *, const char *> places[] = {{List(), "Component_View_Menu"},
                                                                    {Grid(), "Component_Data_Menu"}};
    for (const auto &[view, menu_name] : places) {
        SCOPED_TRACE(menu_name);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        auto *menu = Child<QMenu>(menu_name);
        // The menu opens without blocking, so the test waits for it for up to 5 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
        const QRect current = view->visualRect(view->currentIndex());
        // visualRect is in the viewport's coordinates and a menu's position is global, so the
        // centre of the current cell has to be mapped.
        EXPECT_EQ(menu->pos(), view->viewport()->mapToGlobal(current.center()));
        // An open menu would take the keys meant for the next view.
        menu->close();
    }
}

// At its smallest the window shows the whole panel, a chart with room for its labels and the
// grid's four columns with a few rows.
TEST_F(Main_Form_Keyboard_Test, SmallestWindowKeepsPanelChartAndGridLegible)
{
    Add("Small", {1, 2, 3});
    Show_Added();
    // The window starts maximized and has to leave that state before a size of its own can take
    // effect.
    Form->setWindowState(Qt::WindowNoState);
    // Smaller than the window allows on purpose, so that it ends at its minimum. The check that
    // the minimum width exceeds 200 proves that the request was too small.
    Form->resize(200, 150);
    // Lets the layouts settle, as the sizes below are read from the laid-out widgets.
    QApplication::processEvents();
    EXPECT_GE(Form->width(), Form->minimumWidth());
    EXPECT_GE(Form->height(), Form->minimumHeight());
    EXPECT_GT(Form->minimumWidth(), 200);

    auto *box = Child<QScrollArea>("Project_Info_Box");
    const QWidget *panel = Child<QWidget>("Project_Panel");
    // The panel sits in a scroll area, which would hide a lack of room behind scroll bars. The
    // visible part must therefore hold the panel's smallest size, and neither bar may show.
    EXPECT_GE(box->viewport()->width(), panel->minimumSizeHint().width());
    EXPECT_GE(box->viewport()->height(), panel->minimumSizeHint().height());
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(box->verticalScrollBar()->isVisible());
    const QWidget *chart = Child<QWidget>("Element_View");
    EXPECT_GE(chart->width(), 110 + 200);
    EXPECT_GE(chart->height(), 56 + 100);
    EXPECT_FALSE(Grid()->horizontalScrollBar()->isVisible());
    // Three rows at their default height have to fit below the header.
    EXPECT_GE(Grid()->viewport()->height(), 3 * Grid()->verticalHeader()->defaultSectionSize());
    for (int column = 0; column < Grid()->columnCount(); ++column)
        EXPECT_GE(Grid()->horizontalHeader()->sectionSize(column), 80) << column;
}

} // namespace
