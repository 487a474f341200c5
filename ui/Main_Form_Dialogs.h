#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;
struct Report_Progress;

// Every modal question the main window asks goes through this interface, so the commands
// can run without a user: the program uses Qt_Main_Form_Dialogs, tests a scripted one.
class Main_Form_Dialogs {
public:
    virtual ~Main_Form_Dialogs() = default;

    // An information box with the text and one OK button.
    virtual void Show_Message(QWidget *owner, const QString &caption, const QString &text) = 0;
    // The same with the warning icon, for a failure.
    virtual void Show_Failure(QWidget *owner, const QString &caption, const QString &text) = 0;
    // A Yes/No question; true only for Yes.
    virtual bool Ask_Yes_No(QWidget *owner, const QString &caption, const QString &text) = 0;
    // A question answered by one of the buttons: the index of the button chosen, -1 when the
    // box was closed without one. The first button is the default; Escape chooses the button
    // at escape (none for -1).
    virtual int Ask_Choice(QWidget *owner, const QString &caption, const QString &text,
                           const QStringList &buttons, int escape) = 0;
    // The chosen file name, empty when the user cancelled. filter is in Qt's form; the dialog
    // starts at start (a folder, or a file name with its folder).
    virtual QString Open_File_Name(QWidget *owner, const QString &filter, const QString &start) = 0;
    virtual QString Save_File_Name(QWidget *owner, const QString &caption, const QString &filter,
                                   const QString &start) = 0;
    // Shows a dialog of the window's own (the About box) modally.
    virtual void Run_Modal(QDialog &dialog) = 0;
    // The print dialog: true when the user chose to print with the printer's settings.
    virtual bool Choose_Printer(QWidget *owner, QPrinter &printer) = 0;
    // Runs work on a worker thread and returns its result once the thread has ended. Meanwhile a
    // modal dialog captioned caption shows progress ("第 n 页 共 m 页") and its Cancel button sets
    // progress.Cancel; the window keeps repainting, and nothing changes the project.
    virtual bool Run_With_Progress(QWidget *owner, const QString &caption, Report_Progress &progress,
                                   const std::function<bool()> &work) = 0;
};

// The real dialogs of the platform.
class Qt_Main_Form_Dialogs : public Main_Form_Dialogs {
public:
    void Show_Message(QWidget *owner, const QString &caption, const QString &text) override;
    void Show_Failure(QWidget *owner, const QString &caption, const QString &text) override;
    bool Ask_Yes_No(QWidget *owner, const QString &caption, const QString &text) override;
    int Ask_Choice(QWidget *owner, const QString &caption, const QString &text, const QStringList &buttons,
                   int escape) override;
    QString Open_File_Name(QWidget *owner, const QString &filter, const QString &start) override;
    QString Save_File_Name(QWidget *owner, const QString &caption, const QString &filter,
                           const QString &start) override;
    void Run_Modal(QDialog &dialog) override;
    bool Choose_Printer(QWidget *owner, QPrinter &printer) override;
    bool Run_With_Progress(QWidget *owner, const QString &caption, Report_Progress &progress,
                           const std::function<bool()> &work) override;
};
