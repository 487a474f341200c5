#pragma once

#include "model/Acceptance_rule.h"

#include <cstdint>
#include <string>

class Depth_Element;
class Depth_Project;

// How a rule judges one component and the inspection batch the project's components form.
// Judgements are made from the readings, the design thickness and the limits themselves, so
// that they hold also while stored statistics wait for a recomputation.

// The mean of the component's readings rounded to a whole millimetre, half away from zero
// (114.5 → 115, −3.5 → −4). 0 without readings.
int64_t Rounded_Mean(const Depth_Element &element);

enum class Component_Verdict { Not_Judged, Pass, Fail };
// For a rule that judges components: whether the rounded mean lies within the component's
// limits. Not_Judged for a component without readings and for a rule that judges readings.
Component_Verdict Judge_Component(const Depth_Element &element, const Acceptance_Rule &rule);
// What a component's 判定 shows: 合格 or 不合格 for a rule that judges components, its pass
// rate for one that judges readings; "—" without readings.
std::string Component_Verdict_Text(const Depth_Element &element, const Acceptance_Rule &rule);

// The verdict of the batch and the counts it comes from. Counts are of the rule's kind: the
// judged components (those with readings) or the readings.
struct Batch_Judgement {
    enum Verdict { None, Pass, Second_Sample, Fail };
    Verdict Result = None;
    int64_t Judged = 0; // over both samples
    int64_t Passed = 0;
    int64_t Components = 0; // components with readings, both samples
    int64_t Passing_Components = 0;
    int64_t Readings = 0;
    int64_t Second_Sample_Components = 0; // with readings, among Components
    int64_t More_Needed = 0;              // components still to draw for Second_Sample
    bool Beyond_Cap = false;              // a failing reading beyond the rule's cap

    std::string Pass_Rate() const;
};

// What the components of one sample (the first, or the second) count under a rule. Counts add
// up component by component and can be taken out again, so that totals kept across edits judge
// the batch without looking at every reading.
struct Batch_Sample {
    int64_t Judged = 0;
    int64_t Passed = 0;
    int64_t Components = 0; // with readings
    int64_t Passing_Components = 0;
    int64_t Readings = 0;
    int64_t Beyond_Cap = 0; // components with a failing reading beyond the rule's cap

    void Add(const Depth_Element &element, const Acceptance_Rule &rule);
    void Remove(const Depth_Element &element, const Acceptance_Rule &rule);
    bool operator==(const Batch_Sample &) const = default;
};

// Every component of the project; those marked Second_Sample form the second sample.
Batch_Judgement Judge_Batch(const Depth_Project &project, const Acceptance_Rule &rule);
// The same from the counts of the two samples.
Batch_Judgement Judge_Samples(const Batch_Sample &first, const Batch_Sample &second, const Acceptance_Rule &rule);

// 合格, 需复检, 不合格, or "—" for no verdict.
std::string Verdict_Word(Batch_Judgement::Verdict verdict);
// The verdict as the totals show it: the word, for a second sample with "再抽取 n 个构件".
std::string Verdict_Display(const Batch_Judgement &judgement);

// The one sentence of the report's conclusion, for example
// "依据 GB 50204-2015，共检测构件 12 个，合格 10 个，合格率 83.33%，判定为合格。"
std::string Conclusion_Sentence(const Batch_Judgement &judgement, const Acceptance_Rule &rule);

// Gives the component the rule's limits; a rule without limits leaves it as it is.
void Give_Rule_Limits(Depth_Element &element, const Acceptance_Rule &rule);
// The project is judged by rule from now on: it becomes the project's rule and its limits those
// of every component.
void Judge_By(Depth_Project &project, const Acceptance_Rule &rule);
