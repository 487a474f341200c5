#pragma once

#include <string>

// printf format of every axis label: "%.0f".
const char *Number_Format();

// Nudges a label value away from zero so that halves round outwards: 2.5 -> "3", -2.5 -> "-3".
double Add_Round_Bias(float value);

// The label text of an axis tick value: Add_Round_Bias, then Number_Format.
std::string Axis_Label_Text(float value);
