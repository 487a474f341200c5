#include "S_grid_report.h"

#include "S_report_layout.h"
#include "S_report_painter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPageRanges>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

namespace {

constexpr int Pdf_Resolution = 600; // dots per inch; finer than any printer the report goes to
constexpr double Mm_Per_Inch = 25.4;

const Report_Value Empty_Value;

QPageLayout Paper_Layout(const S_Report_Template &layout)
{
    // The template's margins are drawn by the report itself: the painter starts at the paper's corner.
    return QPageLayout(layout.Page_Size, layout.Orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

QString Report_Value_Text(const Report_Value &value)
{
    if (const auto *number = std::get_if<int32_t>(&value))
        return QString::number(*number);
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return QString();
}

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

const Report_Value &Report_Record::Value(int field) const
{
    for (const auto &[index, value] : Values)
        if (index == field)
            return value;
    return Empty_Value;
}

S_Grid_Report::S_Grid_Report() = default;
S_Grid_Report::~S_Grid_Report() = default;

bool S_Grid_Report::LoadFromFile(const QString &path)
{
    if (State != Phase::Idle)
        return false; // handles are in use by the running report
    Has_Template = false;
    Fields.clear();
    Parameters.clear();
    Collected = Report_Data();
    Pages = 0;
    Error.clear();
    if (!Load_Report_Template(path, Layout, Error))
        return false;
    for (int i = 0; i < Layout.Fields.size(); ++i)
        Fields.emplace_back(new S_Report_Field(*this, i, Layout.Fields[i]));
    for (const QString &name : Layout.Parameters)
        Parameters.emplace_back(new S_Report_Parameter(name));
    Has_Template = true;
    return true;
}

S_Report_Field *S_Grid_Report::FieldByName(const QString &name)
{
    for (const auto &field : Fields)
        if (field->Name() == name)
            return field.get();
    return nullptr;
}

S_Report_Parameter *S_Grid_Report::Parameter_By_Name(const QString &name)
{
    for (const auto &parameter : Parameters)
        if (parameter->Name() == name)
            return parameter.get();
    return nullptr;
}

void S_Grid_Report::Set_Value(int field, Report_Value value)
{
    if (State != Phase::Fetching)
        return;
    auto &values = Collected.Records.back().Values;
    for (auto &slot : values)
        if (slot.first == field) {
            slot.second = std::move(value);
            return;
        }
    values.emplace_back(field, std::move(value));
}

bool S_Grid_Report::Run()
{
    if (!Has_Template) {
        Error = QStringLiteral("no template is loaded");
        return false;
    }
    if (State != Phase::Idle)
        return false; // called from one of its own events
    struct Back_To_Idle {
        Phase &State;
        ~Back_To_Idle() { State = Phase::Idle; }
    } idle{State};
    Collected = Report_Data();
    Fetch_All();
    Process_All();
    return true;
}

void S_Grid_Report::Fetch_All()
{
    if (!OnFetchRecord)
        return;
    State = Phase::Fetching;
    for (;;) {
        Collected.Records.emplace_back();
        bool end_of_data = false;
        OnFetchRecord(*this, end_of_data);
        if (end_of_data) {
            Collected.Records.pop_back(); // the call that reports the end brings no record
            break;
        }
    }
    Collected.Records.shrink_to_fit();
}

void S_Grid_Report::Process_All()
{
    const int count = static_cast<int>(Collected.Records.size());
    if (count == 0)
        return;
    Begin_Group(0);
    for (Processed_Record = 0; Processed_Record < count; ++Processed_Record) {
        State = Phase::Processing;
        if (OnProcessRecord)
            OnProcessRecord(*this);
    }
    Processed_Record = -1;
    End_Group(count);
}

bool S_Grid_Report::Group_Break(int level)
{
    if (level != 1 || State != Phase::Processing)
        return false;
    if (Collected.Groups.back().First_Record == Processed_Record)
        return false; // the running group has no record yet
    End_Group(Processed_Record);
    Begin_Group(Processed_Record);
    State = Phase::Processing;
    return true;
}

void S_Grid_Report::Begin_Group(int first_record)
{
    Collected.Groups.push_back({first_record, 0, {}});
    State = Phase::Group_Event;
    if (OnGroupBegin)
        OnGroupBegin(*this, static_cast<int>(Collected.Groups.size()) - 1);
}

void S_Grid_Report::End_Group(int end_record)
{
    Report_Group &group = Collected.Groups.back();
    group.Record_Count = end_record - group.First_Record;
    State = Phase::Group_Event;
    if (OnGroupEnd)
        OnGroupEnd(*this, static_cast<int>(Collected.Groups.size()) - 1);
    for (const auto &parameter : Parameters)
        Collected.Groups.back().Parameters.append(parameter->Text());
}

bool S_Grid_Report::Paint(QPagedPaintDevice &device, const QPageRanges &ranges)
{
    const std::vector<Report_Page> pages = Layout_Report_Pages(Layout, Collected);
    Pages = static_cast<int>(pages.size());
    std::vector<int> chosen;
    for (int number = 1; number <= Pages; ++number)
        if (ranges.isEmpty() || ranges.contains(number))
            chosen.push_back(number);
    if (chosen.empty()) {
        Error = QStringLiteral("the chosen pages are not in the report of %1 pages").arg(Pages);
        return false;
    }
    QPainter painter;
    if (!painter.begin(&device)) {
        Error = QStringLiteral("the output cannot be drawn on");
        return false;
    }
    S_Report_Painter page_painter(Layout, Collected, painter, device.logicalDpiX() / Mm_Per_Inch);
    for (const int number : chosen) {
        if (number != chosen.front() && !device.newPage()) {
            Error = QStringLiteral("the output takes no further page");
            return false;
        }
        page_painter.Paint_Page(pages[number - 1], number, Pages);
    }
    return painter.end();
}

bool S_Grid_Report::Print(QPrinter &printer)
{
    if (!Run())
        return false;
    printer.setFullPage(true);
    printer.setPageLayout(Paper_Layout(Layout)); // a printer without that paper keeps its own
    // Page numbers chosen in the print dialog are the application's to honour.
    const bool range = printer.printRange() == QPrinter::PageRange;
    return Paint(printer, range ? printer.pageRanges() : QPageRanges());
}

bool S_Grid_Report::Export_Pdf(const QString &file_name)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        Error = QStringLiteral("PDF output needs a QGuiApplication for its fonts");
        return false;
    }
    if (!Run())
        return false;
    QSaveFile file(file_name);
    if (!file.open(QIODevice::WriteOnly)) {
        Error = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setResolution(Pdf_Resolution);
        writer.setCreator(QCoreApplication::applicationName());
        writer.setPageLayout(Paper_Layout(Layout));
        if (!Paint(writer, QPageRanges()))
            return false;
    }
    if (!file.commit()) {
        Error = file.errorString();
        return false;
    }
    return true;
}
