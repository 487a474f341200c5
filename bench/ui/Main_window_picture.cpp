// Writes the README's picture of the main window with a small project: main_window_picture FILE.png
#include "ui/Main_Form_Look.h"
#include "ui/Main_Form_Unit.h"
#include "tests/ui/Window_children.h"
#include "ui/S_string_grid.h"
#include "text/S_text_codec.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>

#include <cstdio>

namespace {

// One row of the sample table; Readings is only a count, as the values themselves are generated in
// Fill_Project.
struct Sample {
    const char *Name;
    const char *Location;
    const char *Date;
    int Design;
    int Readings;
};

void Fill_Project(Depth_Project &project)
{
    const Sample samples[] = {
        {"一层楼板", "1层 A-D/1-6轴", "2013-4-9", 120, 24}, {"二层楼板", "2层 A-D/1-6轴", "2013-4-9", 120, 30},
        {"屋面板", "屋面 A-D/1-6轴", "2013-4-10", 100, 18}, {"楼梯平台", "1号楼梯 2层", "2013-4-11", 150, 12},
        {"阳台板", "3层 D/2-3轴", "2013-4-11", 100, 20},
    };
    // Carried on from one component to the next, so their readings differ while each run produces
    // the same ones.
    int seed = 7;
    for (const Sample &sample : samples) {
        Depth_Element *element = project.Add_Element();
        element->Name = QString_To_Gbk(QString::fromUtf8(sample.Name));
        element->Location = sample.Location;
        element->Check_Date = sample.Date;
        element->Design_Depth = sample.Design;
        for (int i = 0; i < sample.Readings; ++i) {
            seed = (seed * 37 + 11) % 101;
            // Stays within design - 6 to design + 8: the first seed is (7 * 37 + 11) % 101 = 68,
            // and 68 % 15 = 8 gives 122 for a design of 120.
            element->Depths[element->Points_Num++] = sample.Design - 6 + seed % 15;
        }
        // Needs the readings and the design depth in place first.
        element->Compute_Statistics();
    }
    project.Elements[1]->Remark = "板底局部潮湿，第 7 测点复测。";
    project.Project_Name = QString_To_Gbk(QStringLiteral("实验楼工程"));
    project.Details.Testing_Organisation = "市建设工程质量检测中心";
    project.Details.Tester = "张伟";
    project.Details.Reviewer = "李娜";
    project.Details.Approver = "王建国";
}

} // namespace

int main(int argc, char **argv)
{
    // Counted before QApplication strips its own options, so passing one of those also ends in the
    // usage message.
    if (argc != 2) {
        std::fprintf(stderr, "usage: main_window_picture FILE.png\n");
        return 2;
    }
    QApplication application(argc, argv);
    Apply_Look(application);
    TMain_Form form;
    Depth_Project project;
    Fill_Project(project);
    // The project is moved from here, so it must be filled before and not read afterwards.
    form.Session().Take_Project(std::move(project));
    // Clears a maximised or full-screen state, which could override the size set next.
    form.setWindowState(Qt::WindowNoState);
    form.resize(1200, 760);
    form.show();
    Child_Named<QTreeView>(form, "Element_List")->selectionModel()->setCurrentIndex(Child_Named<QTreeView>(form, "Element_List")->model()->index(1, 0),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Child_Named<S_String_Grid>(form, "Data_View_Grid")->setCurrentCell(6, 1);
    // Handling one event can post others, such as layout and paint requests, hence several passes
    // before the grab.
    for (int pass = 0; pass < 20; ++pass)
        QApplication::processEvents();
    // Qt picks the image format from the file name's suffix.
    if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
