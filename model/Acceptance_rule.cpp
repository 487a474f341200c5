/*
 * Holds the built-in acceptance rules in one constant table and hands them out as a whole, by
 * default, by name or as a text list. Callers receive views into that table, not copies, so they
 * own nothing and cannot change a row through them.
 */
#include "model/Acceptance_rule.h"

#include <array>

namespace {

// One row per rule. Adding a rule is adding a row here (and its row in the rule tests).
const std::array<Acceptance_Rule, 4> Rules{{
    {.Name = "逐点判定", .Basis = "", .Has_Limits = false, .Positive_Limit = 0, .Negative_Limit = 0,
     .What = Acceptance_Rule::Readings, .Has_Verdict = false, .Pass_Percent = 0,
     .Second_Sample_Percent = 0, .Cap_Tenths = 0, .Editable = false},
    {.Name = "GB 50204-2015 楼板厚度", .Basis = "GB 50204-2015", .Has_Limits = true,
     .Positive_Limit = 10, .Negative_Limit = -5, .What = Acceptance_Rule::Components,
     .Has_Verdict = true, .Pass_Percent = 80, .Second_Sample_Percent = 70, .Cap_Tenths = 0,
     .Editable = false},
    {.Name = "GB 50204-2015 板钢筋保护层", .Basis = "GB 50204-2015", .Has_Limits = true,
     .Positive_Limit = 8, .Negative_Limit = -5, .What = Acceptance_Rule::Readings,
     .Has_Verdict = true, .Pass_Percent = 90, .Second_Sample_Percent = 80, .Cap_Tenths = 15,
     .Editable = false},
    {.Name = "自定义", .Basis = "", .Has_Limits = true, .Positive_Limit = 10, .Negative_Limit = -5,
     .What = Acceptance_Rule::Components, .Has_Verdict = true, .Pass_Percent = 80,
     .Second_Sample_Percent = 70, .Cap_Tenths = 0, .Editable = true},
}};

} // namespace

std::span<const Acceptance_Rule> Built_In_Rules()
{
    return Rules;
}

const Acceptance_Rule &Default_Rule()
{
    // The default is whichever row stands first, now the one without limits or verdict; a row
    // inserted before it would become the default.
    return Rules.front();
}

const Acceptance_Rule *Find_Rule(const std::string &name)
{
    // The name must match exactly, byte for byte. An unknown or empty name gives null, which the
    // caller has to test for.
    for (const Acceptance_Rule &rule : Rules)
        if (rule.Name == name)
            return &rule;
    return nullptr;
}

std::string Rule_Names_Text()
{
    // One indented line per rule in table order, each ended by a newline, the last one included.
    std::string text;
    for (const Acceptance_Rule &rule : Rules)
        text += "          " + rule.Name + "\n";
    return text;
}
