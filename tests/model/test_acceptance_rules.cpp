// Acceptance rules: the judgement of components and of the inspection batch, the conclusion
// sentence and the spread figures.
#include "model/Batch_judgement.h"
#include "model/Depth_project.h"
#include "model/Reading_figures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Builds small projects in memory from short lists of readings, judges them under a named
// acceptance rule and compares verdicts, counts, rates and printed texts with values worked out by
// hand. The table-driven tests share one path: a case names a rule and its components, Fill turns
// them into project elements with that rule's limits and statistics, and the judging functions run
// on the result. The spread tests skip the project and feed readings straight into the
// accumulator. Readings are chosen around one design value of 120, so changing it shifts the
// expected results of the batch and component tables.
constexpr int32_t Design = 120;

struct Component_Spec {
    std::vector<int32_t> Readings;
    // Marks a component drawn for the retest; Fill copies it to the element, and the batch verdict
    // depends on which sample a component belongs to.
    bool Second = false;
};

// n copies of a component.
std::vector<Component_Spec> Times(int n, Component_Spec spec)
{
    // The parentheses matter: they choose the constructor that takes a count and a value to copy.
    return std::vector<Component_Spec>(static_cast<std::size_t>(n), spec);
}

// Joins groups in reading order, so a case can be written as first sample plus retest. The left
// side is taken by value and extended, which leaves the shared groups unchanged.
std::vector<Component_Spec> operator+(std::vector<Component_Spec> a, const std::vector<Component_Spec> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Thickness components against the slab rule's −5/+10 around 120.
const Component_Spec Good{{120, 121, 119}};
// The mean of 111 lies below the lower limit 120 − 5 = 115, so the component fails. Each of its
// three readings is below 115 too, which the per-reading cases count on.
const Component_Spec Thin{{110, 111, 112}};
const Component_Spec Good_Again{{120, 121, 119}, true};
const Component_Spec Thin_Again{{110, 111, 112}, true};
// Single readings against the cover rule's −5/+8 around 120 (cap 1.5: −7.5/+12).
const Component_Spec Passing_Reading{{125}};
const Component_Spec Failing_Reading{{113}};  // −7: fails, within the cap
const Component_Spec At_Cap_Reading{{132}};   // +12: fails, exactly at the cap
const Component_Spec Beyond_Cap_Reading{{133}}; // +13: beyond the cap

// Appends one element per spec, in order, so Get_Element(0) is the first spec. A spec without
// readings still becomes an element, with a point count of 0.
void Fill(Depth_Project &project, const std::vector<Component_Spec> &specs, const Acceptance_Rule &rule)
{
    for (const Component_Spec &spec : specs) {
        Depth_Element &element = *project.Add_Element();
        element.Design_Depth = Design;
        element.Points_Num = static_cast<int32_t>(spec.Readings.size());
        for (std::size_t i = 0; i < spec.Readings.size(); ++i)
            element.Depths[i] = spec.Readings[i];
        element.Second_Sample = spec.Second;
        // The limits are set before the statistics are computed, so that the statistics are taken
        // from an element that is already complete.
        Give_Rule_Limits(element, rule);
        element.Compute_Statistics();
    }
}

// Looks a rule up by name. EXPECT_NE is used because gtest's fatal assertions cannot stand in a
// function that returns a value; after an unknown name the default rule is returned, so callers
// have a valid reference and the test goes on to report its mismatches.
const Acceptance_Rule &Rule(const std::string &name)
{
    const Acceptance_Rule *rule = Find_Rule(name);
    EXPECT_NE(rule, nullptr) << name;
    return rule ? *rule : Default_Rule();
}

struct Batch_Case {
    const char *What;
    std::string Rule_Name;
    std::vector<Component_Spec> Components;
    Batch_Judgement::Verdict Verdict;
    // Judged and Passed count components under the slab rule, but single readings under the cover
    // and per-reading rules.
    int64_t Judged;
    int64_t Passed;
    std::string Rate;
    // How many components are still to be drawn; it is 0 unless the verdict asks for a second
    // sample.
    int64_t More_Needed;
    // gtest finds this friend through its argument and prints the label for a failing case;
    // without it the struct would appear as raw bytes.
    friend void PrintTo(const Batch_Case &c, std::ostream *out) { *out << c.What; }
};

const std::string Per_Reading = "逐点判定";
const std::string Slab = "GB 50204-2015 楼板厚度";
const std::string Cover = "GB 50204-2015 板钢筋保护层";

class Batch_Verdicts : public testing::TestWithParam<Batch_Case> {};

// Fills and judges with the same rule, since the limits stored in the elements and the percentages
// used for the verdict must belong together.
TEST_P(Batch_Verdicts, Come_From_The_Rule)
{
    const Batch_Case &c = GetParam();
    Depth_Project project;
    Fill(project, c.Components, Rule(c.Rule_Name));
    const Batch_Judgement judgement = Judge_Batch(project, Rule(c.Rule_Name));
    EXPECT_EQ(judgement.Result, c.Verdict) << c.What;
    EXPECT_EQ(judgement.Judged, c.Judged) << c.What;
    EXPECT_EQ(judgement.Passed, c.Passed) << c.What;
    EXPECT_EQ(judgement.Pass_Rate(), c.Rate) << c.What;
    EXPECT_EQ(judgement.More_Needed, c.More_Needed) << c.What;
}

// Both percentages are inclusive: 8 of 10 slabs pass at 80 %, and 7 of 10 earn a second sample at
// 70 %. The retest must be as large as the first sample, so 10 first and 4 retested components
// leave 6 to draw. Once it is whole there is no third chance: 15 of 20 is 75 % and fails. A first
// sample that passes stands, even when later failures pull the total to 9 of 13, or 69.23 %. Under
// the cover rule one reading of +13 fails the batch at 95 %, because the cap is 8 × 1.5 = 12.
INSTANTIATE_TEST_SUITE_P(
    Model_Acceptance, Batch_Verdicts,
    testing::Values(
        Batch_Case{"slab, 80 % exactly", Slab, Times(8, Good) + Times(2, Thin), Batch_Judgement::Pass, 10, 8, "80.00%", 0},
        Batch_Case{"slab, 70 % exactly", Slab, Times(7, Good) + Times(3, Thin), Batch_Judgement::Second_Sample, 10, 7, "70.00%", 10},
        Batch_Case{"slab, below 70 %", Slab, Times(2, Good) + Times(1, Thin), Batch_Judgement::Fail, 3, 2, "66.67%", 0},
        Batch_Case{"slab, second sample lifts", Slab, Times(7, Good) + Times(3, Thin) + Times(10, Good_Again),
                   Batch_Judgement::Pass, 20, 17, "85.00%", 0},
        Batch_Case{"slab, second sample does not lift", Slab, Times(7, Good) + Times(3, Thin) + Times(8, Good_Again) + Times(2, Thin_Again),
                   Batch_Judgement::Fail, 20, 15, "75.00%", 0},
        Batch_Case{"slab, second sample not yet whole", Slab, Times(7, Good) + Times(3, Thin) + Times(4, Good_Again),
                   Batch_Judgement::Second_Sample, 14, 11, "78.57%", 6},
        Batch_Case{"slab, first sample passes on its own", Slab, Times(9, Good) + Times(1, Thin) + Times(3, Thin_Again),
                   Batch_Judgement::Pass, 13, 9, "69.23%", 0},
        Batch_Case{"slab, components without readings are not judged", Slab, Times(4, Good) + Times(3, Component_Spec{}),
                   Batch_Judgement::Pass, 4, 4, "100.00%", 0},
        Batch_Case{"cover, 90 % exactly", Cover, Times(9, Passing_Reading) + Times(1, Failing_Reading), Batch_Judgement::Pass, 10, 9, "90.00%", 0},
        Batch_Case{"cover, 80 % exactly", Cover, Times(8, Passing_Reading) + Times(2, Failing_Reading), Batch_Judgement::Second_Sample, 10, 8, "80.00%", 10},
        Batch_Case{"cover, below 80 %", Cover, Times(7, Passing_Reading) + Times(3, Failing_Reading), Batch_Judgement::Fail, 10, 7, "70.00%", 0},
        Batch_Case{"cover, a failing reading at the cap", Cover, Times(9, Passing_Reading) + Times(1, At_Cap_Reading), Batch_Judgement::Pass, 10, 9, "90.00%", 0},
        Batch_Case{"cover, a failing reading beyond the cap", Cover, Times(19, Passing_Reading) + Times(1, Beyond_Cap_Reading), Batch_Judgement::Fail, 20, 19, "95.00%", 0},
        Batch_Case{"cover, second sample lifts", Cover, Times(8, Passing_Reading) + Times(2, Failing_Reading) + Times(10, Component_Spec{{125}, true}),
                   Batch_Judgement::Pass, 20, 18, "90.00%", 0},
        Batch_Case{"cover, counts readings, not components", Cover, Times(1, Component_Spec{{125, 125, 125, 125, 125, 125, 125, 125, 125, 113}}),
                   Batch_Judgement::Pass, 10, 9, "90.00%", 0},
        Batch_Case{"per reading: no verdict", Per_Reading, Times(1, Good) + Times(1, Thin), Batch_Judgement::None, 6, 3, "50.00%", 0},
        Batch_Case{"slab, no readings", Slab, Times(2, Component_Spec{}), Batch_Judgement::None, 0, 0, "0.00%", 0},
        Batch_Case{"cover, no readings", Cover, {}, Batch_Judgement::None, 0, 0, "0.00%", 0},
        Batch_Case{"per reading, no readings", Per_Reading, Times(1, Component_Spec{}), Batch_Judgement::None, 0, 0, "0.00%", 0}));

struct Component_Case {
    std::vector<int32_t> Readings;
    // The mean after rounding to a whole millimetre, which is the value compared with the limits.
    int64_t Mean;
    Component_Verdict Verdict; // against the slab rule, lower limit 115
    friend void PrintTo(const Component_Case &c, std::ostream *out) { *out << testing::PrintToString(c.Readings); }
};

class Component_Verdicts : public testing::TestWithParam<Component_Case> {};

TEST_P(Component_Verdicts, Judge_The_Mean_Rounded_To_A_Millimetre)
{
    const Component_Case &c = GetParam();
    Depth_Project project;
    Fill(project, {Component_Spec{c.Readings}}, Rule(Slab));
    const Depth_Element &element = *project.Get_Element(0);
    EXPECT_EQ(Rounded_Mean(element), c.Mean);
    EXPECT_EQ(Judge_Component(element, Rule(Slab)), c.Verdict);
    // The cover rule judges readings, so a component gets no verdict of its own under it, whatever
    // its mean.
    EXPECT_EQ(Judge_Component(element, Rule(Cover)), Component_Verdict::Not_Judged);
}

// Rounding comes before the comparison: 344 / 3 = 114.67 would miss the limit of 115, but becomes
// 115 and passes, while 130.5 becomes 131 and fails against 130. In {130, 130, 131} one reading is
// over the limit, yet the mean rounds to 130 and passes. Without readings the mean is 0 and means
// nothing, hence the verdict Not_Judged.
INSTANTIATE_TEST_SUITE_P(
    Model_Acceptance, Component_Verdicts,
    testing::Values(Component_Case{{114, 115, 115}, 115, Component_Verdict::Pass},  // 114.67
                    Component_Case{{114, 114, 115}, 114, Component_Verdict::Fail},  // 114.33
                    Component_Case{{114, 115}, 115, Component_Verdict::Pass},       // 114.5, half away from zero
                    Component_Case{{130, 131}, 131, Component_Verdict::Fail},       // 130.5 above 130
                    Component_Case{{130, 130, 131}, 130, Component_Verdict::Pass},  // upper limit included
                    Component_Case{{-3, -4}, -4, Component_Verdict::Fail},          // −3.5 away from zero
                    Component_Case{{}, 0, Component_Verdict::Not_Judged}));

TEST(Model_Acceptance, Built_In_Rules_Carry_Their_Numbers)
{
    const auto rules = Built_In_Rules();
    // Fatal on purpose: a rule added to or removed from the list stops the test here until the
    // count is brought up to date.
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(Default_Rule().Name, Per_Reading);
    EXPECT_FALSE(Default_Rule().Has_Limits);
    EXPECT_FALSE(Default_Rule().Has_Verdict);
    const Acceptance_Rule &slab = Rule(Slab);
    EXPECT_EQ(slab.Positive_Limit, 10);
    EXPECT_EQ(slab.Negative_Limit, -5);
    EXPECT_EQ(slab.What, Acceptance_Rule::Components);
    EXPECT_EQ(slab.Pass_Percent, 80);
    EXPECT_EQ(slab.Second_Sample_Percent, 70);
    // Zero means that no cap applies: a Thin slab is 9 below design, more than 1.5 × 5, and a
    // batch with two of them in ten still passes.
    EXPECT_EQ(slab.Cap_Tenths, 0);
    const Acceptance_Rule &cover = Rule(Cover);
    EXPECT_EQ(cover.Positive_Limit, 8);
    EXPECT_EQ(cover.Negative_Limit, -5);
    EXPECT_EQ(cover.What, Acceptance_Rule::Readings);
    EXPECT_EQ(cover.Pass_Percent, 90);
    EXPECT_EQ(cover.Second_Sample_Percent, 80);
    // Held in tenths to stay a whole number: 15 stands for 1.5 times the limits.
    EXPECT_EQ(cover.Cap_Tenths, 15);
    EXPECT_TRUE(Rule("自定义").Editable);
    // Calls Find_Rule directly, because the helper above reports a null result as a failure.
    EXPECT_EQ(Find_Rule("GB 50204-2002"), nullptr);
    for (const Acceptance_Rule &rule : rules)
        EXPECT_NE(Rule_Names_Text().find(rule.Name), std::string::npos);
}

TEST(Model_Acceptance, A_Project_Without_A_Chosen_Rule_Judges_Readings_With_Its_Own_Limits)
{
    Depth_Project project;
    EXPECT_EQ(project.Rule, Default_Rule());
    Depth_Element &element = *project.Add_Element();
    // The default rule has no limits of its own, so the element ends up with the program's default
    // ones.
    Give_Rule_Limits(element, project.Rule);
    EXPECT_EQ(element.Positive_Limit, Default_Positive_Limit);
    EXPECT_EQ(element.Negative_Limit, Default_Negative_Limit);
    // A rule that has limits replaces those the element already holds.
    Give_Rule_Limits(element, Rule(Slab));
    EXPECT_EQ(element.Positive_Limit, 10);
    EXPECT_EQ(element.Negative_Limit, -5);
}

struct Sentence_Case {
    std::string Rule_Name;
    std::vector<Component_Spec> Components;
    std::string Sentence;
    friend void PrintTo(const Sentence_Case &c, std::ostream *out) { *out << c.Sentence; }
};

class Conclusions : public testing::TestWithParam<Sentence_Case> {};

// The sentence needs the rule as well as the judgement, for the standard's name and for what is
// counted, so both calls get the same one.
TEST_P(Conclusions, Say_The_Verdict_In_One_Sentence)
{
    const Sentence_Case &c = GetParam();
    Depth_Project project;
    Fill(project, c.Components, Rule(c.Rule_Name));
    EXPECT_EQ(Conclusion_Sentence(Judge_Batch(project, Rule(c.Rule_Name)), Rule(c.Rule_Name)), c.Sentence);
}

// Clauses come and go with the case. The retest count appears only when there is a second sample,
// and the cover sentence gives components and readings. At 9 of 10 the cover batch reaches its 90
// %, so the sentence must name the cap as the reason for failing. Per-reading judgement names
// neither standard nor verdict, and an empty slab batch keeps the standard but has no verdict.
INSTANTIATE_TEST_SUITE_P(
    Model_Acceptance, Conclusions,
    testing::Values(
        Sentence_Case{Slab, Times(10, Good) + Times(2, Thin), "依据 GB 50204-2015，共检测构件 12 个，合格 10 个，合格率 83.33%，判定为合格。"},
        Sentence_Case{Slab, Times(1, Good) + Times(2, Thin), "依据 GB 50204-2015，共检测构件 3 个，合格 1 个，合格率 33.33%，判定为不合格。"},
        Sentence_Case{Slab, Times(3, Good) + Times(1, Thin), "依据 GB 50204-2015，共检测构件 4 个，合格 3 个，合格率 75.00%，应再抽取 4 个构件复检。"},
        Sentence_Case{Slab, Times(3, Good) + Times(1, Thin) + Times(4, Good_Again),
                      "依据 GB 50204-2015，共检测构件 8 个（其中复检 4 个），合格 7 个，合格率 87.50%，判定为合格。"},
        Sentence_Case{Cover, Times(9, Passing_Reading) + Times(1, Beyond_Cap_Reading),
                      "依据 GB 50204-2015，共检测构件 10 个，测点 10 个，合格 9 个，合格率 90.00%，有测点偏差超过允许偏差的 1.5 倍，判定为不合格。"},
        Sentence_Case{Per_Reading, Times(1, Good) + Times(1, Thin), "共检测构件 2 个，测点 6 个，合格 3 个，合格率 50.00%。"},
        Sentence_Case{Slab, {}, "依据 GB 50204-2015，共检测构件 0 个，合格 0 个，合格率 0.00%。"}));

TEST(Model_Acceptance, The_Verdict_Shows_How_Many_Components_To_Draw_Again)
{
    Batch_Judgement judgement;
    EXPECT_EQ(Verdict_Display(judgement), "—");
    judgement.Result = Batch_Judgement::Second_Sample;
    judgement.More_Needed = 6;
    EXPECT_EQ(Verdict_Display(judgement), "需复检（再抽取 6 个构件）");
    // More_Needed is still 6 here; the text must ignore it unless a second sample is asked for.
    judgement.Result = Batch_Judgement::Fail;
    EXPECT_EQ(Verdict_Display(judgement), "不合格");
}

struct Figures_Case {
    std::vector<int32_t> Readings;
    std::string Mean;
    std::string Range;
    std::string Deviation;
    friend void PrintTo(const Figures_Case &c, std::ostream *out) { *out << testing::PrintToString(c.Readings); }
};

class Spread_Figures : public testing::TestWithParam<Figures_Case> {};

// Readings are added one at a time, and the three texts are asked for only after the last one.
TEST_P(Spread_Figures, Are_Printed_With_One_Decimal)
{
    const Figures_Case &c = GetParam();
    Reading_Figures figures;
    for (int32_t reading : c.Readings)
        figures.Add(reading);
    EXPECT_EQ(figures.Mean_Text(), c.Mean);
    EXPECT_EQ(figures.Range_Text(), c.Range);
    EXPECT_EQ(figures.Deviation_Text(), c.Deviation);
}

// The deviation divides by n − 1, so a single reading shows a dash. For {114, 115, 115} the
// squares sum to 0.667; halved, the root is 0.58, printed as 0.6, where dividing by 3 would print
// 0.5. A mean of −0.5 must keep its sign although its whole part is 0. The last case has a range
// of 4294967295, which does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Model_Acceptance, Spread_Figures,
    testing::Values(Figures_Case{{}, "—", "—", "—"},
                    Figures_Case{{50}, "50.0", "0", "—"},
                    Figures_Case{{114, 115, 115}, "114.7", "1", "0.6"},
                    Figures_Case{{95, 108, 94, 109, 100}, "101.2", "15", "7.0"},
                    Figures_Case{{1, 2, 2, 2}, "1.8", "1", "0.5"}, // 1.75 half away from zero
                    Figures_Case{{-3, -4}, "-3.5", "1", "0.7"},
                    Figures_Case{{0, -1}, "-0.5", "1", "0.7"},
                    Figures_Case{{0, 0, 0, -1}, "-0.3", "1", "0.5"},
                    // Squares near the top of 32 bits: exact sums leave nothing to cancel out.
                    Figures_Case{{2147483647, 2147483646}, "2147483646.5", "1", "0.7"},
                    Figures_Case{{-2147483647 - 1, 2147483647}, "-0.5", "4294967295", "3037000499.3"}));

// The readings are pooled, not averaged per component: 506 / 5 gives 101.2, while the mean of the
// component means 101.5 and 101 would print as 101.3. The empty component in the middle adds
// nothing, and its own figures are dashes.
TEST(Model_Acceptance, Project_Figures_Cover_Every_Reading)
{
    Depth_Project project;
    Fill(project, {Component_Spec{{95, 108}}, Component_Spec{}, Component_Spec{{94, 109, 100}}}, Default_Rule());
    const Reading_Figures figures = Figures_Of(project);
    EXPECT_EQ(figures.Count(), 5);
    EXPECT_EQ(figures.Mean_Text(), "101.2");
    EXPECT_EQ(figures.Range_Text(), "15");
    EXPECT_EQ(figures.Deviation_Text(), "7.0");
    EXPECT_EQ(Figures_Of(*project.Get_Element(1)).Mean_Text(), "—");
}

} // namespace
