// The short date parser on any text: a text it refuses leaves the date as it was, a text it
// takes names a real calendar date, and formatting a date then parsing the text gives the date.

#include "tests/fuzz/Fuzz_support.h"

#include "model/Short_date.h"

#include <chrono>

namespace {

bool Same_Date(const Civil_Date &a, const Civil_Date &b)
{
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day;
}

bool Is_Calendar_Date(const Civil_Date &date)
{
    using namespace std::chrono;
    return date.Year >= 1 && date.Year <= 9999 &&
           year_month_day(year(date.Year), month(static_cast<unsigned>(date.Month)),
                          day(static_cast<unsigned>(date.Day)))
               .ok();
}

void Require_Format_Parses_Back(const Civil_Date &date)
{
    Civil_Date parsed{1, 1, 1};
    fuzz::Require(Parse_Short_Date(Format_Short_Date(date), parsed), "a formatted date parses");
    fuzz::Require(Same_Date(parsed, date), "a formatted date parses back to the same date");
}

// A calendar date made of the input's first bytes, so that every date is reached, not only
// those whose text the parser takes.
Civil_Date Date_Of(const uint8_t *data)
{
    using namespace std::chrono;
    Civil_Date date;
    date.Year = 1 + (data[0] | data[1] << 8) % 9999;
    date.Month = 1 + data[2] % 12;
    const auto last = year_month_day_last(year(date.Year), month_day_last(month(date.Month))).day();
    date.Day = 1 + static_cast<int>(data[3] % static_cast<unsigned>(last));
    return date;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const Civil_Date before{1234, 5, 6};
    Civil_Date date = before;
    if (!Parse_Short_Date(text, date)) {
        fuzz::Require(Same_Date(date, before), "a refused text leaves the date unchanged");
    } else {
        fuzz::Require(Is_Calendar_Date(date), "a parsed text names a real calendar date");
        Require_Format_Parses_Back(date);
    }
    if (size >= 4)
        Require_Format_Parses_Back(Date_Of(data));
    return 0;
}
