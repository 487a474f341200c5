// Any 256 bytes from the instrument decode into a component of at most 100 readings, with no
// more passing readings than readings and a name of at most the record's 10 bytes.

#include "tests/fuzz/Fuzz_support.h"

#include "device/Instrument_record.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A shorter input is the start of a record whose other bytes are zero.
    Instrument_Record record{};
    std::memcpy(record.data(), data, std::min(size, record.size()));
    const unsigned announced = record[14] | record[15] << 8;

    const Depth_Element element = Decode_Record(record);
    fuzz::Require(element.Points_Num >= 0 && element.Points_Num <= Max_Points, "at most 100 readings");
    fuzz::Require(element.Points_Num == static_cast<int32_t>(std::min(announced, unsigned{Max_Points})),
                  "the readings the record announces, limited to 100");
    fuzz::Require(element.Pass_Points_Num >= 0 && element.Pass_Points_Num <= element.Points_Num,
                  "no more passing readings than readings");
    fuzz::Require(element.Name.Length() <= 10, "a name of at most 10 bytes");
    fuzz::Require(element.Name.str().find('\0') == std::string::npos, "a name without a zero byte");
    int passing = 0;
    for (int32_t i = 0; i < element.Points_Num; ++i) {
        fuzz::Require(element.Depths[i] == (record[56 + 2 * i] | record[57 + 2 * i] << 8),
                      "each reading is the record's unsigned 16-bit value");
        passing += element.Pass_Flags[i];
    }
    if (element.Points_Num > 0)
        fuzz::Require(passing == element.Pass_Points_Num, "the passing count counts the pass flags");
    return 0;
}
