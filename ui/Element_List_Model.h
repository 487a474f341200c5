#pragma once

#include <QAbstractTableModel>

class Depth_Project;

// The component list read straight from the project: row n shows the component at position n
// with its number (from 1), its name, its test date and its verdict under the project's rule
// (合格/不合格 for a rule that judges components, its pass rate for one that judges readings;
// a component of the second sample is marked 复检). Nothing is copied, so rebuilding the
// list after a change costs the same for ten components as for ten thousand.
class Element_List_Model : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number_Column, Name_Column, Date_Column, Verdict_Column, Column_Count };

    explicit Element_List_Model(const Depth_Project &project, QObject *parent = nullptr);

    // All rows are read again from the project.
    void Rebuild();
    // One row's texts or verdict changed in the project.
    void Row_Changed(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const Depth_Project &Project;
};
