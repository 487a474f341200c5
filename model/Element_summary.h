#pragma once

#include "model/Acceptance_rule.h"
#include "model/Batch_judgement.h"
#include "model/Depth_element.h"
#include "model/Reading_figures.h"

#include <cstdint>
#include <set>
#include <string>

class Depth_Project;

// What a component contributes to the figures that the window shows and the report, the exports
// and the totals print. Every one of them counts through these, so they never disagree.

// Passing readings as shown and counted: a component without readings has none, whatever pass
// count its stored record carries (a file written elsewhere can hold any number there).
int32_t Counted_Passes(const Depth_Element &element);

// What the totals show over a whole project: readings and passing readings, the figures over
// every reading and the batch's verdict under a rule. Kept up to date by taking out a component
// before it changes and adding it again after, which looks at its readings alone.
struct Project_Totals {
    int64_t Points = 0;
    int64_t Passes = 0;
    // The rule the batch is judged by; a change of rule needs totals summed again.
    Acceptance_Rule Rule = Default_Rule();

    void Add(const Depth_Element &element);
    void Remove(const Depth_Element &element);
    std::string Pass_Rate() const { return Pass_Rate_Text(Passes, Points); }
    Reading_Figures Figures() const;
    Batch_Judgement Judgement() const { return Judge_Samples(First, Second, Rule); }
    bool operator==(const Project_Totals &) const = default;

private:
    Reading_Figures Sums; // count, sum and squares; the extremes come from the components'
    std::multiset<int32_t> Largest, Smallest; // of each component with readings
    Batch_Sample First, Second;
};

// The totals of the project under its own rule.
Project_Totals Sum_Totals(const Depth_Project &project);

// The verdict of one reading, in UTF-8: "合格" or "不合格".
const char *Verdict_Text(bool pass);

// What the summary shows as the pass rate of a component without readings, in UTF-8: "无测点".
const char *No_Readings_Text();

// An allowed deviation with its own sign: "+8", "-1", "0".
std::string Limit_Text(int32_t limit);
