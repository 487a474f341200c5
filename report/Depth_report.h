#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Depth_Project;
class QPainter;
class QPrinter;
class QSizeF;
class S_Grid_Report;
struct Report_Progress;

// The main window's report: the engine with its template, the field handles and the
// feeding counters. One per window, bound to the window's project.
class Depth_Report {
public:
    explicit Depth_Report(Depth_Project &project);
    ~Depth_Report();

    // At window construction: loads the template (Application_Dir + "/Report/Depth_Report.grf")
    // and looks up the field handles. False when it is missing or malformed.
    bool Load_Template(const std::string &path);
    bool Template_Loaded() const;
    const std::string &Template_Path() const;

    // Print_ActExecute / Print_Preview_ActExecute after the printer was chosen: resets the
    // counters, runs the engine's events over the project and paints every page on printer;
    // the counters are back at 0 afterwards. False (nothing printed) when no template is loaded.
    // progress (may be null) follows the pages and can cancel. May run on a worker thread while
    // the project is left unchanged.
    bool Print(QPrinter &printer, Report_Progress *progress = nullptr);

    // The same report written to a PDF file. False with a reason in error on failure; a cancelled
    // export leaves no file.
    bool Export_Pdf(const QString &file_name, QString *error = nullptr, Report_Progress *progress = nullptr);

    // The preview's pages: Prepare_Preview runs the report once (false without a template), then
    // any page can be drawn, 0 .. Preview_Page_Count() - 1, at dots_per_mm, while the project is
    // left unchanged. The counters are back at 0 afterwards, as after printing.
    bool Prepare_Preview();
    int Preview_Page_Count() const;
    bool Render_Preview_Page(QPainter &painter, int index, double dots_per_mm);
    // The report's paper in millimetres.
    QSizeF Paper_Size() const;

    // The text to show when Print or Export_Pdf refuse for want of a template:
    // "报表模板加载失败：" followed by the template's path.
    QString Template_Failure_Message() const;
    // Why the template could not be loaded (file error or the faulty line), for diagnostics.
    QString Template_Error() const;

    // The engine with the records and group values of the last run.
    S_Grid_Report &Depth_Grid_Report();

    // Feeding counters; Show_Element sets both to 0, the grid's cell drawing reads the element one.
    int32_t Report_Point_Index = 0;
    int32_t Report_Element_Index = 0;

private:
    // The engine's events.
    void Depth_Grid_ReportFetchRecord(S_Grid_Report &sender, bool &end_of_data);
    void Depth_Grid_ReportProcessRecord(S_Grid_Report &sender);
    void Depth_Grid_ReportGroupBegin(S_Grid_Report &sender, int group);
    void Depth_Grid_ReportGroupEnd(S_Grid_Report &sender, int group);
    void Skip_Elements_Without_Readings();
    void Reset_Counters();
    // One run of the engine's events over the project, with the counters at 0 before and after.
    bool Run_Report(const std::function<bool(S_Grid_Report &engine)> &run);

    struct Impl;
    std::unique_ptr<Impl> D;
};
