// The report in Qt's print preview, the way the main window shows it: the preview asks for the
// pages through paintRequested and gets the template's paper and every page.
#include "report/Depth_report.h"
#include "tests/report/Report_test_support.h"
#include "report/S_grid_report.h"

#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <gtest/gtest.h>

namespace {

TEST(Report_Preview, ShowsEveryPageOnTheTemplatesPaper)
{
    Depth_Project project;
    Fill_Project_Texts(project);
    for (int c = 0; c < 4; ++c)
        Add_Component(project, "A", 100, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114,
                                          115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129});
    Depth_Report report(project);
    ASSERT_TRUE(report.Load_Template(Default_Template_Path()));

    QPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::A3));
    QPrintPreviewWidget preview(&printer);
    int requests = 0;
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter *target) {
        ++requests;
        EXPECT_TRUE(report.Print(*target));
    });
    preview.updatePreview();
    ASSERT_EQ(requests, 1);
    EXPECT_GT(report.Depth_Grid_Report().Page_Count(), 1);
    EXPECT_EQ(preview.pageCount(), report.Depth_Grid_Report().Page_Count());
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);

    preview.updatePreview(); // previewing again gives the same report
    EXPECT_EQ(preview.pageCount(), report.Depth_Grid_Report().Page_Count());
}

} // namespace
