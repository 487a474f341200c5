#pragma once

#include "device/Depth_download.h"
#include "report/Depth_report.h"
#include "model/Depth_project.h"
#include "plot/Element_chart.h"
#include "model/Element_summary.h"
#include "report/Export_result.h"
#include "plot/Plot2d.h"
#include "plot/S_axe2d.h"
#include "plot/S_coordinate_system.h"
#include "device/Usb_device.h"
#include "session/Project_session.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class Download_Progress_Dialog;
class QAbstractItemView;
class Download_Worker;
class Element_List_Model;
class Main_Form_Dialogs;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QToolBar;
class QTreeView;
class S_Date_Edit;
class S_String_Grid;
class TAbout_Form;
class TProject_Info_Frm;
struct Report_Progress;

// The program's main window: the open project with its component list, the panel of the
// current component, its readings in the data grid and its chart, the project totals, and
// the commands on projects, components, readings, the instrument and the report.
class TMain_Form : public QMainWindow {
    Q_OBJECT
public:
    explicit TMain_Form(QWidget *parent = nullptr);
    ~TMain_Form() override;

    // Messages, questions and file dialogs go to dialogs from now on (not owned; null restores
    // the platform's own dialogs).
    void Set_Dialogs(Main_Form_Dialogs *dialogs);
    // The About box and the project information dialog that live for the whole run (not owned).
    // Without them the window makes its own when first needed.
    void Set_About_Form(TAbout_Form *form) { About_Form = form; }
    void Set_Project_Info_Form(TProject_Info_Frm *form) { Project_Info_Frm = form; }

    // What the Open command does once a file was chosen. Into an empty project the file is
    // loaded as the project (after the question about unsaved changes); with components present
    // the user chooses to append its components, taking its texts, or to replace the project.
    // False when nothing was opened (a message says why when the file could not be read).
    bool Open_Project_File(const QString &path);
    // At start: offers the copy of a project that a process of the program left unsaved.
    void Offer_Recovery();

    // The open project with its undo history, its file and its recovery copy, which the window
    // shows and drives.
    Project_Session &Session() { return *Own_Session; }
    const Project_Session &Session() const { return *Own_Session; }

    // From 导入数据 until the download's end has been shown.
    bool Download_Running() const;

    // Rebuilds the list, the totals, the panel, the grid and the chart from the session's
    // project: the window's share of every change of the whole project, which the benchmarks time.
    void Refresh_Element_List();

    // For tests and benchmarks: what no widget shows.
    // The reading the chart's cursor marks and 移除数据 removes; -1 for none. The grid's current
    // cell does not tell it: removing a reading leaves the cell where it was.
    int32_t Current_Reading() const { return Current_Point; }
    // The channel to the instrument, which a window being destroyed asks to stop before it waits
    // for the download's thread.
    const Instrument_Link &Instrument() const { return Device; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Appends the components a download read to the project, in one step.
    void Append_Downloaded(Download_Batch batch);
    // Fills the panel and the grid from element, or from a new component's values for none.
    void Show_Element(const Depth_Element *element);
    void Show_Totals();

    static constexpr int No_Item = -1;

    // The component whose reading cell is being edited in the grid, as it was when the edit
    // began: a text that is no whole number, or Escape, puts it back. Point -1 when no reading
    // is being edited.
    struct Typed_Origin {
        int Item = No_Item;
        int Point = -1;
        Depth_Element Before;
    };

    // Window state.
    // A child of the window, not a member: QWidget's destructor still shows the list of its
    // project while it closes the window, after the window's members are gone.
    Project_Session *const Own_Session;
    const QString File_Filter;
    const Plot_Margins Plot_Margin;
    int Current_Item = No_Item; // the current row of the component list, by position
    int32_t Current_Point = -1; // the current reading (data grid row - 1); -1 for none
    bool Refreshing = false;
    bool Editing_Point = false;
    Typed_Origin Edit_Origin;
    Plot2d Plot;
    S_Coordinate_System Coordinate_System;
    S_Axe2d Axes;
    // The project's test report with its template.
    Depth_Report Report;
    Usb_Device Device;
    // Runs the downloads from Device; declared after it, so that it (and its thread) ends first.
    std::unique_ptr<Download_Worker> Downloader;

    // Controls.
    QToolBar *sToolBar1 = nullptr;
    QScrollArea *Project_Info_Box = nullptr;
    QWidget *Project_Panel = nullptr;
    QLineEdit *Element_Name_Edit = nullptr;
    S_Date_Edit *Date_Edit = nullptr;
    QSpinBox *Design_Depth_Edit = nullptr;
    QSpinBox *Positive_Limit_Edit = nullptr;
    QSpinBox *Negative_Limit_Edit = nullptr;
    QLineEdit *Max_Depth_Edit = nullptr;
    QLineEdit *Min_Depth_Edit = nullptr;
    QLineEdit *Points_Number_Edit = nullptr;
    QLineEdit *Avg_Depth_Edit = nullptr;
    QLineEdit *Pass_Points_Num_Edit = nullptr;
    QLineEdit *Pass_Percent_Edit = nullptr;
    QLineEdit *Location_Edit = nullptr;
    QPlainTextEdit *Remark_Edit = nullptr;
    QLineEdit *Range_Edit = nullptr;
    QLineEdit *Deviation_Edit = nullptr;
    QSplitter *Top_Splitter = nullptr;
    QSplitter *Left_Splitter = nullptr;
    QSplitter *Right_Splitter = nullptr;
    QWidget *Left_Panel = nullptr;
    QTreeView *Element_List = nullptr;
    QGroupBox *Total_Info_Box = nullptr;
    QLineEdit *Total_Points_Num_Edit = nullptr;
    QLineEdit *Total_Pass_Points_Num_Edit = nullptr;
    QLineEdit *Total_Pass_Percent_Edit = nullptr;
    QLineEdit *Total_Avg_Depth_Edit = nullptr;
    QLineEdit *Total_Range_Edit = nullptr;
    QLineEdit *Total_Deviation_Edit = nullptr;
    QLineEdit *Total_Verdict_Edit = nullptr;
    QLineEdit *Total_Components_Edit = nullptr;
    QLineEdit *Total_Pass_Components_Edit = nullptr;
    // The captions of the two edits above, shown with them.
    std::array<QLabel *, 2> Component_Count_Labels{};
    QWidget *Element_Panel = nullptr;
    QWidget *Element_View = nullptr;
    S_String_Grid *Data_View_Grid = nullptr;
    QStatusBar *sStatusBar1 = nullptr;
    QMenu *Component_View_Menu = nullptr;
    QMenu *Component_Data_Menu = nullptr;

    // Actions.
    QAction *Open_Act = nullptr;
    QAction *Exit_Act = nullptr;
    QAction *Save_Act = nullptr;
    QAction *Save_As_Act = nullptr;
    QAction *Import_Data_Act = nullptr;
    QAction *Print_Act = nullptr;
    QAction *Print_Preview_Act = nullptr;
    QAction *Export_Pdf_Act = nullptr;
    QAction *Export_Xlsx_Act = nullptr;
    QAction *Export_Csv_Act = nullptr;
    QAction *Export_Docx_Act = nullptr;
    QAction *About_Act = nullptr;
    QAction *Project_Info_Act = nullptr;
    QAction *New_Act = nullptr;
    QAction *Create_Component_Act = nullptr;
    QAction *Remove_Component_Act = nullptr;
    QAction *Add_Data_Act = nullptr;
    QAction *Remove_Data_Act = nullptr;
    QAction *Recompute_Act = nullptr;
    QAction *Undo_Act = nullptr;
    QAction *Redo_Act = nullptr;
    // The current component belongs to the second sample (checked) or not.
    QAction *Mark_Second_Sample_Act = nullptr;
    QAction *Rule_Act = nullptr;
    QMenu *Recent_Menu = nullptr;

    // Construction.
    void Create_Actions();
    void Create_Menus();
    void Create_Tool_Bar();
    void Create_Project_Panel();
    void Create_Left_Panel();
    void Create_Right_Area();
    void Create_Context_Menus();
    // Pops up menu for view at at (in the view's viewport), or at its current item when the
    // keyboard asked.
    void Popup_Context_Menu(QAbstractItemView *view, QMenu *menu, const QPoint &at);
    void Popup_Context_Menu_At_Current(QAbstractItemView *view, QMenu *menu);
    void Connect_Handlers();
    void Set_Minimum_Size();
    QAction *New_Action(const char *name, const QString &caption);

    // The component list and the current component.
    void Show_List_Grid();
    void Element_ListSelectItem();
    const Depth_Element *Current_Element() const;
    int Selected_Row() const;
    void Select_Row(int row);
    void Show_Check_Date(const Depth_Element &element);
    // The panel without a component: every edit empty.
    void Show_No_Element();
    void Show_Readings(const Depth_Element &element);
    void Write_Grid_Header();
    // The session's changes shown: one component's, the list's, a whole new project.
    void Show_Element_Change(int item);
    void Show_Project_Replaced();
    void Show_Current_Again();
    void Repaint_Chart();

    // Project commands.
    void New_ActExecute();
    void Open_ActExecute();
    void Save_ActExecute();
    void Save_As_ActExecute();
    void Create_Component_ActExecute();
    void Remove_Component_ActExecute();
    void Exit_ActExecute();
    void About_ActExecute();
    void Project_Info_ActExecute();
    void Import_Data_ActExecute();
    void Print_ActExecute();
    void Print_Preview_ActExecute();
    void Export_Pdf_ActExecute();
    void Export_Xlsx_ActExecute();
    void Export_Csv_ActExecute();
    void Export_Docx_ActExecute();
    // Tells how an export into path ended: in the status bar, or a message naming the file.
    void Tell_Export_Result(Export_Result result, const QString &path, const QString &written, const QString &failed);
    // The file an export writes: asked for, starting at the project's name with the extension
    // in the project's folder, given the extension when it has none, and confirmed when it
    // exists. Empty when the user cancelled.
    QString Export_File_Name(const QString &caption, const QString &filter, const QString &extension);
    // The project's file with extension in place of its own; a project never saved: its name
    // in the folder last used.
    QString Export_Suggestion(const QString &extension) const;
    // False when the file exists and the user does not want it replaced.
    bool May_Write(const QString &path);
    bool Report_Ready();
    // Before a report, a print or an export: true unless the instrument's calibration has run
    // out and the user does not want to go on.
    bool Calibration_Accepted();
    void Print_Report();
    // Runs a print or an export on a worker thread with its progress shown; true when work succeeded.
    bool Run_Report_Job(const QString &caption, Report_Progress &progress, const std::function<bool()> &work);
    void Stop_Download();
    void Download_Finished();
    bool Download_Allows_Close();

    // Editing.
    void Element_Name_EditChange();
    void Date_EditChange();
    void Design_Depth_EditChange();
    void Positive_Limit_EditChange();
    void Negative_Limit_EditChange();
    void Location_EditChange();
    void Remark_EditChange();
    void Store_Panel_Number(int32_t Depth_Element::*field, const QSpinBox *edit);
    void Data_View_GridDrawCell(QPainter &painter, int column, int row, const QRect &rect, const QString &text);
    void Data_View_GridSelectCell(int column, int row);
    void Data_View_GridEditStarted(int column, int row);
    void Data_View_GridSetEditText(int column, int row, const QString &text);
    void Data_View_GridEditCancelled();
    void Data_View_GridEditEnded();
    // The number typed into the reading cell being edited becomes that reading (a new one in
    // the row below the readings).
    void Take_Typed_Reading(int32_t value);
    // The component being edited goes back to what it was when the edit began.
    void Put_Back_Typed_Reading();
    void Data_View_GridEditPastLastRow(int column, int row);
    // 移除构件 from the list's Delete key: asks first when the component has readings.
    void Remove_Component_KeyPressed();
    void Add_Data_ActExecute();
    void Remove_Data_ActExecute();
    void Recompute_ActExecute();
    void Mark_Second_Sample_ActExecute();
    void Rule_ActExecute();
    // count components are about to come in (a download, an appending Open): while the batch
    // verdict is 需复检, the user is offered to mark them as the second sample. True when wanted.
    bool Offer_Second_Sample(int count);

    // Chart.
    void Element_PanelResize();
    void Element_ViewPaint();

    // Keeping the user's work: title, questions, undo, settings, recovery.
    void Create_Keeping();
    static void Set_Standard_Shortcuts(QAction *action, QKeySequence::StandardKey key,
                                       std::initializer_list<QKeySequence> required);
    void Update_Title();
    // Asks about unsaved changes: true when the caller may go on (saved, or not wanted).
    bool Confirm_Discard();
    // Saves to the project's own file at once; a project without one asks where (Save_Project_As).
    bool Save_Project();
    // Asks for the file, adds the extension and asks before overwriting, then saves there.
    bool Save_Project_As();
    // Writes the project to path, which becomes its file; a failure is told.
    bool Write_Project_File(const QString &path);
    // Reads the file at path into project, aside from the open one. When it cannot be read the
    // message names the file and says why, and false.
    bool Read_Project_File(const QString &path, Depth_Project &project);
    // After an open: what is wrong with the file's extension block, when anything is.
    void Tell_Extension_Problem(const Extension_Problem &problem, bool appended);
    void Project_Saved_Or_Opened(const QString &path);
    void Rebuild_Recent_Menu();
    void Open_Recent(const QString &path);
    void Restore_Window_Settings();
    void Store_Window_Settings() const;
    // The undo history's way back to the window after an undo or a redo.
    void Show_Step(int element_index, bool rows_changed);

    // Tells the user that something failed: a warning box with the window's caption.
    void Show_Message(const QString &text);
    // Tells in the status bar why a command did nothing.
    void Show_Refusal(const QString &text);
    QString Message_Caption() const;

    std::unique_ptr<Main_Form_Dialogs> Own_Dialogs;
    Main_Form_Dialogs *Dialogs = nullptr;
    TAbout_Form *About_Form = nullptr;
    TProject_Info_Frm *Project_Info_Frm = nullptr;
    Element_List_Model *Element_Model = nullptr;
    Download_Progress_Dialog *Download_Dialog = nullptr;
    // The user chose to stop the download and close the window: it closes once the download ended.
    bool Close_After_Download = false;
    // The component whose unreadable date the status bar reports, so it is told only once.
    const Depth_Element *Date_Fault_Reported = nullptr;
};
