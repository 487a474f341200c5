// Writes the README's sample report: report_sample TEMPLATE OUT.pdf, or as a Word document:
// report_sample TEMPLATE OUT.docx (the template is then not used).
// A small project of three components, as an inspector would fill it in, with the people, the
// instrument, each component's location and a remark.
#include "model/Depth_project.h"
#include "report/Depth_report.h"
#include "report/Docx_export.h"
#include "text/S_text_codec.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

// Goes through QString because the literals are UTF-8 while the text is stored as GBK bytes. The
// Location, Remark and Details fields below are assigned their literals directly, without this
// conversion.
void Set(S_String &text, const char *utf8)
{
    text = QString_To_Gbk(QString::fromUtf8(utf8));
}

void Add(Depth_Project &project, const char *name, const char *location, int design, int count, int seed)
{
    Depth_Element &element = *project.Add_Element();
    Set(element.Name, name);
    element.Location = location;
    element.Check_Date = "2026/12/18";
    element.Design_Depth = design;
    // The loop below doesn't check count against the size of Depths; the largest count passed here
    // is 40.
    element.Points_Num = count;
    // The remainder runs through 0 to 10, so readings lie from design - 4 to design + 6, and
    // indexes 5, 22 and 39 get 9 more. With design 120 and seed 3, index 0 gives 116 + 3 = 119 and
    // index 5 gives 116 + 5 + 9 = 130.
    for (int i = 0; i < count; ++i)
        element.Depths[i] = design - 4 + (i * 7 + seed) % 11 + (i % 17 == 5 ? 9 : 0);
    element.Compute_Statistics();
}

} // namespace

int main(int argc, char *argv[])
{
    // Takes Qt's own options, such as -platform, out of argv, so the count below sees only the
    // program's arguments.
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: report_sample TEMPLATE OUT.pdf\n");
        return 2;
    }
    Depth_Project project;
    // The position decides which project text an entry fills; the list needs at least Text_Count
    // entries.
    const char *texts[] = {"城南污水处理厂二期工程", "TK-2026-0158", "城南水务建设有限公司", "2026/12/20",
                           "城南水务集团",           "2026/12/18",   "市政工程设计研究院",   "竣工验收",
                           "华信工程监理有限公司",   "TK360-R 非金属板厚度测试仪", "第三建筑工程有限公司",
                           "GB 50204-2015"};
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        Set(project.Text(i), texts[i]);
    Add(project, "1号池 顶板", "1号池 A-D/1-4轴", 120, 24, 3);
    Add(project, "1号池 侧墙", "1号池 北侧 1-4轴", 250, 40, 5);
    Add(project, "2号池 底板", "2号池 A-D/5-8轴", 300, 16, 1);
    // Point 6 is index 5, the raised reading of 130 from Add, so the remark depends on that
    // formula.
    project.Elements[0]->Remark = "第 6 测点处表面有浮浆，清理后复测。";
    Inspection_Details &details = project.Details;
    details.Testing_Organisation = "城南建设工程质量检测中心";
    details.Tester = "张伟";
    details.Reviewer = "李娜";
    details.Approver = "王建国";
    details.Instrument_Serial = "TK360R-20417";
    details.Calibration_Certificate = "JZ2026-0315";
    details.Calibration_Valid_Until = Civil_Date{2027, 3, 31};
    // The match is case-sensitive; any other ending takes the PDF path.
    if (QString::fromLocal8Bit(argv[2]).endsWith(QLatin1String(".docx")))
        return Export_Project_Docx(project, argv[2]) == Export_Result::Written ? 0 : 1;
    Depth_Report report(project);
    if (!report.Load_Template(argv[1])) {
        std::fprintf(stderr, "%s\n%s\n", report.Template_Failure_Message().toLocal8Bit().constData(),
                     report.Template_Error().toLocal8Bit().constData());
        return 1;
    }
    QString error;
    if (!report.Export_Pdf(QString::fromLocal8Bit(argv[2]), &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
