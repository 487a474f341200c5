#pragma once

#include "tests/system/Instrument_scenario.h"

#include <string>

// The project file that downloading a scenario must give, made from what the scenario states by
// this test's own encoder: the program's record decoder and project file code are what the
// scenarios test, so they must not also make the expectation.
//
// `today` is the guest's date text, which a new project carries as its report and test date.
std::string Expected_Project_File(const Scenario &scenario, const std::string &today);
