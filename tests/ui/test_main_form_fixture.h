#pragma once

#include "tests/ui/Gui_test_environment.h"
#include "ui/Main_Form_Dialogs.h"
#include "ui/Main_Form_Unit.h"
#include "ui/S_string_grid.h"
#include "text/S_text_codec.h"
#include "tests/ui/Window_children.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "report/S_grid_report.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Answers the window's dialogs from a script and records what the window asked.
class Scripted_Dialogs : public Main_Form_Dialogs {
public:
    struct Shown {
        QString Caption;
        QString Text;
        bool Failure = false; // shown with the warning icon
    };

    void Show_Message(QWidget *, const QString &caption, const QString &text) override
    {
        Messages.push_back({caption, text, false});
    }
    void Show_Failure(QWidget *, const QString &caption, const QString &text) override
    {
        Messages.push_back({caption, text, true});
    }
    bool Ask_Yes_No(QWidget *, const QString &caption, const QString &text) override
    {
        Questions.push_back({caption, text});
        if (Answers.empty())
            return false;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    // Answered with the button of the given caption next in Choice_Answers (none there: the
    // default button; a caption the box does not have: closed without an answer).
    int Ask_Choice(QWidget *, const QString &caption, const QString &text, const QStringList &buttons,
                   int) override
    {
        Choices.push_back({caption, text, buttons});
        if (Choice_Answers.empty())
            return 0;
        const QString answer = Next(Choice_Answers);
        return static_cast<int>(buttons.indexOf(answer));
    }
    QString Open_File_Name(QWidget *, const QString &filter, const QString &start) override
    {
        Filters.push_back(filter);
        Starts.push_back(start);
        return Next(Open_Names);
    }
    QString Save_File_Name(QWidget *, const QString &, const QString &filter, const QString &start) override
    {
        Filters.push_back(filter);
        Starts.push_back(start);
        return Next(Save_Names);
    }
    void Run_Modal(QDialog &dialog) override
    {
        Modal_Dialogs.push_back(&dialog);
        if (While_Modal)
            While_Modal(dialog);
    }
    bool Choose_Printer(QWidget *, QPrinter &printer) override
    {
        ++Printer_Dialogs;
        if (Print_File.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Print_File);
        return true;
    }
    // Runs work on a real worker thread, as the window's dialog does, and cancels it once it has
    // done Cancel_At_Page pages (0: never); waits at most a minute.
    bool Run_With_Progress(QWidget *, const QString &caption, Report_Progress &progress,
                           const std::function<bool()> &work) override
    {
        Progress_Captions.push_back(caption);
        std::atomic<bool> done{false};
        bool result = false;
        std::thread worker([&] {
            result = work();
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            if (Cancel_At_Page > 0 && progress.Page >= Cancel_At_Page)
                progress.Cancel = true;
            std::this_thread::yield();
        }
        worker.join();
        Pages_Done = progress.Page;
        Pages_To_Do = progress.Pages;
        return result;
    }

    struct Choice {
        QString Caption;
        QString Text;
        QStringList Buttons;
    };

    std::vector<Shown> Messages;
    std::vector<Shown> Questions;
    std::vector<Choice> Choices;
    std::deque<QString> Choice_Answers;
    // Where each file dialog started.
    std::vector<QString> Starts;
    std::deque<bool> Answers;
    std::deque<QString> Open_Names;
    std::deque<QString> Save_Names;
    std::vector<QString> Filters;
    std::vector<QDialog *> Modal_Dialogs;
    int Printer_Dialogs = 0;
    // Drives a dialog while it is shown modally (the dialog is gone once Run_Modal returns).
    std::function<void(QDialog &)> While_Modal;
    std::vector<QString> Progress_Captions;
    int Cancel_At_Page = 0;
    int Pages_Done = 0;
    int Pages_To_Do = 0;
    // Where a chosen printer prints (as PDF); empty: the user cancels the print dialog.
    QString Print_File;

private:
    static QString Next(std::deque<QString> &names)
    {
        if (names.empty())
            return {};
        QString name = names.front();
        names.pop_front();
        return name;
    }
};

// The main window shown off-screen with scripted dialogs.
class Main_Form_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = std::make_unique<TMain_Form>();
        Form->Set_Dialogs(&Dialogs);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }

    // A component appended to the project the test sets up (statistics computed), which
    // Show_Added hands to the window.
    Depth_Element *Add(const char *name, std::initializer_list<int> readings, int design = 0, int positive = 8,
                       int negative = -5)
    {
        Depth_Element *element = Staged.Add_Element();
        element->Name = name;
        element->Design_Depth = design;
        element->Positive_Limit = positive;
        element->Negative_Limit = negative;
        for (int reading : readings)
            element->Depths[element->Points_Num++] = reading;
        element->Compute_Statistics();
        return element;
    }

    // Hands the window its components followed by those added since the last call, with the
    // texts of Staged, as if the whole had been opened from a file never saved. The components
    // added move to the window and keep their addresses; those it held are copies now.
    void Show_Added()
    {
        Depth_Project project;
        for (int i = 0; i < Depth_Project::Text_Count; ++i)
            project.Text(i) = Staged.Text(i);
        project.Rule = Staged.Rule;
        for (const auto &element : Form->Session().Project().Elements)
            project.Elements.push_back(std::make_unique<Depth_Element>(*element));
        for (auto &element : Staged.Elements)
            project.Elements.push_back(std::move(element));
        Staged.Elements.clear();
        Form->Session().Take_Project(std::move(project));
    }

    // The window's widget, action or part of type T named name; the test fails without one.
    template <typename T> T *Child(const char *name) const { return Child_Named<T>(*Form, name); }
    QAction *Action(const char *name) const { return Child<QAction>(name); }

    QTreeView *List() const { return Child<QTreeView>("Element_List"); }
    S_String_Grid *Grid() const { return Child<S_String_Grid>("Data_View_Grid"); }

    int List_Rows() const { return List()->model()->rowCount(); }
    QString List_Text(int row, int column) const
    {
        return List()->model()->index(row, column).data().toString();
    }
    // The selected row of the list, -1 for none.
    int Selected_Row() const
    {
        const QModelIndexList rows = List()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    void Click_Row(int row)
    {
        const QModelIndex index = List()->model()->index(row, 1);
        List()->scrollTo(index);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(index).center());
    }

    // A click on cell (column, row) of the grid, row 0 being the header row.
    void Click_Cell(int column, int row)
    {
        const QModelIndex index = Grid()->model()->index(row - 1, column);
        Grid()->scrollTo(index);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, Grid()->visualRect(index).center());
    }

    // Starts editing cell (column, row) by typing its first character, then types the rest.
    QLineEdit *Type_In_Cell(int column, int row, const QString &text)
    {
        Click_Cell(column, row);
        QTest::keyClicks(Grid(), text.left(1));
        QLineEdit *editor = Grid()->Inplace_Editor();
        if (editor && text.size() > 1)
            QTest::keyClicks(editor, text.mid(1));
        return editor;
    }

    // Ends the edit under way in the grid as a click elsewhere does: the focus moves on.
    void Leave_Editor()
    {
        List()->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }

    std::vector<QString> Column(int column) const
    {
        std::vector<QString> cells;
        for (int row = 1; row < Grid()->Row_Count(); ++row)
            cells.push_back(Grid()->Cells(column, row));
        return cells;
    }

    static std::vector<int> Readings(const Depth_Element &element)
    {
        return std::vector<int>(element.Depths, element.Depths + element.Points_Num);
    }

    static QString Name_Of(const Depth_Element &element) { return Gbk_To_QString(element.Name.str()); }

    // For each message, whether it was shown as a failure (the warning icon).
    std::vector<bool> Message_Failures() const
    {
        std::vector<bool> failures;
        for (const auto &message : Dialogs.Messages)
            failures.push_back(message.Failure);
        return failures;
    }

    std::vector<QString> Message_Texts() const
    {
        std::vector<QString> texts;
        for (const auto &message : Dialogs.Messages)
            texts.push_back(message.Text);
        return texts;
    }

    Scripted_Dialogs Dialogs;
    // What the test sets up before the window shows it: texts, and components from Add.
    Depth_Project Staged;
    std::unique_ptr<TMain_Form> Form;
};
