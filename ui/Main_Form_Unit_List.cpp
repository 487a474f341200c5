// The component list, the current component's panel and grid, and the project totals.
#include "ui/Main_Form_Unit.h"

#include "model/Batch_judgement.h"
#include "ui/Element_List_Model.h"
#include "model/Reading_figures.h"
#include "ui/S_date_edit.h"
#include "ui/S_edit_mark.h"
#include "ui/S_string_grid.h"
#include "text/S_text_codec.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeView>

#include <algorithm>

namespace {

const QString Inverted_Limits = QStringLiteral("允许负偏差大于允许正偏差：所有测点均不合格");
// What a value derived from readings shows while there are none.
const QString No_Value = QStringLiteral("—");

} // namespace

void TMain_Form::Refresh_Element_List()
{
    Refreshing = true;
    Element_Model->Rebuild();
    Show_List_Grid();
    Show_Totals();
    const Depth_Project &project = Session().Project();
    if (project.Element_Count() == 0) {
        Show_Element(nullptr);
        Repaint_Chart();
    } else if (Current_Item != No_Item) {
        Show_Element(project.Get_Element(Current_Item));
        // The shown component's row is the selected one, so the user sees which component the
        // panel, the grid and the chart show, and the arrow keys go on from there.
        Select_Row(Current_Item);
        // The position may hold another component now, or its statistics changed.
        Repaint_Chart();
    } else {
        Select_Row(0);
    }
    Refreshing = false;
    Write_Grid_Header();
}

// A report list: grid lines between the cells, the selection in the palette's colours. They come
// with the list's first rows: an empty list looks the same without them, and the style sheet that
// draws them re-polishes the list and its children, which would hold up the window's first show.
void TMain_Form::Show_List_Grid()
{
    if (Element_Model->rowCount() == 0 || !Element_List->styleSheet().isEmpty())
        return;
    Element_List->setStyleSheet(QStringLiteral(
        "QTreeView::item { min-height: 22px; border-right: 1px solid #dbe5f1; border-bottom: 1px solid #dbe5f1; }"
        "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
}

void TMain_Form::Element_ListSelectItem()
{
    const int row = Selected_Row();
    // A rebuild that selects the row it has just shown need not show it again.
    if (row < 0 || (Refreshing && row == Current_Item))
        return;
    Current_Item = row;
    const Depth_Element *element = Session().Project().Get_Element(row);
    if (!element)
        return;
    Show_Element(element);
    Repaint_Chart();
}

int TMain_Form::Selected_Row() const
{
    const QModelIndexList rows = Element_List->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TMain_Form::Select_Row(int row)
{
    const QModelIndex index = Element_Model->index(row, 0);
    Element_List->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

const Depth_Element *TMain_Form::Current_Element() const
{
    return Current_Item == No_Item ? nullptr : Session().Project().Get_Element(Current_Item);
}

void TMain_Form::Show_Element(const Depth_Element *element)
{
    // Without a component the values belong to nothing and cannot be edited.
    for (QWidget *edit : std::initializer_list<QWidget *>{Element_Name_Edit, Date_Edit, Design_Depth_Edit,
                                                          Positive_Limit_Edit, Negative_Limit_Edit, Location_Edit,
                                                          Remark_Edit, Data_View_Grid})
        edit->setEnabled(element != nullptr);
    // A kept block that could not be read is what a save writes: its fields cannot change here.
    const bool read_only = Session().Project().Extension.Read_Only();
    Location_Edit->setReadOnly(read_only);
    Remark_Edit->setReadOnly(read_only);
    if (!element) {
        Show_No_Element();
        return;
    }
    const Depth_Element &shown = *element;
    {
        // Filling the panel is no edit of the component: nothing is stored back or recomputed.
        const QSignalBlocker name(Element_Name_Edit);
        const QSignalBlocker location(Location_Edit);
        const QSignalBlocker remark(Remark_Edit);
        const QSignalBlocker design(Design_Depth_Edit);
        const QSignalBlocker positive(Positive_Limit_Edit);
        const QSignalBlocker negative(Negative_Limit_Edit);
        Element_Name_Edit->setText(Gbk_To_QString(shown.Name.str()));
        Show_Check_Date(shown);
        Design_Depth_Edit->setValue(shown.Design_Depth);
        Positive_Limit_Edit->setValue(shown.Positive_Limit);
        Negative_Limit_Edit->setValue(shown.Negative_Limit);
        Location_Edit->setText(QString::fromStdString(shown.Location));
        // The remark being typed keeps its cursor when its own change shows the component again.
        if (Remark_Edit->toPlainText() != QString::fromStdString(shown.Remark))
            Remark_Edit->setPlainText(QString::fromStdString(shown.Remark));
    }
    // No reading can lie between limits in the wrong order.
    const QString inverted = shown.Negative_Limit > shown.Positive_Limit ? Inverted_Limits : QString();
    Mark_Edit(Positive_Limit_Edit, inverted);
    Mark_Edit(Negative_Limit_Edit, inverted);
    // Without readings the stored largest, smallest and mean values describe nothing, and a
    // component passes none, whatever its record holds.
    const bool measured = shown.Reading_Count() > 0;
    const auto statistic = [measured](int32_t value) { return measured ? QString::number(value) : No_Value; };
    const int32_t passes = Counted_Passes(shown);
    Max_Depth_Edit->setText(statistic(shown.Max_Depth));
    Min_Depth_Edit->setText(statistic(shown.Min_Depth));
    Points_Number_Edit->setText(QString::number(shown.Reading_Count()));
    // The mean, 极差 and 标准差 come from the readings; the stored whole-number mean stays in the file.
    const Reading_Figures figures = Figures_Of(shown);
    Avg_Depth_Edit->setText(QString::fromStdString(figures.Mean_Text()));
    Range_Edit->setText(QString::fromStdString(figures.Range_Text()));
    Deviation_Edit->setText(QString::fromStdString(figures.Deviation_Text()));
    Pass_Points_Num_Edit->setText(QString::number(passes));
    Pass_Percent_Edit->setText(QString::fromStdString(Pass_Rate_Text(passes, shown.Reading_Count())));
    Show_Readings(shown);
}

void TMain_Form::Show_No_Element()
{
    {
        const QSignalBlocker name(Element_Name_Edit);
        const QSignalBlocker location(Location_Edit);
        const QSignalBlocker remark(Remark_Edit);
        Element_Name_Edit->clear();
        Location_Edit->clear();
        Remark_Edit->clear();
    }
    Date_Edit->Show_Nothing();
    for (QSpinBox *edit : {Design_Depth_Edit, Positive_Limit_Edit, Negative_Limit_Edit}) {
        const QSignalBlocker blocker(edit);
        edit->clear();
        Mark_Edit(edit, QString());
    }
    for (QLineEdit *edit : {Max_Depth_Edit, Min_Depth_Edit, Points_Number_Edit, Avg_Depth_Edit, Pass_Points_Num_Edit,
                            Pass_Percent_Edit, Range_Edit, Deviation_Edit})
        edit->clear();
    Show_Readings(Depth_Element());
}

void TMain_Form::Show_Check_Date(const Depth_Element &element)
{
    const QSignalBlocker blocker(Date_Edit);
    if (Date_Edit->Set_Date_Text(element.Check_Date.str())) {
        if (Date_Fault_Reported) {
            Date_Fault_Reported = nullptr;
            sStatusBar1->clearMessage();
        }
        return;
    }
    // The date stays as it is stored; the user hears once which component it belongs to.
    if (Date_Fault_Reported == &element)
        return;
    Date_Fault_Reported = &element;
    const QString name = Gbk_To_QString(element.Name.str());
    const QString date = Gbk_To_QString(element.Check_Date.str());
    sStatusBar1->showMessage(
        QStringLiteral("构件[%1]“%2”的检测日期“%3”不是可识别的日期，已保留原文。").arg(Current_Item + 1).arg(name, date));
}

void TMain_Form::Show_Readings(const Depth_Element &element)
{
    const int count = element.Reading_Count();
    // A row being typed into below the readings stays while its edit lasts.
    const int typed = Editing_Point && Edit_Origin.Item == Current_Item ? Edit_Origin.Point + 1 : 0;
    const int rows = std::max({count, typed, 1});
    Data_View_Grid->Set_Row_Count(rows + 1);
    for (int i = 0; i < rows; ++i) {
        const int row = i + 1;
        const bool held = i < count;
        // The one row of a component without readings is blank, its number included.
        Data_View_Grid->Set_Cells(0, row, held || i > 0 ? QString::number(row) : QString());
        if (!Editing_Point)
            Data_View_Grid->Set_Cells(1, row, held ? QString::number(element.Depths[i]) : QString());
        Data_View_Grid->Set_Cells(2, row, held ? QString::number(element.Deviation(element.Depths[i])) : QString());
        Data_View_Grid->Set_Cells(3, row, held ? QString::fromUtf8(Verdict_Text(element.Pass_Flags[i])) : QString());
    }
}

void TMain_Form::Write_Grid_Header()
{
    Data_View_Grid->Set_Cells(0, 0, QStringLiteral("序号"));
    Data_View_Grid->Set_Cells(1, 0, QStringLiteral("厚度值(mm)"));
    Data_View_Grid->Set_Cells(2, 0, QStringLiteral("偏差(mm)"));
    Data_View_Grid->Set_Cells(3, 0, QStringLiteral("是否合格"));
}

void TMain_Form::Show_Totals()
{
    const Depth_Project &project = Session().Project();
    const Project_Totals &totals = Session().Totals();
    Total_Points_Num_Edit->setText(QString::number(totals.Points));
    Total_Pass_Points_Num_Edit->setText(QString::number(totals.Passes));
    Total_Pass_Percent_Edit->setText(QString::fromStdString(totals.Pass_Rate()));
    const Reading_Figures figures = totals.Figures();
    Total_Avg_Depth_Edit->setText(QString::fromStdString(figures.Mean_Text()));
    Total_Range_Edit->setText(QString::fromStdString(figures.Range_Text()));
    Total_Deviation_Edit->setText(QString::fromStdString(figures.Deviation_Text()));
    const Batch_Judgement judgement = totals.Judgement();
    Total_Verdict_Edit->setText(QString::fromStdString(Verdict_Display(judgement)));
    // Component counts mean something only for a rule that judges components.
    const bool by_component = project.Rule.What == Acceptance_Rule::Components;
    Total_Components_Edit->setText(QString::number(judgement.Components));
    Total_Pass_Components_Edit->setText(QString::number(judgement.Passing_Components));
    for (QWidget *shown : {static_cast<QWidget *>(Total_Components_Edit), static_cast<QWidget *>(Total_Pass_Components_Edit),
                           static_cast<QWidget *>(Component_Count_Labels[0]), static_cast<QWidget *>(Component_Count_Labels[1])})
        shown->setVisible(by_component);
}
