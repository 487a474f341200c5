#pragma once

#include "model/Short_date.h"

#include <optional>
#include <string>

// Who tested, checked and approved a project, and with which instrument and calibration: the
// project's part of the inspection record that the instrument's own file format has no place
// for. Texts are UTF-8, not limited to what code page 936 can store.
struct Inspection_Details {
    static constexpr const char *Default_Instrument_Model = "TK360-R";

    std::string Testing_Organisation;                // 检测单位
    std::string Tester;                              // 检测人
    std::string Reviewer;                            // 审核人
    std::string Approver;                            // 批准人
    std::string Instrument_Model = Default_Instrument_Model; // 仪器型号
    std::string Instrument_Serial;                   // 仪器编号
    std::string Calibration_Certificate;             // 检定证书编号
    std::optional<Civil_Date> Calibration_Valid_Until; // 检定有效期至; none when not given

    friend bool operator==(const Inspection_Details &, const Inspection_Details &) = default;
};
