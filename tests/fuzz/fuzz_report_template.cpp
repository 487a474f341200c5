// Any report template: one the parser refuses says why; one it accepts gives the PDF report of
// a small project through the window's report, and every band on its pages names a group, a record
// and a summary row that exist. Painting the pages looks up every field, parameter and band the
// template names, so that one out of range shows (the sanitizer build checks every index).

#include "tests/fuzz/Fuzz_support.h"

#include "model/Depth_project.h"
#include "report/Depth_report.h"
#include "report/S_grid_report.h"
#include "report/S_report_layout.h"
#include "report/S_report_template.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <memory>

namespace {

void Add_Component(Depth_Project &project, const char *name, std::initializer_list<int32_t> readings)
{
    Depth_Element &element = *project.Add_Element();
    element.Name = name;
    element.Design_Depth = 100;
    for (int32_t reading : readings)
        element.Depths[element.Points_Num++] = reading;
    element.Compute_Statistics();
}

// Three components, one of them without readings: two groups of five and two records, and three
// summary rows.
Depth_Project &Small_Project()
{
    static const auto project = [] {
        auto result = std::make_unique<Depth_Project>();
        result->Report_Serial = "2013-017";
        result->Agent = "\xBD\xA8\xC9\xE8\xB5\xA5\xCE\xBB"; // 建设单位
        Add_Component(*result, "A1", {95, 108, 94, 109, 100});
        Add_Component(*result, "B2", {});
        Add_Component(*result, "\xC1\xBA\xB0\xE5", {120, 99}); // 梁板
        return result;
    }();
    return *project;
}
constexpr int Small_Project_Records = 7;
const int Small_Project_Group_Records[] = {5, 2};
constexpr int Small_Project_Components = 3;

bool Band_In_Range(const Placed_Band &band, const Report_Data &data)
{
    const auto groups = static_cast<int>(data.Groups.size());
    if (band.Group < -1 || band.Group >= groups || !std::isfinite(band.Top) || band.Top < 0)
        return false;
    switch (band.Kind) {
    case Report_Band_Kind::Detail:
        return band.Group >= 0 && band.Record >= 0 && band.Record < data.Groups[static_cast<std::size_t>(band.Group)].Record_Count;
    case Report_Band_Kind::Summary:
        return band.Record >= 0 && band.Record < data.Summary_Rows;
    default:
        return band.Record == -1;
    }
}

void Require_Pages_In_Range(const S_Grid_Report &engine)
{
    const Report_Data &data = engine.Data();
    const Report_Layout pages(engine.Template(), data);
    fuzz::Require(pages.Count() >= 1 && pages.Count() == engine.Page_Count(), "the report has the pages it painted");
    for (int index = 0; index < pages.Count(); ++index) {
        const Report_Page page = pages.Page(index);
        fuzz::Require(page.Group >= -1 && page.Group < static_cast<int>(data.Groups.size()), "a page's group exists");
        for (const Placed_Band &band : page.Bands)
            fuzz::Require(Band_In_Range(band, data), "a band's group, record and summary row exist");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_report_template";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv); // fonts for the PDF
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const fuzz::Scratch_Folder scratch("report_template");
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    S_Report_Template parsed;
    QString error;
    const bool accepted = Parse_Report_Template(bytes, parsed, error);
    fuzz::Require(accepted || !error.isEmpty(), "a refused template says why");

    // The window's report, fed by the window's handlers, from the template as a file.
    Depth_Report report(Small_Project());
    const bool loaded = report.Load_Template(scratch.Write("Depth_Report.grf", data, size));
    fuzz::Require(loaded == accepted, "the report loads exactly the templates the parser accepts");
    if (!loaded)
        return 0;
    QString why;
    fuzz::Require(report.Export_Pdf(QString::fromStdString(scratch.Path("report.pdf")), &why),
                  "a loaded template gives its PDF");
    const S_Grid_Report &engine = report.Depth_Grid_Report();
    const Report_Data &collected = engine.Data();
    fuzz::Require(collected.Record_Count == Small_Project_Records, "one record per reading");
    fuzz::Require(collected.Groups.size() == std::size(Small_Project_Group_Records), "one group per component with readings");
    for (std::size_t g = 0; g < collected.Groups.size(); ++g)
        fuzz::Require(collected.Groups[g].Record_Count == Small_Project_Group_Records[g], "a group holds its component's readings");
    fuzz::Require(collected.Summary_Rows == Small_Project_Components, "one summary row per component");
    Require_Pages_In_Range(engine);
    return 0;
}
