// The feeding of the report engine from the project: what the handlers set, record by record,
// and how a run walks the project in both phases.
#include "report/Depth_report.h"
#include "model/Element_summary.h"
#include "model/S_trace.h"
#include "tests/report/Report_test_support.h"
#include "report/S_grid_report.h"

#include <QPrinter>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Wraps the handlers the report installed and writes down what they leave behind.
class Feeding_Test : public testing::Test {
protected:
    // The report's own handlers still do the work. They are called first, so that what is written
    // down is what they left behind.
    void SetUp() override
    {
        ASSERT_TRUE(Report.Load_Template(Default_Template_Path())) << Report.Template_Error().toStdString();
        S_Grid_Report &engine = Report.Depth_Grid_Report();
        // The capture copies the installed handler before the assignment replaces it. Calling the
        // engine's member from inside the wrapper would call the wrapper itself.
        engine.On_Fetch_Record = [this, inner = engine.On_Fetch_Record](S_Grid_Report &sender, bool &end) {
            inner(sender, end);
            // The ending call is recorded as well, so there is one entry more than there are
            // records.
            Fetches.push_back(end);
            if (end)
                return;
            std::vector<QString> values;
            // The values are read inside the event, while they belong to the record being fetched.
            for (int f = 0; f < sender.Template().Fields.size(); ++f)
                values.push_back(Report_Value_Text(sender.Value(f)));
            Fetched_Values.push_back(values);
        };
        // The component whose parameters each group's end set.
        engine.On_Group_End = [this, inner = engine.On_Group_End](S_Grid_Report &sender, int group) {
            // The inner handler sets the parameters of the group that ends, so the name is read
            // after it.
            inner(sender, group);
            Group_End_Names.push_back(sender.Parameter_By_Name(QStringLiteral("Comp_Name"))->Text());
        };
    }

    // Runs the report as the print command does, into a PDF printer, and returns the trace.
    std::string Print()
    {
        // The PDF output format makes this work on a machine without a printer.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Folder.File(QStringLiteral("printed.pdf")));
        // The recordings are emptied first, so they describe this run and not an earlier one. A
        // preview or a bare engine run does not pass here and adds to what is there.
        Fetches.clear();
        Fetched_Values.clear();
        Group_End_Names.clear();
        Set_Trace_Enabled(true);
        // The trace is written to the standard error stream. It is captured just around the print,
        // so seeks made by later checks add nothing to the returned text.
        testing::internal::CaptureStderr();
        const bool printed = Report.Print(printer);
        const std::string trace = testing::internal::GetCapturedStderr();
        Set_Trace_Enabled(false);
        // The result is checked after the capture has ended and the trace is off again. ASSERT
        // cannot be used here, since it needs a function that returns nothing.
        EXPECT_TRUE(printed);
        return trace;
    }

    const Report_Data &Data() { return Report.Depth_Grid_Report().Data(); }

    // The index is -1 for a name the template does not list.
    int Field_Index(const char *name)
    {
        return static_cast<int>(Report.Depth_Grid_Report().Template().Fields.indexOf(QLatin1String(name)));
    }

    // A record's value as the page shows it: asked for again, by its group and place in the group.
    const Report_Value &Value(int record, const char *name)
    {
        // Records are numbered through the whole report, while the engine wants a group and a
        // place in it. With groups of three and two records, record 3 is place 0 of group 1.
        S_Grid_Report &engine = Report.Depth_Grid_Report();
        const auto &groups = Data().Groups;
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const Report_Group &g) {
            return record >= g.First_Record && record < g.First_Record + g.Record_Count;
        });
        EXPECT_NE(group, groups.end()) << record;
        engine.Seek_Record(static_cast<int>(group - groups.begin()), record - group->First_Record);
        return engine.Value(Field_Index(name));
    }

    QString Field(int record, const char *name) { return Report_Value_Text(Value(record, name)); }
    // Asks for the type held, not the text: a number stored as text or in a wider type would print
    // alike but fail here.
    bool Field_Is_Integer(int record, const char *name) { return std::holds_alternative<int32_t>(Value(record, name)); }

    // The group is sought before the parameter is read, since the component parameters hold
    // whatever was asked for last. Group and summary share names such as Comp_Points_Num.
    QString Parameter(int group, const char *name)
    {
        Report.Depth_Grid_Report().Seek_Group(group);
        return Parameter_Value(name);
    }

    // A row of the component summary, as the summary band asks for it.
    QString Summary_Parameter(int row, const char *name)
    {
        Report.Depth_Grid_Report().Seek_Summary(row);
        return Parameter_Value(name);
    }

    QString Parameter_Value(const char *name)
    {
        const S_Grid_Report &engine = Report.Depth_Grid_Report();
        return engine.Parameter_Value(static_cast<int>(engine.Template().Parameters.indexOf(QLatin1String(name))));
    }

    // Goes through Seek_Record for each record, so it shows what painting gets; Fetched_Column
    // shows what was recorded during the run.
    std::vector<QString> Column(const char *name)
    {
        std::vector<QString> values;
        for (int r = 0; r < Data().Record_Count; ++r)
            values.push_back(Field(r, name));
        return values;
    }

    // The same column as the fetch handler gave it.
    std::vector<QString> Fetched_Column(const char *name)
    {
        std::vector<QString> values;
        for (const auto &record : Fetched_Values)
            values.push_back(record.at(Field_Index(name)));
        return values;
    }

    // The search goes on one character after each hit, so a text that overlaps itself would be
    // counted at each place.
    static int Occurrences(const std::string &text, const std::string &line)
    {
        int count = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    // Declared before the report, which is built from it: members are initialised in this order.
    Depth_Project Project;
    Depth_Report Report{Project};
    Scratch_Folder Folder;
    std::vector<bool> Fetches; // end of data, call by call
    // One entry for each record, with the values in the order of the template's fields.
    std::vector<std::vector<QString>> Fetched_Values;
    std::vector<QString> Group_End_Names;
};

using Texts = std::vector<QString>;

// The readings are numbered anew in each component. With the limits of +8 and -5, 104 passes at +4
// and 120 fails at +20.
TEST_F(Feeding_Test, ComponentsOfThreeAndTwoReadingsGiveFiveRecordsInTwoGroups)
{
    Fill_Project_Texts(Project);
    Add_Component(Project, "A", 100, {100, 104, 120}); // the third reading fails
    Add_Component(Project, "B", 50, {50, 51});
    const std::string trace = Print();

    EXPECT_EQ(Column("Point_Id"), (Texts{"1", "2", "3", "1", "2"}));
    EXPECT_EQ(Column("Depth"), (Texts{"100", "104", "120", "50", "51"}));
    EXPECT_EQ(Column("Depth_Pass"), (Texts{"合格", "合格", "不合格", "合格", "合格"}));
    EXPECT_TRUE(Field_Is_Integer(2, "Depth"));
    // Five empty texts: the field is there but nothing is put into it.
    EXPECT_EQ(Column("Depth_Relevant_Diff"), Texts(5));
    // The project texts on each component's first record only.
    EXPECT_EQ(Column("Project_Name"), (Texts{"工程T1", "", "", "工程T1", ""}));
    EXPECT_EQ(Column("Check_Basis"), (Texts{"工程T12", "", "", "工程T12", ""}));
    // Record 3 is the first record of the second component.
    EXPECT_EQ(Field(3, "Report_Date"), QStringLiteral("工程T4"));
    // Fetching gave the records what painting asks for again.
    for (const QString &name : Report.Depth_Grid_Report().Template().Fields)
        EXPECT_EQ(Fetched_Column(name.toLatin1().constData()), Column(name.toLatin1().constData())) << name.toStdString();

    // Five records and the call that ends the data.
    EXPECT_EQ(Fetches, (std::vector<bool>{false, false, false, false, false, true}));

    ASSERT_EQ(Data().Groups.size(), 2u);
    EXPECT_EQ(Data().Groups[0].First_Record, 0);
    EXPECT_EQ(Data().Groups[0].Record_Count, 3);
    EXPECT_EQ(Data().Groups[1].First_Record, 3);
    EXPECT_EQ(Data().Groups[1].Record_Count, 2);
    EXPECT_EQ(Group_End_Names, (Texts{"A", "B"}));
    EXPECT_EQ(Parameter(0, "Comp_Name"), QStringLiteral("A"));
    EXPECT_EQ(Parameter(1, "Comp_Name"), QStringLiteral("B"));

    // There is one such line in the whole print, and the next check pins down its text. The group
    // lines likewise come once for each of the two groups.
    EXPECT_EQ(Occurrences(trace, "gid = "), 1);
    EXPECT_EQ(Occurrences(trace, "gid = 0, id = 4\n"), 1);
    EXPECT_EQ(Occurrences(trace, "g_title = 0\n"), 1);
    EXPECT_EQ(Occurrences(trace, "g_title = 1\n"), 1);
}

// The smallest case: the first record is also the last of its component and of the project, and
// its group is still ended.
TEST_F(Feeding_Test, SingleReadingGivesOneRecordWithTheProjectTexts)
{
    Fill_Project_Texts(Project);
    Add_Component(Project, "A", 10, {12});
    Print();
    ASSERT_EQ(Data().Record_Count, 1);
    EXPECT_EQ(Field(0, "Point_Id"), QStringLiteral("1"));
    EXPECT_EQ(Field(0, "Agent"), QStringLiteral("工程T3"));
    EXPECT_EQ(Fetches.size(), 2u);
    ASSERT_EQ(Data().Groups.size(), 1u);
    EXPECT_EQ(Group_End_Names, (Texts{"A"}));
}

// Print expects success, so a project without components is printable and just has no record and
// no group.
TEST_F(Feeding_Test, EmptyProjectEndsAtTheFirstCall)
{
    Print();
    EXPECT_EQ(Fetches, std::vector<bool>{true});
    EXPECT_EQ(Data().Record_Count, 0);
    EXPECT_TRUE(Data().Groups.empty());
    EXPECT_TRUE(Group_End_Names.empty());
}

// 108 - 100 is 8 and 94 - 100 is -6. The field carries no plus sign, unlike the limits, and holds
// an integer.
TEST_F(Feeding_Test, DeviationIsReadingMinusDesignThickness)
{
    Add_Component(Project, "A", 100, {108, 94});
    Print();
    EXPECT_EQ(Column("Depth_Diff"), (Texts{"8", "-6"}));
    EXPECT_TRUE(Field_Is_Integer(1, "Depth_Diff"));
}

TEST_F(Feeding_Test, DeviationBeyondThirtyTwoBitsIsNotWrappedAround)
{
    // Readings at both ends of the 32-bit range, less a design value of 10: the first difference
    // still fits, the second does not. The lowest value is written as a subtraction because
    // 2147483648 alone is no 32-bit literal.
    Add_Component(Project, "A", 10, {2147483647, -2147483647 - 1});
    Print();
    EXPECT_EQ(Column("Depth_Diff"), (Texts{"2147483637", "-2147483658"}));
}

TEST_F(Feeding_Test, GroupParametersAreTheTextsOfTheirOwnComponent)
{
    // The name is stored as GBK bytes, and the parameter is expected to give the decoded text.
    Depth_Element &first = Add_Component(Project, "\xB0\xE5\xD2\xBB", 100, {100, 101, 102, 90, 130}); // 板一
    Add_Component(Project, "B", 100, {100, 120, 96});
    Add_Component(Project, "C", 100, {100});
    // Set through the reference after two more components were added, so this relies on an element
    // keeping its place when others are added.
    first.Check_Date = "2026/11/30";
    Print();
    ASSERT_EQ(Data().Groups.size(), 3u);
    // The five readings add up to 523, which gives the mean 104.6. Within 95 to 108 lie 100, 101
    // and 102, so 3 of 5 pass.
    const std::pair<const char *, const char *> expected[] = {
        {"Comp_Name", "板一"},         {"Comp_Check_Date", "2026/11/30"}, {"Comp_Design_Depth", "100"},
        {"Comp_Positive_Limit", "+8"}, {"Comp_Negative_Limit", "-5"},    {"Comp_Max_Depth", "130"},
        {"Comp_Min_Depth", "90"},     {"Comp_Points_Num", "5"},          {"Comp_Avg_Depth", "104.6"},
        {"Comp_Pass_Points_Num", "3"}, {"Comp_Pass_Percent", "60.00%"}};
    for (const auto &[name, value] : expected)
        EXPECT_EQ(Parameter(0, name), QString::fromUtf8(value)) << name;
    // 120 is beyond the upper limit, so two of three readings pass.
    EXPECT_EQ(Parameter(1, "Comp_Pass_Percent"), QStringLiteral("66.67%"));
    EXPECT_EQ(Parameter(2, "Comp_Pass_Percent"), QStringLiteral("100.00%"));
    EXPECT_EQ(Parameter(2, "Comp_Name"), QStringLiteral("C"));
}

// A caller can set a component's stored reading count or pass count apart from its readings. Its
// group's parameters count as its summary row and the component panel do: the readings it really
// holds, and the passes counted for them.
TEST_F(Feeding_Test, StoredCountsApartFromTheReadingsAreCountedAlikeInGroupSummaryAndPanel)
{
    struct Case {
        const char *Name;
        int32_t Stored_Points; // the stored reading count, 0: as many as readings
        int32_t Stored_Passes; // the stored pass count, -1: as computed
        const char *Points, *Passes, *Percent;
    };
    // A stored count of 150 or 101 comes down to the 100 readings held. A stored pass count below
    // the passing readings is taken as it is: 1 of 3 gives 33.33% although two pass, and 40 of 100
    // gives 40.00%.
    const Case cases[] = {
        {"count above the most readings", 150, -1, "100", "99", "99.00%"},
        {"pass count below the passing readings", 0, 1, "3", "1", "33.33%"},
        {"both", 101, 40, "100", "40", "40.00%"},
        {"as computed", 0, -1, "3", "2", "66.67%"},
    };
    for (const Case &c : cases) {
        Depth_Element &element = Add_Component(Project, c.Name, 100, {100, 120, 96}); // 120 fails
        // The statistics are computed while the count still matches the readings, and the larger
        // count is put in afterwards. So the pass count is right, 99, and just the reading count
        // is off.
        if (c.Stored_Points > 3) {
            for (int i = 3; i < Max_Points; ++i)
                element.Depths[i] = 100;
            element.Points_Num = Max_Points;
            element.Compute_Statistics();
            element.Points_Num = c.Stored_Points;
        }
        // 0 would be a stored count too; -1 keeps the computed one.
        if (c.Stored_Passes >= 0)
            element.Pass_Points_Num = c.Stored_Passes;
    }
    Print();
    // None of these components is empty, so g can serve below as the index of the group, of the
    // component and of the summary row.
    ASSERT_EQ(Data().Groups.size(), std::size(cases));
    for (int g = 0; g < static_cast<int>(std::size(cases)); ++g) {
        const Case &c = cases[g];
        SCOPED_TRACE(c.Name);
        const Depth_Element &element = *Project.Get_Element(g);
        // What the component panel shows.
        const int32_t panel_passes = Counted_Passes(element);
        // The expected texts are first held against what the panel computes, then against group
        // and summary, so the three cannot drift apart unnoticed.
        EXPECT_EQ(QString::number(element.Reading_Count()), QLatin1String(c.Points));
        EXPECT_EQ(QString::number(panel_passes), QLatin1String(c.Passes));
        EXPECT_EQ(QString::fromStdString(Pass_Rate_Text(panel_passes, element.Reading_Count())), QLatin1String(c.Percent));
        // The records follow the readings held, so a stored count of 150 gives 100 of them.
        EXPECT_EQ(Data().Groups[g].Record_Count, element.Reading_Count());
        const std::pair<const char *, const char *> counts[] = {
            {"Comp_Points_Num", c.Points}, {"Comp_Pass_Points_Num", c.Passes}, {"Comp_Pass_Percent", c.Percent}};
        for (const auto &[name, value] : counts) {
            EXPECT_EQ(Parameter(g, name), QLatin1String(value)) << name;
            EXPECT_EQ(Summary_Parameter(g, name), QLatin1String(value)) << name;
        }
    }
}

// The sign belongs to the value and not to the kind of limit: a positive limit of -1 keeps its
// minus, a negative limit of 2 gets a plus, and 0 has no sign.
TEST_F(Feeding_Test, EachLimitCarriesItsOwnSign)
{
    const struct {
        int32_t Positive, Negative;
        const char *Positive_Text, *Negative_Text;
    } cases[] = {{8, -5, "+8", "-5"}, {-1, -5, "-1", "-5"}, {0, 0, "0", "0"}, {3, 2, "+3", "+2"}};
    // The components share one name and still get a group each; names do not decide where a group
    // ends.
    for (const auto &limits : cases)
        Add_Component(Project, "L", 100, {100}, limits.Positive, limits.Negative);
    Print();
    ASSERT_EQ(Data().Groups.size(), std::size(cases));
    for (int group = 0; group < int(std::size(cases)); ++group) {
        SCOPED_TRACE(group);
        EXPECT_EQ(Parameter(group, "Comp_Positive_Limit"), QLatin1String(cases[group].Positive_Text));
        EXPECT_EQ(Parameter(group, "Comp_Negative_Limit"), QLatin1String(cases[group].Negative_Text));
    }
}

// Each run walks the project with counters of its own, so one run starts where the one before
// it started, whatever that one was.
TEST_F(Feeding_Test, PrintingTwiceOrPreviewingThenPrintingGivesTheSameRecords)
{
    Fill_Project_Texts(Project);
    Add_Component(Project, "A", 100, {100, 104, 120});
    Add_Component(Project, "B", 50, {50, 51});
    Print();
    // A copy, because the next Print empties the recording.
    const std::vector<std::vector<QString>> first = Fetched_Values;
    const QString first_parameter = Parameter(1, "Comp_Pass_Percent");
    Print();
    EXPECT_EQ(Fetched_Values, first);

    // Emptied by hand, since preparing a preview does not go through Print.
    Fetched_Values.clear();
    ASSERT_TRUE(Report.Prepare_Preview());
    EXPECT_EQ(Fetched_Values, first);
    Print();
    EXPECT_EQ(Fetched_Values, first);
    EXPECT_EQ(Column("Depth"), (Texts{"100", "104", "120", "50", "51"}));
    EXPECT_EQ(Parameter(1, "Comp_Pass_Percent"), first_parameter);
    // The preview added its own names, but the last Print cleared them, so these come from one
    // run.
    EXPECT_EQ(Group_End_Names, (Texts{"A", "B"}));
}

// The engine run on its own, not by printing, previewing or exporting, has no run of the report
// to feed it: it gets no record.
TEST_F(Feeding_Test, TheEngineRunOutsideAReportRunGetsNoRecords)
{
    Add_Component(Project, "A", 100, {100, 104});
    // The run itself succeeds; the report's handler ends the data at the first call.
    ASSERT_TRUE(Report.Depth_Grid_Report().Run());
    EXPECT_EQ(Fetches, std::vector<bool>{true});
    EXPECT_EQ(Data().Record_Count, 0);
    EXPECT_TRUE(Group_End_Names.empty());
}

// A component without readings gives no record and no group; the ones after it still come.
struct Empty_Component_Case {
    const char *Name;
    // Readings for each component in turn, at most four components, as there are four names.
    std::vector<int> Counts;
    // The components expected to have a group, in order.
    std::vector<QString> Groups;
    // The reading numbers of all records, one group after the other.
    std::vector<QString> Point_Ids;
};

void PrintTo(const Empty_Component_Case &c, std::ostream *out)
{
    *out << c.Name;
}

class Empty_Component_Test : public Feeding_Test, public testing::WithParamInterface<Empty_Component_Case> {};

TEST_P(Empty_Component_Test, IsSkippedInBothPhases)
{
    const Empty_Component_Case &c = GetParam();
    const char *names[] = {"A", "B", "C", "D"};
    for (std::size_t i = 0; i < c.Counts.size(); ++i) {
        // The readings 10, 11 and so on are written straight into the element, so the statistics
        // have to be computed again after the last one.
        Depth_Element &element = Add_Component(Project, names[i], 10, {});
        for (int r = 0; r < c.Counts[i]; ++r)
            element.Depths[element.Points_Num++] = 10 + r;
        element.Compute_Statistics();
    }
    Print();
    EXPECT_EQ(Column("Point_Id"), c.Point_Ids);
    // Groups are numbered without the skipped components: with counts 2, 0, 3 group 1 is C, the
    // third component. Reading the names through Seek_Group checks that this mapping holds when
    // the page is painted.
    std::vector<QString> groups;
    for (int g = 0; g < static_cast<int>(Data().Groups.size()); ++g)
        groups.push_back(Parameter(g, "Comp_Name"));
    EXPECT_EQ(groups, c.Groups);
    // The number shown must be that of the group's own component; an index shifted by a skipped
    // one would show here.
    for (int g = 0; g < static_cast<int>(Data().Groups.size()); ++g)
        EXPECT_EQ(Parameter(g, "Comp_Points_Num"), QString::number(Data().Groups[g].Record_Count)) << g;
}

// The empty component stands between others, first, last, twice in a row and alone. With 2, 0, 0,
// 1 the groups are A and D and the numbers run 1, 2 and again 1.
INSTANTIATE_TEST_SUITE_P(
    Projects, Empty_Component_Test,
    testing::Values(Empty_Component_Case{"Between", {2, 0, 3}, {"A", "C"}, {"1", "2", "1", "2", "3"}},
                    Empty_Component_Case{"First", {0, 2, 1}, {"B", "C"}, {"1", "2", "1"}},
                    Empty_Component_Case{"Last", {1, 2, 0}, {"A", "B"}, {"1", "1", "2"}},
                    Empty_Component_Case{"TwoInARowBeforeASingle", {2, 0, 0, 1}, {"A", "D"}, {"1", "2", "1"}},
                    Empty_Component_Case{"Only", {0}, {}, {}}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
