#pragma once

#include "model/Depth_project.h"
#include "model/Element_summary.h"
#include "session/Project_undo_steps.h"
#include "session/Recovery_copy.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QUndoStack;

// The names of the undo steps that are also the captions of the commands that make them.
namespace Step_Name {
inline const QString Create_Component = QStringLiteral("新增构件");
inline const QString Remove_Component = QStringLiteral("移除构件");
inline const QString Add_Data = QStringLiteral("添加数据");
inline const QString Remove_Data = QStringLiteral("移除数据");
inline const QString Import_Data = QStringLiteral("导入数据");
inline const QString Project_Info = QStringLiteral("工程信息");
inline const QString Mark_Second_Sample = QStringLiteral("标记为复检构件");
} // namespace Step_Name

// The open project and everything that keeps the user's work on it: the kept totals, the undo
// history (its clean state is the saved state), the project's file name, the recovery copy, and
// every edit. Each edit recomputes what it touches, is recorded as one undo step and tells the
// window through a signal; an edit that cannot be made (no such component or reading, a full
// component, its last reading) returns false and changes nothing. No widgets: the window shows
// the session and asks the user, the session never asks.
class Project_Session : public QObject {
    Q_OBJECT
public:
    explicit Project_Session(QObject *parent = nullptr);
    ~Project_Session() override;

    const Depth_Project &Project() const { return Opened; }
    // The readings and passing readings of the whole project, kept up to date by each edit.
    const Project_Totals &Totals() const { return Kept_Totals; }
    // The file the project was last opened from or saved to; empty before the first.
    const QString &File_Name() const { return Project_File; }
    // True when the project has changes that are not saved.
    bool Modified() const;
    QUndoStack &History() { return *Undo_Stack; }
    Recovery_Copy &Recovery() { return *Copy; }

    // Reads the file at path into project, aside from the open one; false with the reason in
    // failure when it cannot be read.
    static bool Read_File(const QString &path, Depth_Project &project, Load_Failure *failure);
    // Writes the project to path, which becomes its file, and marks it saved; false when it
    // could not be written (the project and its file name stay as they were).
    bool Save_To(const QString &path);

    // The project becomes the given one, as the file path (empty: a project never saved): the
    // undo history starts afresh and the recovery copy goes.
    void Take_Project(Depth_Project &&project, const QString &path = QString());
    // An empty project that keeps the project information texts: they usually go on from one
    // project to the next.
    void Start_New_Project();
    // The project left unsaved by an ended process comes back: modified, with nothing to undo,
    // and its copy becomes this process's own.
    void Recover(Depth_Project &&project, const Recovery_Copy::Leftover &leftover);
    // The recovery copy goes: the project is left on purpose.
    void Discard_Recovery();

    // The components of the file at path join the project's, in one step, and its texts (its
    // details too, unless its extension block could not be read) become the project's. With
    // mark_second_sample the new components belong to the second sample.
    void Append_Project(Depth_Project &&project, const QString &path, bool mark_second_sample);
    // Components the instrument sent are appended in one step named step, with the rule's limits.
    void Append_Elements(std::vector<std::unique_ptr<Depth_Element>> elements, const QString &step,
                         bool mark_second_sample);
    // True while the batch verdict asks for a second sample.
    bool Second_Sample_Due() const;

    // A new component at the end of the list, with the rule's limits; false when the project is full.
    bool Add_Element();
    // Component item goes; the undo step keeps it, so an undo brings back its readings.
    bool Remove_Element(int item);

    // Reading point becomes value.
    bool Set_Reading(int item, int point, int32_t value);
    // A reading value goes in at position point (0 to the reading count); those from there move up.
    bool Insert_Reading(int item, int point, int32_t value);
    // Reading point goes; those after it move down. A component keeps at least one reading.
    bool Remove_Reading(int item, int point);
    // The design thickness or an allowed deviation (field) becomes value.
    bool Set_Element_Number(int item, int32_t Depth_Element::*field, int32_t value);

    // A number typed into a reading cell: reading point becomes value, or, at the row after the
    // last reading, a new reading. The keystrokes in one cell make one undo step.
    bool Type_Reading(int item, int point, int32_t value);
    // The component being typed into goes back to before, within the same step.
    bool Put_Back_Typed(int item, const Depth_Element &before);

    // The component's name or date of inspection (code page 936 bytes); false when it already is.
    bool Set_Element_Name(int item, const std::string &name);
    bool Set_Check_Date(int item, const std::string &date);
    // The component's location or remark (field, UTF-8) becomes text, as the step named step;
    // false when it already is, or when the project's extension block, which keeps them, could
    // not be read.
    bool Set_Record_Text(int item, std::string Depth_Element::*field, const std::string &text, const QString &step);
    // Marks component item as belonging to the second sample, or not.
    bool Set_Second_Sample(int item, bool mark);

    // Which components take the limits of a newly chosen rule.
    enum class Limits_For { No_Component, All_Components, One_Component };
    // The rule becomes rule and, as one undo step, its limits those of the components given
    // (one_item for One_Component).
    void Choose_Rule(const Acceptance_Rule &rule, Limits_For limits_for, int one_item = -1);
    // edit changes the project's information texts or details and returns true when it was
    // accepted; a change is recorded as the step named step.
    void Change_Texts(const QString &step, const std::function<bool(Depth_Project &)> &edit);
    // Every component's figures computed again from its readings; no step: nothing saved changes.
    void Recompute_All();

    // Changes within one burst of editing (one cell, one edit while it has the focus) merge
    // into one undo step; a new burst starts here, whenever a step is recorded, and at a save.
    void New_Edit_Burst() { ++Edit_Burst; }

signals:
    // Component item's readings, numbers or mark changed and it was computed again: its row,
    // the totals and, when it is shown, the component follow.
    void Element_Changed(int item);
    // Component item's name, date, location or remark changed; no figure did.
    void Element_Record_Changed(int item);
    // Components came or went, the rule changed, or every component was computed again.
    void Elements_Changed();
    // The whole project was replaced (opened, emptied, recovered).
    void Project_Replaced();
    // An undo or a redo put the project back: element_index is the component to show, or -1;
    // rows_changed when components came or went (otherwise only that component's values).
    void Step_Shown(int element_index, bool rows_changed);
    // The project's file name or its modified state changed.
    void File_State_Changed();

private:
    struct Step {
        QString Text;
        Element_Change_Step::Merge_Kind Kind;
    };
    bool Change_Element(int item, const Step &step, const std::function<bool(Depth_Element &)> &change);
    bool Change_Record(int item, const Step &step, const std::function<bool(Depth_Element &)> &change);
    void Record_Element_Change(int item, const Depth_Element &before, const Step &step);
    bool Set_Record_Bytes(int item, S_String Depth_Element::*field, const std::string &bytes, const QString &step);
    // Records a change already made to the project as one step of the undo history.
    void Record(QUndoCommand *step);
    std::function<void(int, bool)> Step_Shown_Callback();
    void History_Changed();
    // Components first.. were appended: marked when asked, recorded, counted and shown.
    void Appended(int first, bool mark_second_sample, QUndoCommand *step);
    void Count_Again();

    Depth_Project Opened;
    Project_Totals Kept_Totals;
    QString Project_File;
    QUndoStack *Undo_Stack = nullptr;
    Recovery_Copy *Copy = nullptr;
    unsigned Edit_Burst = 0;
};
