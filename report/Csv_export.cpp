#include "Csv_export.h"

#include "Depth_project.h"
#include "Element_summary.h"
#include "File_replacement.h"
#include "S_text_codec.h"

#include <QFile>
#include <QIODevice>

#include <charconv>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::string_view Byte_Order_Mark = "\xEF\xBB\xBF";
constexpr std::string_view Header =
    "构件序号,构件名称,检测日期,设计厚度(mm),允许正偏差(mm),允许负偏差(mm),测点序号,厚度值(mm),偏差(mm),是否合格";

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

// Gathers rows in one buffer of fixed capacity and hands it to the device in large pieces,
// checking that each piece was taken whole: a device may accept only part of a write (a full
// disk, a file size limit).
class Row_Writer {
public:
    explicit Row_Writer(QIODevice &out) : Out(out)
    {
        Pending.reserve(Piece_Size + 4 * 1024);
        Pending += Byte_Order_Mark;
    }

    std::string &Row() { return Pending; }

    bool End_Row()
    {
        Pending += "\r\n";
        return Pending.size() < Piece_Size || Flush();
    }

    bool Flush()
    {
        const bool taken = Out.write(Pending.data(), static_cast<qint64>(Pending.size())) ==
                           static_cast<qint64>(Pending.size());
        Pending.clear(); // keeps the capacity
        return taken;
    }

private:
    static constexpr std::size_t Piece_Size = 64 * 1024;
    QIODevice &Out;
    std::string Pending;
};

// The six columns every row of a component shares, with the comma that follows them.
std::string Component_Columns(const Depth_Element &element, unsigned number, Gbk_Decoder &decoder)
{
    std::string columns, text;
    Append_Number(columns, number);
    columns += ',';
    decoder.Append_Utf8(element.Name.str(), text);
    Append_Text(columns, text);
    columns += ',';
    text.clear();
    decoder.Append_Utf8(element.Check_Date.str(), text);
    Append_Text(columns, text);
    for (const int64_t value : {element.Design_Depth, element.Positive_Limit, element.Negative_Limit}) {
        columns += ',';
        Append_Number(columns, value);
    }
    columns += ',';
    return columns;
}

bool Write_Component(Row_Writer &rows, const Depth_Element &element, unsigned number, Gbk_Decoder &decoder)
{
    const std::string component = Component_Columns(element, number, decoder);
    std::string &row = rows.Row();
    const int count = element.Reading_Count();
    if (count == 0) {
        row += component;
        row += ",,,";
        return rows.End_Row();
    }
    for (int i = 0; i < count; ++i) {
        const int64_t depth = element.Depths[i];
        row += component;
        Append_Number(row, i + 1);
        row += ',';
        Append_Number(row, depth);
        row += ',';
        Append_Number(row, depth - element.Design_Depth);
        row += ',';
        row += Verdict_Text(element.Pass_Flags[i] != 0);
        if (!rows.End_Row())
            return false;
    }
    return true;
}

} // namespace

bool Write_Project_Csv(const Depth_Project &project, QIODevice &out)
{
    Row_Writer rows(out);
    rows.Row() += Header;
    if (!rows.End_Row())
        return false;
    Gbk_Decoder decoder;
    unsigned number = 0;
    for (const auto &element : project.Elements)
        if (!Write_Component(rows, *element, ++number, decoder))
            return false;
    return rows.Flush();
}

bool Export_Project_Csv(const Depth_Project &project, const std::string &path)
{
    return Replace_File(path, [&project](const std::string &file) {
        QFile out(QFile::decodeName(file.c_str()));
        return out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && Write_Project_Csv(project, out);
    });
}
