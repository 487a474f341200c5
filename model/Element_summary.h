#pragma once

#include "model/Depth_element.h"

#include <cstdint>
#include <string>

class Depth_Project;

// What a component contributes to the figures that the window shows and the report, the exports
// and the totals print. Every one of them counts through these, so they never disagree.

// Passing readings as shown and counted: a component without readings has none, whatever pass
// count its stored record carries (a file written elsewhere can hold any number there).
int32_t Counted_Passes(const Depth_Element &element);

// Readings and passing readings over a whole project, kept up to date by adding and taking out
// single components.
struct Project_Totals {
    int64_t Points = 0;
    int64_t Passes = 0;

    void Add(const Depth_Element &element);
    void Remove(const Depth_Element &element);
    std::string Pass_Rate() const { return Pass_Rate_Text(Passes, Points); }
    bool operator==(const Project_Totals &) const = default;
};

Project_Totals Sum_Totals(const Depth_Project &project);

// The verdict of one reading, in UTF-8: "合格" or "不合格".
const char *Verdict_Text(bool pass);

// What the summary shows as the pass rate of a component without readings, in UTF-8: "无测点".
const char *No_Readings_Text();

// An allowed deviation with its own sign: "+8", "-1", "0".
std::string Limit_Text(int32_t limit);
