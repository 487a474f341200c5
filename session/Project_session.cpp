/*
 * Holds the open project and carries out its edits: the change is made first, then recorded on the
 * undo stack, then as a rule announced by a signal. Edits of one component hand a small function
 * to Change_Element or Change_Record, which keep a copy of the component from before it; edits of
 * the list move components directly and record which ones. The stack is the only source for
 * whether the project is modified, and its signals drive the recovery copy through
 * History_Changed. Edit_Burst is the shared number that decides which neighbouring steps may
 * merge.
 */
#include "session/Project_session.h"

#include "model/Batch_judgement.h"

#include <QFile>
#include <QFileInfo>
#include <QUndoStack>

#include <algorithm>
#include <iterator>

namespace {

const Element_Change_Step::Merge_Kind Panel_Edit = Element_Change_Step::Panel_Edit;
const Element_Change_Step::Merge_Kind No_Merge = Element_Change_Step::No_Merge;
// Every keystroke in a reading cell, whichever change it makes, is one step per cell.
const QString Typed_Reading_Step = QStringLiteral("输入厚度值");

std::string File_System_Name(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

Project_Session::Project_Session(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Session"));
    Undo_Stack = new QUndoStack(this);
    Undo_Stack->setObjectName(QStringLiteral("Undo_Stack"));
    // Both stack signals are needed: a save changes the clean state without moving the index,
    // while another edit of an already modified project moves the index without changing the clean
    // state.
    connect(Undo_Stack, &QUndoStack::cleanChanged, this, &Project_Session::File_State_Changed);
    connect(Undo_Stack, &QUndoStack::cleanChanged, this, &Project_Session::History_Changed);
    connect(Undo_Stack, &QUndoStack::indexChanged, this, &Project_Session::History_Changed);
    // The copy gets the file name through a function, so it sees the current one even after a save
    // or an opening has changed Project_File.
    Copy = new Recovery_Copy(Opened, [this] { return Project_File; }, this);
    Copy->setObjectName(QStringLiteral("Recovery"));
}

Project_Session::~Project_Session()
{
    // The copy and the steps refer to the project: they go before it, and tell no one.
    disconnect(Undo_Stack, nullptr, this, nullptr);
    delete Copy;
    delete Undo_Stack;
}

bool Project_Session::Modified() const
{
    return !Undo_Stack->isClean();
}

void Project_Session::History_Changed()
{
    if (Modified())
        Copy->Project_Changed();
    else
        Copy->Discard(); // back at the saved state: the file holds it
}

void Project_Session::Record(QUndoCommand *step)
{
    // Read before the push, because the stack deletes a step that it merges into the one before.
    // Only a step that never merges ends the burst here; a mergeable one leaves it open for the
    // next keystroke.
    const bool merging = step->id() != -1;
    Undo_Stack->push(step);
    if (!merging)
        ++Edit_Burst;
}

// The callback runs inside the stack's undo or redo. The new burst keeps later typing from merging
// into a step recorded earlier, and the totals are counted before the signal so that its receivers
// read the new ones.
std::function<void(int, bool)> Project_Session::Step_Shown_Callback()
{
    return [this](int element_index, bool rows_changed) {
        ++Edit_Burst;
        Count_Again();
        emit Step_Shown(element_index, rows_changed);
    };
}

// Sums over the whole project, for changes to the list or the rule and for undos and redos;
// Change_Element adjusts the totals for its one component instead.
void Project_Session::Count_Again()
{
    Kept_Totals = Sum_Totals(Opened);
}

bool Project_Session::Read_File(const QString &path, Depth_Project &project, Load_Failure *failure)
{
    return project.Load_From_File(File_System_Name(path), failure);
}

bool Project_Session::Save_To(const QString &path)
{
    if (!Opened.Save_To_File(File_System_Name(path)))
        return false;
    // The name is set before setClean, whose signal can make receivers read it. File_State_Changed
    // is also sent by hand below, because saving a clean project under another name changes no
    // clean state and the stack then stays silent.
    Project_File = path;
    Undo_Stack->setClean();
    ++Edit_Burst;
    emit File_State_Changed();
    return true;
}

void Project_Session::Take_Project(Depth_Project &&project, const QString &path)
{
    Opened.Clear_Elements();
    Set_Texts(Opened, Texts_Of(project));
    Opened.Extension = std::move(project.Extension);
    Opened.Rule = project.Rule;
    Opened.Elements = std::move(project.Elements);
    // A vector that was moved from is only sure to be valid, not empty, so it is emptied
    // explicitly.
    project.Elements.clear();
    Project_File = path;
    // The old steps hold indices and records of the former components, so none of them may be
    // undone on the new ones.
    Undo_Stack->clear();
    Copy->Discard();
    Count_Again();
    emit File_State_Changed();
    emit Project_Replaced();
}

void Project_Session::Start_New_Project()
{
    // Only the texts and details are carried over; the rule and the extension block are those of a
    // newly made Depth_Project. They are copied out first because Take_Project overwrites Opened.
    Depth_Project emptied;
    Set_Texts(emptied, Texts_Of(Opened));
    Take_Project(std::move(emptied), QString());
}

void Project_Session::Recover(Depth_Project &&project, const Recovery_Copy::Leftover &leftover)
{
    Take_Project(std::move(project), leftover.Original_Name);
    // Modified, with nothing to undo: no state of the history is the saved one.
    Undo_Stack->resetClean();
    // Adopt has to follow Take_Project, which discards the session's copy; the other way round
    // that discard would hit the adopted one.
    Copy->Adopt(leftover);
    Copy->Project_Changed();
}

void Project_Session::Discard_Recovery()
{
    Copy->Discard();
}

bool Project_Session::Second_Sample_Due() const
{
    return Judge_Batch(Opened, Opened.Rule).Result == Batch_Judgement::Second_Sample;
}

// Expects the components to be in the list already, from first to its end: with 3 there before and
// 2 new ones, first is 3 and components 3 and 4 are marked. The step needs no record of the marks,
// as an undo takes the components out whole and a redo puts the same ones back.
void Project_Session::Appended(int first, bool mark_second_sample, QUndoCommand *step)
{
    const int count = static_cast<int>(Opened.Element_Count());
    for (int i = first; i < count && mark_second_sample; ++i)
        Opened.Get_Element(i)->Second_Sample = true;
    Record(step);
    Count_Again();
    emit Elements_Changed();
}

void Project_Session::Append_Project(Depth_Project &&project, const QString &path, bool mark_second_sample)
{
    const Project_Texts before = Texts_Of(Opened);
    Project_Texts after = Texts_Of(project);
    // A file whose block could not be read brings no details: the project keeps its own.
    if (project.Extension.Read_Only())
        after.Details = Opened.Details;
    // Both numbers are taken before the components move over: where they will start, and how many
    // the step has to take out on an undo. The file's rule is not taken over, and its components
    // keep the limits they came with.
    const int first = static_cast<int>(Opened.Element_Count());
    const int count = static_cast<int>(project.Element_Count());
    Set_Texts(Opened, after);
    for (auto &element : project.Elements)
        Opened.Elements.push_back(std::move(element));
    project.Elements.clear();
    Appended(first, mark_second_sample,
             new Elements_Appended_Step(QStringLiteral("打开 %1").arg(QFileInfo(path).fileName()), Opened,
                                        Step_Shown_Callback(), first, count, std::pair{before, after}));
}

void Project_Session::Append_Elements(std::vector<std::unique_ptr<Depth_Element>> elements, const QString &step,
                                      bool mark_second_sample)
{
    if (elements.empty())
        return;
    const int first = static_cast<int>(Opened.Element_Count());
    // The instrument sends no limits of its own: its components take the rule's.
    for (auto &element : elements) {
        Give_Rule_Limits(*element, Opened.Rule);
        Opened.Elements.push_back(std::move(element));
    }
    // Moving the pointers out left their emptied slots in the vector, so elements.size() still
    // tells how many were added.
    Appended(first, mark_second_sample,
             new Elements_Appended_Step(step, Opened, Step_Shown_Callback(), first, static_cast<int>(elements.size())));
}

bool Project_Session::Add_Element()
{
    Depth_Element *element = Opened.Add_Element();
    if (!element)
        return false;
    Give_Rule_Limits(*element, Opened.Rule);
    const int first = static_cast<int>(Opened.Element_Count()) - 1;
    Appended(first, false,
             new Elements_Appended_Step(Step_Name::Create_Component, Opened, Step_Shown_Callback(), first, 1));
    return true;
}

bool Project_Session::Remove_Element(int item)
{
    // This check must come first, since the vector access and the erase below do not check the
    // index themselves.
    if (!Opened.Get_Element(item))
        return false;
    // The step keeps the component, so an undo brings back its readings as they were.
    std::unique_ptr<Depth_Element> removed = std::move(Opened.Elements[static_cast<std::size_t>(item)]);
    Opened.Elements.erase(Opened.Elements.begin() + item);
    Record(new Element_Removed_Step(Step_Name::Remove_Component, Opened, Step_Shown_Callback(), item, std::move(removed)));
    Count_Again();
    emit Elements_Changed();
    return true;
}

// Must be called after the change, because the step copies the component as it now stands for its
// after record. The step also takes the current burst number before Record can raise it.
void Project_Session::Record_Element_Change(int item, const Depth_Element &before, const Step &step)
{
    Record(new Element_Change_Step(step.Text, Opened, Step_Shown_Callback(), item, before, *Opened.Get_Element(item),
                                   step.Kind, Edit_Burst));
}

// The common path of edits that affect figures. change must leave the component alone when it
// returns false, since nothing is put back here: no step is recorded and no signal sent. When it
// returns true, the statistics are computed before the step copies the component, so a redo brings
// back finished figures.
bool Project_Session::Change_Element(int item, const Step &step, const std::function<bool(Depth_Element &)> &change)
{
    Depth_Element *element = Opened.Get_Element(item);
    if (!element)
        return false;
    const Depth_Element before = *element;
    // The component's old share leaves the totals while its old figures are still there, and its
    // new share is added after the change. With 50 readings in all, a component going from 10 to
    // 11 gives 50 - 10 + 11 = 51; a refused change adds the same share back.
    Kept_Totals.Remove(*element);
    const bool changed = change(*element);
    if (changed)
        element->Compute_Statistics();
    Kept_Totals.Add(*element);
    if (!changed)
        return false;
    Record_Element_Change(item, before, step);
    emit Element_Changed(item);
    return true;
}

// Like Change_Element, but for texts that no figure depends on: statistics and totals stay as they
// are, and the lighter Element_Record_Changed is sent.
bool Project_Session::Change_Record(int item, const Step &step, const std::function<bool(Depth_Element &)> &change)
{
    Depth_Element *element = Opened.Get_Element(item);
    if (!element)
        return false;
    const Depth_Element before = *element;
    if (!change(*element))
        return false;
    Record_Element_Change(item, before, step);
    emit Element_Record_Changed(item);
    return true;
}

bool Project_Session::Set_Reading(int item, int point, int32_t value)
{
    return Change_Element(item, {QStringLiteral("修改厚度值"), No_Merge}, [&](Depth_Element &element) {
        // The range is tested before the array is read. An equal value counts as no change, so it
        // leaves no step behind.
        if (point < 0 || point >= element.Reading_Count() || element.Depths[point] == value)
            return false;
        element.Depths[point] = value;
        return true;
    });
}

namespace {

bool Insert_Into(Depth_Element &element, int point, int32_t value)
{
    const int32_t count = element.Reading_Count();
    if (point < 0 || point > count || count >= Max_Points)
        return false;
    // The ranges overlap, so the copy runs from the back; a forward copy would overwrite readings
    // not yet moved. Putting 8 at point 1 of 5, 7, 9 moves 9 and then 7 up one slot and gives 5,
    // 8, 7, 9. The count test above keeps the last write within Max_Points.
    std::copy_backward(element.Depths + point, element.Depths + count, element.Depths + count + 1);
    element.Depths[point] = value;
    element.Points_Num = count + 1;
    return true;
}

} // namespace

bool Project_Session::Insert_Reading(int item, int point, int32_t value)
{
    return Change_Element(item, {Step_Name::Add_Data, No_Merge},
                          [&](Depth_Element &element) { return Insert_Into(element, point, value); });
}

bool Project_Session::Remove_Reading(int item, int point)
{
    return Change_Element(item, {Step_Name::Remove_Data, No_Merge}, [&](Depth_Element &element) {
        const int32_t count = element.Reading_Count();
        if (point < 0 || point >= count || count <= 1)
            return false;
        // A forward copy is right here, as the readings move down: removing point 1 of 5, 8, 7
        // gives 5, 7. The old last slot keeps its value but lies beyond Points_Num.
        std::copy(element.Depths + point + 1, element.Depths + count, element.Depths + point);
        element.Points_Num = count - 1;
        return true;
    });
}

bool Project_Session::Set_Element_Number(int item, int32_t Depth_Element::*field, int32_t value)
{
    // The text does more than name the step: steps merge only when their texts are equal, so edits
    // of the three fields stay apart although all are Panel_Edit.
    const QString step = field == &Depth_Element::Design_Depth     ? QStringLiteral("设计厚度")
                         : field == &Depth_Element::Positive_Limit ? QStringLiteral("允许正偏差")
                                                                   : QStringLiteral("允许负偏差");
    return Change_Element(item, {step, Panel_Edit}, [&](Depth_Element &element) {
        element.*field = value;
        return true;
    });
}

// Typing 12 in the row after the last reading first inserts 1 and then changes that reading to 12,
// both under one step text and kind, so they merge. The step does not know the point, only the
// component, so a new burst has to start when typing moves to another cell.
bool Project_Session::Type_Reading(int item, int point, int32_t value)
{
    return Change_Element(item, {Typed_Reading_Step, Element_Change_Step::Typed_Reading}, [&](Depth_Element &element) {
        if (point == element.Reading_Count())
            return Insert_Into(element, point, value);
        if (point < 0 || point >= element.Reading_Count() || element.Depths[point] == value)
            return false;
        element.Depths[point] = value;
        return true;
    });
}

// Recorded as one more typed change, so that within the same burst it merges with the keystrokes
// it takes back. The merged step then ends where it began and the stack drops it.
bool Project_Session::Put_Back_Typed(int item, const Depth_Element &before)
{
    return Change_Element(item, {Typed_Reading_Step, Element_Change_Step::Typed_Reading}, [&](Depth_Element &element) {
        if (Same_Record(element, before))
            return false;
        element = before;
        return true;
    });
}

bool Project_Session::Set_Record_Bytes(int item, S_String Depth_Element::*field, const std::string &bytes,
                                       const QString &step)
{
    return Change_Record(item, {step, Panel_Edit}, [&](Depth_Element &element) {
        if (bytes == (element.*field).str())
            return false;
        element.*field = bytes;
        return true;
    });
}

bool Project_Session::Set_Element_Name(int item, const std::string &name)
{
    return Set_Record_Bytes(item, &Depth_Element::Name, name, QStringLiteral("构件名称"));
}

bool Project_Session::Set_Check_Date(int item, const std::string &date)
{
    return Set_Record_Bytes(item, &Depth_Element::Check_Date, date, QStringLiteral("检测日期"));
}

bool Project_Session::Set_Record_Text(int item, std::string Depth_Element::*field, const std::string &text,
                                      const QString &step)
{
    if (Opened.Extension.Read_Only())
        return false;
    return Change_Record(item, {step, Panel_Edit}, [&](Depth_Element &element) {
        if (element.*field == text)
            return false;
        element.*field = text;
        return true;
    });
}

bool Project_Session::Set_Second_Sample(int item, bool mark)
{
    // A block this program cannot read is written back as it was: a mark would be lost.
    if (Opened.Extension.Read_Only())
        return false;
    // Goes through Change_Element and not Change_Record, so the component's figures and the totals
    // are worked out anew and Element_Changed is sent.
    return Change_Element(item, {Step_Name::Mark_Second_Sample, No_Merge}, [mark](Depth_Element &element) {
        if (element.Second_Sample == mark)
            return false;
        element.Second_Sample = mark;
        return true;
    });
}

void Project_Session::Choose_Rule(const Acceptance_Rule &rule, Limits_For limits_for, int one_item)
{
    std::vector<Rule_Change_Step::Limits> changed;
    const int count = static_cast<int>(Opened.Element_Count());
    // The loop does not run at all when the rule has no limits or no component is to take them.
    // With One_Component and the default one_item of -1 no index matches, so only the rule
    // changes.
    for (int i = 0; i < count && rule.Has_Limits && limits_for != Limits_For::No_Component; ++i) {
        if (limits_for == Limits_For::One_Component && i != one_item)
            continue;
        Depth_Element &element = *Opened.Get_Element(i);
        // The old limits are noted before Give_Rule_Limits overwrites them; an undo has no other
        // source for them.
        changed.push_back({i, element.Positive_Limit, element.Negative_Limit, rule.Positive_Limit, rule.Negative_Limit});
        Give_Rule_Limits(element, rule);
    }
    // Choosing the current rule again still makes a step when components were given its limits,
    // even if those were the same as before.
    if (rule == Opened.Rule && changed.empty())
        return;
    const Acceptance_Rule before = Opened.Rule;
    Opened.Rule = rule;
    Record(new Rule_Change_Step(QStringLiteral("评定规则"), Opened, Step_Shown_Callback(), before, rule,
                                std::move(changed)));
    Count_Again();
    emit Elements_Changed();
}

// edit works on the open project itself, so it must leave the texts alone when it returns false.
// An accepted edit that ends with equal texts and details records nothing.
void Project_Session::Change_Texts(const QString &step, const std::function<bool(Depth_Project &)> &edit)
{
    const Project_Texts before = Texts_Of(Opened);
    if (!edit(Opened))
        return;
    const Project_Texts after = Texts_Of(Opened);
    if (after != before)
        Record(new Texts_Change_Step(step, Opened, Step_Shown_Callback(), before, after));
}

void Project_Session::Recompute_All()
{
    for (const auto &element : Opened.Elements)
        element->Compute_Statistics();
    Count_Again();
    if (Opened.Element_Count() > 0)
        emit Elements_Changed();
}
