#include "report/Xlsx_export.h"

#include "model/Batch_judgement.h"
#include "model/Depth_project.h"
#include "model/Element_summary.h"
#include "model/Inspection_detail_names.h"
#include "model/Project_text_names.h"
#include "model/Reading_figures.h"
#include "platform/File_replacement.h"
#include "report/Xlsx_library.h"
#include "text/S_text_codec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t Cell_Text_Limit = 32767; // characters Excel keeps in one cell
constexpr int64_t Progress_Step = 4096;        // rows between two progress reports
constexpr double Widest_Column = 60;

// The library's functions; everything below runs once Export_Project_Xlsx has loaded them.
const Xlsx_Library &Xlsx()
{
    return *Load_Xlsx_Library();
}

const std::array<const char *, 17> Summary_Header = {
    "序号", "构件名称", "部位", "检测日期", "设计厚度(mm)", "允许正偏差(mm)", "允许负偏差(mm)", "测点数",
    "最大值(mm)", "最小值(mm)", "平均值(mm)", "合格点数", "合格率", "极差(mm)", "标准差(mm)", "判定", "备注"};
constexpr lxw_col_t Summary_Remark_Column = 16;
const std::array<const char *, 7> Readings_Header = {"序号", "构件名称", "部位", "测点", "厚度(mm)", "偏差(mm)", "判定"};
constexpr lxw_col_t Verdict_Column = 6;

// Whether a literal "_xHHHH_" starts at i: Office Open XML reads that as the escape of one
// character, so its "_" is itself written escaped, as _x005F_.
bool Starts_Escape_Sequence(std::string_view text, std::size_t i)
{
    constexpr std::size_t Length = 7; // _xHHHH_
    if (text.size() - i < Length || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_')
        return false;
    for (std::size_t digit = i + 2; digit < i + 6; ++digit)
        if (!std::isxdigit(static_cast<unsigned char>(text[digit])))
            return false;
    return true;
}

// The text as a cell takes it: a literal escape sequence escaped (libxlsxwriter escapes the
// control characters itself), and cut to what Excel keeps in one cell, which libxlsxwriter counts
// with the escapes written out; a longer text would make the whole export fail. cut tells
// whether anything was cut off.
std::string Cell_Text(std::string_view utf8, bool &cut)
{
    static const std::string_view Escaped_Underscore = "_x005F";
    std::string text;
    text.reserve(utf8.size());
    std::size_t characters = 0;
    cut = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const bool starts_character = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
        const bool escaped = Starts_Escape_Sequence(utf8, i);
        if (starts_character) {
            characters += escaped ? Escaped_Underscore.size() + 1 : 1;
            if (characters > Cell_Text_Limit) {
                cut = true;
                break;
            }
        }
        if (escaped)
            text += Escaped_Underscore;
        text += utf8[i];
    }
    return text;
}

// Column widths in Excel's unit, the width of a digit; a Chinese character takes two.
double Display_Width(std::string_view utf8)
{
    double width = 0;
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c & 0xC0) != 0x80)
            width += c >= 0xE1 ? 2 : 1;
    }
    return width;
}

class Column_Widths {
public:
    explicit Column_Widths(std::size_t columns) : Widths(columns, 0) {}

    void Fit(lxw_col_t column, std::string_view text)
    {
        Widths[column] = std::max(Widths[column], Display_Width(text));
    }
    void Fit(lxw_col_t column, double number)
    {
        char digits[32];
        const int length = std::snprintf(digits, sizeof digits, "%.15g", number);
        Widths[column] = std::max(Widths[column], static_cast<double>(length));
    }
    template <std::size_t N> void Fit(const std::array<const char *, N> &texts)
    {
        for (std::size_t column = 0; column < N; ++column)
            Fit(static_cast<lxw_col_t>(column), std::string_view(texts[column]));
    }
    bool Apply(lxw_worksheet *sheet) const
    {
        for (std::size_t column = 0; column < Widths.size(); ++column)
            if (Xlsx().worksheet_set_column(sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                            std::min(Widths[column] + 2, Widest_Column), nullptr) != LXW_NO_ERROR)
                return false;
        return true;
    }

private:
    std::vector<double> Widths;
};

// The formats of the workbook; they belong to it.
struct Formats {
    explicit Formats(lxw_workbook *book)
        : Header(Xlsx().workbook_add_format(book)), Percent(Xlsx().workbook_add_format(book)),
          Limit(Xlsx().workbook_add_format(book)), Failing(Xlsx().workbook_add_format(book)),
          Failing_Percent(Xlsx().workbook_add_format(book)), Failing_Limit(Xlsx().workbook_add_format(book)),
          Failing_Verdict(Xlsx().workbook_add_format(book)), Tenth(Xlsx().workbook_add_format(book)),
          Failing_Tenth(Xlsx().workbook_add_format(book))
    {
        Xlsx().format_set_bold(Header);
        Xlsx().format_set_bottom(Header, LXW_BORDER_THIN);
        Xlsx().format_set_bg_color(Header, 0xDDEBF7);
        Xlsx().format_set_num_format(Percent, "0.00%");
        Xlsx().format_set_num_format(Limit, "+0;-0;0"); // an allowed deviation with its own sign, as the window shows it
        // The mean and the standard deviation with one decimal, as the window shows them.
        Xlsx().format_set_num_format(Tenth, "0.0");
        Xlsx().format_set_num_format(Failing_Tenth, "0.0");
        for (lxw_format *failing : {Failing, Failing_Percent, Failing_Limit, Failing_Verdict, Failing_Tenth}) {
            Xlsx().format_set_bg_color(failing, 0xFFC7CE);
            Xlsx().format_set_font_color(failing, 0x9C0006);
        }
        Xlsx().format_set_num_format(Failing_Percent, "0.00%");
        Xlsx().format_set_num_format(Failing_Limit, "+0;-0;0");
    }

    lxw_format *Header, *Percent, *Limit, *Failing, *Failing_Percent, *Failing_Limit, *Failing_Verdict, *Tenth,
        *Failing_Tenth;
};

// Writes the cells of one sheet row by row and remembers the first failure.
class Sheet {
public:
    explicit Sheet(lxw_worksheet *sheet) : Ws(sheet) {}

    lxw_worksheet *Handle() const { return Ws; }
    bool Good() const { return Ws && Ok; }

    // Whether the text had to be cut.
    bool Text(lxw_row_t row, lxw_col_t column, std::string_view utf8, lxw_format *format = nullptr)
    {
        bool cut = false;
        Check(Xlsx().worksheet_write_string(Ws, row, column, Cell_Text(utf8, cut).c_str(), format));
        return cut;
    }
    void Number(lxw_row_t row, lxw_col_t column, double number, lxw_format *format = nullptr)
    {
        Check(Xlsx().worksheet_write_number(Ws, row, column, number, format));
    }
    template <std::size_t N> void Header_Row(const std::array<const char *, N> &texts, lxw_format *format)
    {
        for (std::size_t column = 0; column < N; ++column)
            Text(0, static_cast<lxw_col_t>(column), texts[column], format);
    }
    void Check(lxw_error error) { Ok = Ok && error == LXW_NO_ERROR; }

    // In constant-memory mode each row goes to a temporary file as soon as the next one starts;
    // libxlsxwriter does not look at those writes, so a full disk shows only here.
    bool Flushed() const { return Good() && std::fflush(Ws->optimize_tmpfile) == 0 && !std::ferror(Ws->optimize_tmpfile); }

private:
    lxw_worksheet *Ws;
    bool Ok = true;
};

struct Component_Texts {
    std::string Name;
    std::string Date;
};

class Workbook_Writer {
public:
    Workbook_Writer(const Depth_Project &project, const Xlsx_Export_Options &options)
        : Project(project), Options(options)
    {
        for (const auto &element : Project.Elements)
            Total_Rows += 1 + element->Reading_Count(); // its row of the summary and its readings
    }

    Xlsx_Export_Result Write(const std::string &file)
    {
        const std::string folder = std::filesystem::path(file).parent_path().string();
        lxw_workbook_options settings{};
        settings.constant_memory = LXW_TRUE;
        // The sheets' temporary data goes beside the file, not into a /tmp that may live in memory.
        settings.tmpdir = folder.empty() ? nullptr : const_cast<char *>(folder.c_str());
        std::unique_ptr<lxw_workbook, decltype(Xlsx_Library::lxw_workbook_free)> book(
            Xlsx().workbook_new_opt(file.c_str(), &settings), Xlsx().lxw_workbook_free);
        if (!book)
            return Xlsx_Export_Result::Failed;
        const Formats formats(book.get());
        Look = &formats;
        std::deque<Sheet> sheets; // rows of the last sheet stay writable while the next is added
        const bool written = Write_Summary(book.get(), sheets) && Write_Readings(book.get(), sheets) &&
                             Write_Project_Texts(book.get(), sheets);
        if (Stopped)
            return Xlsx_Export_Result::Cancelled;
        if (!written || !std::all_of(sheets.begin(), sheets.end(), [](const Sheet &s) { return s.Flushed(); }))
            return Xlsx_Export_Result::Failed;
        return Xlsx().workbook_close(book.release()) == LXW_NO_ERROR ? Xlsx_Export_Result::Written
                                                                     : Xlsx_Export_Result::Failed;
    }

private:
    Component_Texts Texts_Of(const Depth_Element &element)
    {
        Component_Texts texts;
        Decoder.Append_Utf8(element.Name.str(), texts.Name);
        Decoder.Append_Utf8(element.Check_Date.str(), texts.Date);
        return texts;
    }

    void Note_Cut(const std::string &what)
    {
        if (Options.Cut_Texts)
            Options.Cut_Texts->push_back(what);
    }

    bool Row_Done()
    {
        ++Rows_Written;
        if (Rows_Written % Progress_Step == 0 || Rows_Written == Total_Rows)
            return Report_Progress();
        return true;
    }
    bool Report_Progress()
    {
        Stopped = Options.Progress && !Options.Progress(Rows_Written, Total_Rows);
        return !Stopped;
    }

    bool Write_Summary(lxw_workbook *book, std::deque<Sheet> &sheets)
    {
        if (!Report_Progress())
            return false;
        Sheet &sheet = sheets.emplace_back(Xlsx().workbook_add_worksheet(book, "汇总"));
        if (!sheet.Good())
            return false;
        Column_Widths widths(Summary_Header.size());
        widths.Fit(Summary_Header);
        for (const auto &element : Project.Elements) { // the widths are set before the first row
            const Component_Texts texts = Texts_Of(*element);
            widths.Fit(1, texts.Name);
            widths.Fit(2, element->Location);
            widths.Fit(3, texts.Date);
            widths.Fit(Summary_Remark_Column, element->Remark);
        }
        widths.Fit(0, static_cast<double>(Project.Elements.size()));
        widths.Fit(12, std::string_view("100.00%"));
        if (!widths.Apply(sheet.Handle()))
            return false;
        sheet.Header_Row(Summary_Header, Look->Header);
        lxw_row_t row = 0;
        for (const auto &element : Project.Elements) {
            Write_Summary_Row(sheet, ++row, *element);
            if (!sheet.Good() || !Row_Done())
                return false;
        }
        Xlsx().worksheet_freeze_panes(sheet.Handle(), 1, 0);
        sheet.Check(
            Xlsx().worksheet_autofilter(sheet.Handle(), 0, 0, row, static_cast<lxw_col_t>(Summary_Header.size() - 1)));
        Write_Totals(sheet, row + 2);
        return sheet.Good();
    }

    void Write_Summary_Row(Sheet &sheet, lxw_row_t row, const Depth_Element &element)
    {
        const Component_Texts texts = Texts_Of(element);
        const int32_t count = element.Reading_Count();
        const int32_t passes = Counted_Passes(element);
        const bool failing = passes < count;
        lxw_format *plain = failing ? Look->Failing : nullptr;
        sheet.Number(row, 0, row, plain);
        const std::string component = "第 " + std::to_string(row) + " 个构件的";
        if (sheet.Text(row, 1, texts.Name, plain))
            Note_Cut(component + "名称");
        if (sheet.Text(row, 2, element.Location, plain))
            Note_Cut(component + "部位");
        if (sheet.Text(row, 3, texts.Date, plain))
            Note_Cut(component + "检测日期");
        sheet.Number(row, 4, element.Design_Depth, plain);
        sheet.Number(row, 5, element.Positive_Limit, failing ? Look->Failing_Limit : Look->Limit);
        sheet.Number(row, 6, element.Negative_Limit, failing ? Look->Failing_Limit : Look->Limit);
        sheet.Number(row, 7, count, plain);
        const Reading_Figures figures = Figures_Of(element);
        lxw_format *tenth = failing ? Look->Failing_Tenth : Look->Tenth;
        if (count > 0) { // without readings the stored largest, smallest and mean say nothing
            sheet.Number(row, 8, element.Max_Depth, plain);
            sheet.Number(row, 9, element.Min_Depth, plain);
            sheet.Number(row, 10, figures.Mean(), tenth);
            sheet.Number(row, 13, static_cast<double>(figures.Range()), plain);
        }
        if (count > 1)
            sheet.Number(row, 14, figures.Deviation(), tenth);
        sheet.Number(row, 11, passes, plain);
        sheet.Number(row, 12, count > 0 ? static_cast<double>(passes) / count : 0.0,
                     failing ? Look->Failing_Percent : Look->Percent);
        sheet.Text(row, 15, Component_Verdict_Text(element, Project.Rule), plain);
        if (sheet.Text(row, Summary_Remark_Column, element.Remark, plain))
            Note_Cut(component + "备注");
    }

    void Write_Totals(Sheet &sheet, lxw_row_t row)
    {
        const Project_Totals totals = Sum_Totals(Project);
        sheet.Text(row, 1, "合计", Look->Header);
        sheet.Number(row, 7, static_cast<double>(totals.Points), Look->Header);
        sheet.Number(row, 11, static_cast<double>(totals.Passes), Look->Header);
        sheet.Number(row, 12, totals.Points > 0 ? static_cast<double>(totals.Passes) / totals.Points : 0.0,
                     Look->Percent);
        const Reading_Figures figures = Figures_Of(Project);
        if (figures.Count() > 0) {
            sheet.Number(row, 10, figures.Mean(), Look->Tenth);
            sheet.Number(row, 13, static_cast<double>(figures.Range()));
        }
        if (figures.Count() > 1)
            sheet.Number(row, 14, figures.Deviation(), Look->Tenth);
        // The batch verdict under the rule, and the sentence the report concludes with.
        const Batch_Judgement judgement = Judge_Batch(Project, Project.Rule);
        sheet.Text(row + 1, 1, "判定", Look->Header);
        sheet.Text(row + 1, 2, Verdict_Display(judgement));
        sheet.Text(row + 1, 3, Project.Rule.Name);
        sheet.Text(row + 2, 1, "检测结论", Look->Header);
        sheet.Text(row + 2, 2, Conclusion_Sentence(judgement, Project.Rule));
    }

    // A sheet of readings, with its header row; the sheets after the first are numbered from 2.
    Sheet *Begin_Readings_Sheet(lxw_workbook *book, std::deque<Sheet> &sheets, const Column_Widths &widths)
    {
        const int number = ++Readings_Sheets;
        const std::string name = number == 1 ? "测点数据" : "测点数据 " + std::to_string(number);
        Sheet &sheet = sheets.emplace_back(Xlsx().workbook_add_worksheet(book, name.c_str()));
        if (!sheet.Good() || !widths.Apply(sheet.Handle()))
            return nullptr;
        sheet.Header_Row(Readings_Header, Look->Header);
        Xlsx().worksheet_freeze_panes(sheet.Handle(), 1, 0);
        return sheet.Good() ? &sheet : nullptr;
    }

    // The verdict column marks 不合格 by a rule of the sheet, so it follows a reading changed in Excel.
    void End_Readings_Sheet(Sheet &sheet, lxw_row_t last_row)
    {
        if (last_row == 0)
            return;
        lxw_conditional_format failing{};
        failing.type = LXW_CONDITIONAL_TYPE_CELL;
        failing.criteria = LXW_CONDITIONAL_CRITERIA_EQUAL_TO;
        failing.value_string = const_cast<char *>("\"不合格\"");
        failing.format = Look->Failing_Verdict;
        sheet.Check(Xlsx().worksheet_conditional_format_range(sheet.Handle(), 1, Verdict_Column, last_row,
                                                              Verdict_Column, &failing));
        sheet.Check(Xlsx().worksheet_autofilter(sheet.Handle(), 0, 0, last_row,
                                                static_cast<lxw_col_t>(Readings_Header.size() - 1)));
    }

    Column_Widths Readings_Widths()
    {
        Column_Widths widths(Readings_Header.size());
        widths.Fit(Readings_Header);
        widths.Fit(0, static_cast<double>(Project.Elements.size()));
        // The widest number is the lowest or the highest one.
        int64_t depths[2] = {0, 0}, deviations[2] = {0, 0};
        for (const auto &element : Project.Elements) {
            widths.Fit(1, Texts_Of(*element).Name);
            widths.Fit(2, element->Location);
            for (int i = 0; i < element->Reading_Count(); ++i) {
                const int64_t depth = element->Depths[i], deviation = element->Deviation(element->Depths[i]);
                depths[0] = std::min(depths[0], depth), depths[1] = std::max(depths[1], depth);
                deviations[0] = std::min(deviations[0], deviation), deviations[1] = std::max(deviations[1], deviation);
            }
        }
        for (int end = 0; end < 2; ++end) {
            widths.Fit(4, static_cast<double>(depths[end]));
            widths.Fit(5, static_cast<double>(deviations[end]));
        }
        return widths;
    }

    bool Write_Readings(lxw_workbook *book, std::deque<Sheet> &sheets)
    {
        const Column_Widths widths = Readings_Widths();
        const auto rows_per_sheet = static_cast<lxw_row_t>(std::clamp<int64_t>(Options.Rows_Per_Sheet, 2, LXW_ROW_MAX));
        Sheet *sheet = Begin_Readings_Sheet(book, sheets, widths);
        lxw_row_t row = 0;
        unsigned number = 0;
        for (const auto &element : Project.Elements) {
            const std::string name = Texts_Of(*element).Name;
            ++number;
            for (int i = 0; i < element->Reading_Count(); ++i) {
                if (sheet && row + 1 == rows_per_sheet) {
                    End_Readings_Sheet(*sheet, row);
                    sheet = sheet->Good() ? Begin_Readings_Sheet(book, sheets, widths) : nullptr;
                    row = 0;
                }
                if (!sheet)
                    return false;
                Write_Reading(*sheet, ++row, number, name, *element, i);
                if (!sheet->Good() || !Row_Done())
                    return false;
            }
        }
        if (!sheet)
            return false;
        End_Readings_Sheet(*sheet, row);
        return sheet->Good();
    }

    void Write_Reading(Sheet &sheet, lxw_row_t row, unsigned number, const std::string &name,
                       const Depth_Element &element, int index)
    {
        const int64_t depth = element.Depths[index];
        sheet.Number(row, 0, number);
        sheet.Text(row, 1, name);
        sheet.Text(row, 2, element.Location);
        sheet.Number(row, 3, index + 1);
        sheet.Number(row, 4, static_cast<double>(depth));
        sheet.Number(row, 5, static_cast<double>(element.Deviation(element.Depths[index])));
        sheet.Text(row, Verdict_Column, Verdict_Text(element.Pass_Flags[index] != 0));
    }

    bool Write_Project_Texts(lxw_workbook *book, std::deque<Sheet> &sheets)
    {
        Sheet &sheet = sheets.emplace_back(Xlsx().workbook_add_worksheet(book, "工程信息"));
        if (!sheet.Good())
            return false;
        // The twelve texts, then the people, the instrument and its calibration.
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; i < Depth_Project::Text_Count; ++i)
            rows.emplace_back(Project_Text_Names[i], Decoder.Decode(Project.Text(i).str()).toUtf8().toStdString());
        for (const Inspection_Detail_Text &detail : Inspection_Detail_Texts)
            rows.emplace_back(detail.Caption, Project.Details.*detail.Member);
        rows.emplace_back(Valid_Until_Caption, Valid_Until_Text(Project.Details));
        Column_Widths widths(2);
        for (const auto &[name, text] : rows) {
            widths.Fit(0, name);
            widths.Fit(1, text);
        }
        if (!widths.Apply(sheet.Handle()))
            return false;
        lxw_row_t row = 0;
        for (const auto &[name, text] : rows) {
            sheet.Text(row, 0, name, Look->Header);
            if (sheet.Text(row++, 1, text))
                Note_Cut("工程信息“" + name + "”");
        }
        return sheet.Good();
    }

    const Depth_Project &Project;
    const Xlsx_Export_Options &Options;
    const Formats *Look = nullptr;
    Gbk_Decoder Decoder;
    int64_t Total_Rows = 0;
    int64_t Rows_Written = 0;
    int Readings_Sheets = 0;
    bool Stopped = false;
};

} // namespace

Xlsx_Export_Result Export_Project_Xlsx(const Depth_Project &project, const std::string &path,
                                       const Xlsx_Export_Options &options)
{
    Xlsx_Export_Result result = Xlsx_Export_Result::Failed;
    if (options.Cut_Texts)
        options.Cut_Texts->clear();
    if (!Load_Xlsx_Library()) {
        if (options.Error)
            *options.Error = ELIBACC;
        return Xlsx_Export_Result::Failed;
    }
    const bool replaced = Replace_File(
        path,
        [&](const std::string &file) {
            result = Workbook_Writer(project, options).Write(file);
            return result == Xlsx_Export_Result::Written;
        },
        options.Error);
    return replaced || result != Xlsx_Export_Result::Written ? result : Xlsx_Export_Result::Failed;
}
