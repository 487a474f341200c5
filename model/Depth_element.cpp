#include "model/Depth_element.h"

#include "model/Project_file_bytes.h"
#include "model/Short_date.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <ostream>

namespace {

constexpr const char *Default_Name = "\xD0\xC2\xB9\xB9\xBC\xFE"; // 新构件 in code page 936
constexpr int32_t Small_Reading = INT32_MAX / Max_Points;

static_assert(4 * Max_Points <= Project_File_Reader::Smallest_Buffer, "a record's readings are taken at once");

// Decodes up to count numbers into values; those complete before the input ends are kept.
// The number decoded.
std::size_t Take_Int32s(Project_File_Reader &in, int32_t *values, std::size_t count)
{
    const std::size_t complete = in.Ensure(4 * count) ? count : in.Available() / 4;
    const unsigned char *bytes = in.Here();
    for (std::size_t i = 0; i < complete; ++i)
        values[i] = Decode_Int32(bytes + 4 * i);
    in.Skip(4 * complete);
    return complete;
}

struct Reading_Summary {
    int32_t Largest;
    int32_t Smallest;
    int32_t Passing;
    int64_t Sum;
};

// The largest, smallest, passing and summed of count (1..Max_Points) readings, with the pass flag
// of each. A large project's load spends much of its time here: the loop is compiled for the
// processor's wider vector units as well, and the variant that fits is chosen at start-up.
#if defined(__x86_64__) && defined(__ELF__)
__attribute__((target_clones("avx2", "default")))
#endif
Reading_Summary Summarise(const int32_t *depths, int32_t count, int32_t lowest, int32_t highest, uint8_t *flags)
{
    int32_t largest = depths[0];
    int32_t smallest = depths[0];
    int32_t passing = 0;
    uint32_t small_sum = 0; // wraps around; exact for small readings, see below
    for (int32_t i = 0; i < count; ++i) {
        const int32_t depth = depths[i];
        largest = std::max(largest, depth);
        smallest = std::min(smallest, depth);
        small_sum += static_cast<uint32_t>(depth);
        const uint8_t pass = static_cast<uint8_t>((depth >= lowest) & (depth <= highest));
        flags[i] = pass;
        passing += pass;
    }
    // The sum of at most Max_Points readings within Small_Reading of zero fits 32 bits, and the
    // 32-bit loop is several times faster; typed readings large enough to overflow it are summed
    // again in 64 bits.
    int64_t sum = static_cast<int32_t>(small_sum);
    if (smallest < -Small_Reading || largest > Small_Reading) {
        sum = 0;
        for (int32_t i = 0; i < count; ++i)
            sum += depths[i];
    }
    return {largest, smallest, passing, sum};
}

} // namespace

Depth_Element::Depth_Element() : Name(Default_Name), Check_Date(Today_Short_Date()), Depths(), Pass_Flags() {}

// The arrays are left as they come: a large project's readings are written once, not twice.
Depth_Element::Depth_Element(const Depth_Element &fresh, Unfilled) : Name(fresh.Name), Check_Date(fresh.Check_Date) {}

std::unique_ptr<Depth_Element> Depth_Element::Make_To_Load(const Depth_Element &fresh)
{
    return std::unique_ptr<Depth_Element>(new Depth_Element(fresh, Unfilled{}));
}

int32_t Depth_Element::Reading_Count() const
{
    return Points_Num < 0 ? 0 : (Points_Num > Max_Points ? Max_Points : Points_Num);
}

Allowed_Band Depth_Element::Allowed_Thickness() const
{
    return {int64_t{Design_Depth} + Negative_Limit, int64_t{Design_Depth} + Positive_Limit};
}

void Depth_Element::Compute_Statistics()
{
    const int32_t count = Reading_Count();
    if (count == 0)
        return;
    // The band narrowed to the range a reading can take.
    const auto [low, high] = Allowed_Thickness();
    const bool none_pass = low > high || low > INT32_MAX || high < INT32_MIN;
    const int32_t lowest = none_pass ? 1 : static_cast<int32_t>(std::max<int64_t>(low, INT32_MIN));
    const int32_t highest = none_pass ? 0 : static_cast<int32_t>(std::min<int64_t>(high, INT32_MAX));

    const Reading_Summary summary = Summarise(Depths, count, lowest, highest, Pass_Flags);
    Max_Depth = summary.Largest;
    Min_Depth = summary.Smallest;
    Pass_Points_Num = summary.Passing;
    Avg_Depth = static_cast<int32_t>(summary.Sum / count);
}

bool Depth_Element::Load_From_Stream(std::istream &in, Record_Progress *progress)
{
    Project_File_Reader reader(in);
    return Load_From(reader, progress);
}

bool Depth_Element::Load_From(Project_File_Reader &in, Record_Progress *progress)
{
    const auto reach = [&](Record_Progress::Part part) {
        if (progress) {
            progress->At = part;
            progress->Start = in.Offset();
        }
    };
    reach(Record_Progress::Name);
    if (!Name.Load_From(in))
        return false;
    reach(Record_Progress::Check_Date);
    if (!Check_Date.Load_From(in))
        return false;
    reach(Record_Progress::Numbers);
    // The eight numbers in one piece; those read completely before a short read keep their value.
    int32_t count = 0;
    int32_t *const numbers[] = {&Design_Depth,   &Max_Depth, &Min_Depth,       &Positive_Limit,
                                &Negative_Limit, &Avg_Depth, &Pass_Points_Num, &count};
    int32_t stored[8];
    const std::size_t complete_numbers = Take_Int32s(in, stored, 8);
    for (std::size_t i = 0; i < complete_numbers; ++i)
        *numbers[i] = stored[i];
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
    if (Take_Int32s(in, Depths, static_cast<std::size_t>(count)) < static_cast<std::size_t>(count))
        return false;
    Compute_Statistics();
    return true;
}

bool Depth_Element::Load_New(Project_File_Reader &in, Record_Progress &progress)
{
    const bool complete = Load_From(in, &progress);
    // The readings the record filled in, and their flags; the rest are zero as in a new component.
    int32_t read = 0;
    if (progress.At == Record_Progress::Readings)
        read = complete ? Points_Num : static_cast<int32_t>((in.Offset() - progress.Start) / 4);
    std::fill(Depths + read, Depths + Max_Points, 0);
    std::fill(Pass_Flags + (complete ? read : 0), Pass_Flags + Max_Points, uint8_t{0});
    return complete;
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
