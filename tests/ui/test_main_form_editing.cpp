/*
 * Drives the main form through clicks, key presses, input method events and menu actions, and
 * compares what is stored with what is shown. A test puts components into the form's session with
 * Add, calls Show_Added so that the window takes them up, then acts on the grid, the panel or the
 * list. Results are read from the Depth_Element that Add returned, from the grid cells, from the
 * panel's edits and from the list rows, because one change has to reach several of these.
 * Statistics stored in a component are separate from its readings, so tests that write to Depths
 * directly start with statistics that do not fit. Tests about painting let pending events run
 * first and count paint events afterwards.
 */
#include "tests/ui/test_main_form_fixture.h"

#include "ui/Project_Info_Frm_Unit.h"
#include "ui/S_date_edit.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <sstream>

namespace {

// Grid positions here are given as column, then row. Row 0 is the header, so reading i stands in
// row i + 1; column 1 holds the reading, column 2 its deviation from the design thickness and
// column 3 the verdict.
class Main_Form_Editing_Test : public Main_Form_Test {
protected:
    // Serialises the whole component, so that comparing two results covers whatever Save_To_Stream
    // writes, not just the readings.
    static std::string Record_Bytes(const Depth_Element &element)
    {
        std::ostringstream out;
        element.Save_To_Stream(out);
        return out.str();
    }
    // Actions are found by position: in the tests below index 0 adds a reading and index 1 removes
    // the current one, so reordering the menu breaks them.
    QAction *Data_Menu_Action(int index) const { return Child<QMenu>("Component_Data_Menu")->actions().at(index); }
};

// The limits are inclusive: with design 6 and limits +1 and -1, readings 5 and 7 deviate by -1 and
// +1 and pass.
TEST_F(Main_Form_Editing_Test, TypedReadingIsAppliedAtEveryKeystroke)
{
    Depth_Element *element = Add("E", {5, 6, 7}, 6, 1, -1);
    Show_Added();

    QLineEdit *editor = Type_In_Cell(1, 2, "1");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 1, 7}));
    EXPECT_EQ(Child<QLineEdit>("Min_Depth_Edit")->text(), "1");
    // 1 - 6 = -5, below the lower limit of -1, hence the failing verdict in the next column.
    EXPECT_EQ(Grid()->Cells(2, 2), "-5");
    EXPECT_EQ(Grid()->Cells(3, 2), QStringLiteral("不合格"));

    QTest::keyClicks(editor, "2");
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 12, 7}));
    EXPECT_EQ(Child<QLineEdit>("Max_Depth_Edit")->text(), "12");
    EXPECT_EQ(Child<QLineEdit>("Total_Points_Num_Edit")->text(), "3");
    // 12 deviates by +6 and fails, while 5 and 7 still pass: 2 of 3.
    EXPECT_EQ(Child<QLineEdit>("Pass_Points_Num_Edit")->text(), "2");
    // The change left the cell being typed in alone, and the component's row stays selected.
    EXPECT_EQ(editor->text(), "12");
    EXPECT_EQ(editor->cursorPosition(), 2);
    EXPECT_EQ(Selected_Row(), 0);
    // The typing counts as over once the edit ends: a change from elsewhere shows in the cell again.
    Leave_Editor();
    // The two keystrokes took the reading from 6 to 1 and then to 12; one undo goes back to 6, so
    // the whole edit is a single undo step.
    Action("Undo_Act")->trigger();
    EXPECT_EQ(Column(1), (std::vector<QString>{"5", "6", "7"}));
}

// What the editor shows and marks while a reading is typed over 94, what the reading is then,
// and what it and its cell are once the edit ends with Return or with Escape.
TEST_F(Main_Form_Editing_Test, TypedTextIsTakenOnlyAsAWholeNumber)
{
    // One typed text with the outcome expected for it; the loop below runs each one with Return
    // and again with Escape.
    struct Case {
        const char *Typed;
        int Reading;  // reading 2 while the text is in the editor and after Return
        bool Refused; // the editor marks the text as not taken
    };
    const Case cases[] = {
        // No prefix of a text that is no whole number stays: the reading is what it was.
        {"97.5", 94, true},
        {"12a", 94, true},
        {"9 8", 94, true},
        {"-", 94, true},
        {"99999999999", 94, true}, // beyond 32 bits
        {"", 94, true},
        {"a", 94, true},
        {"--3", 94, true},
        {"0x10", 94, true},
        {"12", 12, false},
        {"-7", -7, false},
        {" 9 ", 9, false},
        {"+4", 4, false},
    };
    for (const Case &test : cases)
        for (const Qt::Key end : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string("\"") + test.Typed + (end == Qt::Key_Return ? "\", Return" : "\", Escape"));
            // A fresh project also clears what the case before changed, which the check of the
            // modified flag at the end of the loop relies on.
            Form->Session().Take_Project(Depth_Project()); // each case starts on a project of its own
            Depth_Element *element = Add("T", {95, 94, 96}, 100, 8, -5);
            Show_Added();
            Click_Cell(1, 2);
            QTest::keyClick(Grid(), Qt::Key_F2);
            QLineEdit *editor = Grid()->Inplace_Editor();
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            // Emptying the editor first keeps the typed text from being added to 94. For the case
            // with an empty text this is the whole edit.
            QTest::keyClick(editor, Qt::Key_Backspace);
            QTest::keyClicks(editor, QString::fromLatin1(test.Typed));
            EXPECT_EQ(editor->text(), QString::fromLatin1(test.Typed));
            // Typing passes through texts that are whole numbers: "12a" stores 1, then 12, and the
            // "a" brings back 94, the value the edit began with, rather than leaving 12.
            EXPECT_EQ(element->Depths[1], test.Reading);
            // The grid and the panel follow the stored reading.
            EXPECT_EQ(Grid()->Cells(2, 2), QString::number(test.Reading - 100));
            // The other readings are 95 and 96, so the minimum is the smaller of 95 and the edited
            // reading.
            EXPECT_EQ(Child<QLineEdit>("Min_Depth_Edit")->text(), QString::number(std::min(test.Reading, 95)));
            EXPECT_EQ(editor->toolTip(), test.Refused ? QStringLiteral("不是整数，未采用") : QString());
            // A refused text is marked in two ways, by the tooltip and by red text; for a text
            // that was taken, both must be absent.
            EXPECT_EQ(editor->palette().color(QPalette::Text) == QColor(Qt::red), test.Refused);

            // Once the edit ends the cell shows the stored reading, never text that was not
            // taken; Escape leaves the reading as it was before the edit.
            const int kept = end == Qt::Key_Escape ? 94 : test.Reading;
            // For "-7", Return keeps -7 with deviation -107, and Escape brings back 94 with
            // deviation -6. For a refused text both keys end at 94.
            QTest::keyClick(editor, end);
            EXPECT_EQ(Readings(*element), (std::vector<int>{95, kept, 96}));
            EXPECT_EQ(Grid()->Cells(1, 2), QString::number(kept));
            EXPECT_EQ(Grid()->Cells(2, 2), QString::number(kept - 100));
            EXPECT_EQ(Child<QLineEdit>("Min_Depth_Edit")->text(), QString::number(std::min(kept, 95)));
            // Return goes on in the row below; Escape closes the editor.
            EXPECT_EQ(Grid()->Inplace_Editor() != nullptr, end == Qt::Key_Return);
            // A text that ends where it began is no change.
            EXPECT_EQ(Form->isWindowModified(), kept != 94);
        }
}

// Leaving the editor and pressing Escape end an edit in opposite ways: the first keeps what was
// typed, the second takes it back.
TEST_F(Main_Form_Editing_Test, LeavingTheEditorKeepsTheReadingAndEscapePutsItBack)
{
    Depth_Element *element = Add("E", {5, 6, 7});
    Show_Added();
    QLineEdit *editor = Type_In_Cell(1, 2, "99");
    ASSERT_NE(editor, nullptr);
    // Ending the edit here makes 99 the stored value, and so the value that the next edit starts
    // from.
    Leave_Editor();
    EXPECT_EQ(Grid()->Inplace_Editor(), nullptr);
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 99, 7}));
    EXPECT_EQ(Column(1), (std::vector<QString>{"5", "99", "7"}));
    EXPECT_EQ(Child<QLineEdit>("Max_Depth_Edit")->text(), "99");

    // Escape goes back to the value the edit began with, not to the one before it.
    editor = Type_In_Cell(1, 2, "12");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 12, 7}));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(Grid()->Inplace_Editor(), nullptr);
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 99, 7}));
    EXPECT_EQ(Column(1), (std::vector<QString>{"5", "99", "7"}));
    EXPECT_EQ(Child<QLineEdit>("Max_Depth_Edit")->text(), "99");
}

// A reading that exists just because of the typing has no earlier value to go back to, so taking
// the text back must remove the reading itself.
TEST_F(Main_Form_Editing_Test, EscapeAfterTypingIntoANewRowTakesNoReading)
{
    Depth_Element *element = Add("E", {5, 6});
    Depth_Element *empty = Add("Empty", {});
    Show_Added();
    QLineEdit *editor = Type_In_Cell(1, 2, "7");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return); // the new row below the last reading
    editor = Grid()->Inplace_Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "99");
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 7, 99}));
    QTest::keyClicks(editor, "x"); // refused: the row holds no reading again, and stays while typed in
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 7}));
    // The same editor object must survive although the number of readings dropped from 3 to 2; a
    // grid rebuilt at that moment would close the editor under the user's hands.
    EXPECT_EQ(Grid()->Inplace_Editor(), editor);
    // Column 3 of the new row: without a reading there is no verdict.
    EXPECT_EQ(Grid()->Cells(3, 3), QString());
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 7, 99}));
    // The row was empty when its edit began, so Escape removes 99. The 7 stays, since its own edit
    // ended with Return.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 7}));
    EXPECT_EQ(Column(1), (std::vector<QString>{"5", "7"}));
    EXPECT_EQ(Child<QLineEdit>("Points_Number_Edit")->text(), "2");

    // A component without readings is left without any, its stored values as they were.
    Click_Row(1);
    // Taken before the typing, to show that a reading added and removed again leaves no trace in
    // the saved record, such as recomputed statistics.
    const std::string before = Record_Bytes(*empty);
    editor = Type_In_Cell(1, 1, "42");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Readings(*empty), std::vector<int>{42});
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(Readings(*empty), std::vector<int>{});
    EXPECT_EQ(Record_Bytes(*empty), before);
    // Without readings the panel shows a dash in place of a maximum.
    EXPECT_EQ(Child<QLineEdit>("Max_Depth_Edit")->text(), QStringLiteral("—"));
}

// The first keystroke creates the reading and later ones replace it; the totals over both
// components show whether a reading was counted twice.
TEST_F(Main_Form_Editing_Test, TypingIntoAComponentWithoutReadingsMakesItsFirstReading)
{
    Add("Other", {4, 5}, 0, 8, -5);
    Depth_Element *element = Add("Empty", {}, 10, 2, -3);
    Show_Added();
    Click_Row(1);
    QLineEdit *editor = Type_In_Cell(1, 1, "9");
    ASSERT_NE(editor, nullptr);
    // 9 deviates by -1 from design 10, within +2 and -3, so it passes. With the two readings of
    // the other component the total is 3.
    EXPECT_EQ(Readings(*element), std::vector<int>{9});
    EXPECT_EQ(Child<QLineEdit>("Points_Number_Edit")->text(), "1");
    EXPECT_EQ(Child<QLineEdit>("Avg_Depth_Edit")->text(), "9.0");
    EXPECT_EQ(Grid()->Cells(3, 1), QStringLiteral("合格"));
    EXPECT_EQ(Child<QLineEdit>("Total_Points_Num_Edit")->text(), "3");
    QTest::keyClicks(editor, "9");
    // 99 deviates by +89 and fails. The total stays at 3 because the second digit changed the
    // reading instead of adding one, and the 2 that pass belong to the other component.
    EXPECT_EQ(Readings(*element), std::vector<int>{99});
    EXPECT_EQ(Child<QLineEdit>("Total_Points_Num_Edit")->text(), "3");
    EXPECT_EQ(Child<QLineEdit>("Total_Pass_Points_Num_Edit")->text(), "2");
    Leave_Editor();
    EXPECT_EQ(Column(1), std::vector<QString>{"99"});

    // Junk typed into the empty row adds nothing.
    Depth_Element *still_empty = Add("Still", {});
    Show_Added();
    Click_Row(2);
    editor = Type_In_Cell(1, 1, "x");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(still_empty->Points_Num, 0);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(still_empty->Points_Num, 0);
    // The grid keeps one empty row for a component without readings, so its row count is 2 with
    // the header.
    EXPECT_EQ(Column(1), std::vector<QString>{""});
    EXPECT_EQ(Grid()->Row_Count(), 2);
}

// Here the added reading becomes the current one. When a component already has readings and none
// is current, adding leaves the current reading at -1.
TEST_F(Main_Form_Editing_Test, AddDataOnAComponentWithoutReadingsGivesItAReadingToTypeInto)
{
    Depth_Element *element = Add("Empty", {});
    Show_Added();
    Data_Menu_Action(0)->trigger();
    // The new reading is a real 0 that counts as a point at once; typing then replaces it instead
    // of adding a second one.
    EXPECT_EQ(Readings(*element), std::vector<int>{0});
    EXPECT_EQ(Form->Current_Reading(), 0);
    EXPECT_EQ(Selected_Row(), 0);
    EXPECT_EQ(Child<QLineEdit>("Points_Number_Edit")->text(), "1");
    Type_In_Cell(1, 1, "9");
    EXPECT_EQ(Readings(*element), std::vector<int>{9});
    EXPECT_EQ(Child<QLineEdit>("Avg_Depth_Edit")->text(), "9.0");
}

// Enter or Down while editing goes on in the row below; below the last reading a new empty
// row takes the next one, and left empty it adds nothing.
TEST_F(Main_Form_Editing_Test, EnterAndDownOnTheLastRowAppendReadings)
{
    Depth_Element *element = Add("R", {5, 6}, 6, 1, -1);
    Show_Added();
    QLineEdit *editor = Type_In_Cell(1, 1, "4");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    editor = Grid()->Inplace_Editor();
    ASSERT_NE(editor, nullptr);
    // currentRow() does not count the header, so 1 is added to get the row number that Cells uses.
    EXPECT_EQ(Grid()->currentRow() + 1, 2);
    QTest::keyClick(editor, Qt::Key_Enter, Qt::KeypadModifier);
    editor = Grid()->Inplace_Editor();
    ASSERT_NE(editor, nullptr);
    // Header, two readings and the new empty row make 4. The new row has its number already, but
    // the component still has two readings.
    EXPECT_EQ(Grid()->Row_Count(), 4);
    EXPECT_EQ(Grid()->Cells(0, 3), "3");
    EXPECT_EQ(Readings(*element), (std::vector<int>{4, 6}));
    QTest::keyClicks(editor, "7");
    EXPECT_EQ(Readings(*element), (std::vector<int>{4, 6, 7}));
    EXPECT_EQ(Child<QLineEdit>("Points_Number_Edit")->text(), "3");
    // 7 deviates by +1 from design 6, exactly the upper limit, and passes.
    EXPECT_EQ(Grid()->Cells(3, 3), QStringLiteral("合格"));
    EXPECT_EQ(Child<QLineEdit>("Total_Points_Num_Edit")->text(), "3");
    QTest::keyClick(editor, Qt::Key_Down);
    editor = Grid()->Inplace_Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "10");
    EXPECT_EQ(Readings(*element), (std::vector<int>{4, 6, 7, 10}));
    // 10 deviates by +4 and fails.
    EXPECT_EQ(Grid()->Cells(3, 4), QStringLiteral("不合格"));

    // The next new row is left empty.
    QTest::keyClick(editor, Qt::Key_Return);
    editor = Grid()->Inplace_Editor();
    ASSERT_NE(editor, nullptr);
    // Header, four readings and the empty row make 6. Return in that empty row closes the editor
    // and drops the row again, which leaves 5.
    EXPECT_EQ(Grid()->Row_Count(), 6);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Grid()->Inplace_Editor(), nullptr);
    EXPECT_EQ(Readings(*element), (std::vector<int>{4, 6, 7, 10}));
    EXPECT_EQ(Grid()->Row_Count(), 5);
    EXPECT_EQ(Column(1), (std::vector<QString>{"4", "6", "7", "10"}));
    // The deviations are -2, 0, +1 and +4; two of the four lie within +1 and -1.
    EXPECT_EQ(Child<QLineEdit>("Pass_Percent_Edit")->text(), "50.00%");
}

// At Max_Points readings there is no room for another, so Return in the last row closes the editor
// where it would otherwise open a new row. The typed 7 is still kept.
TEST_F(Main_Form_Editing_Test, NoNewRowBelowAHundredReadings)
{
    Depth_Element *element = Add("Full", {});
    for (int i = 0; i < Max_Points; ++i)
        element->Depths[element->Points_Num++] = i;
    Show_Added();
    QLineEdit *editor = Type_In_Cell(1, Max_Points, "7");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Grid()->Inplace_Editor(), nullptr);
    EXPECT_EQ(Grid()->Row_Count(), Max_Points + 1);
    EXPECT_EQ(element->Points_Num, Max_Points);
    EXPECT_EQ(element->Depths[Max_Points - 1], 7);
}

TEST_F(Main_Form_Editing_Test, InsertAndDeleteInTheGridAddAndRemoveReadings)
{
    Depth_Element *element = Add("K", {5, 6, 7}, 6, 1, -1);
    Show_Added();
    Click_Cell(1, 1);
    QTest::keyClick(Grid(), Qt::Key_Insert);
    // The new reading is 0 and goes behind the current one, not before it. Its deviation of -6 is
    // the failing verdict in the second place.
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 0, 6, 7}));
    EXPECT_EQ(Column(3), (std::vector<QString>{"合格", "不合格", "合格", "合格"}));
    Click_Cell(1, 3);
    QTest::keyClick(Grid(), Qt::Key_Delete);
    // Grid row 3 held the 6. After the removal no reading is current, so a second Delete would
    // have nothing to work on.
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 0, 7}));
    EXPECT_EQ(Form->Current_Reading(), -1);
    EXPECT_EQ(Child<QLineEdit>("Pass_Points_Num_Edit")->text(), "2");

    // Delete in an editor deletes characters, not readings; an empty text is no reading.
    QLineEdit *editor = Type_In_Cell(1, 1, "8");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Readings(*element), (std::vector<int>{8, 0, 7}));
    editor->setCursorPosition(0);
    QTest::keyClick(editor, Qt::Key_Delete);
    // With the text emptied the reading returns to 5, the value from before this edit, and the row
    // is not removed.
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 0, 7}));
    EXPECT_EQ(editor->text(), "");
    // Nor anywhere outside the grid.
    Click_Cell(1, 2);
    // Grid row 2 was clicked just before so that a reading is current; a Delete that reached the
    // grid would show by removing the 0.
    Child<QLineEdit>("Element_Name_Edit")->setFocus();
    QTest::keyClick(Child<QLineEdit>("Element_Name_Edit"), Qt::Key_Delete);
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 0, 7}));
}

// With no current reading there is no place to insert at, so the new 0 goes to the end and the
// current reading stays at -1.
TEST_F(Main_Form_Editing_Test, AddDataWithoutCurrentReadingAppendsAndKeepsTheOthers)
{
    Depth_Element *element = Add("A", {5, 6, 7});
    Show_Added();
    ASSERT_EQ(Form->Current_Reading(), -1);
    Data_Menu_Action(0)->trigger();
    EXPECT_EQ(Readings(*element), (std::vector<int>{5, 6, 7, 0}));
    EXPECT_EQ(Form->Current_Reading(), -1);
}

TEST_F(Main_Form_Editing_Test, AddDataOnAFullComponentChangesNothing)
{
    Depth_Element *element = Add("Full", {});
    for (int i = 0; i < Max_Points; ++i)
        element->Depths[element->Points_Num++] = i;
    Show_Added();
    // Makes reading 49 the current one. An insertion would put a 0 at index 50 and push 50 further
    // on, so the check of Depths[50] below would notice it.
    Click_Cell(1, 50);
    Data_Menu_Action(0)->trigger();
    EXPECT_EQ(element->Points_Num, Max_Points);
    EXPECT_EQ(element->Depths[50], 50);
    EXPECT_EQ(Grid()->Row_Count(), Max_Points + 1);
    EXPECT_TRUE(Dialogs.Messages.empty());
    // The limit is told in the status bar, so typing is not interrupted by a message box.
    EXPECT_EQ(Form->statusBar()->currentMessage(), QStringLiteral("每个构件最多 100 个测点"));
}

TEST_F(Main_Form_Editing_Test, RemoveDataTakesTheCurrentReadingButNeverTheLast)
{
    Depth_Element *three = Add("Three", {5, 6, 7});
    Depth_Element *one = Add("One", {4});
    Show_Added();
    Click_Cell(1, 2);
    ASSERT_EQ(Form->Current_Reading(), 1);
    Data_Menu_Action(1)->trigger();
    EXPECT_EQ(Readings(*three), (std::vector<int>{5, 7}));
    EXPECT_EQ(Form->Current_Reading(), -1);
    EXPECT_EQ(Selected_Row(), 0);
    EXPECT_EQ(Column(1), (std::vector<QString>{"5", "7"}));
    // Two readings left here plus the one of the other component.
    EXPECT_EQ(Child<QLineEdit>("Total_Points_Num_Edit")->text(), "3");

    // Removing with no current reading does nothing and gives no message, unlike the refusal for
    // the last reading below.
    Data_Menu_Action(1)->trigger(); // no current reading
    EXPECT_EQ(Readings(*three), (std::vector<int>{5, 7}));
    EXPECT_EQ(Form->statusBar()->currentMessage(), QString());

    Click_Row(1);
    Click_Cell(1, 1);
    ASSERT_EQ(Form->Current_Reading(), 0);
    Data_Menu_Action(1)->trigger();
    EXPECT_EQ(Readings(*one), std::vector<int>{4});
    // The current reading is cleared even though the removal was refused.
    EXPECT_EQ(Form->Current_Reading(), -1);
    EXPECT_EQ(Form->statusBar()->currentMessage(), QStringLiteral("每个构件至少保留 1 个测点"));
    EXPECT_TRUE(Dialogs.Messages.empty());
}

// The deviations start as +2, +3, -3 and -4 against +2 and -3. Each step of the design thickness
// shifts them all by one and can change verdicts, while the readings stay.
TEST_F(Main_Form_Editing_Test, DesignThicknessStepRecomputesAtOnce)
{
    Add("W", {12, 13, 7, 6}, 10, 2, -3);
    Show_Added();
    EXPECT_EQ(Column(2), (std::vector<QString>{"2", "3", "-3", "-4"}));

    Child<QSpinBox>("Design_Depth_Edit")->setFocus();
    QTest::keyClick(Child<QSpinBox>("Design_Depth_Edit"), Qt::Key_Up);
    // At design 11 the deviations are +1, +2, -4 and -5, so the first two pass. Two also passed at
    // design 10, but they were the first and the third, which is why the verdict column is checked
    // too.
    EXPECT_EQ(Form->Session().Project().Get_Element(0)->Design_Depth, 11);
    EXPECT_EQ(Column(2), (std::vector<QString>{"1", "2", "-4", "-5"}));
    EXPECT_EQ(Column(3), (std::vector<QString>{"合格", "合格", "不合格", "不合格"}));
    EXPECT_EQ(Child<QLineEdit>("Pass_Points_Num_Edit")->text(), "2");
    EXPECT_EQ(Child<QLineEdit>("Pass_Percent_Edit")->text(), "50.00%");
    EXPECT_EQ(Child<QLineEdit>("Total_Pass_Points_Num_Edit")->text(), "2");

    QTest::keyClick(Child<QSpinBox>("Design_Depth_Edit"), Qt::Key_Down);
    QTest::keyClick(Child<QSpinBox>("Design_Depth_Edit"), Qt::Key_Down);
    // Two steps down lead from 11 to 9. 12 and 13 are now too thick, and 7 and 6 are within the
    // limits.
    EXPECT_EQ(Column(2), (std::vector<QString>{"3", "4", "-2", "-3"}));
    EXPECT_EQ(Column(3), (std::vector<QString>{"不合格", "不合格", "合格", "合格"}));
    // The maximum depends on the readings alone and must not move with the design thickness.
    EXPECT_EQ(Child<QLineEdit>("Max_Depth_Edit")->text(), "13");
}

// The panel edits the component on show, which need not have a selected row. The second component
// is there to prove that the change goes to no other one.
TEST_F(Main_Form_Editing_Test, LimitEditsReachTheShownComponentWhenItsRowIsNotSelected)
{
    Depth_Element *element = Add("L", {10, 14}, 10, 2, -3);
    Show_Added();
    Action("Create_Component_Act")->trigger();
    ASSERT_EQ(Selected_Row(), 0);
    const QModelIndex row = List()->model()->index(0, 1);
    // A click with Ctrl on the selected row takes the selection away without choosing another row.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::ControlModifier, List()->visualRect(row).center());
    ASSERT_EQ(Selected_Row(), -1);

    Child<QSpinBox>("Positive_Limit_Edit")->setFocus();
    // Selecting the text first makes the 4 replace the old limit instead of being added to its
    // digits.
    QTest::keyClick(Child<QSpinBox>("Positive_Limit_Edit"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Child<QSpinBox>("Positive_Limit_Edit"), "4");
    EXPECT_EQ(element->Positive_Limit, 4);
    // 14 deviates by +4 from design 10: it failed against a limit of 2 and passes against 4.
    EXPECT_EQ(Child<QLineEdit>("Pass_Points_Num_Edit")->text(), "2");
    EXPECT_EQ(Selected_Row(), 0); // the changed component's row is shown as the selected one again
    Child<QSpinBox>("Negative_Limit_Edit")->setFocus();
    QTest::keyClick(Child<QSpinBox>("Negative_Limit_Edit"), Qt::Key_Down);
    EXPECT_EQ(element->Negative_Limit, -4);
    // The created component keeps the limit it came with; a change aimed at the wrong component
    // would show here.
    EXPECT_EQ(Form->Session().Project().Get_Element(1)->Negative_Limit, -5);
}

// The mark belongs on both limit edits, must go when the order is right again, and must follow the
// component being shown.
TEST_F(Main_Form_Editing_Test, LimitsInTheWrongOrderAreMarkedInThePanel)
{
    const QString inverted = QStringLiteral("允许负偏差大于允许正偏差：所有测点均不合格");
    // Needs both the tooltip and the red text, so a mark that was half removed does not count as
    // marked.
    const auto marked = [&](const QSpinBox *edit) {
        return edit->toolTip() == inverted && edit->palette().color(QPalette::Text) == QColor(Qt::red);
    };
    Add("Right", {10, 11}, 10, 1, 0);
    Add("Wrong", {10, 11}, 10, 1, 2);
    Show_Added();
    EXPECT_FALSE(marked(Child<QSpinBox>("Positive_Limit_Edit")));
    EXPECT_FALSE(marked(Child<QSpinBox>("Negative_Limit_Edit")));
    Child<QSpinBox>("Negative_Limit_Edit")->setFocus();
    QTest::keyClick(Child<QSpinBox>("Negative_Limit_Edit"), Qt::Key_Up);
    QTest::keyClick(Child<QSpinBox>("Negative_Limit_Edit"), Qt::Key_Up);
    // The lower limit went from 0 to 2, above the upper limit of 1, so no deviation can satisfy
    // both.
    EXPECT_TRUE(marked(Child<QSpinBox>("Positive_Limit_Edit")));
    EXPECT_TRUE(marked(Child<QSpinBox>("Negative_Limit_Edit")));
    EXPECT_EQ(Column(3), (std::vector<QString>{"不合格", "不合格"}));
    QTest::keyClick(Child<QSpinBox>("Negative_Limit_Edit"), Qt::Key_Down);
    // With both limits at 1 the order is still right, and exactly one deviation passes: 11 - 10 =
    // 1.
    EXPECT_FALSE(marked(Child<QSpinBox>("Negative_Limit_Edit")));
    EXPECT_EQ(Child<QSpinBox>("Negative_Limit_Edit")->toolTip(), QString());
    EXPECT_EQ(Column(3), (std::vector<QString>{"不合格", "合格"}));

    Click_Row(1);
    EXPECT_TRUE(marked(Child<QSpinBox>("Positive_Limit_Edit")));
    EXPECT_EQ(Child<QLineEdit>("Pass_Points_Num_Edit")->text(), "0");
    Click_Row(0);
    EXPECT_FALSE(marked(Child<QSpinBox>("Positive_Limit_Edit")));
}

// Whatever rebuilt the list, the row of the component on show is the selected one; without a
// component there is nothing to edit.
TEST_F(Main_Form_Editing_Test, TheShownComponentsRowIsSelectedAndNothingIsEditableWithoutOne)
{
    // Returns the enabled state of five panel edits and the grid as one list, so a single
    // comparison covers the six.
    const auto editable = [&] {
        std::vector<bool> enabled;
        for (QWidget *edit : std::initializer_list<QWidget *>{Child<QLineEdit>("Element_Name_Edit"), Child<S_Date_Edit>("Date_Edit"),
                                                              Child<QSpinBox>("Design_Depth_Edit"), Child<QSpinBox>("Positive_Limit_Edit"),
                                                              Child<QSpinBox>("Negative_Limit_Edit"), Grid()})
            enabled.push_back(edit->isEnabled());
        return enabled;
    };
    // Parentheses are needed here: they give six equal values, where braces would be read as a
    // list of two elements.
    const std::vector<bool> none(6, false), all(6, true);
    EXPECT_EQ(editable(), none);
    Action("Create_Component_Act")->trigger();
    EXPECT_EQ(editable(), all);
    Add("B", {1, 2});
    Add("C", {3});
    Show_Added();
    Click_Row(2);
    // The steps run one after another on the same window, so each starts from what the one before
    // left. New components go behind row 2, and so C keeps its row.
    const std::vector<std::pair<const char *, std::function<void()>>> rebuilds = {
        {"new component", [&] { Action("Create_Component_Act")->trigger(); }},
        {"recompute", [&] { Action("Recompute_Act")->trigger(); }},
        {"add data", [&] { Action("Add_Data_Act")->trigger(); }},
        {"typed reading", [&] { Type_In_Cell(1, 1, "5"); }},
        {"refresh", [&] { Form->Refresh_Element_List(); }},
    };
    for (const auto &[name, rebuild] : rebuilds) {
        rebuild();
        EXPECT_EQ(Selected_Row(), 2) << name;
        EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), "C") << name;
        EXPECT_EQ(editable(), all) << name;
    }
    // The answer has to be queued before the command, because the question about saving is asked
    // while the command runs.
    Dialogs.Choice_Answers.push_back(QStringLiteral("不保存")); // the changes are not wanted
    Action("New_Act")->trigger();
    EXPECT_EQ(Selected_Row(), -1);
    EXPECT_EQ(editable(), none);
}

TEST_F(Main_Form_Editing_Test, NameAndDateEditsStoreIntoTheComponentAndItsRow)
{
    Depth_Element *element = Add("Old", {1});
    element->Check_Date = "2013-4-9";
    Show_Added();

    Child<QLineEdit>("Element_Name_Edit")->setFocus();
    QTest::keyClick(Child<QLineEdit>("Element_Name_Edit"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Child<QLineEdit>("Element_Name_Edit"), "Beam");
    QInputMethodEvent chinese;
    // Text from an input method arrives as a commit string, not as key presses, so it has to be
    // filtered on that path as well.
    chinese.setCommitString(QStringLiteral("梁"));
    QApplication::sendEvent(Child<QLineEdit>("Element_Name_Edit"), &chinese);
    QInputMethodEvent emoji;
    emoji.setCommitString(QStringLiteral("\U0001F600"));
    QApplication::sendEvent(Child<QLineEdit>("Element_Name_Edit"), &emoji);
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), QStringLiteral("Beam梁"));
    // The character is stored in two bytes, C1 BA, where UTF-8 would take three. The emoji was
    // refused, so neither the edit nor the stored name contains it.
    EXPECT_EQ(element->Name.str(), "Beam\xc1\xba");
    EXPECT_EQ(List_Text(0, 1), QStringLiteral("Beam梁"));

    Child<S_Date_Edit>("Date_Edit")->setFocus();
    // The up key steps the selected section; with the year selected 2013 becomes 2014, and month
    // and day stay.
    Child<S_Date_Edit>("Date_Edit")->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClick(Child<S_Date_Edit>("Date_Edit"), Qt::Key_Up);
    EXPECT_EQ(element->Check_Date.str(), "2014-4-9");
    EXPECT_EQ(List_Text(0, 2), "2014-4-9");
}

// Counts the paints a widget receives.
class Paint_Counter : public QObject {
public:
    // Watching starts with construction. Qt drops the filter when the counter is destroyed, so the
    // widget may outlive it.
    explicit Paint_Counter(QWidget *widget) { widget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for any other.
        Count += event->type() == QEvent::Paint;
        // Passing the event on lets the widget still paint and lets a second counter on the same
        // widget see it too.
        return false;
    }
};

TEST_F(Main_Form_Editing_Test, NameAndDateEditsRepaintTheComponentsListRow)
{
    Add("Old", {1})->Check_Date = "2013-4-9";
    Show_Added();
    Child<QLineEdit>("Element_Name_Edit")->setFocus();
    // Lets the paints caused by showing the window and moving the focus happen before counting
    // starts; otherwise they could pass for the repaint being checked.
    QApplication::processEvents();

    Paint_Counter name_paints(List()->viewport());
    QTest::keyClicks(Child<QLineEdit>("Element_Name_Edit"), "x");
    QApplication::processEvents();
    EXPECT_GT(name_paints.Count, 0);

    Child<S_Date_Edit>("Date_Edit")->setFocus();
    Child<S_Date_Edit>("Date_Edit")->setSelectedSection(QDateTimeEdit::YearSection);
    // Moving the focus to the date edit may cause paints of its own, which must be over before the
    // second counter starts.
    QApplication::processEvents();
    Paint_Counter date_paints(List()->viewport());
    QTest::keyClick(Child<S_Date_Edit>("Date_Edit"), Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_GT(date_paints.Count, 0);
}

TEST_F(Main_Form_Editing_Test, RecomputeRecomputesEveryComponent)
{
    Depth_Element *first = Add("F", {});
    Depth_Element *second = Add("S", {});
    // Writing the readings directly skips the statistics, which therefore stay as Add left them.
    first->Depths[first->Points_Num++] = 20;
    second->Depths[second->Points_Num++] = 30;
    second->Depths[second->Points_Num++] = 40;
    Show_Added();
    // The panel shows the stored maximum, not one worked out from the reading of 20; showing a
    // component does not recompute it.
    EXPECT_EQ(Child<QLineEdit>("Max_Depth_Edit")->text(), "10");

    Action("Recompute_Act")->trigger();
    EXPECT_EQ(first->Max_Depth, 20);
    // (30 + 40) / 2 = 35. This component is not on show, so the command has to reach beyond the
    // visible one.
    EXPECT_EQ(second->Avg_Depth, 35);
    EXPECT_EQ(Child<QLineEdit>("Max_Depth_Edit")->text(), "20");
}

TEST_F(Main_Form_Editing_Test, CurrentReadingFollowsTheGridWhenItShrinks)
{
    Add("Five", {1, 2, 3, 4, 5});
    Add("Two", {6, 7});
    Show_Added();
    Click_Cell(1, 5);
    EXPECT_EQ(Form->Current_Reading(), 4);
    Click_Row(1);
    // Index 4 does not exist among two readings, so the current reading moves to the last one,
    // index 1.
    EXPECT_EQ(Form->Current_Reading(), 1);
    Click_Row(0);
    // The earlier index 4 is not remembered for the first component: the current reading belongs
    // to the grid, not to the component.
    EXPECT_EQ(Form->Current_Reading(), 1);
}

TEST_F(Main_Form_Editing_Test, GridTakesOnlyWhatTheFileCanHold)
{
    Depth_Element *element = Add("G", {5, 6});
    Show_Added();
    QLineEdit *editor = Type_In_Cell(1, 1, "7");
    ASSERT_NE(editor, nullptr);
    QInputMethodEvent korean;
    korean.setCommitString(QStringLiteral("한"));
    // The commit string is refused before it reaches the text, so the reading stays at 7 and does
    // not fall back to 5 as it would for a text that is no number.
    QApplication::sendEvent(editor, &korean);
    EXPECT_EQ(editor->text(), "7");
    EXPECT_EQ(Readings(*element), (std::vector<int>{7, 6}));
}

TEST_F(Main_Form_Editing_Test, ChartShowsTheCurrentComponent)
{
    // Counts clearly green pixels in a rendering of the chart. The thresholds leave room for
    // blended edges, and without a component the count has to be 0.
    const auto green_pixels = [&] {
        const QImage image = Child<QWidget>("Element_View")->grab().toImage();
        int green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                green += pixel.green() > 150 && pixel.red() < 100 && pixel.blue() < 100;
            }
        return green;
    };
    EXPECT_EQ(Child<QWidget>("Element_View")->size(), Child<QWidget>("Element_Panel")->size());
    EXPECT_EQ(green_pixels(), 0);
    Add("Chart", {100, 101, 99, 100, 102}, 100);
    Show_Added();
    EXPECT_GT(green_pixels(), 20);
}


TEST_F(Main_Form_Editing_Test, ChartLeavesARemovedComponent)
{
    Add("First", {});
    Add("Removed", {100, 101, 99, 100, 102}, 100);
    Show_Added();
    Click_Row(1);
    // The chart's first paint has to be over before counting, so that the paints counted below
    // come from the removal.
    QApplication::processEvents();

    Paint_Counter paints(Child<QWidget>("Element_View"));
    Action("Remove_Component_Act")->trigger();
    QApplication::processEvents();
    // Checked apart from the pixels: grab() renders the widget anew, so the image would be right
    // even if the chart on screen had never been asked to repaint.
    EXPECT_GT(paints.Count, 0);

    // No component is left at the position: the chart shows its empty axes on white.
    ASSERT_EQ(Form->Session().Project().Element_Count(), 1u);
    ASSERT_EQ(Selected_Row(), -1);
    const QImage image = Child<QWidget>("Element_View")->grab().toImage();
    int white = 0;
    int green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            white += pixel == Qt::white;
            green += pixel.green() > 150 && pixel.red() < 100 && pixel.blue() < 100;
        }
    // More than half white rules out an image that has no green merely because nothing was drawn
    // on the background.
    EXPECT_GT(white, image.width() * image.height() / 2);
    EXPECT_EQ(green, 0);
}

TEST_F(Main_Form_Editing_Test, ChartFollowsARecomputeAndAComponentThatMovesIntoThePosition)
{
    // Statistics that no longer fit the readings, as a component can come from a file.
    Add("Stale", {100, 120}, 100)->Depths[1] = 100;
    Show_Added();
    QApplication::processEvents();
    Paint_Counter paints(Child<QWidget>("Element_View"));
    Action("Recompute_Act")->trigger();
    QApplication::processEvents();
    EXPECT_GT(paints.Count, 0);

    // After the last row was removed, a new component takes the current position and is drawn.
    Add("Second", {});
    Show_Added();
    Click_Row(1);
    // Leaves the current position at row 1, where there is no component until the next one is
    // created.
    Action("Remove_Component_Act")->trigger();
    QApplication::processEvents();
    // Discards the paints from the steps before, so that the last check concerns the creation
    // alone.
    paints.Count = 0;
    Action("Create_Component_Act")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Child<QLineEdit>("Element_Name_Edit")->text(), QStringLiteral("新构件"));
    EXPECT_GT(paints.Count, 0);
}

TEST_F(Main_Form_Editing_Test, ProjectInformationCommandEditsTheProjectTexts)
{
    TProject_Info_Frm dialog(Form.get());
    Form->Set_Project_Info_Form(&dialog);
    // The command does not return until the dialog is closed, so the input is queued beforehand
    // and runs in the dialog's own event loop. Queued after the trigger, it would come too late.
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(dialog.isVisible());
        dialog.Project_Name_Edit->setFocus();
        QTest::keyClick(dialog.Project_Name_Edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog.Project_Name_Edit, "Harbour");
        QTest::mouseClick(dialog.Ok_Btn, Qt::LeftButton);
    });
    Action("Project_Info_Act")->trigger();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Form->Session().Project().Project_Name.str(), "Harbour");
}

} // namespace
