// The report's own preview, driven through its widgets: it opens at fit-to-width on the first
// page, moves between pages, zooms, and renders only the pages in view.
#include "tests/ui/Gui_test_environment.h"

#include "model/Depth_project.h"
#include "report/Depth_report.h"
#include "ui/Report_Preview_Form.h"
#include "tests/ui/Window_children.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Builds a report long enough to page through and shows it in a window of fixed starting size, so
// page widths and render counts can be compared within a test.
class Report_Preview_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Twelve elements filled to Max_Points give the report its more than 20 pages. The depths
        // run from 94 to 108 around the design depth of 100, and the statistics are computed only
        // once all points are in.
        for (int c = 0; c < 12; ++c) {
            Depth_Element &element = *Project.Add_Element();
            element.Name = "Wall";
            element.Design_Depth = 100;
            for (int i = 0; i < Max_Points; ++i)
                element.Depths[element.Points_Num++] = 94 + i % 15;
            element.Compute_Statistics();
        }
        // The template must be loaded and the preview prepared before the form is built on the
        // report. A failed assertion here ends the set-up and the test body is not run.
        ASSERT_TRUE(Report.Load_Template(TK360R_SOURCE_DIR "/report/Depth_Report.grf"));
        ASSERT_TRUE(Report.Prepare_Preview());
        Form = std::make_unique<TReport_Preview_Form>(Report);
        Form->resize(700, 900);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        // Paints at once instead of waiting for the event loop, so the first pages are already
        // rendered when a test starts.
        View()->viewport()->repaint();
    }

    // The preview's widget or action of type T named name; the test fails without one.
    template <typename T> T *Child(const char *name) const { return Child_Named<T>(*Form, name); }
    QAction *Action(const char *name) const { return Child<QAction>(name); }
    Report_Preview_View *View() const { return Child<Report_Preview_View>("Preview_View"); }
    // The width in pixels at the current zoom; it serves as the measure of zoom in the tests.
    int Page_Width() const { return View()->Page_Rect(0).width(); }

    // Each member is built from the one before it, and destruction runs in reverse, so the form
    // goes before the report and the report before the project.
    Depth_Project Project;
    Depth_Report Report{Project};
    std::unique_ptr<TReport_Preview_Form> Form;
};

TEST_F(Report_Preview_Test, OpensAtFitToWidthOnTheFirstPage)
{
    EXPECT_GT(View()->Page_Count(), 20);
    EXPECT_EQ(Child<QLabel>("Page_Count_Label")->text().trimmed(), QStringLiteral("共 %1 页").arg(View()->Page_Count()));
    EXPECT_TRUE(Action("Fit_Width_Act")->isChecked());
    const int room = View()->viewport()->width();
    EXPECT_LE(Page_Width(), room);
    // The lower bound allows for three margins of 16 pixels and a vertical scroll bar.
    EXPECT_GT(Page_Width(), room - 3 * 16 - View()->verticalScrollBar()->sizeHint().width()); // only the margins
    EXPECT_EQ(Child<QSpinBox>("Page_Edit")->value(), 1);
    EXPECT_FALSE(Action("Prior_Page_Act")->isEnabled());

    // The first page is drawn: a white sheet with dark text on it.
    const QImage shown = View()->viewport()->grab().toImage();
    // The sheet can reach beyond the viewport, so only its visible part is sampled.
    const QRect sheet = View()->Page_Rect(0).intersected(shown.rect());
    // Counts dark pixels on every second row and column, which is enough to tell print from a
    // blank sheet.
    int dark = 0;
    for (int y = sheet.top(); y <= sheet.bottom(); y += 2)
        for (int x = sheet.left(); x <= sheet.right(); x += 2)
            dark += qGray(shown.pixel(x, y)) < 100;
    EXPECT_GT(dark, 200);
    EXPECT_EQ(qGray(shown.pixel(sheet.left() + 3, sheet.top() + 3)), 255);
}

TEST_F(Report_Preview_Test, NavigatesBetweenPages)
{
    Action("Next_Page_Act")->trigger();
    EXPECT_EQ(Child<QSpinBox>("Page_Edit")->value(), 2);
    // The view counts pages from 0 and the page number box from 1, so page 2 is index 1 here.
    EXPECT_EQ(View()->Current_Page(), 1);
    Action("Last_Page_Act")->trigger();
    EXPECT_EQ(Child<QSpinBox>("Page_Edit")->value(), View()->Page_Count());
    EXPECT_FALSE(Action("Next_Page_Act")->isEnabled());
    Action("Prior_Page_Act")->trigger();
    EXPECT_EQ(Child<QSpinBox>("Page_Edit")->value(), View()->Page_Count() - 1);

    Child<QSpinBox>("Page_Edit")->setValue(7); // as typed into the page number
    EXPECT_EQ(View()->Current_Page(), 6);
    QTest::keyClick(View(), Qt::Key_PageDown);
    EXPECT_EQ(View()->Current_Page(), 7);
    Action("First_Page_Act")->trigger();
    EXPECT_EQ(Child<QSpinBox>("Page_Edit")->value(), 1);
    EXPECT_EQ(View()->verticalScrollBar()->value(), 0);
}

TEST_F(Report_Preview_Test, ZoomsAndFitsToWidthAgain)
{
    const int fitted = Page_Width();
    const QString fitted_zoom = Child<QLabel>("Zoom_Label")->text();
    Action("Zoom_In_Act")->trigger();
    EXPECT_FALSE(Action("Fit_Width_Act")->isChecked());
    // One step multiplies the width by 1.25, from 600 to 750 for example; two pixels are allowed
    // for rounding.
    EXPECT_NEAR(Page_Width(), fitted * 1.25, 2);
    EXPECT_NE(Child<QLabel>("Zoom_Label")->text(), fitted_zoom);
    // The first step out undoes the step in, and the second goes one step below the fitted width.
    Action("Zoom_Out_Act")->trigger();
    Action("Zoom_Out_Act")->trigger();
    EXPECT_NEAR(Page_Width(), fitted / 1.25, 2);
    Action("Next_Page_Act")->trigger();
    Action("Next_Page_Act")->trigger();
    Action("Zoom_In_Act")->trigger(); // the page in view stays in view
    EXPECT_EQ(Child<QSpinBox>("Page_Edit")->value(), 3);

    Action("Fit_Width_Act")->trigger();
    EXPECT_TRUE(Action("Fit_Width_Act")->isChecked());
    EXPECT_EQ(Page_Width(), fitted);
    EXPECT_EQ(Child<QLabel>("Zoom_Label")->text(), fitted_zoom);
    Form->resize(900, 900); // fitting follows the window's width
    // Lets the event loop handle the resize before the width is measured.
    QTest::qWait(10);
    EXPECT_GT(Page_Width(), fitted);
}

TEST_F(Report_Preview_Test, RendersOnlyThePagesInViewAndKeepsFew)
{
    // What the set-up's repaint rendered; the later limits are counted from here.
    const int first = View()->Rendered_Pages();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 2);
    for (int i = 0; i < 10; ++i) {
        Action("Next_Page_Act")->trigger();
        // Forces a paint at each stop; otherwise several steps could be merged into one paint and
        // the count would prove little.
        View()->viewport()->repaint();
    }
    EXPECT_LE(View()->Rendered_Pages(), first + 12);
    EXPECT_LE(View()->Kept_Pages(), 6);
    // Jumps from page 11 to the end. The total may grow by only two more pages, however many lie
    // between.
    Action("Last_Page_Act")->trigger();
    View()->viewport()->repaint();
    EXPECT_LE(View()->Kept_Pages(), 6);
    EXPECT_LE(View()->Rendered_Pages(), first + 14); // the pages passed over were never drawn
}

TEST_F(Report_Preview_Test, PrintClosesThePreviewAndAsksForPrinting)
{
    EXPECT_FALSE(Form->Print_Chosen());
    // Printing is only recorded as the user's choice: the dialog closes as accepted, and the
    // choice can still be read from the closed form.
    Action("Print_Act")->trigger();
    EXPECT_TRUE(Form->Print_Chosen());
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Accepted);
}

} // namespace
