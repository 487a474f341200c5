#include "Depth_element.h"

#include "Short_date.h"

#include <istream>
#include <ostream>

namespace {

constexpr const char *Default_Name = "\xD0\xC2\xB9\xB9\xBC\xFE"; // 新构件 in code page 936

int32_t Decode_Int32(const unsigned char *bytes)
{
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

void Encode_Int32(int32_t value, unsigned char *bytes)
{
    const auto v = static_cast<uint32_t>(value);
    bytes[0] = static_cast<unsigned char>(v & 0xFF);
    bytes[1] = static_cast<unsigned char>(v >> 8 & 0xFF);
    bytes[2] = static_cast<unsigned char>(v >> 16 & 0xFF);
    bytes[3] = static_cast<unsigned char>(v >> 24 & 0xFF);
}

} // namespace

Depth_Element::Depth_Element() : Name(Default_Name), Check_Date(Today_Short_Date().c_str()) {}

// Points_Num is a public field; the arrays never hold more than Max_Points readings.
int32_t Depth_Element::Readings_In_Use() const
{
    return Points_Num < 0 ? 0 : (Points_Num > Max_Points ? Max_Points : Points_Num);
}

void Depth_Element::Compute_Statistics()
{
    const int32_t count = Readings_In_Use();
    if (count == 0)
        return;
    Max_Depth = Min_Depth = Depths[0];
    Pass_Points_Num = 0;
    int64_t sum = 0; // typed readings may be large enough to overflow 32 bits
    for (int32_t i = 0; i < count; ++i) {
        const int32_t depth = Depths[i];
        if (depth > Max_Depth)
            Max_Depth = depth;
        if (depth < Min_Depth)
            Min_Depth = depth;
        sum += depth;
        const int64_t deviation = static_cast<int64_t>(depth) - Design_Depth;
        const bool pass = deviation >= Negative_Limit && deviation <= Positive_Limit;
        Pass_Flags[i] = pass ? 1 : 0;
        Pass_Points_Num += pass ? 1 : 0;
    }
    Avg_Depth = static_cast<int32_t>(sum / count);
}

bool Depth_Element::Load_From_Stream(std::istream &in)
{
    if (!Name.Load_From_Stream(in) || !Check_Date.Load_From_Stream(in))
        return false;
    int32_t *const numbers[] = {&Design_Depth,   &Max_Depth, &Min_Depth,       &Positive_Limit,
                                &Negative_Limit, &Avg_Depth, &Pass_Points_Num};
    for (int32_t *number : numbers)
        if (!Read_Int32(in, *number))
            return false;
    int32_t count = 0;
    if (!Read_Int32(in, count))
        return false;
    // Our own writer never stores more than Max_Points readings; anything else is a damaged file.
    if (count < 0 || count > Max_Points)
        return false;
    Points_Num = count;

    unsigned char bytes[4 * Max_Points];
    in.read(reinterpret_cast<char *>(bytes), 4 * count);
    const auto complete = static_cast<int32_t>(in.gcount() / 4);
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
    const int32_t count = Readings_In_Use();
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
