#include "report/Csv_export.h"

#include "model/Batch_judgement.h"
#include "model/Depth_project.h"
#include "model/Element_summary.h"
#include "model/Reading_figures.h"
#include "platform/File_replacement.h"
#include "text/S_text_codec.h"

#include <QFile>
#include <QIODevice>

#include <charconv>
#include <cstring>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view Byte_Order_Mark = "\xEF\xBB\xBF";
constexpr std::string_view Header =
    "构件序号,构件名称,部位,备注,检测日期,设计厚度(mm),允许正偏差(mm),允许负偏差(mm),平均值(mm),极差(mm),标准差(mm),判定,"
    "测点序号,厚度值(mm),偏差(mm),是否合格";

// The first characters a spreadsheet takes as the start of a formula or a command.
bool Looks_Like_Formula(std::string_view text)
{
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// A text column: guarded against formulas, then quoted where it holds a comma, a quote or a line break.
void Append_Text(std::string &row, std::string_view text)
{
    const std::string_view guard = Looks_Like_Formula(text) ? "'" : "";
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        row += guard;
        row += text;
        return;
    }
    row += '"';
    row += guard;
    for (const char c : text) {
        if (c == '"')
            row += '"';
        row += c;
    }
    row += '"';
}

void Append_Number(std::string &row, int64_t number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    row.append(digits, static_cast<std::size_t>(end - digits));
}

char *Put(char *at, std::string_view bytes)
{
    std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

// The digits of 0 to 999, the numbers almost every reading, deviation and reading number is:
// copying them is several times faster than converting.
struct Small_Numbers {
    char Digits[1000][4] = {};
    unsigned char Length[1000] = {};

    constexpr Small_Numbers()
    {
        for (int n = 0; n < 1000; ++n) {
            const int length = n >= 100 ? 3 : n >= 10 ? 2 : 1;
            Length[n] = static_cast<unsigned char>(length);
            for (int i = length - 1, rest = n; i >= 0; --i, rest /= 10)
                Digits[n][i] = static_cast<char>('0' + rest % 10);
        }
    }
};
constexpr Small_Numbers Small{};

[[gnu::noinline]] char *Put_Large_Number(char *at, int64_t number)
{
    return std::to_chars(at, at + 20, number).ptr; // 20 characters hold every 64-bit number
}

inline char *Put_Number(char *at, int64_t number)
{
    const auto magnitude = static_cast<uint64_t>(number < 0 ? 0 - static_cast<uint64_t>(number) : number);
    if (magnitude >= 1000)
        return Put_Large_Number(at, number);
    *at = '-';
    at += number < 0;
    std::memcpy(at, Small.Digits[magnitude], 4); // the room holds the spare bytes
    return at + Small.Length[magnitude];
}

// Gathers rows in one buffer allocated once and hands it to the device in large pieces,
// checking that each piece was taken whole: a device may accept only part of a write (a full
// disk, a file size limit). Rows are written straight into the buffer.
class Row_Writer {
public:
    explicit Row_Writer(QIODevice &out) : Out(out), Buffer(Piece_Size) { Append(Byte_Order_Mark); }

    // Room for a row of at most bytes; nullptr when handing over the rows before it failed.
    char *Room(std::size_t bytes)
    {
        if (Used + bytes > Buffer.size()) {
            if (!Flush())
                return nullptr;
            if (bytes > Buffer.size()) // a row longer than a piece (a very long name)
                Buffer.resize(bytes);
        }
        return Buffer.data() + Used;
    }
    // The row written into the room, up to end, with its line end.
    void End_Row(char *end)
    {
        *end++ = '\r';
        *end++ = '\n';
        Used = static_cast<std::size_t>(end - Buffer.data());
    }
    bool Append_Row(std::string_view row)
    {
        char *at = Room(row.size() + 2);
        if (!at)
            return false;
        End_Row(Put(at, row));
        return true;
    }

    bool Flush()
    {
        const auto size = static_cast<qint64>(Used);
        Used = 0;
        return Out.write(Buffer.data(), size) == size;
    }

private:
    static constexpr std::size_t Piece_Size = 256 * 1024;

    void Append(std::string_view bytes)
    {
        std::memcpy(Buffer.data() + Used, bytes.data(), bytes.size());
        Used += bytes.size();
    }

    QIODevice &Out;
    std::vector<char> Buffer;
    std::size_t Used = 0;
};

// The component's figures as the workbook gives them: the mean with one decimal and 极差 once it
// has a reading, 标准差 once it has two, empty before; its 判定 under the project's rule.
void Append_Figures(std::string &columns, const Depth_Element &element, const Acceptance_Rule &rule)
{
    const Reading_Figures figures = Figures_Of(element);
    if (figures.Count() > 0)
        columns += figures.Mean_Text() + ',' + figures.Range_Text();
    else
        columns += ',';
    columns += ',';
    if (figures.Count() > 1)
        columns += figures.Deviation_Text();
    columns += ',';
    Append_Text(columns, Component_Verdict_Text(element, rule));
}

// The twelve columns every row of a component shares, with the comma that follows them.
std::string Component_Columns(const Depth_Element &element, unsigned number, const Acceptance_Rule &rule,
                              Gbk_Decoder &decoder)
{
    std::string columns, text;
    Append_Number(columns, number);
    columns += ',';
    decoder.Append_Utf8(element.Name.str(), text);
    Append_Text(columns, text);
    for (const std::string *record : {&element.Location, &element.Remark}) {
        columns += ',';
        Append_Text(columns, *record);
    }
    columns += ',';
    text.clear();
    decoder.Append_Utf8(element.Check_Date.str(), text);
    Append_Text(columns, text);
    for (const int64_t value : {element.Design_Depth, element.Positive_Limit, element.Negative_Limit}) {
        columns += ',';
        Append_Number(columns, value);
    }
    columns += ',';
    Append_Figures(columns, element, rule);
    columns += ',';
    return columns;
}

bool Write_Component(Row_Writer &rows, const Depth_Element &element, unsigned number, const Acceptance_Rule &rule,
                     Gbk_Decoder &decoder)
{
    const std::string component = Component_Columns(element, number, rule, decoder);
    const int count = element.Reading_Count();
    if (count == 0)
        return rows.Append_Row(component + ",,,");
    const std::string_view verdicts[2] = {Verdict_Text(false), Verdict_Text(true)};
    // the component's columns, three numbers with their commas, the longer verdict and the line end
    const std::size_t longest_row = component.size() + 3 * 21 + verdicts[0].size() + 2;
    for (int i = 0; i < count; ++i) {
        char *at = rows.Room(longest_row);
        if (!at)
            return false;
        const int64_t depth = element.Depths[i];
        at = Put(at, component);
        at = Put_Number(at, i + 1);
        *at++ = ',';
        at = Put_Number(at, depth);
        *at++ = ',';
        at = Put_Number(at, element.Deviation(element.Depths[i]));
        *at++ = ',';
        rows.End_Row(Put(at, verdicts[element.Pass_Flags[i] != 0]));
    }
    return true;
}

} // namespace

bool Write_Project_Csv(const Depth_Project &project, QIODevice &out)
{
    Row_Writer rows(out);
    if (!rows.Append_Row(Header))
        return false;
    Gbk_Decoder decoder;
    unsigned number = 0;
    for (const auto &element : project.Elements)
        if (!Write_Component(rows, *element, ++number, project.Rule, decoder))
            return false;
    return rows.Flush();
}

bool Export_Project_Csv(const Depth_Project &project, const std::string &path, int *error)
{
    return Replace_File_Through(
        path,
        [&project](int file) {
            QFile out;
            return out.open(file, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle) &&
                   Write_Project_Csv(project, out);
        },
        error);
}
