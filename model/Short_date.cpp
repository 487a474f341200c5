/*
 * Turns calendar dates into year-month-day text and back. Parsing trims blanks, reads three
 * numbers left to right through one shared position, and hands the date over only after the
 * calendar check. Today's date uses the same formatter, again only when the second changes.
 */
#include "model/Short_date.h"

#include "platform/Local_time.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace {

bool Is_Leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int Days_In_Month(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, since it indexes the table; 1900 gives 28 days for February, 2000
    // gives 29.
    return month == 2 && Is_Leap(year) ? 29 : days[month - 1];
}

// Reads an unsigned decimal number of 1 to max_digits digits at text[pos].
bool Read_Number(const std::string &text, std::size_t &pos, int max_digits, int &value)
{
    value = 0;
    int digits = 0;
    // Stopping at max_digits leaves a surplus digit at pos, where the caller wants a separator:
    // "20134-1-1" gives 2013, then fails on the "4".
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && digits < max_digits) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

} // namespace

std::string Format_Short_Date(const Civil_Date &date)
{
    // Three ints of at most 11 characters, two dashes and the terminator need 36 bytes.
    char text[40];
    std::snprintf(text, sizeof text, "%d-%d-%d", date.Year, date.Month, date.Day);
    return text;
}

std::string Today_Short_Date()
{
    // Every new component asks for today's date; loading a large project makes many of them.
    thread_local std::time_t cached_second = -1;
    thread_local std::string cached_text;
    const std::time_t now = std::time(nullptr);
    if (now != cached_second) {
        const std::tm local = Local_Time(now);
        cached_text = Format_Short_Date({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
        cached_second = now;
    }
    return cached_text;
}

bool Parse_Short_Date(const std::string &text, Civil_Date &date)
{
    std::size_t begin = text.find_first_not_of(" \t");
    std::size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos)
        return false;
    const std::string trimmed = text.substr(begin, end - begin + 1);
    std::size_t pos = 0;
    Civil_Date parsed;
    if (!Read_Number(trimmed, pos, 4, parsed.Year) || pos >= trimmed.size())
        return false;
    const char separator = trimmed[pos];
    if (separator != '-' && separator != '/' && separator != '.')
        return false;
    ++pos;
    if (!Read_Number(trimmed, pos, 2, parsed.Month) || pos >= trimmed.size() || trimmed[pos] != separator)
        return false;
    ++pos;
    if (!Read_Number(trimmed, pos, 2, parsed.Day) || pos != trimmed.size())
        return false;
    if (parsed.Year < 1 || parsed.Month < 1 || parsed.Month > 12)
        return false;
    // The month is known to be in range here, as Days_In_Month needs.
    if (parsed.Day < 1 || parsed.Day > Days_In_Month(parsed.Year, parsed.Month))
        return false;
    date = parsed;
    return true;
}
