/*
 * Keeps project-wide totals that change one component at a time. Counts and sums are undone by
 * subtraction; extremes cannot be, so each component's own are held in two multisets, and Figures
 * joins both parts.
 */
#include "model/Element_summary.h"

#include "model/Depth_project.h"

namespace {

// One of the values; none when the value is not there (a component taken out that was never added).
void Take_Out(std::multiset<int32_t> &values, int32_t value)
{
    // Erasing by iterator drops one entry; erasing by value would also drop equal extremes of
    // other components.
    const auto at = values.find(value);
    if (at != values.end())
        values.erase(at);
}

} // namespace

int32_t Counted_Passes(const Depth_Element &element)
{
    return element.Reading_Count() == 0 ? 0 : element.Pass_Points_Num;
}

void Project_Totals::Add(const Depth_Element &element)
{
    Points += element.Reading_Count();
    Passes += Counted_Passes(element);
    (element.Second_Sample ? Second : First).Add(element, Rule);
    const Reading_Figures figures = Figures_Of(element);
    if (figures.Count() == 0)
        return;
    Sums.Add_Sums(figures);
    Largest.insert(figures.Largest());
    Smallest.insert(figures.Smallest());
}

// The element must still have the readings, pass count and sample flag it was added with, or the
// totals drift.
void Project_Totals::Remove(const Depth_Element &element)
{
    Points -= element.Reading_Count();
    Passes -= Counted_Passes(element);
    (element.Second_Sample ? Second : First).Remove(element, Rule);
    const Reading_Figures figures = Figures_Of(element);
    if (figures.Count() == 0)
        return;
    Sums.Remove_Sums(figures);
    Take_Out(Largest, figures.Largest());
    Take_Out(Smallest, figures.Smallest());
}

Reading_Figures Project_Totals::Figures() const
{
    // Both sets fill together, so one test covers both. With largest values 5 and 9, removing the
    // 9 leaves 5.
    Reading_Figures figures = Sums;
    if (!Largest.empty())
        figures.Set_Extremes(*Largest.rbegin(), *Smallest.begin());
    return figures;
}

Project_Totals Sum_Totals(const Depth_Project &project)
{
    // Rule is set before the loop because Add passes it to the batch samples.
    Project_Totals totals;
    totals.Rule = project.Rule;
    for (const auto &element : project.Elements)
        totals.Add(*element);
    return totals;
}

const char *Verdict_Text(bool pass)
{
    return pass ? "\xE5\x90\x88\xE6\xA0\xBC" : "\xE4\xB8\x8D\xE5\x90\x88\xE6\xA0\xBC";
}

const char *No_Readings_Text()
{
    return "\xE6\x97\xA0\xE6\xB5\x8B\xE7\x82\xB9";
}

std::string Limit_Text(int32_t limit)
{
    return limit > 0 ? "+" + std::to_string(limit) : std::to_string(limit);
}
