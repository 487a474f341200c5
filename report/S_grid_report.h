#pragma once

#include "report/S_report_template.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class QPageRanges;
class QPagedPaintDevice;
class QPainter;
class QPdfWriter;
class QPrinter;
class QRectF;
class QSizeF;
class Report_Layout;
class S_Grid_Report;

// An empty value (never set), a 32-bit integer or a text.
using Report_Value = std::variant<std::monostate, int32_t, QString>;

QString Report_Value_Text(const Report_Value &value);

// A record field of the template. Values set while a record is being fetched or sought belong to
// that record; at any other time they are ignored.
class S_Report_Field {
public:
    const QString &Name() const { return Field_Name; }
    void Set_Integer(int32_t value);
    void Set_Text(const QString &value);

private:
    friend class S_Grid_Report;
    S_Report_Field(S_Grid_Report &report, int index, QString name);

    S_Grid_Report &Report;
    int Index;
    QString Field_Name;
};

// A report parameter: one text value, set by the program for the group or summary row that is
// being drawn.
class S_Report_Parameter {
public:
    const QString &Name() const { return Parameter_Name; }
    const QString &Text() const { return Value; }
    void Set_Text(const QString &value) { Value = value; }

private:
    friend class S_Grid_Report;
    explicit S_Report_Parameter(QString name) : Parameter_Name(std::move(name)) {}

    QString Parameter_Name;
    QString Value;
};

// Records First_Record .. First_Record + Record_Count - 1 of a run.
struct Report_Group {
    int First_Record = 0;
    int Record_Count = 0;
};

// What a run collected: the input of the page layout. Only counts: the values are asked for again
// while a page is drawn, so memory does not grow with the records.
struct Report_Data {
    int Record_Count = 0;
    std::vector<Report_Group> Groups;
    int Summary_Rows = 0;
};

// How far painting has got, shared with the thread that shows it; Cancel asks the painting to stop
// before its next page.
struct Report_Progress {
    std::atomic<int> Page{0};  // pages done
    std::atomic<int> Pages{0}; // pages to do; 0 while the report is being laid out
    std::atomic<bool> Cancel{false};
};

// The report engine: a template, its fields and parameters, and the events through which the
// program hands it its records. A run first raises On_Fetch_Record until the handler reports
// the end of the data, then On_Process_Record once per record in fetch order; the records form one
// group until Group_Break starts the next. On_Group_Begin is raised before a group's first
// record is processed, On_Group_End as it ends: inside Group_Break, or after the last record.
// The run keeps only how many records each group has. While a page is drawn the engine asks for
// the values of each band again through the seek events.
class S_Grid_Report {
public:
    S_Grid_Report();
    ~S_Grid_Report();
    S_Grid_Report(const S_Grid_Report &) = delete;
    S_Grid_Report &operator=(const S_Grid_Report &) = delete;

    // Replaces the template. On failure the engine has no template and Last_Error says why.
    bool Load_From_File(const QString &path);
    bool Loaded() const { return Has_Template; }
    const QString &Last_Error() const { return Error; }
    // Whether the last template was refused because another user may have written it.
    bool Template_Untrusted() const { return Untrusted; }
    const S_Report_Template &Template() const { return Layout; }

    // Handles stay valid until the next Load_From_File; a name the template lacks gives nullptr.
    S_Report_Field *Field_By_Name(const QString &name);
    S_Report_Parameter *Parameter_By_Name(const QString &name);

    // The detail grid's group break, group level 1: while a record is processed, the running
    // group ends before it and a new one starts with it. False (nothing happens) otherwise.
    bool Group_Break(int level);

    // How many rows the summary bands show; the program sets it before a run.
    void Set_Summary_Rows(int rows) { Summary_Rows = rows < 0 ? 0 : rows; }

    // Raises the events and keeps the group sizes. False when no template is loaded or a run is
    // already going on.
    bool Run();
    const Report_Data &Data() const { return Collected; }

    // The values of one record (group -1: the report's own record, which the bands outside any group
    // show), of one group's parameters, or of one summary row's parameters (-1: the totals), asked
    // for through the seek events; read them with Value and Parameter_Value.
    void Seek_Record(int group, int record);
    void Seek_Group(int group);
    void Seek_Summary(int row);
    const Report_Value &Value(int field) const;
    const QString &Parameter_Value(int parameter) const;

    // Run, lay out and paint: on a printer (its page size is set to the template's; of a page range
    // chosen in the print dialog only those pages), or into a PDF file, which is replaced only when
    // complete (file_name: file system bytes). progress (may be null) follows the pages and can cancel; a cancelled export leaves no
    // file, a cancelled print is aborted. Errors are in Last_Error.
    bool Print(QPrinter &printer, Report_Progress *progress = nullptr);
    bool Export_Pdf(const std::string &file_name, Report_Progress *progress = nullptr);
    int Page_Count() const { return Pages; }
    bool Cancelled() const { return Was_Cancelled; }

    // For a preview: runs and lays the report out once, keeping where each page starts (a few bytes
    // a page); Render_Page then draws any page, 0 .. Page_Count() - 1, on painter, whose origin is
    // the paper's top left corner, at dots_per_mm. The pages stay until the next run or template.
    bool Prepare_Pages();
    bool Render_Page(QPainter &painter, int index, double dots_per_mm);
    // The paper in millimetres, turned for landscape.
    QSizeF Paper_Size() const;

    // The document's title and creator, written into the PDF and given to the print job.
    void Set_Document_Info(const QString &title, const QString &creator);

    std::function<void(S_Grid_Report &sender, bool &end_of_data)> On_Fetch_Record;
    std::function<void(S_Grid_Report &sender)> On_Process_Record;
    std::function<void(S_Grid_Report &sender, int group)> On_Group_Begin;
    std::function<void(S_Grid_Report &sender, int group)> On_Group_End;

    // The seek events: set the fields of record `record` (counted within the group) of group
    // `group`, or the report's own record for group -1; the parameters of a group; the parameters of
    // summary row `row`, or the totals for -1.
    std::function<void(S_Grid_Report &sender, int group, int record)> On_Seek_Record;
    std::function<void(S_Grid_Report &sender, int group)> On_Seek_Group;
    std::function<void(S_Grid_Report &sender, int row)> On_Seek_Summary;
    // Draws a chart item of a band of group `group` into area (device units of painter).
    std::function<void(S_Grid_Report &sender, QPainter &painter, const QRectF &area, int group)> On_Draw_Chart;

private:
    friend class S_Report_Field;
    enum class Phase { Idle, Fetching, Processing, Group_Event, Seeking };
    struct Seek_Key {
        int Kind = -1; // 0 record, 1 group, 2 summary row
        int A = 0;
        int B = 0;
        bool operator==(const Seek_Key &) const = default;
    };

    void Set_Value(int field, Report_Value value);
    void Clear_Values();
    void Clear_Parameters();
    // Asks for parameters through seek unless key was the last asked for.
    void Seek_Parameters(const Seek_Key &key, const std::function<void()> &seek);
    void Fetch_All();
    void Process_All();
    void Begin_Group(int first_record);
    void End_Group(int end_record);
    // Pages not in ranges are left out; empty ranges mean every page.
    bool Paint(QPagedPaintDevice &device, const QPageRanges &ranges, Report_Progress *progress);

    bool Has_Template = false;
    bool Untrusted = false;
    S_Report_Template Layout;
    QString Error;
    std::vector<std::unique_ptr<S_Report_Field>> Fields;
    std::vector<std::unique_ptr<S_Report_Parameter>> Parameters;
    std::vector<Report_Value> Values;
    Report_Data Collected;
    std::unique_ptr<Report_Layout> Prepared;
    Seek_Key Record_Sought;
    Seek_Key Parameters_Sought;
    Phase State = Phase::Idle;
    int Processed_Record = -1;
    int Summary_Rows = 0;
    int Pages = 0;
    bool Was_Cancelled = false;
    QString Title;
    QString Creator;
};
