#pragma once

#include <string>

// The program's short date format: year-month-day joined by "-", no leading zeros
// ("2013-4-9"), the form the instrument download writes.
struct Civil_Date {
    int Year = 0;
    int Month = 0;
    int Day = 0;

    friend bool operator==(const Civil_Date &, const Civil_Date &) = default;
};

std::string Format_Short_Date(const Civil_Date &date);
std::string Today_Short_Date();
// Accepts "-", "/" or "." as separator and zero-padded parts; false unless it names a real calendar date.
bool Parse_Short_Date(const std::string &text, Civil_Date &date);
