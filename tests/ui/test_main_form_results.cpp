// Every edit of a component is followed by the same results everywhere the inspector looks:
// the verdicts in the grid, the crosses of the chart, the panel, the totals, and the report
// printed from the project (a PDF read back with pdftotext).
#include "tests/ui/test_main_form_fixture.h"

#include "tests/Pdf_words.h"

#include "model/Depth_config.h"
#include "plot/Element_chart.h"
#include "plot/Plot2d.h"
#include "plot/S_axe2d.h"
#include "plot/S_coordinate_system.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSpinBox>

#include <functional>

namespace {

// Keeps one folder with the report template for a whole test while windows in it can be replaced.
// An edit goes in through the real widgets, and its outcome is read back from the grid, the
// chart's pixels, the panel's fields and the words of an exported PDF. The using lines make
// inherited helpers public because the edits of the case table are lambdas that reach them through
// a plain reference to this class.
class Main_Form_Results_Test : public Main_Form_Test {
public:
    using Main_Form_Test::Click_Cell;
    using Main_Form_Test::Grid;
    using Main_Form_Test::Type_In_Cell;
    using Main_Form_Test::Leave_Editor;

    // The order matters: the template has to be in the folder and the folder set as the
    // application's before the base SetUp creates the window.
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        ASSERT_TRUE(QDir(Folder.path()).mkpath("Report"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TK360R_SOURCE_DIR "/report/Depth_Report.grf"),
                                Folder.filePath("Report/Depth_Report.grf")));
        Depth_Config::Get_Instance().Set_Application_Dir(QFile::encodeName(Folder.path()).toStdString());
        Main_Form_Test::SetUp();
    }

    // Ctrl+A selects the old value so that the typed text replaces it instead of being added to
    // it. No Enter follows, so the new value has to take effect from the typing alone.
    void Type_In_Spin(QSpinBox *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    // Whether the chart shows reading point of the current component with a cross of color.
    bool Cross_At(const QImage &chart, const Depth_Element &element, int point, QRgb color) const
    {
        // Where the chart's own layout puts the reading on a paint box of the size shown.
        Plot2d plot;
        S_Coordinate_System coordinate_system;
        S_Axe2d axes;
        // The same setup, margins and size as the shown chart are needed here, otherwise the
        // computed pixel would miss the cross. The window depends on the element's present
        // readings, so it is computed anew on each call.
        Setup_Element_Chart(plot, coordinate_system, axes);
        Resize_Element_Chart(plot, Plot_Margins(), chart.width(), chart.height());
        const Chart_Window window = Compute_Chart_Window(element);
        plot.Set_World_Rect(0.0f, static_cast<float>(window.Y_Bottom), static_cast<float>(window.X_End),
                            static_cast<float>(window.Y_Top - window.Y_Bottom));
        // The horizontal position is the reading's index from 0, not the row number from 1 that
        // the grid and the report use.
        S_PointF p{static_cast<float>(point), static_cast<float>(element.Depths[point])};
        coordinate_system.Transform_Point(p);
        const int x = static_cast<int>(p.X), y = static_cast<int>(p.Y);
        int hits = 0;
        // Looks at the four arms of the cross, two pixels diagonally from its centre. Three
        // matches are enough, so one arm may be covered by something else drawn there. The mask
        // drops the alpha byte, leaving red, green and blue to compare.
        for (const QPoint d : {QPoint(2, 2), QPoint(-2, -2), QPoint(2, -2), QPoint(-2, 2)})
            hits += (chart.pixel(x + d.x(), y + d.y()) & 0xFFFFFF) == (color & 0xFFFFFF);
        return hits >= 3;
    }

    // A window of its own for each case, so no case leaves anything to the next.
    void Start_Again()
    {
        // Fresh dialogs drop the messages, answers and save names of the case before. Folder is
        // kept, so the template and the application folder from SetUp still hold for the new
        // window.
        Form.reset();
        Dialogs = Scripted_Dialogs();
        Main_Form_Test::SetUp();
    }

    QStringList Exported_Words()
    {
        const QString pdf = Folder.filePath("result.pdf");
        // A PDF left by the previous case would bring up the overwrite question, and after a
        // failed export its old words would be read as the new result.
        QFile::remove(pdf);
        Dialogs.Save_Names.push_back(pdf);
        Action("Export_Pdf_Act")->trigger();
        // Not an ASSERT, since those can't be used in a function that returns a value.
        EXPECT_TRUE(QFile::exists(pdf));
        return Pdf_Words(pdf);
    }

protected:
    QTemporaryDir Folder;
};

struct Edit_Case {
    const char *Name;
    std::function<void(Main_Form_Results_Test &, TMain_Form &)> Edit;
    // All readings of E after the edit, in grid order. Verdicts runs parallel to it and must have
    // the same length, as both are indexed by the same row.
    std::vector<int> Readings;
    std::vector<const char *> Verdicts;
    // The limits as the report prints them, sign included, so they are compared as text and not as
    // numbers.
    const char *Negative_Limit;
    // With -5 as the lower limit and -6 as the upper one, no deviation lies between them, so even
    // the reading 100 fails.
    const char *Positive_Limit;
};

TEST_F(Main_Form_Results_Test, EveryEditIsFollowedByTheGridTheChartThePanelTheTotalsAndTheReport)
{
    using T = Main_Form_Results_Test;
    const char *pass = "合格", *fail = "不合格";
    // The component E: design 100, limits +8 and -5, readings 95, 100, 80.
    const Edit_Case cases[] = {
        {"typing a reading", [](T &t, TMain_Form &) { t.Type_In_Cell(1, 2, "104"); }, {95, 104, 80},
         {pass, pass, fail}, "-5", "+8"},
        {"junk text", [](T &t, TMain_Form &) { t.Type_In_Cell(1, 2, "x9"); }, {95, 100, 80}, {pass, pass, fail},
         "-5", "+8"},
        {"-7 from left to right", [](T &t, TMain_Form &) { t.Type_In_Cell(1, 1, "-7"); }, {-7, 100, 80},
         {fail, pass, fail}, "-5", "+8"},
        {"spaces around the number", [](T &t, TMain_Form &) { t.Type_In_Cell(1, 3, " 103 "); }, {95, 100, 103},
         {pass, pass, pass}, "-5", "+8"},
        {"Remove data",
         [](T &t, TMain_Form &form) {
             t.Click_Cell(1, 1);
             Child_Named<QAction>(form, "Remove_Data_Act")->trigger();
         },
         {100, 80}, {pass, fail}, "-5", "+8"},
        {"Add data",
         [](T &t, TMain_Form &form) {
             t.Click_Cell(1, 2);
             // The menu entry is taken by its position, so a new first entry would break this
             // case. The added reading is 0 and lands below the clicked row 2; its deviation of
             // -100 fails.
             Child_Named<QMenu>(form, "Component_Data_Menu")->actions().at(0)->trigger();
         },
         {95, 100, 0, 80}, {pass, pass, fail, fail}, "-5", "+8"},
        {"Insert",
         [](T &t, TMain_Form &) {
             t.Click_Cell(1, 3);
             QTest::keyClick(t.Grid(), Qt::Key_Insert);
         },
         {95, 100, 80, 0}, {pass, pass, fail, fail}, "-5", "+8"},
        {"Delete",
         [](T &t, TMain_Form &) {
             t.Click_Cell(1, 3);
             QTest::keyClick(t.Grid(), Qt::Key_Delete);
         },
         {95, 100}, {pass, pass}, "-5", "+8"},
        {"Enter on the last row",
         [](T &t, TMain_Form &) {
             // Enter on the last row appends a reading and opens an editor on it. That editor is
             // asked for anew, and leaving it commits the 108.
             QLineEdit *editor = t.Type_In_Cell(1, 3, "80");
             QTest::keyClick(editor, Qt::Key_Return);
             QTest::keyClicks(t.Grid()->Inplace_Editor(), "108"); // on the upper limit
             t.Leave_Editor();
         },
         {95, 100, 80, 108}, {pass, pass, fail, pass}, "-5", "+8"},
        {"limit change", [](T &t, TMain_Form &form) { t.Type_In_Spin(Child_Named<QSpinBox>(form, "Negative_Limit_Edit"), "-20"); },
         {95, 100, 80}, {pass, pass, pass}, "-20", "+8"},
        {"design change",
         [](T &, TMain_Form &form) {
             Child_Named<QSpinBox>(form, "Design_Depth_Edit")->setFocus();
             // One step up makes the design 101, so the deviations become -6, -1 and -21, and 95
             // now falls below the -5 limit.
             QTest::keyClick(Child_Named<QSpinBox>(form, "Design_Depth_Edit"), Qt::Key_Up);
         },
         {95, 100, 80}, {fail, pass, fail}, "-5", "+8"},
        {"inverted limits", [](T &t, TMain_Form &form) { t.Type_In_Spin(Child_Named<QSpinBox>(form, "Positive_Limit_Edit"), "-6"); },
         {95, 100, 80}, {fail, fail, fail}, "-5", "-6"},
    };
    for (const Edit_Case &test : cases) {
        SCOPED_TRACE(test.Name);
        Start_Again();
        Add("E", {95, 100, 80}, 100, 8, -5);
        Add("Other", {100, 120}, 100, 8, -5); // one of its two readings passes
        Show_Added();
        Click_Row(0);
        test.Edit(*this, *Form);
        QApplication::processEvents();
        const Depth_Element &element = *Form->Session().Project().Get_Element(0);
        // Stops the test on a mismatch, because the loops below index the readings and verdicts by
        // count.
        ASSERT_EQ(Readings(element), test.Readings);
        const int count = static_cast<int>(test.Readings.size());
        int passes = 0;
        std::vector<QString> verdicts;
        for (const char *verdict : test.Verdicts) {
            verdicts.push_back(QString::fromUtf8(verdict));
            passes += verdicts.back() == QStringLiteral("合格");
        }
        const QString rate = QString::fromStdString(Pass_Rate_Text(passes, count));

        EXPECT_EQ(Column(3), verdicts);
        const QImage chart = Child<QWidget>("Element_View")->grab().toImage();
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(Cross_At(chart, element, i, verdicts[i] == QStringLiteral("合格") ? 0xFF00FF00 : 0xFFFF0000))
                << "cross " << i;
        EXPECT_EQ(Child<QLineEdit>("Points_Number_Edit")->text(), QString::number(count));
        EXPECT_EQ(Child<QLineEdit>("Pass_Points_Num_Edit")->text(), QString::number(passes));
        EXPECT_EQ(Child<QLineEdit>("Pass_Percent_Edit")->text(), rate);
        // Other adds two points and one pass to each total. After typing 104, E has 2 passes of 3,
        // so the totals are 3 of 5; the overall rate comes from these sums, not from averaging the
        // two rates.
        EXPECT_EQ(Child<QLineEdit>("Total_Points_Num_Edit")->text(), QString::number(count + 2));
        EXPECT_EQ(Child<QLineEdit>("Total_Pass_Points_Num_Edit")->text(), QString::number(passes + 1));
        EXPECT_EQ(Child<QLineEdit>("Total_Pass_Percent_Edit")->text(), QString::fromStdString(Pass_Rate_Text(passes + 1, count + 2)));

        const QStringList words = Exported_Words();
        // Starting at E's own heading skips the earlier parts of the report. Each row is then
        // searched from where the last was found, so the rows must come in order.
        qsizetype at = Find_Words(words, 0, {QStringLiteral("构件：E")});
        ASSERT_GE(at, 0);
        EXPECT_GE(Find_Words(words, at, {QLatin1String(test.Negative_Limit), QStringLiteral("～"),
                                          QLatin1String(test.Positive_Limit)}),
                  0);
        for (int i = 0; i < count; ++i) {
            // For the typed 104 the second row reads 2, 104, 4 and its verdict. The deviation uses
            // the element's present design depth, which the design case has changed.
            at = Find_Words(words, at,
                            {QString::number(i + 1), QString::number(test.Readings[i]),
                             QString::number(test.Readings[i] - element.Design_Depth), verdicts[i]});
            ASSERT_GE(at, 0) << "report row " << i + 1;
        }
        EXPECT_GE(Find_Words(words, at, {QStringLiteral("测点数"), QString::number(count), QStringLiteral("合格点数"),
                                         QString::number(passes), QStringLiteral("合格率"), rate}),
                  0);
    }
}

// A component without readings whose record carries a pass count (a file written elsewhere can
// hold 7) passes nothing: not in the panel, not in the totals; its record is saved unchanged.
TEST_F(Main_Form_Results_Test, AComponentWithoutReadingsPassesNothingWhateverItsRecordSays)
{
    Add("Two", {100, 120}, 100, 8, -5);
    Depth_Element *empty = Add("Empty", {}, 100, 8, -5);
    // Set after Add and before Show_Added, so that the first totals shown already have to ignore
    // it. Counted in, it would give 8 passes for 2 points.
    empty->Pass_Points_Num = 7;
    Show_Added();
    EXPECT_EQ(Child<QLineEdit>("Total_Points_Num_Edit")->text(), "2");
    EXPECT_EQ(Child<QLineEdit>("Total_Pass_Points_Num_Edit")->text(), "1");
    EXPECT_EQ(Child<QLineEdit>("Total_Pass_Percent_Edit")->text(), "50.00%");
    Click_Row(1);
    EXPECT_EQ(Child<QLineEdit>("Pass_Points_Num_Edit")->text(), "0");
    EXPECT_EQ(Child<QLineEdit>("Pass_Percent_Edit")->text(), "0.00%");
    // Removing and adding readings elsewhere keeps the totals right.
    Click_Row(0);
    // Row 1 holds 100, the only passing reading; 120 is 20 over the design and fails. What remains
    // is one point and no pass.
    Click_Cell(1, 1);
    QTest::keyClick(Grid(), Qt::Key_Delete);
    EXPECT_EQ(Child<QLineEdit>("Total_Points_Num_Edit")->text(), "1");
    EXPECT_EQ(Child<QLineEdit>("Total_Pass_Points_Num_Edit")->text(), "0");
    EXPECT_EQ(Child<QLineEdit>("Total_Pass_Percent_Edit")->text(), "0.00%");

    const QString path = Folder.filePath("kept.prj");
    Dialogs.Save_Names.push_back(path);
    Action("Save_Act")->trigger();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared as raw bytes: three four-byte numbers, low byte first. The length is given
    // explicitly because the expected text begins with zero bytes, which would otherwise end it at
    // once.
    const QByteArray bytes = file.readAll();
    // The empty component's record is the file's last: ... average 0, passes 7, count 0.
    EXPECT_TRUE(bytes.endsWith(QByteArray("\x00\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00", 12)));
    EXPECT_EQ(empty->Pass_Points_Num, 7);
}

} // namespace
