#pragma once

#include "model/Depth_project.h"

#include <QString>
#include <QUndoCommand>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The steps of the session's undo history. The session makes each change itself and then
// records it, so a step's first redo does nothing; later undos and redos put the project
// back and let the session tell the window to show it again. A step holds only what it changed: the index and
// the before and after record of one component, the components it inserted or removed, or
// the project texts before and after; never a copy of the project.
class Project_Step : public QUndoCommand {
public:
    // Called after an undo or a later redo with the component to show, or -1, and whether
    // components came or went (otherwise only that component's values changed).
    using Shown = std::function<void(int element_index, bool rows_changed)>;

    void undo() final;
    void redo() final;

protected:
    Project_Step(const QString &text, Depth_Project &project, Shown shown);

    virtual void Put_Back() = 0; // undo
    virtual void Do_Again() = 0; // redo
    virtual int Element_To_Show() const = 0;
    virtual bool Rows_Change() const { return true; }

    Depth_Project &Project;

private:
    Shown Show;
    bool Recorded_After_Change = true;
};

// The project's own information: the twelve texts and the inspection details, which the
// information dialog edits and an appending Open takes from the file together.
struct Project_Texts {
    std::array<S_String, Depth_Project::Text_Count> Texts;
    Inspection_Details Details;

    friend bool operator==(const Project_Texts &, const Project_Texts &) = default;
};
Project_Texts Texts_Of(const Depth_Project &project);
void Set_Texts(Depth_Project &project, const Project_Texts &texts);

// True when the two components would be stored as the same record with the same entry of the
// extension block.
bool Same_Record(const Depth_Element &a, const Depth_Element &b);

// One component changed in place (readings, design thickness, limits, name, date). Changes
// of the same kind to the same component within one burst of editing merge into one step;
// a burst that ends where it began leaves no step.
class Element_Change_Step : public Project_Step {
public:
    // Kinds that merge while one burst lasts; No_Merge never merges.
    enum Merge_Kind { No_Merge = -1, Typed_Reading = 1, Panel_Edit = 2 };

    Element_Change_Step(const QString &text, Depth_Project &project, Shown shown, int index,
                        const Depth_Element &before, const Depth_Element &after, Merge_Kind kind = No_Merge,
                        unsigned burst = 0);

    int id() const override { return Kind; }
    bool mergeWith(const QUndoCommand *other) override;

protected:
    void Put_Back() override;
    void Do_Again() override;
    int Element_To_Show() const override { return Index; }
    bool Rows_Change() const override { return false; }

private:
    int Index;
    Depth_Element Before;
    Depth_Element After;
    Merge_Kind Kind;
    unsigned Burst;
};

// Components appended at the end of the list (a new component, a download, an appending
// Open), optionally with the project texts and details that came with them.
class Elements_Appended_Step : public Project_Step {
public:
    Elements_Appended_Step(const QString &text, Depth_Project &project, Shown shown, int first, int count,
                           std::optional<std::pair<Project_Texts, Project_Texts>> texts_before_after = {});

protected:
    void Put_Back() override;
    void Do_Again() override;
    int Element_To_Show() const override;

private:
    int First;
    int Count;
    // The appended components while the step is undone.
    std::vector<std::unique_ptr<Depth_Element>> Taken;
    std::optional<std::pair<Project_Texts, Project_Texts>> Texts;
};

// One component taken out of the list; the step keeps it while the removal is done.
class Element_Removed_Step : public Project_Step {
public:
    Element_Removed_Step(const QString &text, Depth_Project &project, Shown shown, int index,
                         std::unique_ptr<Depth_Element> removed);

protected:
    void Put_Back() override;
    void Do_Again() override;
    int Element_To_Show() const override { return Index; }

private:
    int Index;
    std::unique_ptr<Depth_Element> Removed;
};

// The project texts or the inspection details changed.
class Texts_Change_Step : public Project_Step {
public:
    Texts_Change_Step(const QString &text, Depth_Project &project, Shown shown, Project_Texts before,
                      Project_Texts after);

protected:
    void Put_Back() override { Set_Texts(Project, Before); }
    void Do_Again() override { Set_Texts(Project, After); }
    int Element_To_Show() const override { return -1; }
    bool Rows_Change() const override { return false; }

private:
    Project_Texts Before;
    Project_Texts After;
};

// The project's acceptance rule changed, and with it the limits of some components.
class Rule_Change_Step : public Project_Step {
public:
    struct Limits {
        int Index;
        int32_t Positive_Before, Negative_Before, Positive_After, Negative_After;
    };

    Rule_Change_Step(const QString &text, Depth_Project &project, Shown shown, Acceptance_Rule before,
                     Acceptance_Rule after, std::vector<Limits> limits);

protected:
    void Put_Back() override { Set(Before, false); }
    void Do_Again() override { Set(After, true); }
    int Element_To_Show() const override { return -1; }

private:
    void Set(const Acceptance_Rule &rule, bool after);

    Acceptance_Rule Before;
    Acceptance_Rule After;
    std::vector<Limits> Changed;
};
