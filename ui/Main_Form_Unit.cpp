#include "ui/Main_Form_Unit.h"

#include "ui/Accessible_names.h"
#include "ui/Download_Worker.h"
#include "ui/Instrument_Indicator.h"
#include "platform/Usb_presence_source.h"
#include "ui/Element_List_Model.h"
#include "model/Extension_payload.h"
#include "ui/Main_Form_Dialogs.h"
#include "ui/Main_Form_Look.h"
#include "ui/S_date_edit.h"
#include "ui/S_gbk_validator.h"
#include "ui/S_length_validator.h"
#include "ui/S_string_grid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int Edit_Width = 121;
constexpr int Edit_Height = 21;
constexpr int Panel_Row_Spacing = 10;
// A spin edit holds at most 5 characters and has no bounds of its own beyond them.
constexpr int Spin_Lowest = -9999;
constexpr int Spin_Highest = 99999;
// The least plot area of the chart, beside its margins, and the data rows the grid shows at
// the least: what the window's minimum size keeps legible.
constexpr int Chart_Plot_Width = 220;
constexpr int Chart_Plot_Height = 100;
constexpr int Grid_Rows_Shown = 3;

// Disabled rather than merely read-only, so the field takes no focus and Tab passes it by; its
// text is drawn in the palette's disabled colours. Only the program writes to it.
QLineEdit *Read_Only_Edit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEnabled(false);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedSize(Edit_Width, Edit_Height);
    return edit;
}

QSpinBox *Spin_Edit(const char *name, QWidget *parent)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    // QSpinBox starts with the range 0 to 99, in which a design depth of 250 would be cut to 99,
    // so the wide range has to be set before a value is shown.
    edit->setRange(Spin_Lowest, Spin_Highest);
    edit->setSingleStep(1);
    edit->setFixedSize(Edit_Width, Edit_Height);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

// Places label and edit at the given row and pair of columns of the panel's grid.
QLabel *Add_Labelled(QGridLayout *layout, int row, int pair, const QString &caption, QWidget *edit)
{
    // The label gets the parent of the edit, so the edit must already sit in the panel that owns
    // the layout.
    auto *label = new QLabel(caption, edit->parentWidget());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(edit);
    // Each pair takes two columns, the label on the left: pair 0 uses columns 0 and 1, pair 3 uses
    // columns 6 and 7.
    layout->addWidget(label, row, pair * 2);
    layout->addWidget(edit, row, pair * 2 + 1);
    return label;
}

} // namespace

// Report is built on the project of Own_Session, Downloader on Device and Dialogs on Own_Dialogs.
// Members are initialised in the order the class declares them, whatever the order of this list,
// so the class must declare each of the three after the one it needs.
TMain_Form::TMain_Form(QWidget *parent)
    : QMainWindow(parent),
      Own_Session(new Project_Session(this)),
      File_Filter(QStringLiteral("工程文件(*.prj);;所有文件(*.*)")),
      Report(Own_Session->Project()),
      Device(Instrument_Vendor_Id, Instrument_Product_Id),
      Downloader(std::make_unique<Download_Worker>(Device)),
      Own_Dialogs(std::make_unique<Qt_Main_Form_Dialogs>()),
      Dialogs(Own_Dialogs.get())
{
    setObjectName(QStringLiteral("Main_Form"));
    setWindowIcon(Program_Icon());
    resize(905, 758);
    Create_Actions();
    // Create_Menus also shows Undo_Act, Redo_Act and Recent_Menu, which Create_Actions does not
    // make; they must be set before it runs.
    Create_Keeping();
    Create_Menus();
    Create_Tool_Bar();
    // The order of the next calls matters: Create_Right_Area puts Project_Info_Box and Left_Panel
    // into its splitters, and Create_Context_Menus adds actions to both the list and the grid, so
    // each needs the widgets made before it.
    Create_Project_Panel();
    Create_Left_Panel();
    Create_Right_Area();
    Create_Context_Menus();
    sStatusBar1 = new QStatusBar(this);
    sStatusBar1->setObjectName(QStringLiteral("sStatusBar1"));
    setStatusBar(sStatusBar1);
    // A permanent widget stays in view at the end of the bar while showMessage puts texts such as
    // a refusal at its start.
    sStatusBar1->addPermanentWidget(new Instrument_Indicator(System_Usb_Presence_Source(), sStatusBar1));
    // Connected only now, so that the ranges and first values set while the fields were built did
    // not reach the change handlers as if the user had typed them.
    Connect_Handlers();
    Refresh_Element_List();
    Setup_Element_Chart(Plot, Coordinate_System, Axes);
    Write_Grid_Header();
    Name_Controls(this);
    // The minimum is worked out from the hints of finished widgets, so this has to follow all the
    // building above.
    Set_Minimum_Size();
    Restore_Window_Settings();
    // The list is where the work starts: choosing a component.
    Element_List->setFocus();
}

TMain_Form::~TMain_Form()
{
    // Nothing may reach the window once its destructor has begun. QWidget's destructor, which
    // runs after the window's own parts are gone, closes a window that is still shown (ending a
    // running cell edit, moving the focus) and then destroys its widgets.
    if (qApp)
        disconnect(qApp, nullptr, this, nullptr);
    // findChildren goes through all levels, so fields deep in the panels are covered too. The call
    // removes what leads from a child to the window, lambdas with the window as their context
    // included, and leaves connections between two children alone.
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

void TMain_Form::Set_Dialogs(Main_Form_Dialogs *dialogs)
{
    // The window keeps only the pointer and does not take ownership: a passed object must live as
    // long as it is set here. Null goes back to the window's own dialogs.
    Dialogs = dialogs ? dialogs : Own_Dialogs.get();
}

QAction *TMain_Form::New_Action(const char *name, const QString &caption)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    // Adding the action to the window makes its shortcut work even where no menu or tool bar holds
    // it. The window is also its parent and deletes it.
    addAction(action);
    return action;
}

void TMain_Form::Create_Actions()
{
    Open_Act = New_Action("Open_Act", QStringLiteral("打开(&O)"));
    Exit_Act = New_Action("Exit_Act", QStringLiteral("退出(&X)"));
    Save_Act = New_Action("Save_Act", QStringLiteral("保存(&S)"));
    Save_As_Act = New_Action("Save_As_Act", QStringLiteral("另存为(&A)…"));
    Import_Data_Act = New_Action("Import_Data_Act", Step_Name::Import_Data);
    Print_Act = New_Action("Print_Act", QStringLiteral("打印(&P)"));
    Print_Preview_Act = New_Action("Print_Preview_Act", QStringLiteral("打印预览"));
    Export_Pdf_Act = New_Action("Export_Pdf_Act", QStringLiteral("导出PDF"));
    Export_Xlsx_Act = New_Action("Export_Xlsx_Act", QStringLiteral("导出Excel…"));
    Export_Csv_Act = New_Action("Export_Csv_Act", QStringLiteral("导出CSV…"));
    Export_Docx_Act = New_Action("Export_Docx_Act", QStringLiteral("导出Word…"));
    About_Act = New_Action("About_Act", QStringLiteral("关于..."));
    Project_Info_Act = New_Action("Project_Info_Act", Step_Name::Project_Info);
    Rule_Act = New_Action("Rule_Act", QStringLiteral("评定规则…"));
    New_Act = New_Action("New_Act", QStringLiteral("新建工程(&N)"));
    Create_Component_Act = New_Action("Create_Component_Act", Step_Name::Create_Component);
    Remove_Component_Act = New_Action("Remove_Component_Act", Step_Name::Remove_Component);
    Add_Data_Act = New_Action("Add_Data_Act", Step_Name::Add_Data);
    Remove_Data_Act = New_Action("Remove_Data_Act", Step_Name::Remove_Data);
    Recompute_Act = New_Action("Recompute_Act", QStringLiteral("重新计算"));

    // The tool bar shows icons only, so an action placed there needs one here; without it the
    // button would show its caption. The list's context menu copies two of these icons later, so
    // they must be set before Create_Context_Menus.
    Open_Act->setIcon(Action_Icon(Action_Icon_Kind::Open));
    Exit_Act->setIcon(Action_Icon(Action_Icon_Kind::Exit));
    Save_Act->setIcon(Action_Icon(Action_Icon_Kind::Save));
    Import_Data_Act->setIcon(Action_Icon(Action_Icon_Kind::Import));
    Print_Act->setIcon(Action_Icon(Action_Icon_Kind::Print));
    Print_Preview_Act->setIcon(Action_Icon(Action_Icon_Kind::Print_Preview));
    New_Act->setIcon(Action_Icon(Action_Icon_Kind::New));
    Create_Component_Act->setIcon(Action_Icon(Action_Icon_Kind::Add));
    Remove_Component_Act->setIcon(Action_Icon(Action_Icon_Kind::Remove));
    Recompute_Act->setIcon(Action_Icon(Action_Icon_Kind::Recompute));

    // Qt has no standard key for some of these on some platforms, Quit and SaveAs among them, so a
    // fixed key is passed beside each standard one.
    Set_Standard_Shortcuts(New_Act, QKeySequence::New, {QKeySequence(Qt::CTRL | Qt::Key_N)});
    Set_Standard_Shortcuts(Open_Act, QKeySequence::Open, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    Set_Standard_Shortcuts(Save_Act, QKeySequence::Save, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    Set_Standard_Shortcuts(Save_As_Act, QKeySequence::SaveAs, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    Set_Standard_Shortcuts(Print_Act, QKeySequence::Print, {QKeySequence(Qt::CTRL | Qt::Key_P)});
    Set_Standard_Shortcuts(Exit_Act, QKeySequence::Quit, {QKeySequence(Qt::CTRL | Qt::Key_Q)});
}

// The entries are the same action objects that the tool bar shows, so disabling one or changing
// its caption takes effect in both places at once. New_Act, Open_Act and the others must therefore
// be changed through the action, not through a menu.
void TMain_Form::Create_Menus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("File_Menu"));
    file->addAction(New_Act);
    file->addAction(Open_Act);
    file->addMenu(Recent_Menu);
    file->addSeparator();
    file->addAction(Save_Act);
    file->addAction(Save_As_Act);
    file->addSeparator();
    file->addAction(Print_Act);
    file->addAction(Print_Preview_Act);
    file->addAction(Export_Pdf_Act);
    file->addAction(Export_Xlsx_Act);
    file->addAction(Export_Csv_Act);
    file->addAction(Export_Docx_Act);
    file->addSeparator();
    file->addAction(Exit_Act);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    edit->setObjectName(QStringLiteral("Edit_Menu"));
    edit->addAction(Undo_Act);
    edit->addAction(Redo_Act);
    edit->addSeparator();
    edit->addAction(Import_Data_Act);
    edit->addSeparator();
    edit->addAction(Project_Info_Act);
    edit->addAction(Rule_Act);

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("Help_Menu"));
    help->addAction(About_Act);
}

void TMain_Form::Create_Tool_Bar()
{
    sToolBar1 = addToolBar(QStringLiteral("sToolBar1"));
    sToolBar1->setObjectName(QStringLiteral("sToolBar1"));
    sToolBar1->setMovable(false);
    sToolBar1->setFloatable(false);
    sToolBar1->setIconSize(QSize(24, 24));
    sToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Without this a right click would bring up the main window's own menu, in which the user
    // could hide the tool bar.
    sToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    sToolBar1->addAction(New_Act);
    sToolBar1->addAction(Open_Act);
    sToolBar1->addAction(Save_Act);
    sToolBar1->addSeparator();
    sToolBar1->addAction(Print_Act);
    sToolBar1->addAction(Print_Preview_Act);
    sToolBar1->addSeparator();
    sToolBar1->addAction(Import_Data_Act);
    sToolBar1->addSeparator();
    sToolBar1->addAction(Create_Component_Act);
    sToolBar1->addAction(Remove_Component_Act);
    sToolBar1->addSeparator();
    sToolBar1->addAction(Exit_Act);
}

void TMain_Form::Create_Project_Panel()
{
    // Made without a parent; the splitter in Create_Right_Area takes it over. Until then nothing
    // owns it.
    Project_Info_Box = new QScrollArea;
    Project_Info_Box->setObjectName(QStringLiteral("Project_Info_Box"));
    Project_Panel = new QWidget;
    Project_Panel->setObjectName(QStringLiteral("Project_Panel"));
    Project_Panel->setMinimumSize(860, 111);

    // Qt's default tab order follows the order in which the fields are created, not their place in
    // the grid, so moving a creation here moves the field for a keyboard user.
    Element_Name_Edit = new QLineEdit(Project_Panel);
    Element_Name_Edit->setObjectName(QStringLiteral("Element_Name_Edit"));
    Element_Name_Edit->setFixedSize(Edit_Width, Edit_Height);
    // The name is restricted in what it accepts, unlike the location and the remark below, which
    // take any characters.
    Accept_Gbk_Only(Element_Name_Edit);
    Date_Edit = new S_Date_Edit(Project_Panel);
    Date_Edit->setObjectName(QStringLiteral("Date_Edit"));
    Date_Edit->setFixedSize(Edit_Width, Edit_Height);
    Design_Depth_Edit = Spin_Edit("Design_Depth_Edit", Project_Panel);
    Positive_Limit_Edit = Spin_Edit("Positive_Limit_Edit", Project_Panel);
    Negative_Limit_Edit = Spin_Edit("Negative_Limit_Edit", Project_Panel);
    Max_Depth_Edit = Read_Only_Edit("Max_Depth_Edit", Project_Panel);
    Min_Depth_Edit = Read_Only_Edit("Min_Depth_Edit", Project_Panel);
    Points_Number_Edit = Read_Only_Edit("Points_Number_Edit", Project_Panel);
    Avg_Depth_Edit = Read_Only_Edit("Avg_Depth_Edit", Project_Panel);
    Pass_Points_Num_Edit = Read_Only_Edit("Pass_Points_Num_Edit", Project_Panel);
    Pass_Percent_Edit = Read_Only_Edit("Pass_Percent_Edit", Project_Panel);
    // Where the component is and a remark: any text, also what code page 936 cannot store.
    Location_Edit = new QLineEdit(Project_Panel);
    Location_Edit->setObjectName(QStringLiteral("Location_Edit"));
    Location_Edit->setMinimumWidth(Edit_Width);
    Location_Edit->setFixedHeight(Edit_Height);
    Limit_Characters(Location_Edit, Largest_Location);
    Remark_Edit = new QPlainTextEdit(Project_Panel);
    Remark_Edit->setObjectName(QStringLiteral("Remark_Edit"));
    // Tab moves on to the next field; otherwise it would be typed into the remark and the keyboard
    // would be caught here.
    Remark_Edit->setTabChangesFocus(true);
    // Two edit rows and the gap between them: 2 * 21 + 10 = 52 pixels.
    Remark_Edit->setFixedHeight(2 * Edit_Height + Panel_Row_Spacing);
    Range_Edit = Read_Only_Edit("Range_Edit", Project_Panel);
    Deviation_Edit = Read_Only_Edit("Deviation_Edit", Project_Panel);

    auto *layout = new QGridLayout(Project_Panel);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(Panel_Row_Spacing);
    // Four pairs fill columns 0 to 7. The calls may stand in any order, since each names its own
    // row and pair, but two with the same row and pair would lie on top of each other.
    Add_Labelled(layout, 0, 0, QStringLiteral("构件名称："), Element_Name_Edit);
    Add_Labelled(layout, 0, 1, QStringLiteral("检测日期："), Date_Edit);
    Add_Labelled(layout, 0, 2, QStringLiteral("设计厚度："), Design_Depth_Edit);
    Add_Labelled(layout, 1, 0, QStringLiteral("允许正偏差："), Positive_Limit_Edit);
    Add_Labelled(layout, 1, 1, QStringLiteral("允许负偏差："), Negative_Limit_Edit);
    Add_Labelled(layout, 1, 2, QStringLiteral("最大厚度："), Max_Depth_Edit);
    Add_Labelled(layout, 1, 3, QStringLiteral("最小厚度："), Min_Depth_Edit);
    Add_Labelled(layout, 2, 0, QStringLiteral("数据个数："), Points_Number_Edit);
    Add_Labelled(layout, 2, 1, QStringLiteral("平均厚度："), Avg_Depth_Edit);
    Add_Labelled(layout, 2, 2, QStringLiteral("合格点数："), Pass_Points_Num_Edit);
    Add_Labelled(layout, 2, 3, QStringLiteral("合格率："), Pass_Percent_Edit);
    Add_Labelled(layout, 0, 3, QStringLiteral("部位："), Location_Edit);
    // The remark takes a row of two lines below the numbers, across the panel.
    auto *remark_label = new QLabel(QStringLiteral("备注："), Project_Panel);
    remark_label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    remark_label->setBuddy(Remark_Edit);
    layout->addWidget(remark_label, 3, 0);
    // One row high and seven columns wide, so it runs from column 1 to column 7, the last one the
    // pairs use.
    layout->addWidget(Remark_Edit, 3, 1, 1, 7);
    Add_Labelled(layout, 4, 1, QStringLiteral("标准差："), Deviation_Edit); // below the mean
    Add_Labelled(layout, 4, 2, QStringLiteral("极差："), Range_Edit);
    // Column 8 holds nothing and takes all the spare width, so the pairs stay together at the left
    // when the window is widened.
    layout->setColumnStretch(8, 1);

    // The panel's layout is complete before the area takes it; QScrollArea does not show a widget
    // properly whose layout comes later. The area owns the panel from here.
    Project_Info_Box->setWidget(Project_Panel);
    // The panel grows with the area, and scroll bars appear only when the area is smaller than the
    // panel's minimum.
    Project_Info_Box->setWidgetResizable(true);
}

void TMain_Form::Create_Left_Panel()
{
    Left_Panel = new QWidget;
    Left_Panel->setObjectName(QStringLiteral("Left_Panel"));
    Element_List = new QTreeView(Left_Panel);
    Element_List->setObjectName(QStringLiteral("Element_List"));
    Element_Model = new Element_List_Model(Own_Session->Project(), this);
    Element_List->setModel(Element_Model);
    Element_List->setRootIsDecorated(false);
    Element_List->setItemsExpandable(false);
    Element_List->setUniformRowHeights(true);
    Element_List->setAllColumnsShowFocus(true);
    Element_List->setAlternatingRowColors(true);
    Element_List->setSelectionBehavior(QAbstractItemView::SelectRows);
    Element_List->setSelectionMode(QAbstractItemView::SingleSelection);
    Element_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Element_List->setContextMenuPolicy(Qt::CustomContextMenu);
    Element_List->header()->setStretchLastSection(false);
    Element_List->header()->setDefaultAlignment(Qt::AlignCenter);
    Element_List->setColumnWidth(Element_List_Model::Number_Column, 50);
    Element_List->setColumnWidth(Element_List_Model::Name_Column, 100);
    Element_List->setColumnWidth(Element_List_Model::Date_Column, 100);
    Element_List->setColumnWidth(Element_List_Model::Verdict_Column, 80);

    Total_Info_Box = new QGroupBox(QStringLiteral("全部构件信息"), Left_Panel);
    Total_Info_Box->setObjectName(QStringLiteral("Total_Info_Box"));
    Total_Info_Box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Total_Points_Num_Edit = Read_Only_Edit("Total_Points_Num_Edit", Total_Info_Box);
    Total_Pass_Points_Num_Edit = Read_Only_Edit("Total_Pass_Points_Num_Edit", Total_Info_Box);
    Total_Pass_Percent_Edit = Read_Only_Edit("Total_Pass_Percent_Edit", Total_Info_Box);
    Total_Avg_Depth_Edit = Read_Only_Edit("Total_Avg_Depth_Edit", Total_Info_Box);
    Total_Range_Edit = Read_Only_Edit("Total_Range_Edit", Total_Info_Box);
    Total_Deviation_Edit = Read_Only_Edit("Total_Deviation_Edit", Total_Info_Box);
    Total_Components_Edit = Read_Only_Edit("Total_Components_Edit", Total_Info_Box);
    Total_Pass_Components_Edit = Read_Only_Edit("Total_Pass_Components_Edit", Total_Info_Box);
    Total_Verdict_Edit = Read_Only_Edit("Total_Verdict_Edit", Total_Info_Box);
    // "需复检（再抽取 n 个构件）" needs more room than a number.
    Total_Verdict_Edit->setMinimumWidth(Edit_Width);
    Total_Verdict_Edit->setMaximumWidth(QWIDGETSIZE_MAX);
    auto *totals = new QGridLayout(Total_Info_Box);
    totals->setVerticalSpacing(6);
    Add_Labelled(totals, 0, 0, QStringLiteral("测点总数："), Total_Points_Num_Edit);
    Add_Labelled(totals, 1, 0, QStringLiteral("合格总数："), Total_Pass_Points_Num_Edit);
    Add_Labelled(totals, 2, 0, QStringLiteral("整体合格率："), Total_Pass_Percent_Edit);
    Add_Labelled(totals, 3, 0, QStringLiteral("平均厚度："), Total_Avg_Depth_Edit);
    Add_Labelled(totals, 4, 0, QStringLiteral("极差："), Total_Range_Edit);
    Add_Labelled(totals, 5, 0, QStringLiteral("标准差："), Total_Deviation_Edit);
    Component_Count_Labels = {Add_Labelled(totals, 6, 0, QStringLiteral("构件总数："), Total_Components_Edit),
                              Add_Labelled(totals, 7, 0, QStringLiteral("合格构件数："), Total_Pass_Components_Edit)};
    Add_Labelled(totals, 8, 0, QStringLiteral("判定："), Total_Verdict_Edit);

    auto *layout = new QVBoxLayout(Left_Panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(Element_List, 1);
    layout->addWidget(Total_Info_Box);
}

void TMain_Form::Create_Right_Area()
{
    Element_Panel = new QWidget;
    Element_Panel->setObjectName(QStringLiteral("Element_Panel"));
    Element_View = new QWidget(Element_Panel);
    Element_View->setObjectName(QStringLiteral("Element_View"));
    // Qt no longer clears the background before a paint, so the painting must cover every pixel,
    // or old contents show through.
    Element_View->setAttribute(Qt::WA_OpaquePaintEvent);
    Element_View->move(0, 0);
    // Events of the panel and of the view pass through the window's eventFilter before the widgets
    // get them. No layout manages Element_View: it is put at the corner here, and its size has to
    // be set by code.
    Element_Panel->installEventFilter(this);
    Element_View->installEventFilter(this);

    Data_View_Grid = new S_String_Grid(4);
    Data_View_Grid->setObjectName(QStringLiteral("Data_View_Grid"));
    Data_View_Grid->setContextMenuPolicy(Qt::CustomContextMenu);

    Right_Splitter = new QSplitter(Qt::Vertical);
    Right_Splitter->setObjectName(QStringLiteral("Right_Splitter"));
    Right_Splitter->addWidget(Element_Panel);
    Right_Splitter->addWidget(Data_View_Grid);
    // Only the grid has a stretch factor, so a taller window gives its extra height to the grid
    // and the chart keeps its own.
    Right_Splitter->setStretchFactor(1, 1);
    Right_Splitter->setSizes({184, 400});
    // A pane cannot be dragged shut; it stops at its minimum size, which Set_Minimum_Size gives to
    // the chart and the grid.
    Right_Splitter->setChildrenCollapsible(false);

    // The splitters are nested: the top one divides the project panel from the rest, this one the
    // component list from the right side, and Right_Splitter the chart from the grid.
    Left_Splitter = new QSplitter(Qt::Horizontal);
    Left_Splitter->setObjectName(QStringLiteral("Left_Splitter"));
    Left_Splitter->addWidget(Left_Panel);
    Left_Splitter->addWidget(Right_Splitter);
    Left_Splitter->setStretchFactor(1, 1);
    // The two widths add up to 905, the width the constructor gives the window.
    Left_Splitter->setSizes({265, 640});
    Left_Splitter->setChildrenCollapsible(false);

    Top_Splitter = new QSplitter(Qt::Vertical);
    Top_Splitter->setObjectName(QStringLiteral("Top_Splitter"));
    Top_Splitter->setHandleWidth(6);
    Top_Splitter->addWidget(Project_Info_Box);
    Top_Splitter->addWidget(Left_Splitter);
    Top_Splitter->setStretchFactor(1, 1);
    Top_Splitter->setSizes({121, 600});
    Top_Splitter->setChildrenCollapsible(false);
    // The window takes the top splitter, and through it the panels made without a parent get their
    // owner.
    setCentralWidget(Top_Splitter);
}

void TMain_Form::Set_Minimum_Size()
{
    // The whole panel without scrolling, the chart's axis labels with room for a plot, and the
    // grid's four columns with its header and a few rows; the window is no smaller than those.
    const int frame = 2 * Project_Info_Box->frameWidth();
    // The larger of the layout's need and the 860 by 111 set on the panel, taken for width and
    // height separately: a need of 700 by 160 gives 860 by 160. The frame is added on both sides,
    // as the panel lies inside it.
    const QSize panel = Project_Panel->minimumSizeHint().expandedTo(Project_Panel->minimumSize());
    Project_Info_Box->setMinimumSize(panel + QSize(frame, frame));
    Element_Panel->setMinimumSize(Plot_Margin.Horz + Chart_Plot_Width, Plot_Margin.Vert + Chart_Plot_Height);
    const int grid_frame = 2 * Data_View_Grid->frameWidth();
    // Width is four columns at the header's least section size plus the scroll bar. Height is the
    // header plus three rows: with rows of 20 pixels, 60 below the header. Both get the frame, so
    // that none of this is covered.
    Data_View_Grid->setMinimumSize(
        Data_View_Grid->columnCount() * Data_View_Grid->horizontalHeader()->minimumSectionSize()
            + Data_View_Grid->verticalScrollBar()->sizeHint().width() + grid_frame,
        Data_View_Grid->horizontalHeader()->sizeHint().height()
            + Grid_Rows_Shown * Data_View_Grid->verticalHeader()->defaultSectionSize() + grid_frame);
    // Last, because the window's hint is gathered from the minimum sizes just set. A later change
    // to one of them does not move this limit by itself.
    setMinimumSize(minimumSizeHint());
}

void TMain_Form::Create_Context_Menus()
{
    Component_View_Menu = new QMenu(this);
    Component_View_Menu->setObjectName(QStringLiteral("Component_View_Menu"));
    Mark_Second_Sample_Act = New_Action("Mark_Second_Sample_Act", Step_Name::Mark_Second_Sample);
    Mark_Second_Sample_Act->setCheckable(true);
    connect(Mark_Second_Sample_Act, &QAction::triggered, this, &TMain_Form::Mark_Second_Sample_ActExecute);
    // The list's menu shows the component commands under captions of its own.
    QAction *create = Component_View_Menu->addAction(Create_Component_Act->icon(), QStringLiteral("新增构件++"));
    create->setObjectName(QStringLiteral("Create_Component_Item"));
    // The entry is an action of its own, so it can have another caption and key, and it only
    // passes the click on. trigger does nothing while Create_Component_Act is disabled, so that
    // state still holds here.
    connect(create, &QAction::triggered, Create_Component_Act, &QAction::trigger);
    QAction *remove = Component_View_Menu->addAction(Remove_Component_Act->icon(), QStringLiteral("移除构件--"));
    remove->setObjectName(QStringLiteral("Remove_Component_Item"));
    connect(remove, &QAction::triggered, Remove_Component_Act, &QAction::trigger);
    Component_View_Menu->addSeparator();
    Component_View_Menu->addAction(Mark_Second_Sample_Act);
    // The check mark and the enabled state are read afresh each time the menu opens, since the
    // current component may have changed. With no current component the entry is disabled and
    // unchecked, and the null pointer is not followed.
    connect(Component_View_Menu, &QMenu::aboutToShow, this, [this] {
        const Depth_Element *element = Current_Element();
        Mark_Second_Sample_Act->setEnabled(element != nullptr);
        Mark_Second_Sample_Act->setChecked(element && element->Second_Sample);
    });

    Component_Data_Menu = new QMenu(this);
    Component_Data_Menu->setObjectName(QStringLiteral("Component_Data_Menu"));
    Component_Data_Menu->addAction(Add_Data_Act);
    Component_Data_Menu->addAction(Remove_Data_Act);
    // Insert and Delete act on the readings only while the grid has the focus.
    Add_Data_Act->setShortcut(QKeySequence(Qt::Key_Insert));
    Remove_Data_Act->setShortcut(QKeySequence(Qt::Key_Delete));
    // A widget shortcut works only in a widget that holds the action and has the focus itself,
    // hence the addAction to the grid. A child with the focus, such as a cell's editor, does not
    // count, so Delete there still edits text.
    for (QAction *action : {Add_Data_Act, Remove_Data_Act}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        Data_View_Grid->addAction(action);
    }

    // In the list Insert and Delete act on the components, as in the grid on the readings.
    create->setShortcut(QKeySequence(Qt::Key_Insert));
    create->setShortcutContext(Qt::WidgetShortcut);
    Element_List->addAction(create);
    // Delete has an action apart from the menu's 移除构件--, because the key leads to a handler of its
    // own, Remove_Component_KeyPressed, and not to Remove_Component_Act.
    auto *remove_key = new QAction(this);
    remove_key->setObjectName(QStringLiteral("Remove_Component_Key"));
    remove_key->setShortcut(QKeySequence(Qt::Key_Delete));
    remove_key->setShortcutContext(Qt::WidgetShortcut);
    Element_List->addAction(remove_key);
    connect(remove_key, &QAction::triggered, this, &TMain_Form::Remove_Component_KeyPressed);

    const std::pair<QAbstractItemView *, QMenu *> menus[] = {{Element_List, Component_View_Menu},
                                                              {Data_View_Grid, Component_Data_Menu}};
    // Both views get the same two ways to their menu, by the mouse and by Shift+F10. The lambdas
    // copy view and menu under their own names, as C++17 does not let a lambda capture a
    // structured binding directly.
    for (const auto &[view, menu] : menus) {
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view = view, menu = menu](const QPoint &at) { Popup_Context_Menu(view, menu, at); });
        // Shift+F10 opens the menu as the Menu key does, where the keyboard is.
        auto *key = new QAction(view);
        key->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
        key->setShortcutContext(Qt::WidgetShortcut);
        // Without being added to the view the action would never see the key.
        view->addAction(key);
        connect(key, &QAction::triggered, this,
                [this, view = view, menu = menu] { Popup_Context_Menu_At_Current(view, menu); });
    }
}

void TMain_Form::Popup_Context_Menu(QAbstractItemView *view, QMenu *menu, const QPoint &at)
{
    // An item view reports the position relative to its viewport, below the header, so the
    // viewport must do the mapping; the view itself would put the menu too high. popup returns at
    // once, and the choice arrives through the action's signal.
    menu->popup(view->viewport()->mapToGlobal(at));
}

void TMain_Form::Popup_Context_Menu_At_Current(QAbstractItemView *view, QMenu *menu)
{
    const QRect current = view->visualRect(view->currentIndex());
    // With no current cell visualRect is invalid, and the menu opens at the viewport's top left
    // corner instead.
    Popup_Context_Menu(view, menu, current.isValid() ? current.center() : QPoint(0, 0));
}

void TMain_Form::Connect_Handlers()
{
    connect(New_Act, &QAction::triggered, this, &TMain_Form::New_ActExecute);
    connect(Open_Act, &QAction::triggered, this, &TMain_Form::Open_ActExecute);
    connect(Save_Act, &QAction::triggered, this, &TMain_Form::Save_ActExecute);
    connect(Save_As_Act, &QAction::triggered, this, &TMain_Form::Save_As_ActExecute);
    connect(Create_Component_Act, &QAction::triggered, this, &TMain_Form::Create_Component_ActExecute);
    connect(Remove_Component_Act, &QAction::triggered, this, &TMain_Form::Remove_Component_ActExecute);
    connect(Exit_Act, &QAction::triggered, this, &TMain_Form::Exit_ActExecute);
    connect(About_Act, &QAction::triggered, this, &TMain_Form::About_ActExecute);
    connect(Project_Info_Act, &QAction::triggered, this, &TMain_Form::Project_Info_ActExecute);
    connect(Rule_Act, &QAction::triggered, this, &TMain_Form::Rule_ActExecute);
    connect(Import_Data_Act, &QAction::triggered, this, &TMain_Form::Import_Data_ActExecute);
    // With the default connection type the handler runs on the window's thread even if the signal
    // is sent from another one, so it may touch widgets.
    connect(Downloader.get(), &Download_Worker::Finished, this, &TMain_Form::Download_Finished);
    connect(Print_Act, &QAction::triggered, this, &TMain_Form::Print_ActExecute);
    connect(Print_Preview_Act, &QAction::triggered, this, &TMain_Form::Print_Preview_ActExecute);
    connect(Export_Pdf_Act, &QAction::triggered, this, &TMain_Form::Export_Pdf_ActExecute);
    connect(Export_Xlsx_Act, &QAction::triggered, this, &TMain_Form::Export_Xlsx_ActExecute);
    connect(Export_Csv_Act, &QAction::triggered, this, &TMain_Form::Export_Csv_ActExecute);
    connect(Export_Docx_Act, &QAction::triggered, this, &TMain_Form::Export_Docx_ActExecute);
    connect(Add_Data_Act, &QAction::triggered, this, &TMain_Form::Add_Data_ActExecute);
    connect(Remove_Data_Act, &QAction::triggered, this, &TMain_Form::Remove_Data_ActExecute);
    connect(Recompute_Act, &QAction::triggered, this, &TMain_Form::Recompute_ActExecute);

    // The selection model exists only since Create_Left_Panel set the list's model, and this
    // connection belongs to that one object.
    connect(Element_List->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMain_Form::Element_ListSelectItem);
    // textChanged, dateChanged and valueChanged are also sent when the program sets a field, not
    // only when the user types. Code that fills the fields has to expect these handlers to run;
    // setting the value a spin box already has sends nothing.
    connect(Element_Name_Edit, &QLineEdit::textChanged, this, &TMain_Form::Element_Name_EditChange);
    connect(Date_Edit, &S_Date_Edit::dateChanged, this, &TMain_Form::Date_EditChange);
    connect(Location_Edit, &QLineEdit::textChanged, this, &TMain_Form::Location_EditChange);
    connect(Remark_Edit, &QPlainTextEdit::textChanged, this, &TMain_Form::Remark_EditChange);
    connect(Design_Depth_Edit, &QSpinBox::valueChanged, this, &TMain_Form::Design_Depth_EditChange);
    connect(Positive_Limit_Edit, &QSpinBox::valueChanged, this, &TMain_Form::Positive_Limit_EditChange);
    connect(Negative_Limit_Edit, &QSpinBox::valueChanged, this, &TMain_Form::Negative_Limit_EditChange);
    // An edit in the grid is followed from its start over each change of text to its end or
    // cancellation; Edit_Past_Last_Row is handled apart from these.
    connect(Data_View_Grid, &S_String_Grid::Select_Cell, this, &TMain_Form::Data_View_GridSelectCell);
    connect(Data_View_Grid, &S_String_Grid::Edit_Started, this, &TMain_Form::Data_View_GridEditStarted);
    connect(Data_View_Grid, &S_String_Grid::Set_Edit_Text, this, &TMain_Form::Data_View_GridSetEditText);
    connect(Data_View_Grid, &S_String_Grid::Edit_Cancelled, this, &TMain_Form::Data_View_GridEditCancelled);
    connect(Data_View_Grid, &S_String_Grid::Edit_Ended, this, &TMain_Form::Data_View_GridEditEnded);
    connect(Data_View_Grid, &S_String_Grid::Edit_Past_Last_Row, this, &TMain_Form::Data_View_GridEditPastLastRow);

    Project_Session *session = Own_Session;
    // The way back from the session: a handler changes the project, and the views are refreshed by
    // these signals. A new way of changing the project in the session thus needs no refresh of its
    // own here, as long as it sends them.
    connect(session, &Project_Session::Element_Changed, this, &TMain_Form::Show_Element_Change);
    // This one goes straight to the model and has just that row drawn again, while
    // Elements_Changed refreshes the whole list.
    connect(session, &Project_Session::Element_Record_Changed, Element_Model, &Element_List_Model::Row_Changed);
    connect(session, &Project_Session::Elements_Changed, this, &TMain_Form::Refresh_Element_List);
    connect(session, &Project_Session::Project_Replaced, this, &TMain_Form::Show_Project_Replaced);
    connect(session, &Project_Session::Step_Shown, this, &TMain_Form::Show_Step);
    connect(session, &Project_Session::File_State_Changed, this, &TMain_Form::Update_Title);
    // A callback that the grid calls directly, not a signal; the last number it passes is not
    // used.
    Data_View_Grid->Set_Draw_Cell(
        [this](QPainter &painter, int column, int row, const QRect &rect, const QString &text, int) {
            Data_View_GridDrawCell(painter, column, row, rect, text);
        });
}

void TMain_Form::Show_Message(const QString &text)
{
    // Shown with the warning icon, and the call returns only when the user has closed the box.
    Dialogs->Show_Failure(this, Message_Caption(), text);
}

void TMain_Form::Show_Refusal(const QString &text)
{
    // No time limit is given, so the text stays until another replaces it or it is cleared. Unlike
    // Show_Message it does not stop the user's work.
    sStatusBar1->showMessage(text);
}
