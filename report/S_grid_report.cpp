/*
 * Runs a banded report in two passes. Run raises the fetch, process and group events and keeps
 * only counts; Report_Layout then places bands from those counts and S_Report_Painter draws them
 * page by page. Values and Parameters hold one record and one group or summary row at a time,
 * refilled through the seek events. State says which event is running and so decides whether
 * fields may be set, groups broken or a run started. A template must be loaded first; Print,
 * Export_Pdf and Prepare_Pages each call Run themselves.
 */
#include "report/S_grid_report.h"

#include "platform/File_replacement.h"
#include "report/S_report_layout.h"
#include "report/S_report_painter.h"
#include "model/Write_failure_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPageRanges>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace {

constexpr int Pdf_Resolution = 600; // dots per inch; finer than any printer the report goes to
constexpr double Mm_Per_Inch = 25.4;

// Value and Parameter_Value return references, so an index out of range needs a lasting object to
// refer to.
const Report_Value Empty_Value;
const QString Empty_Text;

QPageLayout Paper_Layout(const S_Report_Template &layout)
{
    // The template's margins are drawn by the report itself: the painter starts at the paper's corner.
    return QPageLayout(layout.Page_Size, layout.Orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The field or parameter of that name, or nullptr.
template <typename Handle> Handle *Named(const std::vector<std::unique_ptr<Handle>> &handles, const QString &name)
{
    // With duplicate names the first handle wins.
    for (const auto &handle : handles)
        if (handle->Name() == name)
            return handle.get();
    return nullptr;
}

} // namespace

// A value never set gives an empty text while integer 0 gives "0", so the two stay distinct in
// print.
QString Report_Value_Text(const Report_Value &value)
{
    if (const auto *number = std::get_if<int32_t>(&value))
        return QString::number(*number);
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return QString();
}

// Index is the field's slot in the engine's Values, which Load_From_File sizes to match Fields.
S_Report_Field::S_Report_Field(S_Grid_Report &report, int index, QString name)
    : Report(report), Index(index), Field_Name(std::move(name))
{
}

void S_Report_Field::Set_Integer(int32_t value)
{
    Report.Set_Value(Index, value);
}

void S_Report_Field::Set_Text(const QString &value)
{
    Report.Set_Value(Index, value);
}

// Defined here because the header only declares Report_Layout, and destroying the unique_ptr to it
// needs the complete type.
S_Grid_Report::S_Grid_Report() = default;
S_Grid_Report::~S_Grid_Report() = default;

bool S_Grid_Report::Load_From_File(const QString &path)
{
    if (State != Phase::Idle)
        return false; // handles are in use by the running report
    // All that belongs to the old template goes before the new one is read, so a failed load
    // leaves no handles or counts behind. Prepared was built from Layout and Collected, which
    // change next.
    Has_Template = false;
    Prepared.reset();
    Fields.clear();
    Parameters.clear();
    Values.clear();
    Collected = Report_Data();
    Pages = 0;
    Error.clear();
    if (!Load_Report_Template(path, Layout, Error, &Untrusted))
        return false;
    for (int i = 0; i < Layout.Fields.size(); ++i)
        Fields.emplace_back(new S_Report_Field(*this, i, Layout.Fields[i]));
    for (const QString &name : Layout.Parameters)
        Parameters.emplace_back(new S_Report_Parameter(name));
    Values.resize(Fields.size());
    Has_Template = true;
    return true;
}

S_Report_Field *S_Grid_Report::Field_By_Name(const QString &name)
{
    return Named(Fields, name);
}

S_Report_Parameter *S_Grid_Report::Parameter_By_Name(const QString &name)
{
    return Named(Parameters, name);
}

void S_Grid_Report::Set_Value(int field, Report_Value value)
{
    // Writes from On_Process_Record and the group events are dropped too.
    if (State != Phase::Fetching && State != Phase::Seeking)
        return;
    Values[field] = std::move(value);
}

void S_Grid_Report::Clear_Values()
{
    for (Report_Value &value : Values)
        value = std::monostate();
}

void S_Grid_Report::Clear_Parameters()
{
    // Only the texts are emptied; the handles stay, since the program may hold pointers to them.
    for (const auto &parameter : Parameters)
        parameter->Value.clear();
}

const Report_Value &S_Grid_Report::Value(int field) const
{
    return field >= 0 && field < static_cast<int>(Values.size()) ? Values[field] : Empty_Value;
}

const QString &S_Grid_Report::Parameter_Value(int parameter) const
{
    return parameter >= 0 && parameter < static_cast<int>(Parameters.size()) ? Parameters[parameter]->Value
                                                                              : Empty_Text;
}

bool S_Grid_Report::Run()
{
    if (!Has_Template) {
        Error = QStringLiteral("no template is loaded");
        return false;
    }
    if (State != Phase::Idle)
        return false; // called from one of its own events
    // Restores Idle on every way out, also when a handler throws; otherwise each later Run would
    // be refused. It stands after the State test so that a nested call does not reset the phase of
    // the outer run.
    struct Back_To_Idle {
        Phase &State;
        ~Back_To_Idle() { State = Phase::Idle; }
    } idle{State};
    Prepared.reset();
    Collected = Report_Data();
    Collected.Summary_Rows = Summary_Rows;
    // Kind -1 equals no real key, so the first seek after a run asks the handlers again even for
    // the record or group sought last.
    Record_Sought = Parameters_Sought = Seek_Key();
    Fetch_All();
    Process_All();
    Collected.Groups.shrink_to_fit();
    return true;
}

void S_Grid_Report::Fetch_All()
{
    if (!On_Fetch_Record)
        return;
    State = Phase::Fetching;
    for (;;) {
        // Without this, a field the handler leaves unset would carry over the previous record's
        // value.
        Clear_Values();
        bool end_of_data = false;
        On_Fetch_Record(*this, end_of_data);
        if (end_of_data)
            break; // the call that reports the end brings no record
        ++Collected.Record_Count;
    }
    Clear_Values();
}

void S_Grid_Report::Process_All()
{
    const int count = Collected.Record_Count;
    if (count == 0)
        return;
    // With 5 records and a Group_Break(1) at record 2, the groups become {0, 2} and {2, 3}:
    // End_Group(2) counts 2 - 0, and the final End_Group(5) counts 5 - 2.
    Begin_Group(0);
    for (Processed_Record = 0; Processed_Record < count; ++Processed_Record) {
        // Begin_Group leaves State at Group_Event, and Group_Break works only in Processing.
        State = Phase::Processing;
        if (On_Process_Record)
            On_Process_Record(*this);
    }
    Processed_Record = -1;
    End_Group(count);
}

bool S_Grid_Report::Group_Break(int level)
{
    if (level != 1 || State != Phase::Processing)
        return false;
    // Covers record 0 and a second break on the same record, either of which would leave an empty
    // group.
    if (Collected.Groups.back().First_Record == Processed_Record)
        return false; // the running group has no record yet
    End_Group(Processed_Record);
    Begin_Group(Processed_Record);
    // Both group calls changed State; the handler that asked for the break is still processing its
    // record.
    State = Phase::Processing;
    return true;
}

void S_Grid_Report::Begin_Group(int first_record)
{
    // Pushed before the event so that the handler finds the group in Data; its count stays 0 until
    // End_Group.
    Collected.Groups.push_back({first_record, 0});
    State = Phase::Group_Event;
    if (On_Group_Begin)
        On_Group_Begin(*this, static_cast<int>(Collected.Groups.size()) - 1);
}

void S_Grid_Report::End_Group(int end_record)
{
    Report_Group &group = Collected.Groups.back();
    group.Record_Count = end_record - group.First_Record;
    State = Phase::Group_Event;
    if (On_Group_End)
        On_Group_End(*this, static_cast<int>(Collected.Groups.size()) - 1);
}

void S_Grid_Report::Set_Document_Info(const QString &title, const QString &creator)
{
    Title = title;
    Creator = creator;
}

void S_Grid_Report::Seek_Record(int group, int record)
{
    // Remembering the key spares the handler a repeat when consecutive bands show the same record.
    // A seek made from inside another event does nothing.
    const Seek_Key key{0, group, record};
    if (Record_Sought == key || State != Phase::Idle)
        return;
    Record_Sought = key;
    State = Phase::Seeking;
    Clear_Values();
    if (On_Seek_Record)
        On_Seek_Record(*this, group, record);
    State = Phase::Idle;
}

void S_Grid_Report::Seek_Group(int group)
{
    // Groups and summary rows share the same parameters and the same remembered key; Kind 1 or 2
    // keeps group 3 apart from summary row 3. Group -1 just empties the parameters.
    Seek_Parameters({1, group, 0}, [this, group] {
        if (On_Seek_Group && group >= 0)
            On_Seek_Group(*this, group);
    });
}

void S_Grid_Report::Seek_Summary(int row)
{
    Seek_Parameters({2, row, 0}, [this, row] {
        if (On_Seek_Summary)
            On_Seek_Summary(*this, row);
    });
}

void S_Grid_Report::Seek_Parameters(const Seek_Key &key, const std::function<void()> &seek)
{
    if (Parameters_Sought == key || State != Phase::Idle)
        return;
    // State stays Idle here, unlike in Seek_Record: parameters are set directly on their handles
    // and pass no phase test.
    Parameters_Sought = key;
    Clear_Parameters();
    seek();
}

bool S_Grid_Report::Paint(QPagedPaintDevice &device, const QPageRanges &ranges, Report_Progress *progress)
{
    const Report_Layout pages(Layout, Collected);
    Pages = pages.Count();
    std::vector<int> chosen;
    // Page numbers count from 1, layout indexes from 0. Choosing pages 2-3 of 5 gives chosen = {2,
    // 3}: Page(1) is drawn first, numbered 2 of 5, and progress counts to 2.
    for (int number = 1; number <= Pages; ++number)
        if (ranges.isEmpty() || ranges.contains(number))
            chosen.push_back(number);
    if (chosen.empty()) {
        Error = QStringLiteral("the chosen pages are not in the report of %1 pages").arg(Pages);
        return false;
    }
    if (progress)
        progress->Pages = static_cast<int>(chosen.size());
    QPainter painter;
    if (!painter.begin(&device)) {
        Error = QStringLiteral("the output cannot be drawn on");
        return false;
    }
    // The scale is in dots per millimetre: at 600 dpi, 600 / 25.4 is about 23.6.
    S_Report_Painter page_painter(*this, painter, device.logicalDpiX() / Mm_Per_Inch);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        // Looked at between pages only, so a page once begun is finished. Was_Cancelled lets Print
        // tell this from a failure.
        if (progress && progress->Cancel) {
            Was_Cancelled = true;
            Error = QStringLiteral("cancelled");
            painter.end();
            return false;
        }
        // The device already has its first page when painting begins; a call for i = 0 would leave
        // a blank sheet.
        if (i > 0 && !device.newPage()) {
            Error = QStringLiteral("the output takes no further page");
            return false;
        }
        page_painter.Paint_Page(pages.Page(chosen[i] - 1), chosen[i], Pages);
        if (progress)
            progress->Page = static_cast<int>(i) + 1;
    }
    return painter.end();
}

bool S_Grid_Report::Prepare_Pages()
{
    if (!Run())
        return false;
    Prepared = std::make_unique<Report_Layout>(Layout, Collected);
    Pages = Prepared->Count();
    return true;
}

bool S_Grid_Report::Render_Page(QPainter &painter, int index, double dots_per_mm)
{
    // Run and Load_From_File drop Prepared, so pages need a new Prepare_Pages after either.
    // Outside Idle the seeks would be ignored and the page drawn with stale values.
    if (!Prepared || index < 0 || index >= Pages || State != Phase::Idle)
        return false;
    S_Report_Painter page_painter(*this, painter, dots_per_mm);
    page_painter.Paint_Page(Prepared->Page(index), index + 1, Pages);
    return true;
}

QSizeF S_Grid_Report::Paper_Size() const
{
    return Layout.Paper_Size();
}

bool S_Grid_Report::Print(QPrinter &printer, Report_Progress *progress)
{
    Was_Cancelled = false;
    if (!Run())
        return false;
    printer.setDocName(Title);
    printer.setCreator(Creator);
    printer.setFullPage(true);
    printer.setPageLayout(Paper_Layout(Layout)); // a printer without that paper keeps its own
    // Page numbers chosen in the print dialog are the application's to honour.
    const bool range = printer.printRange() == QPrinter::PageRange;
    const bool painted = Paint(printer, range ? printer.pageRanges() : QPageRanges(), progress);
    if (Was_Cancelled)
        printer.abort(); // the pages not yet sent are never sent
    return painted;
}

bool S_Grid_Report::Export_Pdf(const std::string &file_name, Report_Progress *progress)
{
    // Cleared first, so that Cancelled never reports an earlier job.
    Was_Cancelled = false;
    // The cast gives null both without an application object and with a plain QCoreApplication.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        Error = QStringLiteral("PDF output needs a QGuiApplication for its fonts");
        return false;
    }
    if (!Run())
        return false;
    // Written through the descriptor of the replacement, under the name's exact bytes.
    File_Replacement target(file_name);
    // DontCloseHandle leaves the descriptor open for target, whose Commit comes after
    // file.close().
    QFile file;
    if (!target.Ready() || !file.open(target.Descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        Error = QString::fromStdString(Write_Failure_Text(target.Error()));
        return false;
    }
    {
        // The block ends the writer's life before the file is closed, while its output can still
        // be written.
        QPdfWriter writer(&file);
        writer.setResolution(Pdf_Resolution);
        writer.setTitle(Title);
        writer.setCreator(Creator);
        writer.setPageLayout(Paper_Layout(Layout));
        if (!Paint(writer, QPageRanges(), progress))
            return false;
    }
    file.close();
    // The error is read after close, which flushes the buffer, so a failure in that last write
    // also counts.
    if (!target.Commit(file.error() == QFileDevice::NoError)) {
        Error = QString::fromStdString(Write_Failure_Text(target.Error()));
        return false;
    }
    return true;
}
