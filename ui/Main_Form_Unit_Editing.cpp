// Editing the current component in the panel and its readings in the data grid.
#include "Main_Form_Unit.h"

#include "Element_List_Model.h"
#include "S_date_edit.h"
#include "S_string_grid.h"
#include "S_text_codec.h"

#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStatusBar>

#include <algorithm>
#include <charconv>

namespace {

// The whole text as a signed 32-bit number, an optional sign included.
bool Read_Whole_Number(const QString &text, int32_t &value)
{
    const std::string digits = text.toStdString();
    const char *first = digits.data();
    const char *last = first + digits.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last;
}

} // namespace

void TMain_Form::Recompute_Element(Depth_Element *element)
{
    if (!element)
        return;
    element->Compute_Statistics();
    Show_Totals();
}

void TMain_Form::Show_Current_Again()
{
    Show_Element(Current_Element());
    Repaint_Chart();
}

void TMain_Form::Element_Name_EditChange()
{
    Depth_Element *element = Current_Element();
    if (!element)
        return;
    bool ok = false;
    const std::string name = QString_To_Gbk(Element_Name_Edit->text(), &ok);
    if (!ok)
        return;
    element->Name = name;
    Element_Model->Row_Changed(Current_Item);
}

void TMain_Form::Date_EditChange()
{
    Depth_Element *element = Current_Element();
    if (!element || !Date_Edit->Has_Readable_Date())
        return;
    element->Check_Date = Date_Edit->Date_Text();
    Element_Model->Row_Changed(Current_Item);
    // The component has a readable date now: the notice about its old one no longer holds.
    if (Date_Fault_Reported == element) {
        Date_Fault_Reported = nullptr;
        sStatusBar1->clearMessage();
    }
}

void TMain_Form::Store_Panel_Number(int32_t Depth_Element::*field, const QSpinBox *edit)
{
    // The panel shows the current component, so a change is meant for it even when the
    // list shows no selected row after a rebuild.
    Depth_Element *element = Current_Element();
    if (!element)
        return;
    element->*field = edit->value();
    if (Refreshing)
        return;
    Recompute_Element(element);
    Show_Current_Again();
}

void TMain_Form::Design_Depth_EditChange()
{
    Store_Panel_Number(&Depth_Element::Design_Depth, Design_Depth_Edit);
}

void TMain_Form::Positive_Limit_EditChange()
{
    Store_Panel_Number(&Depth_Element::Positive_Limit, Positive_Limit_Edit);
}

void TMain_Form::Negative_Limit_EditChange()
{
    Store_Panel_Number(&Depth_Element::Negative_Limit, Negative_Limit_Edit);
}

void TMain_Form::Data_View_GridDrawCell(QPainter &painter, int, int, const QRect &rect, const QString &text)
{
    // Outside report feeding the index is 0: texts show once the project has a component.
    if (!Project.Get_Element(Report.Report_Element_Index))
        return;
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void TMain_Form::Data_View_GridSelectCell(int, int row)
{
    if (Current_Item == No_Item)
        return;
    Current_Point = row - 1;
    Repaint_Chart();
}

void TMain_Form::Data_View_GridSetEditText(int column, int row, const QString &text)
{
    if (column != 1)
        return;
    const int index = row - 1;
    if (index < 0 || index >= Max_Points || Current_Item == No_Item || text.isEmpty())
        return;
    int32_t value = 0;
    if (!Read_Whole_Number(text, value)) {
        Data_View_Grid->Set_Cells(column, row, QStringLiteral("0"));
        return;
    }
    Depth_Element *element = Current_Element();
    // Readings are typed only into a component that already has some.
    if (!element || element->Points_Num <= 0 || index >= element->Points_Num)
        return;
    element->Depths[index] = value;
    Recompute_Element(element);
    Editing_Point = true;
    Refresh_Element_List();
    Editing_Point = false;
    Repaint_Chart();
}

void TMain_Form::Add_Data_ActExecute()
{
    Depth_Element *element = Current_Element();
    if (!element || element->Points_Num + 1 > Max_Points)
        return;
    if (element->Points_Num <= 0) {
        element->Points_Num = 1;
        element->Depths[0] = 0;
        Current_Point = 0;
    } else {
        // Without a current reading the new one goes to the end; the others all stay.
        const int after = Current_Point >= 0 && Current_Point < element->Points_Num ? Current_Point
                                                                                    : element->Points_Num - 1;
        std::copy_backward(element->Depths + after + 1, element->Depths + element->Points_Num,
                           element->Depths + element->Points_Num + 1);
        element->Depths[after + 1] = 0;
        ++element->Points_Num;
    }
    const int row = Current_Item;
    Refresh_Element_List();
    Select_Row(row);
}

void TMain_Form::Remove_Data_ActExecute()
{
    if (Current_Point < 0 || Current_Point >= Max_Points || Current_Item == No_Item)
        return;
    Depth_Element *element = Current_Element();
    if (element && element->Points_Num > 1 && Current_Point < element->Points_Num) {
        std::copy(element->Depths + Current_Point + 1, element->Depths + element->Points_Num,
                  element->Depths + Current_Point);
        --element->Points_Num;
        const int row = Current_Item;
        Refresh_Element_List();
        Select_Row(row);
    }
    Current_Point = -1;
}

void TMain_Form::Recompute_ActExecute()
{
    for (const auto &element : Project.Elements)
        element->Compute_Statistics();
    if (Project.Element_Count() > 0)
        Refresh_Element_List();
}
