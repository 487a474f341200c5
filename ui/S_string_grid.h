#pragma once

#include <QTableWidget>

#include <functional>

class QLineEdit;
class S_String_Grid_Delegate;

// A grid of texts with one fixed header row and one fixed left column, addressed as
// (column, row) with row 0 the header row and rows from 1 the data rows. It reports every
// change of the text being edited in place, the cell that becomes current, and lets its
// owner draw each cell's text over the default background.
class S_String_Grid : public QTableWidget {
    Q_OBJECT
public:
    enum Cell_State { Normal = 0, Fixed = 1, Selected = 2 };
    using Draw_Cell_Handler =
        std::function<void(QPainter &painter, int column, int row, const QRect &rect, const QString &text, int state)>;

    explicit S_String_Grid(int columns, QWidget *parent = nullptr);

    // Row count with the header row; never below 2.
    int Row_Count() const { return rowCount() + 1; }
    void Set_Row_Count(int rows);

    QString Cells(int column, int row) const;
    void Set_Cells(int column, int row, const QString &text);

    void Set_Draw_Cell(Draw_Cell_Handler handler) { Draw_Cell = std::move(handler); }
    void Paint_Cell(QPainter &painter, int column, int row, const QRect &rect, const QString &text, int state) const;

    // The editor of the cell being edited, or null.
    QLineEdit *Inplace_Editor() const;
    // Makes cell (column, row) current and opens its editor.
    void Edit_Cell(int column, int row);
    // Ends the edit under way, if any, as leaving the cell does: its text is taken.
    void End_Edit();
    // Marks the text being edited as not taken, with reason as its tool tip; an empty reason
    // takes the mark away.
    void Set_Edit_Refused(const QString &reason);

signals:
    void Select_Cell(int column, int row);
    // An editor was opened on cell (column, row), before any text is typed into it.
    void Edit_Started(int column, int row);
    void Set_Edit_Text(int column, int row, const QString &text);
    // The user left the editor of cell (column, row) with Escape; the editor is still open.
    void Edit_Cancelled(int column, int row);
    // The editor of cell (column, row) was closed, however the edit ended.
    void Edit_Ended(int column, int row);
    // Enter or Down was pressed while editing cell (column, row) of the last row.
    void Edit_Past_Last_Row(int column, int row);

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class S_String_Grid_Delegate;
    QTableWidgetItem *Cell_Item(int column, int row);
    // The edit ends with the editor's text taken into the cell.
    void Take_Edit(QLineEdit *editor);
    // Enter or Down in the editor: the edit ends and goes on in the row below.
    void Edit_Next_Row(QLineEdit *editor);

    Draw_Cell_Handler Draw_Cell;
};
