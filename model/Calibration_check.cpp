/*
 * Compares the calibration's valid-until date with a given day and words the warning. The day is a
 * parameter, and only the last function takes it from the clock.
 */
#include "model/Calibration_check.h"

#include <tuple>

namespace {

Civil_Date Today()
{
    Civil_Date today;
    Parse_Short_Date(Today_Short_Date(), today);
    return today;
}

} // namespace

bool Calibration_Expired(const Inspection_Details &details, const Civil_Date &today)
{
    if (!details.Calibration_Valid_Until)
        return false;
    // Tuples compare year, then month, then day, and the strict comparison keeps the last day
    // valid.
    const Civil_Date &until = *details.Calibration_Valid_Until;
    // Valid through its last day.
    return std::tie(until.Year, until.Month, until.Day) < std::tie(today.Year, today.Month, today.Day);
}

std::string Calibration_Expiry_Text(const Inspection_Details &details, const Civil_Date &today)
{
    if (!Calibration_Expired(details, today))
        return {};
    return "仪器检定已于 " + Format_Short_Date(*details.Calibration_Valid_Until) + " 到期。";
}

std::string Calibration_Expiry_Text_Today(const Inspection_Details &details)
{
    return Calibration_Expiry_Text(details, Today());
}
