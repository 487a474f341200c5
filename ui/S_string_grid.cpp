/*
 * Keeps a text table whose public rows are one higher than the model's, because row 0 is the
 * header. For painting, the header and the delegate draw the background with the text removed,
 * then pass the text to Paint_Cell, which calls the owner's handler. For editing, the delegate
 * creates a line edit stamped with its cell and reports typed text through the grid's signals.
 * closeEditor reads that stamp to report how and where the edit ended. Enter or Down goes through
 * Edit_Next_Row, which commits and closes before opening the next cell.
 */
#include "ui/S_string_grid.h"

#include "ui/S_edit_mark.h"
#include "ui/S_gbk_validator.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace {

constexpr int Default_Column_Width = 80;
constexpr int Default_Row_Height = 30;
// Where an editor was opened: properties of the editor, so that its end can name its cell.
constexpr const char *Edited_Row = "edited_row";
constexpr const char *Edited_Column = "edited_column";

// The fixed header row: the style's section background, the text drawn by the grid's owner.
class Grid_Header : public QHeaderView {
public:
    explicit Grid_Header(S_String_Grid *grid) : QHeaderView(Qt::Horizontal, grid), Grid(grid) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logical_index) const override
    {
        QStyleOptionHeader section;
        initStyleOption(&section);
        initStyleOptionForIndex(&section, logical_index);
        section.rect = rect;
        const QString text = model()->headerData(logical_index, orientation(), Qt::DisplayRole).toString();
        // Cleared so that the style paints only the section's background; the text goes to the
        // owner's handler below.
        section.text.clear();
        style()->drawControl(QStyle::CE_Header, &section, painter, this);
        painter->save();
        painter->setClipRect(rect);
        // The column names stay legible while the grid is disabled (it has nothing to hold).
        painter->setPen(section.palette.color(QPalette::Active, QPalette::ButtonText));
        Grid->Paint_Cell(*painter, logical_index, 0, rect, text, S_String_Grid::Fixed);
        painter->restore();
    }

private:
    S_String_Grid *Grid;
};

} // namespace

// Paints the default background of a data cell, then lets the grid's owner draw the text.
class S_String_Grid_Delegate : public QStyledItemDelegate {
public:
    explicit S_String_Grid_Delegate(S_String_Grid *grid) : QStyledItemDelegate(grid), Grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString text = cell.text;
        cell.text.clear();
        int state = S_String_Grid::Normal;
        if (index.column() == 0) {
            state = S_String_Grid::Fixed;
            // The fixed column is filled with the button colour rather than drawn by the style, so
            // it looks the same when selected.
            painter->fillRect(cell.rect, cell.palette.button());
        } else {
            if (cell.state & QStyle::State_Selected)
                state = S_String_Grid::Selected;
            Grid->style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, Grid);
        }
        painter->save();
        if (state == S_String_Grid::Selected)
            painter->setPen(cell.palette.color(QPalette::HighlightedText));
        else
            painter->setPen(cell.palette.color(QPalette::Text));
        Grid->Paint_Cell(*painter, index.column(), index.row() + 1, cell.rect, text, state);
        painter->restore();
    }

    // Edit_Started is emitted before the view loads the cell's text into the editor. The typed
    // text is reported from textEdited, which setText() does not trigger, so Set_Cells can change
    // an open editor without an echo to the owner.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setAlignment(Qt::AlignCenter);
        Accept_Gbk_Only(editor);
        editor->setProperty(Edited_Row, index.row() + 1);
        editor->setProperty(Edited_Column, index.column());
        emit Grid->Edit_Started(index.column(), index.row() + 1);
        // A persistent index follows the cell when rows are inserted or removed above it and turns
        // invalid when its own row goes, which the handler checks.
        const QPersistentModelIndex cell(index);
        QObject::connect(editor, &QLineEdit::textEdited, Grid, [grid = Grid, cell](const QString &text) {
            if (cell.isValid())
                emit grid->Set_Edit_Text(cell.column(), cell.row() + 1, text);
        });
        return editor;
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QLineEdit *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Enter on the number pad carries KeypadModifier, so that one is ignored; with Shift,
            // Ctrl or Alt held the key goes to the default handling.
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Down)) {
                Grid->Edit_Next_Row(editor);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    S_String_Grid *Grid;
};

S_String_Grid::S_String_Grid(int columns, QWidget *parent)
    : QTableWidget(1, columns, parent)
{
    // Comes first because it replaces the header that the calls below configure.
    setHorizontalHeader(new Grid_Header(this));
    setItemDelegate(new S_String_Grid_Delegate(this));
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(Default_Column_Width);
    // The columns share a wide grid; none gets narrower than the default width.
    horizontalHeader()->setMinimumSectionSize(Default_Column_Width);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Must follow the call for all sections, which would otherwise set column 0 to stretch as
    // well.
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(Default_Row_Height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    // Each column needs a header item from the start: Cells reads row 0 through it without a null
    // check.
    for (int column = 0; column < columns; ++column)
        setHorizontalHeaderItem(column, new QTableWidgetItem);
    // Qt gives -1 when no cell is current; that is not reported.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (row >= 0 && column >= 0)
            emit Select_Cell(column, row + 1);
    });
}

void S_String_Grid::Set_Row_Count(int rows)
{
    // rows includes the header: 5 makes 4 data rows, while 1 or less is raised to 2 and leaves one
    // data row.
    setRowCount(std::max(rows, 2) - 1);
}

void S_String_Grid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Read before the base class closes the editor, as Edit_Ended needs the cell afterwards. An
    // editor without both properties emits neither signal.
    const QVariant row = editor ? editor->property(Edited_Row) : QVariant();
    const QVariant column = editor ? editor->property(Edited_Column) : QVariant();
    const bool named = row.isValid() && column.isValid();
    // Told while the editor still has the focus, so that what the owner does about it belongs
    // to the edit being left.
    if (named && hint == QAbstractItemDelegate::RevertModelCache)
        emit Edit_Cancelled(column.toInt(), row.toInt());
    QTableWidget::closeEditor(editor, hint);
    if (named)
        emit Edit_Ended(column.toInt(), row.toInt());
}

void S_String_Grid::End_Edit()
{
    if (QLineEdit *editor = Inplace_Editor())
        Take_Edit(editor);
}

void S_String_Grid::Take_Edit(QLineEdit *editor)
{
    // Commit must come before closing, or the typed text would be lost. NoHint keeps the base
    // class from moving on to another cell by itself.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void S_String_Grid::Edit_Next_Row(QLineEdit *editor)
{
    // The cell is read before the edit ends, but Row_Count() after it, so rows the owner adds on
    // commit are counted. With Row_Count() at 4, leaving row 2 opens row 3, and leaving row 3
    // emits Edit_Past_Last_Row.
    const int row = editor->property(Edited_Row).toInt();
    const int column = editor->property(Edited_Column).toInt();
    Take_Edit(editor);
    if (row + 1 < Row_Count())
        Edit_Cell(column, row + 1);
    else
        emit Edit_Past_Last_Row(column, row);
}

void S_String_Grid::Edit_Cell(int column, int row)
{
    // The header row and cells outside the grid are ignored; an empty cell gets its item here,
    // since editItem needs one.
    QTableWidgetItem *cell = row > 0 ? Cell_Item(column, row) : nullptr;
    if (!cell)
        return;
    // The cell has to be current, because Inplace_Editor looks for the editor at the current
    // index.
    setCurrentItem(cell);
    editItem(cell);
}

void S_String_Grid::Set_Edit_Refused(const QString &reason)
{
    Mark_Edit(Inplace_Editor(), reason);
}

QString S_String_Grid::Cells(int column, int row) const
{
    if (row == 0)
        return horizontalHeaderItem(column)->text();
    const QTableWidgetItem *cell = item(row - 1, column);
    return cell ? cell->text() : QString();
}

void S_String_Grid::Set_Cells(int column, int row, const QString &text)
{
    QTableWidgetItem *cell = Cell_Item(column, row);
    if (!cell)
        return;
    cell->setText(text);
    // Like the cell, the text being edited in it changes.
    auto *editor = row > 0 ? qobject_cast<QLineEdit *>(indexWidget(model()->index(row - 1, column))) : nullptr;
    // Equal text is not set again, as setText() would move the cursor to the end while the user
    // types.
    if (editor && editor->text() != text)
        editor->setText(text);
}

// Gives the item of a cell, creating it on first use, or null outside the grid. Row numbers are
// shifted by one, so rowCount() itself is still valid: with 3 data rows, 0 to 3 are accepted.
QTableWidgetItem *S_String_Grid::Cell_Item(int column, int row)
{
    if (column < 0 || column >= columnCount() || row < 0 || row > rowCount())
        return nullptr;
    if (row == 0)
        return horizontalHeaderItem(column);
    QTableWidgetItem *cell = item(row - 1, column);
    if (cell)
        return cell;
    cell = new QTableWidgetItem;
    if (column == 0)
        cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    // The table takes ownership of the item.
    setItem(row - 1, column, cell);
    return cell;
}

void S_String_Grid::Paint_Cell(QPainter &painter, int column, int row, const QRect &rect, const QString &text,
                               int state) const
{
    // Without a handler the cells show their background but no text.
    if (Draw_Cell)
        Draw_Cell(painter, column, row, rect, text, state);
}

QLineEdit *S_String_Grid::Inplace_Editor() const
{
    // Outside editing there is no editor to look up, so callers must accept null.
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    return qobject_cast<QLineEdit *>(indexWidget(currentIndex()));
}
