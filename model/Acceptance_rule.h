#pragma once

#include <cstdint>
#include <span>
#include <string>

// An acceptance rule (评定规则): the allowed deviations it gives a component, what it judges,
// and how the share of passes gives the inspection batch its verdict. Texts are UTF-8.
struct Acceptance_Rule {
    // What one pass counts: a reading, or a component by the mean of its readings rounded to
    // a whole millimetre (half away from zero).
    enum Judged { Readings, Components };

    std::string Name;
    // The code the conclusion cites ("依据 …"); empty for none.
    std::string Basis;
    // False for a rule that leaves each component its own limits (and so has none to give).
    bool Has_Limits = true;
    int32_t Positive_Limit = 0;
    int32_t Negative_Limit = 0;
    Judged What = Readings;
    // False for a rule that judges only single readings and gives the batch no verdict.
    bool Has_Verdict = true;
    // Whole percent: 合格 at a pass rate of at least Pass_Percent; a second sample at least
    // Second_Sample_Percent and below Pass_Percent; 不合格 below.
    int32_t Pass_Percent = 0;
    int32_t Second_Sample_Percent = 0;
    // k × 10: a failing reading whose deviation is beyond k times the limit on its side makes
    // the batch 不合格 whatever the rate. 0 for no cap.
    int32_t Cap_Tenths = 0;
    // The user sets every number of this rule.
    bool Editable = false;

    bool operator==(const Acceptance_Rule &) const = default;
};

// The built-in rules, in the order offered. The first is the rule of every project that
// stores none.
std::span<const Acceptance_Rule> Built_In_Rules();
const Acceptance_Rule &Default_Rule();
// The built-in rule of that name, or nullptr.
const Acceptance_Rule *Find_Rule(const std::string &name);
// The rule names, one per line, for help texts.
std::string Rule_Names_Text();
