// The report engine on its own: the order of its events, what belongs to which record and
// group, and how the collected records are broken into pages.
#include "tests/report/Report_test_support.h"
#include "report/S_grid_report.h"
#include "report/S_report_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The order of the lists gives the indexes the tests use: Number is field 0, Label field 1, Title
// parameter 0. The sections end with the detail band, so a test adds bands by appending text and
// adds a version line by putting it in front.
const QByteArray Engine_Template = "[page]\n"
                                   "size = 100 x 60\n"
                                   "margins = 0 0 0 0\n"
                                   "[fields]\n"
                                   "Number\n"
                                   "Label\n"
                                   "[parameters]\n"
                                   "Title\n"
                                   "[detail]\n"
                                   "height = 10\n"
                                   "text = 0 0 50 10 | | {Number} {Label}\n";

// Hands the engine Count records numbered 1..Count and breaks the group before the records
// listed in Breaks; logs every event.
class Engine_Test : public testing::Test {
protected:
    void SetUp() override { Load(Engine_Template); }

    // A failed ASSERT leaves this helper and not the test that called it; in SetUp it also keeps
    // the test body from running. Number is looked up again after each load, so Feed's handler
    // writes to the template now in use.
    void Load(const QByteArray &text)
    {
        const QString path = Folder.Write(QStringLiteral("engine.grf"), text);
        ASSERT_TRUE(Report.Load_From_File(path)) << Report.Last_Error().toStdString();
        Number = Report.Field_By_Name(QStringLiteral("Number"));
        ASSERT_NE(Number, nullptr);
    }

    // The handlers run later, inside Run, so count and breaks are captured by value. The counters
    // are members and go on from where they stand.
    void Feed(int count, std::vector<int> breaks)
    {
        // The end is reported by a call of its own: count 3 takes four calls, F0, F1, F2 and
        // F-end, and count 0 ends at the first. The log shows the number before the increment, so
        // the call logged as F0 sets Number to 1.
        Report.On_Fetch_Record = [this, count](S_Grid_Report &, bool &end) {
            end = Fetched == count;
            Log.push_back(end ? std::string("F-end") : std::string(1, 'F').append(std::to_string(Fetched)));
            if (!end)
                Number->Set_Integer(++Fetched);
        };
        Report.On_Process_Record = [this, breaks](S_Grid_Report &sender) {
            Log.push_back(std::string(1, 'P').append(std::to_string(Processed)));
            // A break is asked for once per matching entry, so {0, 1, 1} asks twice at record 1.
            // The answer is logged after the call returns, which puts the group events raised
            // inside the call before it.
            for (int at : breaks)
                if (at == Processed)
                    Log.push_back(sender.Group_Break(1) ? "break" : "no break");
            // The increment belongs to this entry: both lines of a record carry the same number
            // and the next record gets the following one.
            Log.push_back(std::string(1, 'P').append(std::to_string(Processed++)).append("-done"));
        };
        Report.On_Group_Begin = [this](S_Grid_Report &, int group) { Log.push_back(std::string(1, 'B').append(std::to_string(group))); };
        Report.On_Group_End = [this](S_Grid_Report &, int group) { Log.push_back(std::string(1, 'E').append(std::to_string(group))); };
        // Title takes the group's number, so a test can read whose parameters are in force, while
        // the log shows how often they were asked for.
        Report.On_Seek_Group = [this](S_Grid_Report &sender, int group) {
            Log.push_back(std::string(1, 'G').append(std::to_string(group)));
            sender.Parameter_By_Name(QStringLiteral("Title"))->Set_Text(QStringLiteral("group %1").arg(group));
        };
    }

    // One letter per band, one text per page: Report header, group Header, Column header,
    // Detail, group Footer, End of the report, the group's Name above a footer that begins a page.
    std::vector<std::string> Page_Bands()
    {
        std::vector<std::string> pages;
        const Report_Layout layout(Report.Template(), Report.Data());
        for (int p = 0; p < layout.Count(); ++p) {
            std::string bands;
            // The letter is picked by the numeric value of the band's kind, so the string has to
            // follow the order of the enumerators. Reordering or inserting a kind means changing
            // the string with it. S, s and T stand for the summary's header, row and footer.
            for (const Placed_Band &band : layout.Page(p).Bands)
                bands += "RPHCDFEpSsTN"[static_cast<int>(band.Kind)];
            pages.push_back(bands);
        }
        return pages;
    }

    Scratch_Folder Folder;
    S_Grid_Report Report;
    S_Report_Field *Number = nullptr;
    // Run does not reset these two counters. A test that runs twice with the same handlers sets
    // both to 0 in between.
    int Fetched = 0;
    int Processed = 0;
    std::vector<std::string> Log;
};

using Log_Lines = std::vector<std::string>;

// Fetching is finished before the first group begins. At record 2 the break ends group 0 and
// begins group 1 before it returns, so the record being processed is the first of the new group.
TEST_F(Engine_Test, FetchesToTheEndThenProcessesWithGroupEventsInsideTheBreak)
{
    Feed(3, {2});
    ASSERT_TRUE(Report.Run());
    EXPECT_EQ(Log, (Log_Lines{"F0", "F1", "F2", "F-end", "B0", "P0", "P0-done", "P1", "P1-done", "P2", "E0", "B1",
                              "break", "P2-done", "E1"}));
    // Records 0 and 1 fall into group 0, which leaves group 1 starting at 2 with one record.
    ASSERT_EQ(Report.Data().Groups.size(), 2u);
    EXPECT_EQ(Report.Data().Groups[0].Record_Count, 2);
    EXPECT_EQ(Report.Data().Groups[1].First_Record, 2);
    EXPECT_EQ(Report.Data().Groups[1].Record_Count, 1);
    // A group's parameters are asked for when it is drawn, and only when another group was drawn last.
    Log.clear();
    Report.Seek_Group(1);
    EXPECT_EQ(Report.Parameter_Value(0), QStringLiteral("group 1"));
    Report.Seek_Group(1);
    Report.Seek_Group(0);
    EXPECT_EQ(Report.Parameter_Value(0), QStringLiteral("group 0"));
    EXPECT_EQ(Log, (Log_Lines{"G1", "G0"}));
}

// Label is read at the start of each fetch, before anything is set, and Number at the end; the
// process handler tries to set a value when that is not allowed.
TEST_F(Engine_Test, ValuesBelongToTheRecordBeingFetchedOrSought)
{
    S_Report_Field *label = Report.Field_By_Name(QStringLiteral("Label"));
    std::vector<QString> fetched;
    Report.On_Fetch_Record = [&](S_Grid_Report &sender, bool &end) {
        // Nothing is left over from the record before.
        fetched.push_back(Report_Value_Text(sender.Value(1)));
        end = Fetched == 2;
        if (end)
            return;
        Number->Set_Integer(7);
        Number->Set_Integer(++Fetched); // the last value set counts
        label->Set_Text(QStringLiteral("二"));
        fetched.push_back(Report_Value_Text(sender.Value(0)));
    };
    Report.On_Process_Record = [&](S_Grid_Report &sender) {
        // Processing is neither fetching nor seeking, so this text is dropped and the value read
        // next is still empty.
        label->Set_Text(QStringLiteral("late"));
        fetched.push_back(Report_Value_Text(sender.Value(1)));
    };
    ASSERT_TRUE(Report.Run());
    // Three fetch calls give "", "1", then "", "2", then "" from the call that ends the data. The
    // two processed records add the last two empty texts.
    EXPECT_EQ(fetched, (std::vector<QString>{"", "1", "", "2", "", "", ""}));
    EXPECT_EQ(Report.Data().Record_Count, 2);

    int seeks = 0;
    // A value is set for record 1 and none for record 0, so a leftover from record 1 would show
    // when record 0 is sought.
    Report.On_Seek_Record = [&](S_Grid_Report &, int group, int record) {
        ++seeks;
        if (record == 1)
            Number->Set_Integer(group * 100 + record);
    };
    // The run made no break, so there is no group 3: both numbers reach the handler as given, and
    // 3 * 100 + 1 makes 301.
    Report.Seek_Record(3, 1);
    EXPECT_EQ(Report_Value_Text(Report.Value(0)), QStringLiteral("301"));
    Report.Seek_Record(3, 1); // the same record is not asked for twice in a row
    Report.Seek_Record(3, 0); // values of the record before are gone
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Report.Value(0)));
    EXPECT_EQ(seeks, 2);
    Number->Set_Integer(5); // outside fetching and seeking
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Report.Value(0)));
}

// At record 0 the current group holds nothing yet, so the break is refused. At record 1 the first
// request closes group 0, and the second finds group 1 just begun and is refused too.
TEST_F(Engine_Test, BreaksThatWouldLeaveAnEmptyGroupAreRefused)
{
    Feed(3, {0, 1, 1});
    ASSERT_TRUE(Report.Run());
    EXPECT_EQ(Log, (Log_Lines{"F0", "F1", "F2", "F-end", "B0", "P0", "no break", "P0-done", "P1", "E0", "B1",
                              "break", "no break", "P1-done", "P2", "P2-done", "E1"}));
    EXPECT_EQ(Report.Data().Groups.size(), 2u);
}

// Three wrong moments or levels are tried: before a run, level 2 while a record is processed, and
// level 1 from the end of a group. The two records therefore stay in one group.
TEST_F(Engine_Test, BreakOutsideProcessingOrOfAnotherLevelDoesNothing)
{
    EXPECT_FALSE(Report.Group_Break(1));
    Feed(2, {});
    Report.On_Process_Record = [](S_Grid_Report &sender) { EXPECT_FALSE(sender.Group_Break(2)); };
    Report.On_Group_End = [](S_Grid_Report &sender, int) { EXPECT_FALSE(sender.Group_Break(1)); };
    ASSERT_TRUE(Report.Run());
    EXPECT_EQ(Report.Data().Groups.size(), 1u);
}

// The run succeeds although its first fetch ends the data; no group is begun just to be ended.
TEST_F(Engine_Test, NoRecordsNoGroups)
{
    Feed(0, {});
    ASSERT_TRUE(Report.Run());
    EXPECT_EQ(Log, (Log_Lines{"F-end"}));
    EXPECT_TRUE(Report.Data().Groups.empty());
}

// Fields and parameters are looked up apart from each other, and the case of the letters counts.
TEST_F(Engine_Test, UnknownNamesGiveNoHandle)
{
    EXPECT_EQ(Report.Field_By_Name(QStringLiteral("Title")), nullptr);
    EXPECT_EQ(Report.Field_By_Name(QStringLiteral("number")), nullptr);
    EXPECT_EQ(Report.Parameter_By_Name(QStringLiteral("Number")), nullptr);
    EXPECT_NE(Report.Parameter_By_Name(QStringLiteral("Title")), nullptr);
}

// nested starts as true, so finding it false shows both that the handler ran and that the inner
// run was refused. The outer run still finishes with its record.
TEST_F(Engine_Test, ARunFromInsideAnEventIsRefused)
{
    Feed(1, {});
    bool nested = true;
    Report.On_Process_Record = [&](S_Grid_Report &sender) { nested = sender.Run(); };
    ASSERT_TRUE(Report.Run());
    EXPECT_FALSE(nested);
    EXPECT_EQ(Report.Data().Record_Count, 1);
}

// SetUp has already loaded a good template, so this also shows that a failing load drops the one
// before it.
TEST_F(Engine_Test, FailedLoadLeavesNoTemplate)
{
    EXPECT_FALSE(Report.Load_From_File(Folder.File(QStringLiteral("missing.grf"))));
    EXPECT_FALSE(Report.Loaded());
    EXPECT_EQ(Report.Field_By_Name(QStringLiteral("Number")), nullptr);
    EXPECT_FALSE(Report.Run());
    EXPECT_FALSE(Report.Last_Error().isEmpty());
}

// Pages of 60 mm without margins hold six detail rows of 10 mm, less what the other bands take.
struct Paging_Case {
    const char *Name;
    // Sections appended to the engine template, which itself has nothing but the detail band.
    QByteArray Bands;
    int Records;
    // Record numbers from 0, as Feed takes them.
    std::vector<int> Breaks;
    // One string of Page_Bands letters for each expected page.
    std::vector<std::string> Pages;
    QByteArray Version = ""; // before the template, for bands of a later version
};

// GoogleTest finds this by the type's namespace and prints the case's name in messages in place of
// its raw bytes.
void PrintTo(const Paging_Case &c, std::ostream *out)
{
    *out << c.Name;
}

class Paging_Test : public Engine_Test, public testing::WithParamInterface<Paging_Case> {};

TEST_P(Paging_Test, BandsGoOnPagesByTheirHeights)
{
    // This replaces the template SetUp loaded. The version line has to come first in the text.
    Load(GetParam().Version + Engine_Template + GetParam().Bands);
    Feed(GetParam().Records, GetParam().Breaks);
    ASSERT_TRUE(Report.Run());
    EXPECT_EQ(Page_Bands(), GetParam().Pages);
}

// The heights explain the strings. A column header leaves 50 mm, so 11 records split 5, 5, 1. A
// group header of 20 would fit in the 20 mm left after HDD, but not with a row of its group, so
// both move on. Five rows leave 10 mm, too little for a footer of 20; four rows and that footer
// fill 60 exactly. Page headers and footers take room but are not among a page's bands, so they
// have no letter.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Paging_Test,
    testing::Values(
        Paging_Case{"DetailOnly", "", 13, {}, {"DDDDDD", "DDDDDD", "D"}},
        Paging_Case{"ExactlyFull", "", 12, {}, {"DDDDDD", "DDDDDD"}},
        Paging_Case{"PageHeaderAndFooter", "[page_header]\nheight=10\n[page_footer]\nheight=10\n", 9, {},
                    {"DDDD", "DDDD", "D"}},
        Paging_Case{"ColumnHeaderOnEveryPageOfTheGroup", "[column_header]\nheight=10\n", 11, {},
                    {"CDDDDD", "CDDDDD", "CD"}},
        Paging_Case{"GroupHeaderKeptWithItsFirstRow", "[group_header]\nheight=20\n", 5, {2}, {"HDD", "HDDD"}},
        Paging_Case{"GroupFooterMovesOn", "[group_footer]\nheight=20\n", 5, {}, {"DDDDD", "F"}},
        Paging_Case{"GroupFooterMovesOnBelowItsName", "[group_continued]\nheight=10\n[group_footer]\nheight=20\n", 5,
                    {}, {"DDDDD", "NF"}, "version = 2\n"},
        Paging_Case{"GroupNamedOnlyAboveAFooterBeginningAPage",
                    "[group_continued]\nheight=10\n[column_header]\nheight=10\n[group_footer]\nheight=10\n", 10, {},
                    {"CDDDDD", "CDDDDD", "NF"}, "version = 2\n"},
        Paging_Case{"GroupFooterThatFitsIsNotNamed", "[group_continued]\nheight=10\n[group_footer]\nheight=20\n", 4,
                    {}, {"DDDDF"}, "version = 2\n"},
        Paging_Case{"ReportHeaderAndFooter", "[report_header]\nheight=30\n[report_footer]\nheight=10\n", 6, {},
                    {"RDDD", "DDDE"}},
        Paging_Case{"NoRecords", "[report_header]\nheight=30\n", 0, {}, {"R"}}),
    [](const auto &info) { return std::string(info.param.Name); });

// All bands are 10 mm high, six to a page. Report header, summary header and four of the seven
// rows fill page one; the repeated header, three rows, the footer and one record fill page two.
TEST_F(Engine_Test, SummaryComesBeforeTheGroupsAndRepeatsItsHeader)
{
    Load("version = 2\n" + Engine_Template +
         "[summary_header]\nheight=10\n[summary]\nheight=10\n[summary_footer]\nheight=10\n[report_header]\nheight=10\n");
    // The number of rows is set before the run, which carries it into the collected data.
    Report.Set_Summary_Rows(7);
    Feed(2, {});
    ASSERT_TRUE(Report.Run());
    EXPECT_EQ(Report.Data().Summary_Rows, 7);
    EXPECT_EQ(Page_Bands(), (std::vector<std::string>{"RSssss", "SsssTD", "D"}));

    // Without rows the header is kept with the footer.
    Report.Set_Summary_Rows(0);
    // With Fetched still at 2 the first fetch would end the data and the second run would have no
    // detail rows.
    Fetched = Processed = 0;
    ASSERT_TRUE(Report.Run());
    EXPECT_EQ(Page_Bands(), (std::vector<std::string>{"RSTDD"}));
}

// Group 0 has records 0 to 2 and group 1 the other five. Page one takes header, three rows, header
// and one row, so both groups are on it and the first counts; the last four rows go to page two.
TEST_F(Engine_Test, PageBandsShowTheirPagesFirstGroup)
{
    Load(Engine_Template + "[group_header]\nheight=10\n");
    Feed(8, {3});
    ASSERT_TRUE(Report.Run());
    const Report_Layout pages(Report.Template(), Report.Data());
    ASSERT_EQ(pages.Count(), 2);
    EXPECT_EQ(pages.Page(0).Group, 0);
    EXPECT_EQ(pages.Page(1).Group, 1);
    EXPECT_EQ(pages.Page(1).Bands.front().Kind, Report_Band_Kind::Detail); // group 1 goes on without a header
}

} // namespace
