/*
 * Reduces each component's readings to counts under a rule, sums them separately for the first and
 * the second sample, and decides the batch verdict from those two sums alone. Totals kept up to
 * date with Add and Remove therefore give the same verdict as a walk over the whole project. The
 * counts depend on the rule and on each component's limits, so a change of either makes sums taken
 * earlier stale. The remaining functions word the verdicts and hand a rule's limits to the
 * components.
 */
#include "model/Batch_judgement.h"

#include "model/Depth_project.h"
#include "model/Element_summary.h"

namespace {

// A thickness (a reading, or a rounded mean) within the component's allowed band.
bool Within_Band(const Depth_Element &element, int64_t thickness)
{
    const Allowed_Band band = element.Allowed_Thickness();
    return thickness >= band.Lower && thickness <= band.Upper;
}

// Beyond k times the limit on the deviation's side, k = cap_tenths / 10.
bool Beyond_Cap(const Depth_Element &element, int32_t reading, int32_t cap_tenths)
{
    // Without this, a cap of 0 would put every deviation outside zero beyond it.
    if (cap_tenths <= 0)
        return false;
    // Compared in tenths to stay in whole numbers: with a cap of 15 and limits +8 and −5, a
    // deviation of 13 is beyond (130 > 120) and 12 is not; −8 is beyond (−80 < −75) and −7 is not.
    const int64_t deviation_tenths = element.Deviation(reading) * 10;
    return deviation_tenths > int64_t{cap_tenths} * element.Positive_Limit ||
           deviation_tenths < int64_t{cap_tenths} * element.Negative_Limit;
}

// What one component counts in its sample.
Batch_Sample Counts_Of(const Depth_Element &element, const Acceptance_Rule &rule)
{
    Batch_Sample counts;
    const int32_t count = element.Reading_Count();
    if (count == 0)
        return counts;
    counts.Components = 1;
    counts.Readings = count;
    int64_t passing_readings = 0;
    bool beyond_cap = false;
    for (int32_t i = 0; i < count; ++i) {
        const bool pass = Within_Band(element, element.Depths[i]);
        passing_readings += pass;
        // Only failing readings count, since a cap below 1.0 would also catch readings within the
        // limits.
        beyond_cap = beyond_cap || (!pass && Beyond_Cap(element, element.Depths[i], rule.Cap_Tenths));
    }
    // At most 1 per component, however many readings are beyond the cap, so that Remove can take
    // it out again exactly.
    counts.Beyond_Cap = beyond_cap;
    const bool component_passes = Judge_Component(element, rule) == Component_Verdict::Pass;
    counts.Passing_Components = component_passes;
    counts.Judged = rule.What == Acceptance_Rule::Components ? 1 : count;
    counts.Passed = rule.What == Acceptance_Rule::Components ? component_passes : passing_readings;
    return counts;
}

// counts added to (sign 1) or taken out of (sign −1) sample.
void Combine(Batch_Sample &sample, const Batch_Sample &counts, int64_t sign)
{
    sample.Judged += sign * counts.Judged;
    sample.Passed += sign * counts.Passed;
    sample.Components += sign * counts.Components;
    sample.Passing_Components += sign * counts.Passing_Components;
    sample.Readings += sign * counts.Readings;
    sample.Beyond_Cap += sign * counts.Beyond_Cap;
}

// passed / judged against a whole percent, exactly.
bool Rate_At_Least(int64_t passed, int64_t judged, int32_t percent)
{
    // Multiplied out to avoid rounding: 10 of 12 reaches 80 percent because 1000 >= 960. With
    // nothing judged it holds for any percent up to 0, so Judge_Samples returns before asking.
    return passed * 100 >= int64_t{percent} * judged;
}

Batch_Judgement::Verdict Verdict_Of(const Batch_Sample &sample, const Acceptance_Rule &rule)
{
    // The cap comes first: one component beyond it fails the sample even at a full pass rate.
    if (sample.Beyond_Cap > 0 || !Rate_At_Least(sample.Passed, sample.Judged, rule.Second_Sample_Percent))
        return Batch_Judgement::Fail;
    return Rate_At_Least(sample.Passed, sample.Judged, rule.Pass_Percent) ? Batch_Judgement::Pass
                                                                           : Batch_Judgement::Second_Sample;
}

std::string Count_Text(int64_t count)
{
    return std::to_string(count) + " 个";
}

} // namespace

int64_t Rounded_Mean(const Depth_Element &element)
{
    const int32_t count = element.Reading_Count();
    if (count == 0)
        return 0;
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += element.Depths[i];
    const int64_t half_away = sum < 0 ? -count : count;
    // Adding half the divisor before a division that truncates toward zero rounds half away from
    // zero. Readings 114 and 115 give (458 + 2) / 4 = 115; −3 and −4 give (−14 − 2) / 4 = −4.
    return (2 * sum + half_away) / (2 * int64_t{count});
}

Component_Verdict Judge_Component(const Depth_Element &element, const Acceptance_Rule &rule)
{
    if (rule.What != Acceptance_Rule::Components || element.Reading_Count() == 0)
        return Component_Verdict::Not_Judged;
    return Within_Band(element, Rounded_Mean(element)) ? Component_Verdict::Pass : Component_Verdict::Fail;
}

std::string Component_Verdict_Text(const Depth_Element &element, const Acceptance_Rule &rule)
{
    if (element.Reading_Count() == 0)
        return "—";
    if (rule.What == Acceptance_Rule::Readings)
        return Pass_Rate_Text(Counted_Passes(element), element.Reading_Count());
    switch (Judge_Component(element, rule)) {
    case Component_Verdict::Pass:
        return Verdict_Text(true);
    case Component_Verdict::Fail:
        return Verdict_Text(false);
    case Component_Verdict::Not_Judged:
        break;
    }
    return "—";
}

std::string Batch_Judgement::Pass_Rate() const
{
    return Pass_Rate_Text(Passed, Judged);
}

void Batch_Sample::Add(const Depth_Element &element, const Acceptance_Rule &rule)
{
    Combine(*this, Counts_Of(element, rule), 1);
}

// Recounts the element as it is now, so call it before the element is edited and with the rule it
// was added under; otherwise the totals drift.
void Batch_Sample::Remove(const Depth_Element &element, const Acceptance_Rule &rule)
{
    Combine(*this, Counts_Of(element, rule), -1);
}

Batch_Judgement Judge_Batch(const Depth_Project &project, const Acceptance_Rule &rule)
{
    Batch_Sample first;
    Batch_Sample second;
    for (const auto &element : project.Elements)
        (element->Second_Sample ? second : first).Add(*element, rule);
    return Judge_Samples(first, second, rule);
}

Batch_Judgement Judge_Samples(const Batch_Sample &first, const Batch_Sample &second, const Acceptance_Rule &rule)
{
    Batch_Judgement judgement;
    // These totals cover both samples whatever the verdict, even where the first sample alone
    // decides it.
    judgement.Judged = first.Judged + second.Judged;
    judgement.Passed = first.Passed + second.Passed;
    judgement.Components = first.Components + second.Components;
    judgement.Passing_Components = first.Passing_Components + second.Passing_Components;
    judgement.Readings = first.Readings + second.Readings;
    judgement.Second_Sample_Components = second.Components;
    judgement.Beyond_Cap = first.Beyond_Cap + second.Beyond_Cap > 0;
    if (!rule.Has_Verdict || first.Judged == 0)
        return judgement;
    // The first sample alone can pass or fail the batch; a second sample is consulted only when
    // its rate lies between the two percentages.
    judgement.Result = Verdict_Of(first, rule);
    if (judgement.Result != Batch_Judgement::Second_Sample)
        return judgement;
    // The second sample draws as many components again; both samples are then judged together.
    judgement.More_Needed = std::max<int64_t>(0, first.Components - second.Components);
    // Until the second sample is as large as the first, the result stays Second_Sample: with 10
    // components first and 4 second, 6 are still needed.
    if (judgement.More_Needed > 0)
        return judgement;
    // The joint judgement has no middle result: below Pass_Percent it is a fail, and a cap
    // exceeded in either sample also fails it.
    const bool passes = !judgement.Beyond_Cap && Rate_At_Least(judgement.Passed, judgement.Judged, rule.Pass_Percent);
    judgement.Result = passes ? Batch_Judgement::Pass : Batch_Judgement::Fail;
    return judgement;
}

std::string Verdict_Word(Batch_Judgement::Verdict verdict)
{
    switch (verdict) {
    case Batch_Judgement::Pass:
        return "合格";
    case Batch_Judgement::Second_Sample:
        return "需复检";
    case Batch_Judgement::Fail:
        return "不合格";
    case Batch_Judgement::None:
        break;
    }
    return "—";
}

std::string Verdict_Display(const Batch_Judgement &judgement)
{
    const std::string word = Verdict_Word(judgement.Result);
    if (judgement.Result != Batch_Judgement::Second_Sample)
        return word;
    return word + "（再抽取 " + Count_Text(judgement.More_Needed) + "构件）";
}

std::string Conclusion_Sentence(const Batch_Judgement &judgement, const Acceptance_Rule &rule)
{
    std::string sentence = rule.Basis.empty() ? std::string() : "依据 " + rule.Basis + "，";
    sentence += "共检测构件 " + Count_Text(judgement.Components);
    if (judgement.Second_Sample_Components > 0)
        sentence += "（其中复检 " + Count_Text(judgement.Second_Sample_Components) + "）";
    // For a rule that judges readings, the passes that follow count readings, so their total is
    // given beside the components.
    if (rule.What == Acceptance_Rule::Readings)
        sentence += "，测点 " + Count_Text(judgement.Readings);
    sentence += "，合格 " + Count_Text(judgement.Passed) + "，合格率 " + judgement.Pass_Rate();
    // The cap is printed from its tenths, 15 as 1.5.
    if (judgement.Beyond_Cap)
        sentence += "，有测点偏差超过允许偏差的 " + std::to_string(rule.Cap_Tenths / 10) + "." +
                    std::to_string(rule.Cap_Tenths % 10) + " 倍";
    switch (judgement.Result) {
    case Batch_Judgement::Pass:
        return sentence + "，判定为合格。";
    case Batch_Judgement::Fail:
        return sentence + "，判定为不合格。";
    case Batch_Judgement::Second_Sample:
        return sentence + "，应再抽取 " + Count_Text(judgement.More_Needed) + "构件复检。";
    case Batch_Judgement::None:
        break;
    }
    return sentence + "。";
}

void Judge_By(Depth_Project &project, const Acceptance_Rule &rule)
{
    project.Rule = rule;
    for (const auto &element : project.Elements)
        Give_Rule_Limits(*element, rule);
}

void Give_Rule_Limits(Depth_Element &element, const Acceptance_Rule &rule)
{
    if (!rule.Has_Limits)
        return;
    element.Positive_Limit = rule.Positive_Limit;
    element.Negative_Limit = rule.Negative_Limit;
    // Pass flags and the pass count depend on the limits, so they are recomputed with them.
    element.Compute_Statistics();
}
