// The session driven directly, as the window drives it: every edit, its undo step, the kept
// totals, the saved state and the recovery copy, with no widgets and no windowing system.
#include "session/Project_session.h"

#include "model/Batch_judgement.h"
#include "tests/model/Model_test_support.h"
#include "tests/session/Core_test_environment.h"

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs a session through edits on small projects and compares what results by saved bytes, by
// freshly counted totals and by recorded signals. One table lists edits that must succeed and
// another lists edits that must be refused, and each table feeds a single test body. The remaining
// tests cover what needs a sequence: typing bursts, replacing, saving and recovering a project.
// Equality means equal saved bytes, so an undo passes only if the project would be written exactly
// as before. The recovery tests shorten the delay, make an edit, then wait for the copy's signal
// before looking at the file.
std::vector<int32_t> Readings_Of(const Depth_Element &element)
{
    return {element.Depths, element.Depths + element.Reading_Count()};
}

// Every test starts from the same two components. A allows 98 to 103, so 100 passes while 104 and
// 97 fail; B has a single reading, which passes. The indexes and figures in the tables below
// depend on these values, so changing them here changes what the cases mean.
class Project_Session_Test : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts without recovery copies.
        Home = model_test::Fresh_Folder("home");
        // The variable belongs to the whole process, so each test sets it again to its own folder.
        // Session is a member and therefore already constructed here, but it receives its project
        // only after the variable is set.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Home + "/data"));
        Depth_Project project;
        project.Project_Name = "P";
        Add(project, "A", 100, 3, -2, {100, 104, 97});
        Add(project, "B", 50, 1, -1, {50});
        // Taking a project leaves no undo step and no modified state, which the tests rely on when
        // they expect exactly one step after an edit or none after a refusal.
        Session.Take_Project(std::move(project));
    }

    // Adds a component to any project, not only the session's, so tests can also build a
    // replacement or a project to append. The readings come in first and the statistics after,
    // since the figures are derived from readings, design and limits.
    static void Add(Depth_Project &project, const char *name, int32_t design, int32_t positive, int32_t negative,
                    const std::vector<int32_t> &readings)
    {
        Depth_Element &element = *project.Add_Element();
        element.Name = name;
        model_test::Set_Readings(element, design, positive, negative, readings);
        element.Compute_Statistics();
    }

    // The kept totals are those of the whole project counted afresh.
    void Expect_Totals_Kept() const { EXPECT_EQ(Session.Totals(), Sum_Totals(Session.Project())); }

    QString Path(const std::string &leaf) const { return QString::fromStdString(Home + "/" + leaf); }

    // The bytes of project as a file saved now.
    std::string Bytes_Of(const Depth_Project &project)
    {
        // A new number for each call gives each comparison its own file, so no result can be read
        // from an earlier save.
        const std::string path = Home + "/compare-" + std::to_string(++Compared) + ".prj";
        // A failed save is reported here, but the function still goes on to read, because an
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(project.Save_To_File(path));
        return model_test::Read_File(path);
    }

    std::string Home;
    int Compared = 0;
    Project_Session Session;
};

// ---- Every edit: what it changes, its one undo step, and undo and redo of it ----

struct Edit_Case {
    // Shown by PrintTo when a case fails, so it should tell the rows apart.
    const char *Name;
    // Must return true for the test to go on. Rows calling a session method without a result to
    // pass on return true themselves.
    std::function<bool(Project_Session &)> Edit;
    // The undo text expected for the step, in UTF-8.
    const char *Step;
    // Which signal tells the window: "component", "record" (no figures) or "list".
    const char *Told;
    // Runs twice, after the edit and again after the redo, so it may look only at the project and
    // must not depend on how that state was reached.
    std::function<void(const Depth_Project &)> Check;
};

// GoogleTest finds this overload through the argument's type and uses it to print the parameter.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const Edit_Case &c, std::ostream *out)
{
    *out << c.Name;
}

// Gives the component at index 0, whichever it is: once the first component has been removed, this
// is the one named B.
const Depth_Element &A(const Depth_Project &project)
{
    return *project.Get_Element(0);
}

// Rows use index 0 for the component with three readings and index 1 for the one with a single
// reading. Each row must change the saved bytes, leave exactly one step and match one of the
// signal names, or a word that matches none when no signal of the three is expected.
const Edit_Case Edit_Cases[] = {
    {"set reading", [](Project_Session &s) { return s.Set_Reading(0, 1, 106); }, "修改厚度值", "component",
     [](const Depth_Project &p) {
         EXPECT_EQ(Readings_Of(A(p)), (std::vector<int32_t>{100, 106, 97}));
         EXPECT_EQ(A(p).Max_Depth, 106); // computed again
         // 106 is 6 above the design of 100, over the limit of 3.
         EXPECT_FALSE(A(p).Pass_Flags[1]);
     }},
    {"insert reading inside", [](Project_Session &s) { return s.Insert_Reading(0, 1, 101); }, "添加数据", "component",
     [](const Depth_Project &p) {
         EXPECT_EQ(Readings_Of(A(p)), (std::vector<int32_t>{100, 101, 104, 97}));
     }},
    {"insert reading at the end", [](Project_Session &s) { return s.Insert_Reading(0, 3, 90); }, "添加数据", "component",
     [](const Depth_Project &p) {
         // Index 3 equals the number of readings, so the insert appends. It is the highest index
         // an insert accepts here.
         EXPECT_EQ(Readings_Of(A(p)), (std::vector<int32_t>{100, 104, 97, 90}));
         EXPECT_EQ(A(p).Min_Depth, 90);
     }},
    {"remove reading", [](Project_Session &s) { return s.Remove_Reading(0, 0); }, "移除数据", "component",
     [](const Depth_Project &p) {
         EXPECT_EQ(Readings_Of(A(p)), (std::vector<int32_t>{104, 97}));
     }},
    {"design thickness", [](Project_Session &s) { return s.Set_Element_Number(0, &Depth_Element::Design_Depth, 104); },
     "设计厚度", "component",
     [](const Depth_Project &p) {
         EXPECT_EQ(A(p).Design_Depth, 104);
         EXPECT_FALSE(A(p).Pass_Flags[2]); // 97 is now 7 below
     }},
    {"negative limit", [](Project_Session &s) { return s.Set_Element_Number(0, &Depth_Element::Negative_Limit, -3); },
     "允许负偏差", "component",
     [](const Depth_Project &p) {
         EXPECT_EQ(A(p).Negative_Limit, -3);
         // 97 is exactly 3 below 100, so a deviation equal to the limit passes. With the earlier
         // limit of -2 the same reading failed.
         EXPECT_TRUE(A(p).Pass_Flags[2]);
     }},
    {"typed reading in a new row", [](Project_Session &s) { return s.Type_Reading(0, 3, 99); }, "输入厚度值", "component",
     [](const Depth_Project &p) {
         // Typing in row 3, one past the last reading, adds a reading instead of replacing one.
         EXPECT_EQ(Readings_Of(A(p)), (std::vector<int32_t>{100, 104, 97, 99}));
     }},
    {"name", [](Project_Session &s) { return s.Set_Element_Name(0, "A2"); }, "构件名称", "record",
     [](const Depth_Project &p) { EXPECT_EQ(A(p).Name.str(), "A2"); }},
    {"date", [](Project_Session &s) { return s.Set_Check_Date(0, "2026-03-04"); }, "检测日期", "record",
     [](const Depth_Project &p) { EXPECT_EQ(A(p).Check_Date.str(), "2026-03-04"); }},
    {"location", [](Project_Session &s) { return s.Set_Record_Text(0, &Depth_Element::Location, "二层 B 轴", "部位"); },
     "部位", "record", [](const Depth_Project &p) { EXPECT_EQ(A(p).Location, "二层 B 轴"); }},
    {"second sample", [](Project_Session &s) { return s.Set_Second_Sample(1, true); }, "标记为复检构件", "component",
     [](const Depth_Project &p) { EXPECT_TRUE(p.Get_Element(1)->Second_Sample); }},
    {"new component", [](Project_Session &s) { return s.Add_Element(); }, "新增构件", "list",
     [](const Depth_Project &p) { EXPECT_EQ(p.Element_Count(), 3u); }},
    {"remove component", [](Project_Session &s) { return s.Remove_Element(0); }, "移除构件", "list",
     [](const Depth_Project &p) {
         ASSERT_EQ(p.Element_Count(), 1u);
         // Checks that the later component moved down to index 0, not just that the count dropped.
         EXPECT_EQ(A(p).Name.str(), "B");
     }},
    {"downloaded components",
     [](Project_Session &s) {
         std::vector<std::unique_ptr<Depth_Element>> batch;
         batch.push_back(std::make_unique<Depth_Element>());
         batch.back()->Name = "D";
         // The batch is moved in, so the session owns the new component from here on. The final
         // true asks for the whole batch to be marked as second samples; components already in the
         // project keep their mark.
         s.Append_Elements(std::move(batch), QStringLiteral("导入数据"), true);
         return true;
     },
     "导入数据", "list",
     [](const Depth_Project &p) {
         ASSERT_EQ(p.Element_Count(), 3u);
         EXPECT_TRUE(p.Get_Element(2)->Second_Sample); // marked as asked
         EXPECT_FALSE(A(p).Second_Sample);
     }},
    {"rule with limits for all",
     [](Project_Session &s) {
         Acceptance_Rule rule;
         rule.Name = "R";
         rule.Positive_Limit = 9;
         rule.Negative_Limit = -9;
         s.Choose_Rule(rule, Project_Session::Limits_For::All_Components);
         return true;
     },
     "评定规则", "list",
     [](const Depth_Project &p) {
         EXPECT_EQ(p.Rule.Name, "R");
         // Checking the positive limit on one component and the negative on the other shows that
         // the rule reached both.
         EXPECT_EQ(p.Get_Element(1)->Positive_Limit, 9);
         EXPECT_EQ(A(p).Negative_Limit, -9);
     }},
    {"rule with limits for one",
     [](Project_Session &s) {
         Acceptance_Rule rule;
         rule.Positive_Limit = 9;
         rule.Negative_Limit = -9;
         s.Choose_Rule(rule, Project_Session::Limits_For::One_Component, 1);
         return true;
     },
     "评定规则", "list",
     [](const Depth_Project &p) {
         EXPECT_EQ(p.Get_Element(1)->Positive_Limit, 9);
         EXPECT_EQ(A(p).Positive_Limit, 3); // not the one chosen
     }},
    {"project texts",
     [](Project_Session &s) {
         s.Change_Texts(QStringLiteral("工程信息"), [](Depth_Project &p) {
             p.Agent = "X";
             return true;
         });
         return true;
     },
     "工程信息", "none", [](const Depth_Project &p) { EXPECT_EQ(p.Agent.str(), "X"); }},
};

// Joins the prepared session with a table row. GoogleTest builds a new fixture for each row, so no
// history or project carries over from one case to the next.
class Project_Session_Edit_Test : public Project_Session_Test, public testing::WithParamInterface<Edit_Case> {};

// Takes a row through edit, undo and redo, with the totals checked after each of the three. The
// bytes before and after the edit are kept, so undo and redo are each held to an exact state.
TEST_P(Project_Session_Edit_Test, EditIsOneStepThatUndoAndRedoPutBackExactly)
{
    const Edit_Case &c = GetParam();
    const std::string before = Bytes_Of(Session.Project());
    // The spies must exist before the edit, because they record only signals sent after they are
    // made.
    QSignalSpy component(&Session, &Project_Session::Element_Changed);
    QSignalSpy record(&Session, &Project_Session::Element_Record_Changed);
    QSignalSpy list(&Session, &Project_Session::Elements_Changed);

    ASSERT_TRUE(c.Edit(Session));
    c.Check(Session.Project());
    Expect_Totals_Kept();
    // Held as a string so that the comparisons below compare the text and not the pointers. A word
    // such as "none" matches no branch, so all three counts must then be zero.
    const std::string told = c.Told;
    EXPECT_EQ(component.size(), told == "component" ? 1 : 0);
    EXPECT_EQ(record.size(), told == "record" ? 1 : 0);
    EXPECT_EQ(list.size(), told == "list" ? 1 : 0);
    ASSERT_EQ(Session.History().count(), 1);
    EXPECT_EQ(Session.History().undoText(), QString::fromUtf8(c.Step));
    EXPECT_TRUE(Session.Modified());
    const std::string after = Bytes_Of(Session.Project());
    // Guards the undo check below: if the edit left the bytes unchanged, an undo that did nothing
    // would pass as well.
    EXPECT_NE(after, before);

    // Made only after the edit, so it counts just the undo and the redo: one signal after the
    // first, two after both.
    QSignalSpy shown(&Session, &Project_Session::Step_Shown);
    Session.History().undo();
    EXPECT_EQ(Bytes_Of(Session.Project()), before);
    Expect_Totals_Kept();
    // The undo returns to the state in which the project was taken over, and that state counts as
    // unmodified.
    EXPECT_FALSE(Session.Modified());
    EXPECT_EQ(shown.size(), 1);
    Session.History().redo();
    EXPECT_EQ(Bytes_Of(Session.Project()), after);
    c.Check(Session.Project());
    Expect_Totals_Kept();
    EXPECT_TRUE(Session.Modified());
    EXPECT_EQ(shown.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Edits, Project_Session_Edit_Test, testing::ValuesIn(Edit_Cases));

// ---- Edits that cannot be made change nothing and leave no step ----

struct Refused_Case {
    // Printed by the overload below when a refused case fails.
    const char *Name;
    std::function<bool(Project_Session &)> Edit;
};

// Serves the same purpose as the overload for accepted edits; each parameter type needs its own.
void PrintTo(const Refused_Case &c, std::ostream *out)
{
    *out << c.Name;
}

// Indexes sit just outside the valid range: component 0 has readings 0 to 2 and accepts an insert
// or typed row up to 3, so 4 would leave a gap. Other rows give the value already held, or would
// take a component's only reading.
const Refused_Case Refused_Cases[] = {
    {"reading past the last", [](Project_Session &s) { return s.Set_Reading(0, 3, 1); }},
    {"reading before the first", [](Project_Session &s) { return s.Set_Reading(0, -1, 1); }},
    {"reading unchanged", [](Project_Session &s) { return s.Set_Reading(0, 0, 100); }},
    {"no such component", [](Project_Session &s) { return s.Set_Reading(2, 0, 1); }},
    {"no component at all", [](Project_Session &s) { return s.Set_Element_Number(-1, &Depth_Element::Design_Depth, 1); }},
    {"insert beyond the end", [](Project_Session &s) { return s.Insert_Reading(0, 4, 1); }},
    {"remove the last reading", [](Project_Session &s) { return s.Remove_Reading(1, 0); }},
    {"remove past the end", [](Project_Session &s) { return s.Remove_Reading(0, 3); }},
    {"typed past the new row", [](Project_Session &s) { return s.Type_Reading(0, 4, 1); }},
    {"name unchanged", [](Project_Session &s) { return s.Set_Element_Name(0, "A"); }},
    {"remark unchanged", [](Project_Session &s) { return s.Set_Record_Text(0, &Depth_Element::Remark, "", "备注"); }},
    {"mark unchanged", [](Project_Session &s) { return s.Set_Second_Sample(0, false); }},
    {"remove no component", [](Project_Session &s) { return s.Remove_Element(2); }},
    {"same rule, no limits",
     [](Project_Session &s) {
         // This row returns false by hand, so its result proves nothing. The unchanged bytes and
         // the empty history carry the check.
         s.Choose_Rule(s.Project().Rule, Project_Session::Limits_For::No_Component);
         return false;
     }},
    {"project texts left as they were",
     [](Project_Session &s) {
         // The callback reports true but alters nothing, so a true result alone must not be enough
         // to create a step.
         s.Change_Texts(QStringLiteral("工程信息"), [](Depth_Project &) { return true; });
         return false;
     }},
};

class Project_Session_Refused_Test : public Project_Session_Test, public testing::WithParamInterface<Refused_Case> {};

// Compares bytes, totals, history and signals with the state before the attempt, so a refusal that
// quietly altered something, or told the window of a change, would fail.
TEST_P(Project_Session_Refused_Test, RefusedEditChangesNothing)
{
    const std::string before = Bytes_Of(Session.Project());
    const Project_Totals totals = Session.Totals();
    QSignalSpy component(&Session, &Project_Session::Element_Changed);
    QSignalSpy record(&Session, &Project_Session::Element_Record_Changed);
    QSignalSpy list(&Session, &Project_Session::Elements_Changed);

    EXPECT_FALSE(GetParam().Edit(Session));
    EXPECT_EQ(Bytes_Of(Session.Project()), before);
    EXPECT_EQ(Session.Totals(), totals);
    EXPECT_EQ(Session.History().count(), 0);
    EXPECT_FALSE(Session.Modified());
    // Counts cannot be negative, so a zero sum means that none of the three signals was sent.
    EXPECT_EQ(component.size() + record.size() + list.size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Refused, Project_Session_Refused_Test, testing::ValuesIn(Refused_Cases));

// Max_Points is both the limit and the current count, so the index is the one that would append to
// a shorter component. Only the full component can be the reason for the refusal.
TEST_F(Project_Session_Test, FullComponentTakesNoMoreReadings)
{
    Depth_Project project;
    Add(project, "F", 10, 1, -1, std::vector<int32_t>(Max_Points, 10));
    Session.Take_Project(std::move(project));
    EXPECT_FALSE(Session.Insert_Reading(0, Max_Points, 10));
    EXPECT_FALSE(Session.Type_Reading(0, Max_Points, 10));
    EXPECT_EQ(Session.Project().Get_Element(0)->Reading_Count(), Max_Points);
    EXPECT_EQ(Session.History().count(), 0);
}

// A block this program cannot read is written back as it was: what it would keep cannot change,
// the readings still can.
TEST_F(Project_Session_Test, UnreadableExtensionBlockRefusesItsFieldsButNotTheReadings)
{
    Depth_Project project;
    Add(project, "A", 100, 3, -2, {100});
    project.Extension.Unreadable_Block = "not json";
    Session.Take_Project(std::move(project));
    // The new text differs from the empty one held, so this refusal cannot be mistaken for the one
    // given to an unchanged value.
    EXPECT_FALSE(Session.Set_Record_Text(0, &Depth_Element::Location, "x", QStringLiteral("部位")));
    EXPECT_FALSE(Session.Set_Record_Text(0, &Depth_Element::Remark, "x", QStringLiteral("备注")));
    EXPECT_FALSE(Session.Set_Second_Sample(0, true));
    EXPECT_EQ(Session.History().count(), 0);
    EXPECT_TRUE(Session.Project().Get_Element(0)->Location.empty());
    EXPECT_FALSE(Session.Project().Get_Element(0)->Second_Sample);
    EXPECT_TRUE(Session.Set_Reading(0, 0, 101));
}

TEST_F(Project_Session_Test, RecomputeFillsEveryComponentsFiguresWithoutAStep)
{
    Depth_Project project;
    Depth_Element &element = *project.Add_Element();
    // Compute_Statistics is left out on purpose, unlike in Add, so the figures checked below have
    // to come from Recompute_All.
    model_test::Set_Readings(element, 10, 1, -1, {9, 10, 14}); // figures never computed
    Session.Take_Project(std::move(project));
    QSignalSpy list(&Session, &Project_Session::Elements_Changed);
    Session.Recompute_All();
    EXPECT_EQ(Session.Project().Get_Element(0)->Max_Depth, 14);
    EXPECT_EQ(Session.Totals().Points, 3);
    // With a design of 10 and limits of 1 either way, 9 and 10 pass and 14 fails: two of three.
    EXPECT_EQ(Session.Totals().Passes, 2);
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(Session.History().count(), 0);
    EXPECT_FALSE(Session.Modified());
}

// ---- Bursts of editing ----

TEST_F(Project_Session_Test, KeystrokesInOneCellAreOneStepAndTypingBackLeavesNone)
{
    const std::string before = Bytes_Of(Session.Project());
    // A copy, not a reference, so it still holds the readings from before the typing when it is
    // handed back below.
    const Depth_Element origin = *Session.Project().Get_Element(0);
    // Typing 103 arrives as 1, 10 and 103. Each value takes effect at once, yet all three share
    // one step.
    ASSERT_TRUE(Session.Type_Reading(0, 1, 1));
    ASSERT_TRUE(Session.Type_Reading(0, 1, 10));
    ASSERT_TRUE(Session.Type_Reading(0, 1, 103));
    EXPECT_EQ(Session.History().count(), 1);
    EXPECT_EQ(Session.Project().Get_Element(0)->Depths[1], 103);
    Expect_Totals_Kept();

    // Escape: back to where the cell began, and no step remains.
    ASSERT_TRUE(Session.Put_Back_Typed(0, origin));
    EXPECT_EQ(Bytes_Of(Session.Project()), before);
    // The step is gone, not merely undone, so there is nothing left to redo either.
    EXPECT_EQ(Session.History().count(), 0);
    EXPECT_FALSE(Session.Modified());
    Expect_Totals_Kept();
}

// Counts steps over a run of edits: two design values give 1, another field 2, a new burst 3, then
// a name, a reading and a second name bring it to 6.
TEST_F(Project_Session_Test, PanelEditsMergeWithinABurstAndANewBurstIsANewStep)
{
    ASSERT_TRUE(Session.Set_Element_Number(0, &Depth_Element::Design_Depth, 1));
    ASSERT_TRUE(Session.Set_Element_Number(0, &Depth_Element::Design_Depth, 10));
    EXPECT_EQ(Session.History().count(), 1);
    // Another field is another step, even in the same burst.
    ASSERT_TRUE(Session.Set_Element_Number(0, &Depth_Element::Positive_Limit, 5));
    EXPECT_EQ(Session.History().count(), 2);
    Session.New_Edit_Burst();
    ASSERT_TRUE(Session.Set_Element_Number(0, &Depth_Element::Positive_Limit, 6));
    EXPECT_EQ(Session.History().count(), 3);
    // A step of another kind ends the burst: the name typed after it is a step of its own.
    ASSERT_TRUE(Session.Set_Element_Name(0, "X"));
    ASSERT_TRUE(Session.Set_Reading(0, 0, 1));
    ASSERT_TRUE(Session.Set_Element_Name(0, "XY"));
    EXPECT_EQ(Session.History().count(), 6);

    // Undoing all six steps shows that a merged step keeps the value from before its first edit:
    // the design returns to 100, not to the intermediate 1.
    while (Session.History().canUndo())
        Session.History().undo();
    EXPECT_EQ(Session.Project().Get_Element(0)->Design_Depth, 100);
    EXPECT_EQ(Session.Project().Get_Element(0)->Name.str(), "A");
    Expect_Totals_Kept();
}

// The signal's first argument is the component's index and its second tells whether the list of
// components changed. The spy exists before the edits, so the counts also show that making an edit
// does not send it.
TEST_F(Project_Session_Test, UndoTellsWhichComponentToShowAndWhetherRowsChanged)
{
    QSignalSpy shown(&Session, &Project_Session::Step_Shown);
    ASSERT_TRUE(Session.Set_Reading(1, 0, 49));
    Session.History().undo();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][0].toInt(), 1);
    EXPECT_FALSE(shown[0][1].toBool());

    ASSERT_TRUE(Session.Remove_Element(0));
    Session.History().undo();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1][0].toInt(), 0); // the component that came back
    EXPECT_TRUE(shown[1][1].toBool());
}

// ---- The whole project: new, appended, saved ----

TEST_F(Project_Session_Test, NewProjectKeepsTheTextsOnlyAndForgetsTheHistoryAndTheFile)
{
    // Saving first gives the session a file name, and removing a component gives it a step, so the
    // checks below have something to see forgotten.
    ASSERT_TRUE(Session.Save_To(Path("p.prj")));
    ASSERT_TRUE(Session.Remove_Element(0));
    QSignalSpy replaced(&Session, &Project_Session::Project_Replaced);
    Session.Start_New_Project();
    EXPECT_EQ(replaced.size(), 1);
    EXPECT_EQ(Session.Project().Element_Count(), 0u);
    EXPECT_EQ(Session.Project().Project_Name.str(), "P");
    EXPECT_TRUE(Session.File_Name().isEmpty());
    EXPECT_EQ(Session.History().count(), 0);
    EXPECT_FALSE(Session.Modified());
    EXPECT_EQ(Session.Totals(), Project_Totals());
}

TEST_F(Project_Session_Test, AppendedProjectBringsItsTextsInOneStepThatUndoTakesBack)
{
    const std::string before = Bytes_Of(Session.Project());
    Depth_Project other;
    other.Project_Name = "Q";
    Add(other, "C", 10, 1, -1, {10, 12});
    // Only the path's last part appears in the step's text. No such file is written here; the
    // project comes from memory.
    Session.Append_Project(std::move(other), Path("q.prj"), false);
    ASSERT_EQ(Session.Project().Element_Count(), 3u);
    EXPECT_EQ(Session.Project().Project_Name.str(), "Q");
    EXPECT_EQ(Session.History().undoText(), QStringLiteral("打开 q.prj"));
    EXPECT_TRUE(Session.File_Name().isEmpty()); // appending does not make it the project's file
    Expect_Totals_Kept();
    Session.History().undo();
    // Equal bytes cover the texts too, so the project name is back to P along with the removal of
    // the added component.
    EXPECT_EQ(Bytes_Of(Session.Project()), before);
    Expect_Totals_Kept();
}

TEST_F(Project_Session_Test, SaveWritesTheProjectAndMarksItSavedUntilTheNextEdit)
{
    ASSERT_TRUE(Session.Set_Reading(0, 0, 101));
    QSignalSpy file_state(&Session, &Project_Session::File_State_Changed);
    const QString path = Path("saved.prj");
    ASSERT_TRUE(Session.Save_To(path));
    // A lower bound, since one save may announce its file name and its saved state separately.
    EXPECT_GE(file_state.size(), 1);
    EXPECT_EQ(Session.File_Name(), path);
    EXPECT_FALSE(Session.Modified());
    EXPECT_EQ(model_test::Read_File(QFile::encodeName(path).toStdString()), Bytes_Of(Session.Project()));

    ASSERT_TRUE(Session.Set_Reading(0, 0, 102));
    EXPECT_TRUE(Session.Modified());
    // The edit after the save has to be a step of its own. Were it merged with the one before the
    // save, this undo would go back to 100 instead of the saved 101.
    Session.History().undo();
    EXPECT_FALSE(Session.Modified()); // back at what the file holds

    Depth_Project read;
    ASSERT_TRUE(Project_Session::Read_File(path, read, nullptr));
    // Reading the file and saving it again gives the same bytes, so nothing the file holds is lost
    // on the way in.
    EXPECT_EQ(Bytes_Of(read), Bytes_Of(Session.Project()));
}

TEST_F(Project_Session_Test, FailedSaveKeepsTheFileNameAndTheModifiedState)
{
    ASSERT_TRUE(Session.Save_To(Path("first.prj")));
    ASSERT_TRUE(Session.Set_Reading(0, 0, 101));
    // The folder does not exist and saving does not create it, which makes the write fail.
    EXPECT_FALSE(Session.Save_To(Path("no-such-folder/p.prj")));
    EXPECT_EQ(Session.File_Name(), Path("first.prj"));
    EXPECT_TRUE(Session.Modified());
}

// ---- The recovery copy ----

// Waits for the next copy the session's recovery writes: whether it was written.
bool Copy_Written(Project_Session &session)
{
    // Call this straight after the edit: a copy announced before the spy exists would be missed.
    // The wait runs the event loop for up to ten seconds, and the signal's argument is read only
    // if one arrived, since the spy's list is empty otherwise.
    QSignalSpy written(&session.Recovery(), &Recovery_Copy::Copy_Written);
    return written.wait(10000) && written.front().front().toBool();
}

TEST_F(Project_Session_Test, EditWritesARecoveryCopyAndUndoToTheSavedStateRemovesIt)
{
    // The delay is set before the edit that starts the wait, so the test takes milliseconds.
    Session.Recovery().Set_Delay(20);
    ASSERT_TRUE(Session.Set_Reading(0, 0, 101));
    ASSERT_TRUE(Copy_Written(Session));
    const QString copy = Session.Recovery().Copy_File();
    EXPECT_EQ(model_test::Read_File(QFile::encodeName(copy).toStdString()), Bytes_Of(Session.Project()));
    Session.History().undo();
    // No wait comes before this check: the copy has to be gone by the time undo returns.
    EXPECT_FALSE(QFile::exists(copy));
}

TEST_F(Project_Session_Test, CopyLeftByASessionThatEndedIsRecoveredModifiedUnderItsFileName)
{
    const QString original = Path("work.prj");
    std::string left_bytes;
    {
        Project_Session ended;
        // Saving first ties the session to a file name, which the leftover must later report as
        // its original.
        ASSERT_TRUE(ended.Save_To(original));
        ended.Recovery().Set_Delay(20);
        ASSERT_TRUE(ended.Add_Element());
        ASSERT_TRUE(Copy_Written(ended));
        // Taken while the session still exists, as the reference for what recovery must bring
        // back.
        left_bytes = Bytes_Of(ended.Project());
    } // ends without saving or discarding, as a crash would

    const std::vector<Recovery_Copy::Leftover> leftovers = Recovery_Copy::Leftovers();
    // Exactly one, because the fixture's own session has no unsaved edit and so has left no copy
    // of its own.
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].Original_Name.toStdString(), original.toStdString());
    Depth_Project recovered;
    ASSERT_TRUE(Project_Session::Read_File(leftovers[0].Copy, recovered, nullptr));
    Session.Recover(std::move(recovered), leftovers[0]);

    EXPECT_EQ(Bytes_Of(Session.Project()), left_bytes);
    EXPECT_EQ(Session.File_Name(), original);
    // The history is empty, yet the project counts as modified, because its file on disk still
    // lacks the added component. The modified state therefore cannot be told from the undo steps
    // alone.
    EXPECT_TRUE(Session.Modified());
    EXPECT_FALSE(Session.History().canUndo());
    Expect_Totals_Kept();
    // The copy is this session's own now, no leftover any more, and goes with a discard.
    const QString own = Session.Recovery().Copy_File();
    // Read without waiting, so the recovered content must already be on disk under this session's
    // name when Recover returns.
    EXPECT_EQ(model_test::Read_File(QFile::encodeName(own).toStdString()), left_bytes);
    EXPECT_TRUE(Recovery_Copy::Leftovers().empty());
    Session.Discard_Recovery();
    EXPECT_FALSE(QFile::exists(own));
}

// The session needs no widgets and no windowing system: the program's one application object
// is a QCoreApplication, and editing, undo and the recovery copy's timer and writer thread work.
TEST_F(Project_Session_Test, WorksWithOnlyACoreApplication)
{
    // Must come before the cast: casting a null pointer also gives null, so the next check would
    // pass with no application at all.
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), nullptr);
    Session.Recovery().Set_Delay(20);
    // Index 1 is the end of the component with one reading, so this appends and the undo below
    // brings the count back to 1.
    ASSERT_TRUE(Session.Insert_Reading(1, 1, 51));
    ASSERT_TRUE(Copy_Written(Session));
    Session.History().undo();
    EXPECT_EQ(Session.Project().Get_Element(1)->Reading_Count(), 1);
    EXPECT_FALSE(QFile::exists(Session.Recovery().Copy_File()));
}

} // namespace
