/*
 * Puts the project back and forth between the states on either side of a recorded change.
 * Project_Step fixes the sequence: the derived step alters the project, then Show is told which
 * component to display. Steps for one component, the texts or the rule store values from before
 * and after, while steps for the list pass ownership of the components between the project and
 * themselves. Indices stay right because the stack undoes and redoes strictly in order, and the
 * project must outlive the steps that refer to it.
 */
#include "session/Project_undo_steps.h"

#include <iterator>
#include <sstream>

Project_Step::Project_Step(const QString &text, Depth_Project &project, Shown shown)
    : QUndoCommand(text), Project(project), Show(std::move(shown))
{
}

void Project_Step::undo()
{
    // Put_Back has to run before Element_To_Show is asked, because Elements_Appended_Step answers
    // according to whether it holds the components at that moment.
    Put_Back();
    Show(Element_To_Show(), Rows_Change());
}

void Project_Step::redo()
{
    // Pushing the step redoes it once: the window has made that change already.
    if (Recorded_After_Change) {
        Recorded_After_Change = false;
        return;
    }
    Do_Again();
    Show(Element_To_Show(), Rows_Change());
}

Project_Texts Texts_Of(const Depth_Project &project)
{
    Project_Texts texts;
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        texts.Texts[static_cast<std::size_t>(i)] = project.Text(i);
    texts.Details = project.Details;
    return texts;
}

// Touches the texts and details only; components, rule and extension block stay as they are.
void Set_Texts(Depth_Project &project, const Project_Texts &texts)
{
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        project.Text(i) = texts.Texts[static_cast<std::size_t>(i)];
    project.Details = texts.Details;
}

// Compares the bytes each component would save, so a difference that is not written does not
// count. Location, remark and unknown fields are compared separately.
bool Same_Record(const Depth_Element &a, const Depth_Element &b)
{
    std::ostringstream first;
    std::ostringstream second;
    a.Save_To_Stream(first);
    b.Save_To_Stream(second);
    return first.str() == second.str() && a.Location == b.Location && a.Remark == b.Remark &&
           a.Unknown_Fields == b.Unknown_Fields;
}

Element_Change_Step::Element_Change_Step(const QString &text, Depth_Project &project, Shown shown, int index,
                                         const Depth_Element &before, const Depth_Element &after,
                                         Merge_Kind kind, unsigned burst)
    : Project_Step(text, project, std::move(shown)), Index(index), Before(before), After(after), Kind(kind),
      Burst(burst)
{
}

// The stack calls this on its top step with the newer one. Before stays and only After moves on:
// typing 1, 12, 125 over 80 leaves one step from 80 to 125. The texts must match too, which keeps
// a name edit apart from a date edit of the same kind. If the component is back at Before, the
// step is marked obsolete and the stack removes it.
bool Element_Change_Step::mergeWith(const QUndoCommand *other)
{
    const auto *next = dynamic_cast<const Element_Change_Step *>(other);
    if (!next || Kind == No_Merge || next->Kind != Kind || next->Index != Index || next->Burst != Burst ||
        next->text() != text())
        return false;
    After = next->After;
    setObsolete(Same_Record(Before, After));
    return true;
}

// The whole record is assigned, its computed figures included, so unlike in Rule_Change_Step::Set
// nothing is computed again.
void Element_Change_Step::Put_Back()
{
    if (Depth_Element *element = Project.Get_Element(Index))
        *element = Before;
}

void Element_Change_Step::Do_Again()
{
    if (Depth_Element *element = Project.Get_Element(Index))
        *element = After;
}

Elements_Appended_Step::Elements_Appended_Step(const QString &text, Depth_Project &project, Shown shown, int first,
                                               int count,
                                               std::optional<std::pair<Project_Texts, Project_Texts>> texts_before_after)
    : Project_Step(text, project, std::move(shown)), First(first), Count(count), Texts(std::move(texts_before_after))
{
}

void Elements_Appended_Step::Put_Back()
{
    auto &elements = Project.Elements;
    const auto first = elements.begin() + First;
    // Only the pointers move, so the components themselves stay intact. With First 3 and Count 2,
    // slots 3 and 4 are emptied into Taken and then erased, leaving 3 components.
    Taken.assign(std::make_move_iterator(first), std::make_move_iterator(first + Count));
    elements.erase(first, first + Count);
    if (Texts)
        Set_Texts(Project, Texts->first);
}

void Elements_Appended_Step::Do_Again()
{
    auto &elements = Project.Elements;
    elements.insert(elements.begin() + First, std::make_move_iterator(Taken.begin()),
                    std::make_move_iterator(Taken.end()));
    // The insert leaves null pointers in Taken. They must go, because an empty Taken is how
    // Element_To_Show knows that the step is done.
    Taken.clear();
    if (Texts)
        Set_Texts(Project, Texts->second);
}

// With First 3 this gives 3 after a redo and 2 after an undo; with First 0 an undo gives -1, no
// component to show.
int Elements_Appended_Step::Element_To_Show() const
{
    // Undone, the components before the appended ones stay; done, the first appended one shows.
    return Taken.empty() ? First : First - 1;
}

Element_Removed_Step::Element_Removed_Step(const QString &text, Depth_Project &project, Shown shown, int index,
                                           std::unique_ptr<Depth_Element> removed)
    : Project_Step(text, project, std::move(shown)), Index(index), Removed(std::move(removed))
{
}

// Ownership returns to the project at the old index, and the components from there on move up one
// place again. Removed is null until the next redo.
void Element_Removed_Step::Put_Back()
{
    Project.Elements.insert(Project.Elements.begin() + Index, std::move(Removed));
}

void Element_Removed_Step::Do_Again()
{
    // The pointer is taken out before the erase, which would otherwise destroy the component and
    // leave nothing for an undo.
    Removed = std::move(Project.Elements[static_cast<std::size_t>(Index)]);
    Project.Elements.erase(Project.Elements.begin() + Index);
}

Texts_Change_Step::Texts_Change_Step(const QString &text, Depth_Project &project, Shown shown,
                                     Project_Texts before, Project_Texts after)
    : Project_Step(text, project, std::move(shown)), Before(std::move(before)), After(std::move(after))
{
}

Rule_Change_Step::Rule_Change_Step(const QString &text, Depth_Project &project, Shown shown, Acceptance_Rule before,
                                   Acceptance_Rule after, std::vector<Limits> limits)
    : Project_Step(text, project, std::move(shown)), Before(std::move(before)), After(std::move(after)),
      Changed(std::move(limits))
{
}

// Serves both directions: after selects which pair of limits goes in. The statistics are computed
// again because this step keeps only limits, not figures. Components not listed in Changed keep
// their limits.
void Rule_Change_Step::Set(const Acceptance_Rule &rule, bool after)
{
    Project.Rule = rule;
    for (const Limits &limits : Changed) {
        Depth_Element *element = Project.Get_Element(limits.Index);
        if (!element)
            continue;
        element->Positive_Limit = after ? limits.Positive_After : limits.Positive_Before;
        element->Negative_Limit = after ? limits.Negative_After : limits.Negative_Before;
        element->Compute_Statistics();
    }
}
