#include "plot/S_math.h"

#include <cstdio>

namespace {

constexpr float Round_Bias = 0.000005f;

} // namespace

const char *Number_Format()
{
    return "%.0f";
}

double Add_Round_Bias(float value)
{
    const double bias = Round_Bias;
    return value >= 0.0f ? value + bias : value - bias;
}

std::string Axis_Label_Text(float value)
{
    char text[64]; // the widest float, with sign, takes 40 characters in "%.0f"
    std::snprintf(text, sizeof text, Number_Format(), Add_Round_Bias(value));
    return text;
}
