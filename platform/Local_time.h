#pragma once

#include <ctime>

// The calendar fields of a moment in the user's own time zone.
std::tm Local_Time(std::time_t moment);
