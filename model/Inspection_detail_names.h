#pragma once

#include "model/Inspection_details.h"

#include <array>
#include <string>

// The texts of Inspection_Details as the dialog, the report and the exports name them: the
// caption, the member, and the name of the report's field (the dialog's edit adds "_Edit").
struct Inspection_Detail_Text {
    const char *Caption; // UTF-8
    std::string Inspection_Details::*Member;
    const char *Name;
};

inline const std::array<Inspection_Detail_Text, 7> Inspection_Detail_Texts = {{
    {"检测单位", &Inspection_Details::Testing_Organisation, "Testing_Organisation"},
    {"检测人", &Inspection_Details::Tester, "Tester"},
    {"审核人", &Inspection_Details::Reviewer, "Reviewer"},
    {"批准人", &Inspection_Details::Approver, "Approver"},
    {"仪器型号", &Inspection_Details::Instrument_Model, "Instrument_Model"},
    {"仪器编号", &Inspection_Details::Instrument_Serial, "Instrument_Serial"},
    {"检定证书编号", &Inspection_Details::Calibration_Certificate, "Calibration_Certificate"},
}};

// The calibration's last valid day follows the texts.
inline constexpr const char *Valid_Until_Caption = "检定有效期至";
inline constexpr const char *Valid_Until_Name = "Calibration_Valid_Until";

// The valid-until date in the program's short date format; empty when none is given.
inline std::string Valid_Until_Text(const Inspection_Details &details)
{
    return details.Calibration_Valid_Until ? Format_Short_Date(*details.Calibration_Valid_Until) : std::string();
}
