// Any file given to the project loader: every component it leaves holds 0 to 100 readings, and
// a project it reads completely saves and reads back unchanged.

#include "tests/fuzz/Fuzz_support.h"

#include "model/Depth_project.h"

#include <cstring>

namespace {

void Require_Readings_In_Range(const Depth_Project &project)
{
    for (const auto &element : project.Elements)
        fuzz::Require(element->Points_Num >= 0 && element->Points_Num <= Max_Points,
                      "a loaded component holds 0 to 100 readings");
}

// Entries past the reading count are left out of the comparison: with 3 readings only the first 3
// depths and flags count. The equal Points_Num test stands before both memcmp calls, so n, taken
// from a, is also b's count by the time the arrays are read.
bool Same_Component(const Depth_Element &a, const Depth_Element &b)
{
    const auto n = static_cast<std::size_t>(a.Points_Num);
    return a.Name == b.Name && a.Check_Date == b.Check_Date && a.Design_Depth == b.Design_Depth &&
           a.Positive_Limit == b.Positive_Limit && a.Negative_Limit == b.Negative_Limit &&
           a.Max_Depth == b.Max_Depth && a.Min_Depth == b.Min_Depth && a.Avg_Depth == b.Avg_Depth &&
           a.Pass_Points_Num == b.Pass_Points_Num && a.Points_Num == b.Points_Num &&
           std::memcmp(a.Depths, b.Depths, n * sizeof a.Depths[0]) == 0 &&
           std::memcmp(a.Pass_Flags, b.Pass_Flags, n * sizeof a.Pass_Flags[0]) == 0;
}

void Require_Same_Project(const Depth_Project &a, const Depth_Project &b)
{
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        fuzz::Require(a.Text(i) == b.Text(i), "a saved project reads back with the same texts");
    // Must come before the loop, which indexes b.Elements by a's count.
    fuzz::Require(a.Element_Count() == b.Element_Count(), "a saved project reads back with as many components");
    for (unsigned i = 0; i < a.Element_Count(); ++i)
        fuzz::Require(Same_Component(*a.Elements[i], *b.Elements[i]),
                      "a saved project reads back with the same components");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so one folder serves every input of the process and each run overwrites the files of
    // the last.
    static const fuzz::Scratch_Folder scratch("project_load");
    const std::string input = scratch.Write("input.prj", data, size);

    Depth_Project loaded;
    const bool complete = loaded.Load_From_File(input);
    // Checked before the early return, so the components left by a load that stopped partway are
    // covered too. It also bounds the count that Same_Component later turns into a memcmp length.
    Require_Readings_In_Range(loaded);
    if (!complete)
        return 0;

    const std::string saved = scratch.Path("saved.prj");
    fuzz::Require(loaded.Save_To_File(saved), "a project read completely can be saved");
    // A fresh project, so that nothing held by the first can hide a loss in the saved file.
    Depth_Project reloaded;
    fuzz::Require(reloaded.Load_From_File(saved), "a saved project reads back completely");
    Require_Same_Project(loaded, reloaded);
    return 0;
}
