// Editing the current component in the panel and its readings in the data grid.
#include "ui/Main_Form_Unit.h"

#include "model/Batch_judgement.h"
#include "ui/Element_List_Model.h"
#include "model/Extension_payload.h"
#include "ui/Main_Form_Dialogs.h"
#include "ui/S_date_edit.h"
#include "ui/S_length_validator.h"
#include "ui/S_string_grid.h"
#include "text/S_text_codec.h"

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>

#include <algorithm>
#include <charconv>

namespace {

const QString Refused_Reading = QStringLiteral("不是整数，未采用");

// The whole text as a signed 32-bit number, an optional sign included.
bool Read_Whole_Number(const std::string &digits, int32_t &value)
{
    const char *first = digits.data();
    const char *last = first + digits.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last;
}

} // namespace

void TMain_Form::Show_Element_Change(int item)
{
    Element_Model->Row_Changed(item); // its verdict
    Show_Totals();
    if (item == Current_Item) {
        Show_Current_Again();
        Select_Row(Current_Item);
    }
}

void TMain_Form::Show_Current_Again()
{
    Show_Element(Current_Element());
    Repaint_Chart();
}

void TMain_Form::Element_Name_EditChange()
{
    bool ok = false;
    const std::string name = QString_To_Gbk(Element_Name_Edit->text(), &ok);
    if (ok)
        Session().Set_Element_Name(Current_Item, name);
}

void TMain_Form::Date_EditChange()
{
    const Depth_Element *element = Current_Element();
    if (!element || !Date_Edit->Has_Readable_Date())
        return;
    Session().Set_Check_Date(Current_Item, Date_Edit->Date_Text());
    // The component has a readable date now: the notice about its old one no longer holds.
    if (Date_Fault_Reported == element) {
        Date_Fault_Reported = nullptr;
        sStatusBar1->clearMessage();
    }
}

void TMain_Form::Location_EditChange()
{
    Session().Set_Record_Text(Current_Item, &Depth_Element::Location, Location_Edit->text().toStdString(),
                              QStringLiteral("部位"));
}

void TMain_Form::Remark_EditChange()
{
    const QString text = Remark_Edit->toPlainText();
    if (Character_Count(text) <= Largest_Remark) {
        Session().Set_Record_Text(Current_Item, &Depth_Element::Remark, text.toStdString(), QStringLiteral("备注"));
        return;
    }
    // Too long: the edit goes back to the stored remark, the cursor to where the typing began.
    const Depth_Element *element = Current_Element();
    if (!element)
        return;
    const QString kept = QString::fromStdString(element->Remark);
    QTextCursor cursor = Remark_Edit->textCursor();
    const int position = std::clamp(cursor.position() - static_cast<int>(text.size() - kept.size()), 0,
                                    static_cast<int>(kept.size()));
    const QSignalBlocker blocker(Remark_Edit);
    Remark_Edit->setPlainText(kept);
    cursor = Remark_Edit->textCursor();
    cursor.setPosition(position);
    Remark_Edit->setTextCursor(cursor);
    sStatusBar1->showMessage(QStringLiteral("备注最多 %1 个字符").arg(Largest_Remark), 5000);
}

void TMain_Form::Store_Panel_Number(int32_t Depth_Element::*field, const QSpinBox *edit)
{
    // The panel shows the current component, so a change is meant for it even when the
    // list shows no selected row.
    // Filling the panel from the component is no edit of it.
    if (!Refreshing)
        Session().Set_Element_Number(Current_Item, field, edit->value());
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

void TMain_Form::Data_View_GridDrawCell(QPainter &painter, int, int row, const QRect &rect, const QString &text)
{
    // The headers always show; the other texts once the project has a component.
    if (row != 0 && Session().Project().Element_Count() == 0)
        return;
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void TMain_Form::Data_View_GridSelectCell(int, int row)
{
    Session().New_Edit_Burst(); // typing in another cell is another step
    if (Current_Item == No_Item)
        return;
    Current_Point = row - 1;
    Repaint_Chart();
}

void TMain_Form::Data_View_GridEditStarted(int column, int row)
{
    Edit_Origin = Typed_Origin();
    const Depth_Element *element = Current_Element();
    if (column != 1 || row < 1 || row > Max_Points || !element)
        return;
    Edit_Origin.Item = Current_Item;
    Edit_Origin.Point = row - 1;
    Edit_Origin.Before = *element;
}

void TMain_Form::Data_View_GridSetEditText(int column, int row, const QString &text)
{
    if (column != 1 || row - 1 != Edit_Origin.Point || Edit_Origin.Item != Current_Item)
        return;
    int32_t value = 0;
    const bool whole = Read_Whole_Number(text.trimmed().toStdString(), value);
    // The editor keeps what was typed; the reading is either that number or what it was before.
    Data_View_Grid->Set_Edit_Refused(whole ? QString() : Refused_Reading);
    Editing_Point = true;
    if (whole)
        Take_Typed_Reading(value);
    else
        Put_Back_Typed_Reading();
    Editing_Point = false;
}

void TMain_Form::Take_Typed_Reading(int32_t value)
{
    // The row after the last reading (the empty row of a component without readings, or the
    // new row below the last one) takes a new reading.
    Session().Type_Reading(Current_Item, Edit_Origin.Point, value);
}

void TMain_Form::Put_Back_Typed_Reading()
{
    Session().Put_Back_Typed(Current_Item, Edit_Origin.Before);
}

void TMain_Form::Data_View_GridEditCancelled()
{
    if (Edit_Origin.Point < 0 || Edit_Origin.Item != Current_Item)
        return;
    Editing_Point = true;
    Put_Back_Typed_Reading();
    Editing_Point = false;
}

void TMain_Form::Data_View_GridEditEnded()
{
    Edit_Origin = Typed_Origin();
    // The cells show what is stored, never text that was not taken; an empty new row below
    // the readings goes again.
    Show_Element(Current_Element());
}

void TMain_Form::Data_View_GridEditPastLastRow(int column, int row)
{
    const Depth_Element *element = Current_Element();
    if (column != 1 || !element)
        return;
    const int32_t count = element->Reading_Count();
    if (count == 0 || row != count || count >= Max_Points)
        return;
    Data_View_Grid->Set_Row_Count(count + 2);
    Data_View_Grid->Set_Cells(0, count + 1, QString::number(count + 1));
    for (int cell = 1; cell < Data_View_Grid->columnCount(); ++cell)
        Data_View_Grid->Set_Cells(cell, count + 1, QString());
    Data_View_Grid->Edit_Cell(column, count + 1);
}

void TMain_Form::Add_Data_ActExecute()
{
    const Depth_Element *element = Current_Element();
    if (!element)
        return;
    const int32_t count = element->Reading_Count();
    if (count >= Max_Points) {
        Show_Refusal(QStringLiteral("每个构件最多 %1 个测点").arg(Max_Points));
        return;
    }
    // Just after the current reading; without one, at the end.
    const int at = Current_Point >= 0 && Current_Point < count ? Current_Point + 1 : count;
    if (!Session().Insert_Reading(Current_Item, at, 0))
        return;
    if (count == 0)
        Current_Point = 0;
}

void TMain_Form::Remove_Data_ActExecute()
{
    if (Current_Point < 0 || Current_Point >= Max_Points || Current_Item == No_Item)
        return;
    const Depth_Element *element = Current_Element();
    if (element && element->Reading_Count() <= 1 && Current_Point < element->Reading_Count())
        Show_Refusal(QStringLiteral("每个构件至少保留 1 个测点"));
    else
        Session().Remove_Reading(Current_Item, Current_Point);
    Current_Point = -1;
    Repaint_Chart();
}

void TMain_Form::Recompute_ActExecute()
{
    Session().Recompute_All();
}

void TMain_Form::Mark_Second_Sample_ActExecute()
{
    const bool mark = Mark_Second_Sample_Act->isChecked();
    // A block this program cannot read is written back as it was: a mark would be lost.
    if (Session().Project().Extension.Read_Only()) {
        Show_Message(QStringLiteral("此工程文件的扩展信息无法读取，复检标记不能保存。"));
        return;
    }
    Session().Set_Second_Sample(Current_Item, mark);
}

bool TMain_Form::Offer_Second_Sample(int count)
{
    if (count <= 0 || !Session().Second_Sample_Due() || Session().Project().Extension.Read_Only())
        return false;
    const QString question = QStringLiteral("当前判定为需复检。是否将新增的 %1 个构件标记为复检构件？").arg(count);
    return Dialogs->Ask_Yes_No(this, QStringLiteral("提示"), question);
}
