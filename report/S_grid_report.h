#pragma once

#include "S_report_template.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

class QPageRanges;
class QPagedPaintDevice;
class QPrinter;
class S_Grid_Report;

// An empty value (never set), a 32-bit integer or a text.
using Report_Value = std::variant<std::monostate, int32_t, QString>;

QString Report_Value_Text(const Report_Value &value);

// A record field of the template. Values set while a record is being fetched belong to
// that record; outside fetching they are ignored.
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

// A report parameter: one text value for the whole report, copied into every group as the
// group ends, so that a group's header and footer show the values of their own group.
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

// One fetched record: the fields it was given, by field index.
struct Report_Record {
    std::vector<std::pair<int, Report_Value>> Values;

    const Report_Value &Value(int field) const;
};

// Records First_Record .. First_Record + Record_Count - 1, with the parameters as they stood
// when the group ended.
struct Report_Group {
    int First_Record = 0;
    int Record_Count = 0;
    QStringList Parameters;
};

// What a run collected: the input of the page layout.
struct Report_Data {
    std::vector<Report_Record> Records;
    std::vector<Report_Group> Groups;
};

// The report engine: a template, its fields and parameters, and the events through which the
// program hands it its records. A run first raises OnFetchRecord until the handler reports
// the end of the data, then OnProcessRecord once per record in fetch order; the records form one
// group until Group_Break starts the next. OnGroupBegin is raised before a group's first
// record is processed, OnGroupEnd as it ends: inside Group_Break, or after the last record.
class S_Grid_Report {
public:
    S_Grid_Report();
    ~S_Grid_Report();
    S_Grid_Report(const S_Grid_Report &) = delete;
    S_Grid_Report &operator=(const S_Grid_Report &) = delete;

    // Replaces the template. On failure the engine has no template and Last_Error says why.
    bool LoadFromFile(const QString &path);
    bool Loaded() const { return Has_Template; }
    const QString &Last_Error() const { return Error; }
    const S_Report_Template &Template() const { return Layout; }

    // Handles stay valid until the next LoadFromFile; a name the template lacks gives nullptr.
    S_Report_Field *FieldByName(const QString &name);
    S_Report_Parameter *Parameter_By_Name(const QString &name);

    // The detail grid's group break, group level 1: while a record is processed, the running
    // group ends before it and a new one starts with it. False (nothing happens) otherwise.
    bool Group_Break(int level);

    // Raises the events and keeps what they gave. False when no template is loaded or a run is
    // already going on.
    bool Run();
    const Report_Data &Data() const { return Collected; }

    // Run, lay out and paint: on a printer (its page size is set to the template's; of a page range
    // chosen in the print dialog only those pages), or into a PDF file, which is replaced only when
    // complete. Errors are in Last_Error.
    bool Print(QPrinter &printer);
    bool Export_Pdf(const QString &file_name);
    int Page_Count() const { return Pages; }

    std::function<void(S_Grid_Report &sender, bool &end_of_data)> OnFetchRecord;
    std::function<void(S_Grid_Report &sender)> OnProcessRecord;
    std::function<void(S_Grid_Report &sender, int group)> OnGroupBegin;
    std::function<void(S_Grid_Report &sender, int group)> OnGroupEnd;

private:
    friend class S_Report_Field;
    enum class Phase { Idle, Fetching, Processing, Group_Event };

    void Set_Value(int field, Report_Value value);
    void Fetch_All();
    void Process_All();
    void Begin_Group(int first_record);
    void End_Group(int end_record);
    // Pages not in ranges are left out; empty ranges mean every page.
    bool Paint(QPagedPaintDevice &device, const QPageRanges &ranges);

    bool Has_Template = false;
    S_Report_Template Layout;
    QString Error;
    std::vector<std::unique_ptr<S_Report_Field>> Fields;
    std::vector<std::unique_ptr<S_Report_Parameter>> Parameters;
    Report_Data Collected;
    Phase State = Phase::Idle;
    int Processed_Record = -1;
    int Pages = 0;
};
