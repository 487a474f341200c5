#include "report/Depth_report.h"

#include "model/Depth_project.h"
#include "plot/Element_chart.h"
#include "model/Batch_judgement.h"
#include "model/Element_summary.h"
#include "model/Inspection_detail_names.h"
#include "model/Reading_figures.h"
#include "model/Program_version.h"
#include "report/S_grid_report.h"
#include "text/S_text_codec.h"
#include "model/S_trace.h"

#include <QFile>
#include <QPaintDevice>
#include <QPainter>
#include <QSizeF>

#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The field handles of the report's records, looked up once the template is loaded.
struct tag_Report_Field {
    S_Report_Field *Project_Name = nullptr;
    S_Report_Field *Report_Serial = nullptr;
    S_Report_Field *Agent = nullptr;
    S_Report_Field *Report_Date = nullptr;
    S_Report_Field *Constructor = nullptr;
    S_Report_Field *Check_Date = nullptr;
    S_Report_Field *Designer = nullptr;
    S_Report_Field *Check_Reason = nullptr;
    S_Report_Field *Supervisor = nullptr;
    S_Report_Field *Check_Tool = nullptr;
    S_Report_Field *Executer = nullptr;
    S_Report_Field *Check_Basis = nullptr;
    S_Report_Field *Point_Id = nullptr;
    S_Report_Field *Depth = nullptr;
    S_Report_Field *Depth_Diff = nullptr;
    S_Report_Field *Depth_Relevant_Diff = nullptr;
    S_Report_Field *Depth_Pass = nullptr;
};

using Field_Member = S_Report_Field *tag_Report_Field::*;

// In the order of the project's twelve texts, then the reading's fields.
const std::pair<const char *, Field_Member> Field_Names[] = {
    {"Project_Name", &tag_Report_Field::Project_Name},
    {"Report_Serial", &tag_Report_Field::Report_Serial},
    {"Agent", &tag_Report_Field::Agent},
    {"Report_Date", &tag_Report_Field::Report_Date},
    {"Constructor", &tag_Report_Field::Constructor},
    {"Check_Date", &tag_Report_Field::Check_Date},
    {"Designer", &tag_Report_Field::Designer},
    {"Check_Reason", &tag_Report_Field::Check_Reason},
    {"Supervisor", &tag_Report_Field::Supervisor},
    {"Check_Tool", &tag_Report_Field::Check_Tool},
    {"Executer", &tag_Report_Field::Executer},
    {"Check_Basis", &tag_Report_Field::Check_Basis},
    {"Point_Id", &tag_Report_Field::Point_Id},
    {"Depth", &tag_Report_Field::Depth},
    {"Depth_Diff", &tag_Report_Field::Depth_Diff},
    {"Depth_Relevant_Diff", &tag_Report_Field::Depth_Relevant_Diff},
    {"Depth_Pass", &tag_Report_Field::Depth_Pass},
};

const QString Pass_Text = QString::fromUtf8(Verdict_Text(true));
const QString Fail_Text = QString::fromUtf8(Verdict_Text(false));

void Set_Integer(S_Report_Field *field, int64_t value)
{
    if (!field)
        return;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        field->Set_Text(QString::number(value)); // a typed reading far from the design thickness
    else
        field->Set_Integer(static_cast<int32_t>(value));
}

void Set_Text(S_Report_Field *field, const QString &value)
{
    if (field)
        field->Set_Text(value);
}

void Set_Parameter(S_Grid_Report &report, const char *name, const QString &value)
{
    if (S_Report_Parameter *parameter = report.Parameter_By_Name(QLatin1String(name)))
        parameter->Set_Text(value);
}

} // namespace

struct Depth_Report::Impl {
    explicit Impl(const Depth_Project &project) : Project(project) {}

    // The fields of reading i of element; the project texts too on its first reading.
    void Set_Reading_Fields(const Depth_Element &element, int32_t i) const
    {
        Set_Integer(Report_Fields.Point_Id, i + 1);
        Set_Integer(Report_Fields.Depth, element.Depths[i]);
        Set_Integer(Report_Fields.Depth_Diff, element.Deviation(element.Depths[i]));
        Set_Text(Report_Fields.Depth_Pass, element.Pass_Flags[i] == 1 ? Pass_Text : Fail_Text);
        if (i == 0)
            Set_Project_Fields();
    }

    // The project texts and the inspection details: the values of the report's own record.
    void Set_Project_Fields() const
    {
        for (int t = 0; t < Depth_Project::Text_Count; ++t)
            Set_Text(Report_Fields.*Field_Names[t].second, Project_Texts[t]);
        for (std::size_t d = 0; d < Detail_Fields.size(); ++d)
            Set_Text(Detail_Fields[d], Detail_Texts[d]);
    }

    // The group parameters of element, as its group's end sets them. The counts are those the
    // window's panel shows: the readings the component holds and the passes counted for them.
    void Set_Component_Parameters(S_Grid_Report &report, const Depth_Element &element) const
    {
        const int32_t count = element.Reading_Count();
        const int32_t passes = Counted_Passes(element);
        Set_Parameter(report, "Comp_Name", Gbk_To_QString(element.Name.str()));
        Set_Parameter(report, "Comp_Check_Date", Gbk_To_QString(element.Check_Date.str()));
        Set_Parameter(report, "Comp_Design_Depth", QString::number(element.Design_Depth));
        Set_Parameter(report, "Comp_Positive_Limit", QString::fromStdString(Limit_Text(element.Positive_Limit)));
        Set_Parameter(report, "Comp_Negative_Limit", QString::fromStdString(Limit_Text(element.Negative_Limit)));
        Set_Parameter(report, "Comp_Max_Depth", QString::number(element.Max_Depth));
        Set_Parameter(report, "Comp_Min_Depth", QString::number(element.Min_Depth));
        Set_Parameter(report, "Comp_Points_Num", QString::number(count));
        Set_Figures(report, "Comp_", Figures_Of(element));
        Set_Parameter(report, "Comp_Pass_Points_Num", QString::number(passes));
        Set_Parameter(report, "Comp_Pass_Percent", QString::fromStdString(Pass_Rate_Text(passes, count)));
        Set_Parameter(report, "Comp_Location", QString::fromStdString(element.Location));
        const QString remark = QString::fromStdString(element.Remark);
        Set_Parameter(report, "Comp_Remark", remark);
        // The line under the component's table, printed only when there is a remark.
        Set_Parameter(report, "Comp_Remark_Line", remark.isEmpty() ? QString() : QStringLiteral("备注：") + remark);
        Set_Parameter(report, "Comp_Verdict", QString::fromStdString(Component_Verdict_Text(element, Project.Rule)));
    }

    // The mean with one decimal, 极差 and 标准差, under the names prefix + Avg_Depth, Range, Std_Dev.
    static void Set_Figures(S_Grid_Report &report, const std::string &prefix, const Reading_Figures &figures)
    {
        Set_Parameter(report, (prefix + "Avg_Depth").c_str(), QString::fromStdString(figures.Mean_Text()));
        Set_Parameter(report, (prefix + "Range").c_str(), QString::fromStdString(figures.Range_Text()));
        Set_Parameter(report, (prefix + "Std_Dev").c_str(), QString::fromStdString(figures.Deviation_Text()));
    }

    // A summary row: the component's number in the project and its group parameters; one without
    // readings shows no statistics and is marked as such.
    void Set_Summary_Parameters(S_Grid_Report &report, int row) const
    {
        const Depth_Element *element = Project.Get_Element(row);
        if (!element)
            return;
        Set_Component_Parameters(report, *element);
        Set_Parameter(report, "Comp_Number", QString::number(row + 1));
        if (element->Reading_Count() > 0)
            return;
        for (const char *name : {"Comp_Max_Depth", "Comp_Min_Depth", "Comp_Avg_Depth", "Comp_Range", "Comp_Std_Dev"})
            Set_Parameter(report, name, QString());
        Set_Parameter(report, "Comp_Pass_Percent", QString::fromUtf8(No_Readings_Text()));
    }

    // The totals, the batch verdict and the conclusion: worked out once a run, as they take every
    // reading, and given to every band that shows the summary or a group (the report's footer,
    // with 四、检测结论, belongs to the last group).
    void Work_Out_Totals()
    {
        const Project_Totals totals = Sum_Totals(Project);
        const Reading_Figures figures = Figures_Of(Project);
        const Batch_Judgement judgement = Judge_Batch(Project, Project.Rule);
        // Components are counted as passing only by a rule that judges them.
        const bool by_component = Project.Rule.What == Acceptance_Rule::Components;
        Totals = {
            {"Total_Points_Num", QString::number(totals.Points)},
            {"Total_Pass_Points_Num", QString::number(totals.Passes)},
            {"Total_Pass_Percent", QString::fromStdString(totals.Pass_Rate())},
            {"Total_Avg_Depth", QString::fromStdString(figures.Mean_Text())},
            {"Total_Range", QString::fromStdString(figures.Range_Text())},
            {"Total_Std_Dev", QString::fromStdString(figures.Deviation_Text())},
            {"Total_Components", QString::number(judgement.Components)},
            {"Total_Pass_Components", by_component ? QString::number(judgement.Passing_Components) : QStringLiteral("—")},
            {"Total_Verdict", QString::fromStdString(Verdict_Display(judgement))},
            {"Rule_Name", QString::fromStdString(Project.Rule.Name)},
            {"Conclusion", QString::fromStdString(Conclusion_Sentence(judgement, Project.Rule))},
        };
    }

    void Set_Totals(S_Grid_Report &report) const
    {
        for (const auto &[name, value] : Totals)
            Set_Parameter(report, name, value);
    }

    const Depth_Element *Group_Element(int group) const
    {
        if (group < 0 || group >= static_cast<int>(Group_Elements.size()))
            return nullptr;
        return Project.Get_Element(Group_Elements[group]);
    }

    // Before each run: what the run and the painting read again and again.
    void Prepare_Run()
    {
        Group_Elements.clear();
        for (int t = 0; t < Depth_Project::Text_Count; ++t)
            Project_Texts[t] = Gbk_To_QString(Project.Text(t).str());
        for (std::size_t d = 0; d < Inspection_Detail_Texts.size(); ++d)
            Detail_Texts[d] = QString::fromStdString(Project.Details.*Inspection_Detail_Texts[d].Member);
        Detail_Texts.back() = QString::fromStdString(Valid_Until_Text(Project.Details));
        Engine.Set_Summary_Rows(static_cast<int>(Project.Element_Count()));
        Work_Out_Totals();
        // The one place where the document's title and creator are given: print queues list the
        // job by the title, and both end up in the PDF.
        // The creator names the template too, so that a report tells which layout made it.
        Engine.Set_Document_Info(QStringLiteral("非金属板厚度检测报告 - ") + Project_Texts[0],
                                 QStringLiteral("%1 %2，报表模板：%3")
                                     .arg(QLatin1String(Program_Name), QLatin1String(Program_Version),
                                          QFile::decodeName(Path.c_str())));
    }

    const Depth_Project &Project;
    S_Grid_Report Engine;
    tag_Report_Field Report_Fields;
    std::string Path;
    QString Project_Texts[Depth_Project::Text_Count];
    // The inspection details' fields and texts, in their order, the valid-until date last.
    std::array<S_Report_Field *, Inspection_Detail_Texts.size() + 1> Detail_Fields{};
    std::array<QString, Inspection_Detail_Texts.size() + 1> Detail_Texts;
    // The component of each group, in group order, noted as each group ends.
    std::vector<int32_t> Group_Elements;
    std::vector<std::pair<const char *, QString>> Totals;
    // The counters of the run going on; none between runs.
    Feeding_Counters *Counters = nullptr;
};

Depth_Report::Depth_Report(const Depth_Project &project) : D(std::make_unique<Impl>(project))
{
    S_Grid_Report &engine = D->Engine;
    engine.On_Fetch_Record = [this](S_Grid_Report &sender, bool &end) { Depth_Grid_ReportFetchRecord(sender, end); };
    engine.On_Process_Record = [this](S_Grid_Report &sender) { Depth_Grid_ReportProcessRecord(sender); };
    engine.On_Group_Begin = [this](S_Grid_Report &sender, int group) { Depth_Grid_ReportGroupBegin(sender, group); };
    engine.On_Group_End = [this](S_Grid_Report &sender, int group) { Depth_Grid_ReportGroupEnd(sender, group); };
    engine.On_Seek_Record = [this](S_Grid_Report &, int group, int record) {
        if (group < 0) {
            D->Set_Project_Fields();
            return;
        }
        const Depth_Element *element = D->Group_Element(group);
        if (element && record >= 0 && record < element->Reading_Count())
            D->Set_Reading_Fields(*element, record);
    };
    engine.On_Seek_Group = [this](S_Grid_Report &sender, int group) {
        D->Set_Totals(sender);
        if (const Depth_Element *element = D->Group_Element(group))
            D->Set_Component_Parameters(sender, *element);
    };
    engine.On_Draw_Chart = [this](S_Grid_Report &, QPainter &painter, const QRectF &area, int group) {
        if (const Depth_Element *element = D->Group_Element(group))
            Draw_Element_Chart(painter, area, painter.device()->logicalDpiX() / Chart_Screen_Dpi, *element);
    };
    engine.On_Seek_Summary = [this](S_Grid_Report &sender, int row) {
        D->Set_Totals(sender);
        if (row >= 0)
            D->Set_Summary_Parameters(sender, row);
    };
}

Depth_Report::~Depth_Report() = default;

bool Depth_Report::Load_Template(const std::string &path)
{
    D->Path = path;
    D->Report_Fields = tag_Report_Field();
    D->Detail_Fields = {};
    if (!D->Engine.Load_From_File(QFile::decodeName(path.c_str())))
        return false;
    for (const auto &[name, member] : Field_Names)
        D->Report_Fields.*member = D->Engine.Field_By_Name(QLatin1String(name));
    for (std::size_t d = 0; d < Inspection_Detail_Texts.size(); ++d)
        D->Detail_Fields[d] = D->Engine.Field_By_Name(QLatin1String(Inspection_Detail_Texts[d].Name));
    D->Detail_Fields.back() = D->Engine.Field_By_Name(QLatin1String(Valid_Until_Name));
    return true;
}

bool Depth_Report::Template_Loaded() const
{
    return D->Engine.Loaded();
}

const std::string &Depth_Report::Template_Path() const
{
    return D->Path;
}

QString Depth_Report::Template_Failure_Message() const
{
    const QString message = QStringLiteral("报表模板加载失败：") + QFile::decodeName(D->Path.c_str());
    // Why a template that another user may have written is not used.
    return D->Engine.Template_Untrusted() ? message + QLatin1Char('\n') + D->Engine.Last_Error() : message;
}

QString Depth_Report::Template_Error() const
{
    return Template_Loaded() ? QString() : D->Engine.Last_Error();
}

S_Grid_Report &Depth_Report::Depth_Grid_Report()
{
    return D->Engine;
}

bool Depth_Report::Run_Report(const std::function<bool(S_Grid_Report &engine)> &run)
{
    Feeding_Counters counters;
    D->Counters = &counters;
    D->Prepare_Run();
    const bool done = run(D->Engine);
    D->Counters = nullptr;
    return done;
}

bool Depth_Report::Print(QPrinter &printer, Report_Progress *progress)
{
    return Template_Loaded() && Run_Report([&](S_Grid_Report &engine) { return engine.Print(printer, progress); });
}

bool Depth_Report::Export_Pdf(const QString &file_name, QString *error, Report_Progress *progress)
{
    return Export_Pdf(QFile::encodeName(file_name).toStdString(), error, progress);
}

bool Depth_Report::Export_Pdf(const std::string &file_name, QString *error, Report_Progress *progress)
{
    if (!Template_Loaded()) {
        if (error)
            *error = Template_Failure_Message();
        return false;
    }
    if (Run_Report([&](S_Grid_Report &engine) { return engine.Export_Pdf(file_name, progress); }))
        return true;
    if (error)
        *error = QStringLiteral("PDF文件[%1]导出失败！\n%2").arg(QFile::decodeName(file_name.c_str()), D->Engine.Last_Error());
    return false;
}

bool Depth_Report::Prepare_Preview()
{
    return Template_Loaded() && Run_Report([](S_Grid_Report &engine) { return engine.Prepare_Pages(); });
}

int Depth_Report::Preview_Page_Count() const
{
    return D->Engine.Page_Count();
}

bool Depth_Report::Render_Preview_Page(QPainter &painter, int index, double dots_per_mm)
{
    return D->Engine.Render_Page(painter, index, dots_per_mm);
}

QSizeF Depth_Report::Paper_Size() const
{
    return D->Engine.Paper_Size();
}

// A component without readings gives no record; both phases pass over it alike, so that the
// components after it still reach the report and each group ends on its own component.
void Depth_Report::Skip_Elements_Without_Readings(Feeding_Counters &counters) const
{
    for (;;) {
        const Depth_Element *element = D->Project.Get_Element(counters.Report_Element_Index);
        if (!element || element->Reading_Count() > 0)
            return;
        ++counters.Report_Element_Index;
    }
}

void Depth_Report::Depth_Grid_ReportFetchRecord(S_Grid_Report &, bool &end_of_data)
{
    end_of_data = true;
    if (!D->Counters)
        return;
    Feeding_Counters &counters = *D->Counters;
    Skip_Elements_Without_Readings(counters);
    const Depth_Element *element = D->Project.Get_Element(counters.Report_Element_Index);
    if (!element || counters.Report_Point_Index >= element->Reading_Count()) {
        counters = Feeding_Counters(); // processing walks the same records from the start
        return;
    }
    const int32_t i = counters.Report_Point_Index;
    counters.Report_Point_Index = i + 1;
    D->Set_Reading_Fields(*element, i);
    if (counters.Report_Point_Index == element->Reading_Count()) {
        counters.Report_Point_Index = 0;
        ++counters.Report_Element_Index;
    }
    end_of_data = false;
}

void Depth_Report::Depth_Grid_ReportProcessRecord(S_Grid_Report &sender)
{
    if (!D->Counters)
        return;
    Feeding_Counters &counters = *D->Counters;
    Skip_Elements_Without_Readings(counters);
    ++counters.Report_Point_Index;
    const Depth_Element *element = D->Project.Get_Element(counters.Report_Element_Index);
    if (!element || counters.Report_Point_Index != element->Reading_Count() + 1)
        return;
    Trace_Message("gid = %d, id = %d\n", counters.Report_Element_Index, counters.Report_Point_Index);
    sender.Group_Break(1);
    ++counters.Report_Element_Index;
    counters.Report_Point_Index -= element->Reading_Count();
    Skip_Elements_Without_Readings(counters);
}

void Depth_Report::Depth_Grid_ReportGroupBegin(S_Grid_Report &, int) {}

void Depth_Report::Depth_Grid_ReportGroupEnd(S_Grid_Report &sender, int)
{
    if (!D->Counters)
        return;
    const int32_t position = D->Counters->Report_Element_Index;
    const Depth_Element *element = D->Project.Get_Element(position);
    if (!element)
        return;
    Trace_Message("g_title = %d\n", position);
    D->Group_Elements.push_back(position);
    D->Set_Component_Parameters(sender, *element);
}
