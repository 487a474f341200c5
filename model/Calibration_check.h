#pragma once

#include "model/Inspection_details.h"

#include <string>

// Whether the instrument's calibration had run out on day today: its valid-until date lies
// before it. A project without that date never counts as expired.
bool Calibration_Expired(const Inspection_Details &details, const Civil_Date &today);

// "仪器检定已于 <date> 到期。" for an expired calibration, in UTF-8; empty otherwise.
std::string Calibration_Expiry_Text(const Inspection_Details &details, const Civil_Date &today);
std::string Calibration_Expiry_Text_Today(const Inspection_Details &details);
