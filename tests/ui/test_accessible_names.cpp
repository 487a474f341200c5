// What assistive technology reads: every control of the window and of its dialogs has a name,
// the text of its label; the chart has a name and a description of what it shows.
#include "tests/ui/test_main_form_fixture.h"

#include "ui/About_Form_Unit.h"
#include "ui/Download_Progress_Dialog.h"
#include "ui/Project_Info_Frm_Unit.h"
#include "ui/S_date_edit.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Picks the roles a user operates or has to be told about. Roles left to the default, such as
// plain text or a grouping, may go without a name and are not reported.
bool Is_Control(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::Graphic:
    case QAccessible::Chart:
    case QAccessible::Canvas:
        return true;
    default:
        return false;
    }
}

QString Accessible_Name(QWidget *widget)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

// Every control under the interface that assistive technology would find without a name,
// as "class object-name".
void Collect_Unnamed(QAccessibleInterface *node, std::vector<std::string> &unnamed, int depth = 0)
{
    // The window is depth 0 and the walk goes down to depth 40, which bounds the recursion.
    // Anything nested deeper is passed over without a report.
    if (!node || depth > 40)
        return;
    // Trimmed, so a name made of blanks counts as no name.
    if (Is_Control(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
        // An interface need not stand for a QObject: the cell of a table has none, and then its
        // role number is all there is to report.
        QObject *object = node->object();
        unnamed.push_back(object ? std::string(object->metaObject()->className()) + " " + object->objectName().toStdString()
                                 : std::string("role ") + std::to_string(node->role()));
    }
    // The walk goes on below a nameless control too, so one run reports all of them.
    for (int i = 0; i < node->childCount(); ++i)
        Collect_Unnamed(node->child(i), unnamed, depth + 1);
}

class Accessible_Names : public Main_Form_Test {
protected:
    // Returned as a list and compared with an empty one, so that a failure prints the class and
    // object name of each nameless control.
    std::vector<std::string> Unnamed(QWidget *window)
    {
        std::vector<std::string> unnamed;
        Collect_Unnamed(QAccessible::queryAccessibleInterface(window), unnamed);
        return unnamed;
    }

    // Asks for the text anew at each call, so the answer belongs to the state after the latest
    // action.
    QString Description_Of_Chart() const
    {
        return QAccessible::queryAccessibleInterface(Child<QWidget>("Element_View"))->text(QAccessible::Description);
    }
};

TEST_F(Accessible_Names, EveryControlOfTheWindowAndItsDialogsHasOne)
{
    // The dialogs have the window as parent but live on the stack. They are destroyed when the
    // test body ends, before the fixture lets the window go, so the parent never deletes them.
    TProject_Info_Frm info(Form.get());
    TAbout_Form about(Form.get());
    Download_Progress_Dialog download(Form.get());
    // The element type is spelled out because the four pointers have different types, from which
    // none could be deduced.
    for (QWidget *window : std::initializer_list<QWidget *>{Form.get(), &info, &about, &download}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_EQ(Unnamed(window), std::vector<std::string>{}) << window->objectName().toStdString();
    }
}

TEST_F(Accessible_Names, LabelledControlsAreNamedByTheirLabelsWithoutTheColon)
{
    TProject_Info_Frm info(Form.get());
    // The labels themselves end in a full-width colon, as in 构件名称：, and the accessible name has to
    // come without it. Controls of the main window are found by object name, those of the dialog
    // through its members.
    const struct {
        QWidget *Control;
        const char *Name;
    } cases[] = {
        {Child<QLineEdit>("Element_Name_Edit"), "构件名称"},       {Child<S_Date_Edit>("Date_Edit"), "检测日期"},
        {Child<QSpinBox>("Design_Depth_Edit"), "设计厚度"},       {Child<QSpinBox>("Negative_Limit_Edit"), "允许负偏差"},
        {Child<QLineEdit>("Pass_Percent_Edit"), "合格率"},         {Child<QLineEdit>("Total_Pass_Percent_Edit"), "整体合格率"},
        {Child<QTreeView>("Element_List"), "构件列表"},            {Child<S_String_Grid>("Data_View_Grid"), "测点数据"},
        {info.Project_Name_Edit, "工程名称"},        {info.Report_Date_Edit, "报告日期"},
        {info.Check_Basis_Edit, "检测依据"},         {info.Ok_Btn, "确定"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Accessible_Name(c.Control), QString::fromUtf8(c.Name)) << c.Control->objectName().toStdString();
}

TEST_F(Accessible_Names, TheChartIsAChartDescribingTheComponentOnShow)
{
    QAccessibleInterface *chart = QAccessible::queryAccessibleInterface(Child<QWidget>("Element_View"));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name), QStringLiteral("厚度曲线"));
    EXPECT_EQ(Description_Of_Chart(), QStringLiteral("没有构件"));

    // Against the design of 10 the deviations are 2, 3, -3 and -4. The limits 2 and -3 belong to
    // the passing range, so 12 and 7 pass.
    Add("\xB6\xAB\xC7\xBD\xB0\xE5", {12, 13, 7, 6}, 10, 2, -3); // 东墙板: 2 of 4 pass
    // Without readings there is nothing to divide by, and the percentage has to come out as 0.00%.
    Add("B2", {});
    Show_Added();
    EXPECT_EQ(Description_Of_Chart(), QStringLiteral("构件 东墙板：4 个测点，合格率 50.00%"));
    Click_Row(1);
    EXPECT_EQ(Description_Of_Chart(), QStringLiteral("构件 B2：0 个测点，合格率 0.00%"));

    // A typed reading changes what the chart shows, and so its description.
    Click_Row(0);
    // Row 0 of the grid is its header, so row 2 is the second reading, 13. Changed to 11 it
    // deviates by 1 and passes, which makes 3 of 4.
    Click_Cell(1, 2);
    QTest::keyClick(Grid()->viewport(), Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    // Selects the old value, so that the typed digits replace it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "11");
    // Checked before Return: the description follows the typing and does not wait for the editor
    // to close.
    EXPECT_EQ(Description_Of_Chart(), QStringLiteral("构件 东墙板：4 个测点，合格率 75.00%"));
    QTest::keyClick(editor, Qt::Key_Return);

    // The answer has to be queued before the action, which asks about the modified project while
    // it runs.
    Dialogs.Choice_Answers.push_back(QStringLiteral("不保存")); // the typed reading is not wanted
    Action("New_Act")->trigger();
    EXPECT_EQ(Description_Of_Chart(), QStringLiteral("没有构件"));
}

} // namespace
