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

// The test report of one project: the engine with its template and the field handles, and the
// handlers that feed it the project's readings and components. The window and the command line's
// PDF export each keep one; nothing of a run is left in it for others to read.
class Depth_Report {
public:
    explicit Depth_Report(const Depth_Project &project);
    ~Depth_Report();

    // Loads the template at path (Find_Report_Template says which file that is) and looks up the
    // field handles. False when it is missing or faulty; Template_Error says why.
    bool Load_Template(const std::string &path);
    bool Template_Loaded() const;
    const std::string &Template_Path() const;

    // Runs the engine's events over the project and paints every page (of the range chosen in the
    // print dialog) on printer. False (nothing printed) when no template is loaded, the print
    // failed or was cancelled. progress (may be null) follows the pages and can cancel. May run on
    // a worker thread while the project is left unchanged.
    bool Print(QPrinter &printer, Report_Progress *progress = nullptr);

    // The same report written to a PDF file (the name as file system bytes, or as a text). False
    // with a reason in error on failure; a cancelled export leaves no file.
    bool Export_Pdf(const std::string &file_name, QString *error = nullptr, Report_Progress *progress = nullptr);
    bool Export_Pdf(const QString &file_name, QString *error = nullptr, Report_Progress *progress = nullptr);

    // The preview's pages: Prepare_Preview runs the report once (false without a template), then
    // any page can be drawn, 0 .. Preview_Page_Count() - 1, at dots_per_mm, while the project is
    // left unchanged.
    bool Prepare_Preview();
    int Preview_Page_Count() const;
    bool Render_Preview_Page(QPainter &painter, int index, double dots_per_mm);
    // The report's paper in millimetres.
    QSizeF Paper_Size() const;

    // What to tell the user when the report cannot run for want of a template (Export_Pdf gives it
    // as its error):
    // "报表模板加载失败：" followed by the template's path, and for a template that another user
    // may have written, why it is not used on a line of its own.
    QString Template_Failure_Message() const;
    // Why the template could not be loaded (file error or the faulty line), for diagnostics.
    QString Template_Error() const;

    // The engine with the records and group values of the last run.
    S_Grid_Report &Depth_Grid_Report();

private:
    // Where one run of the engine's events stands: the reading within the component and the
    // component's position in the project. Every run has its own, from 0, gone when it ends.
    struct Feeding_Counters {
        int32_t Report_Point_Index = 0;
        int32_t Report_Element_Index = 0;
    };

    // The engine's events; outside a run they find no counters and do nothing.
    void Depth_Grid_ReportFetchRecord(S_Grid_Report &sender, bool &end_of_data);
    void Depth_Grid_ReportProcessRecord(S_Grid_Report &sender);
    void Depth_Grid_ReportGroupBegin(S_Grid_Report &sender, int group);
    void Depth_Grid_ReportGroupEnd(S_Grid_Report &sender, int group);
    void Skip_Elements_Without_Readings(Feeding_Counters &counters) const;
    // One run of the engine's events over the project with counters of its own.
    bool Run_Report(const std::function<bool(S_Grid_Report &engine)> &run);

    struct Impl;
    std::unique_ptr<Impl> D;
};
