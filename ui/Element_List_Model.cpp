/*
 * Presents the project's components as a table of number, name, date and verdict. Texts are made
 * from Project at each request and none is kept here, so whoever changes the project must call
 * Row_Changed for one row or Rebuild for more.
 */
#include "ui/Element_List_Model.h"

#include "model/Batch_judgement.h"
#include "model/Depth_project.h"
#include "text/S_text_codec.h"

Element_List_Model::Element_List_Model(const Depth_Project &project, QObject *parent)
    : QAbstractTableModel(parent), Project(project)
{
}

void Element_List_Model::Rebuild()
{
    // Nothing stands between the two calls because there is no cache to refill; the reset alone
    // makes views ask again.
    beginResetModel();
    endResetModel();
}

void Element_List_Model::Row_Changed(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The number column is left out, since it depends only on the row's position.
    emit dataChanged(index(row, Name_Column), index(row, Verdict_Column), {Qt::DisplayRole});
}


int Element_List_Model::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(Project.Element_Count());
}

int Element_List_Model::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Column_Count;
}

QVariant Element_List_Model::data(const QModelIndex &index, int role) const
{
    const Depth_Element *element = index.isValid() ? Project.Get_Element(index.row()) : nullptr;
    if (!element)
        return {};
    // The number column falls through to an empty answer and keeps the view's default alignment.
    if (role == Qt::TextAlignmentRole && index.column() != Number_Column)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Number_Column:
        return QString::number(index.row() + 1);
    case Name_Column:
        return Gbk_To_QString(element->Name.str());
    case Date_Column:
        return Gbk_To_QString(element->Check_Date.str());
    // Judged anew under Project.Rule at each request, so a changed rule can affect every row.
    case Verdict_Column:
        return (element->Second_Sample ? QStringLiteral("复检 ") : QString()) +
               QString::fromStdString(Component_Verdict_Text(*element, Project.Rule));
    default:
        return {};
    }
}

QVariant Element_List_Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers stay empty; the number column does that job.
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole && section != Number_Column)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Number_Column:
        return QStringLiteral("序号");
    case Name_Column:
        return QStringLiteral("构件名称");
    case Date_Column:
        return QStringLiteral("日期");
    case Verdict_Column:
        return QStringLiteral("判定");
    default:
        return {};
    }
}
