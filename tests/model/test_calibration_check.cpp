// The instrument's calibration runs out after its last valid day, compared as calendar dates.
#include "model/Calibration_check.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(Calibration_Check, ExpiresTheDayAfterItsLastValidDay)
{
    const struct {
        std::optional<Civil_Date> Valid_Until;
        Civil_Date Today;
        const char *Told;
    } cases[] = {
        {Civil_Date{2026, 3, 31}, {2026, 3, 31}, ""},
        {Civil_Date{2026, 3, 31}, {2026, 4, 1}, "仪器检定已于 2026-3-31 到期。"},
        {Civil_Date{2026, 12, 31}, {2027, 1, 1}, "仪器检定已于 2026-12-31 到期。"},
        {Civil_Date{2026, 1, 31}, {2026, 2, 1}, "仪器检定已于 2026-1-31 到期。"},
        {Civil_Date{2027, 1, 1}, {2026, 12, 31}, ""},
        {Civil_Date{2026, 2, 28}, {2026, 1, 29}, ""}, // a later month with an earlier day
        {std::nullopt, {2999, 1, 1}, ""},
    };
    for (const auto &c : cases) {
        Inspection_Details details;
        details.Calibration_Valid_Until = c.Valid_Until;
        EXPECT_EQ(Calibration_Expiry_Text(details, c.Today), c.Told)
            << c.Today.Year << "-" << c.Today.Month << "-" << c.Today.Day;
    }
}

} // namespace
