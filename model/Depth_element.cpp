#include "Depth_element.h"

#include "Project_file_bytes.h"
#include "Short_date.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <ostream>

namespace {

constexpr const char *Default_Name = "\xD0\xC2\xB9\xB9\xBC\xFE"; // 新构件 in code page 936

} // namespace

Depth_Element::Depth_Element() : Name(Default_Name), Check_Date(Today_Short_Date()) {}

int32_t Depth_Element::Reading_Count() const
{
    return Points_Num < 0 ? 0 : (Points_Num > Max_Points ? Max_Points : Points_Num);
}

void Depth_Element::Compute_Statistics()
{
    const int32_t count = Reading_Count();
    if (count == 0)
        return;
    // A reading passes when its deviation lies within the limits, that is when the reading lies
    // within [design + negative limit, design + positive limit]. The bounds are formed in 64 bits
    // so that no limit overflows, then narrowed to the range a reading can take.
    const int64_t low = static_cast<int64_t>(Design_Depth) + Negative_Limit;
    const int64_t high = static_cast<int64_t>(Design_Depth) + Positive_Limit;
    const bool none_pass = low > high || low > INT32_MAX || high < INT32_MIN;
    const int32_t lowest = none_pass ? 1 : static_cast<int32_t>(std::max<int64_t>(low, INT32_MIN));
    const int32_t highest = none_pass ? 0 : static_cast<int32_t>(std::min<int64_t>(high, INT32_MAX));

    int32_t largest = Depths[0];
    int32_t smallest = Depths[0];
    int32_t passing = 0;
    int64_t sum = 0; // typed readings may be large enough to overflow 32 bits
    for (int32_t i = 0; i < count; ++i) {
        const int32_t depth = Depths[i];
        largest = std::max(largest, depth);
        smallest = std::min(smallest, depth);
        sum += depth;
        const uint8_t pass = static_cast<uint8_t>((depth >= lowest) & (depth <= highest));
        Pass_Flags[i] = pass;
        passing += pass;
    }
    Max_Depth = largest;
    Min_Depth = smallest;
    Pass_Points_Num = passing;
    Avg_Depth = static_cast<int32_t>(sum / count);
}

bool Depth_Element::Load_From_Stream(std::istream &in, Record_Progress *progress)
{
    const auto reach = [&](Record_Progress::Part part) {
        if (progress) {
            progress->At = part;
            progress->Start = static_cast<int64_t>(in.tellg());
        }
    };
    reach(Record_Progress::Name);
    if (!Name.Load_From_Stream(in))
        return false;
    reach(Record_Progress::Check_Date);
    if (!Check_Date.Load_From_Stream(in))
        return false;
    reach(Record_Progress::Numbers);
    // The eight numbers in one read; those read completely before a short read keep their value.
    int32_t count = 0;
    int32_t *const numbers[] = {&Design_Depth,   &Max_Depth,       &Min_Depth, &Positive_Limit,
                                &Negative_Limit, &Avg_Depth, &Pass_Points_Num, &count};
    unsigned char stored[4 * 8];
    const auto complete_numbers = Read_Bytes(in, reinterpret_cast<char *>(stored), sizeof stored) / 4;
    for (int i = 0; i < complete_numbers; ++i)
        *numbers[i] = Decode_Int32(stored + 4 * i);
    if (complete_numbers < 8)
        return false;
    // Our own writer never stores more than Max_Points readings; anything else is a damaged file.
    if (progress)
        progress->Count = count;
    if (count < 0 || count > Max_Points) {
        reach(Record_Progress::Reading_Count);
        return false;
    }
    Points_Num = count;

    reach(Record_Progress::Readings);
    unsigned char bytes[4 * Max_Points];
    const auto complete = static_cast<int32_t>(Read_Bytes(in, reinterpret_cast<char *>(bytes), 4 * count) / 4);
    for (int32_t i = 0; i < complete; ++i)
        Depths[i] = Decode_Int32(bytes + 4 * i);
    if (complete < count)
        return false;
    Compute_Statistics();
    return true;
}

bool Depth_Element::Save_To_Stream(std::ostream &out) const
{
    if (!Name.Save_To_Stream(out) || !Check_Date.Save_To_Stream(out))
        return false;
    // The stored count always matches the readings that follow it.
    const int32_t count = Reading_Count();
    const int32_t numbers[] = {Design_Depth,   Max_Depth, Min_Depth,       Positive_Limit,
                               Negative_Limit, Avg_Depth, Pass_Points_Num, count};
    unsigned char bytes[4 * (8 + Max_Points)];
    int n = 0;
    for (int32_t number : numbers)
        Encode_Int32(number, bytes + 4 * n++);
    for (int32_t i = 0; i < count; ++i)
        Encode_Int32(Depths[i], bytes + 4 * n++);
    return static_cast<bool>(out.write(reinterpret_cast<const char *>(bytes), 4 * n));
}

std::string Pass_Rate_Text(int64_t passing, int64_t count)
{
    if (count <= 0)
        return "0.00%";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(passing) * 100.0 / static_cast<double>(count));
    return text;
}
