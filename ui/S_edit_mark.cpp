/*
 * The tool tip doubles as the record of the current mark, so repeating a reason changes nothing; a
 * null edit is accepted.
 */
#include "ui/S_edit_mark.h"

#include <QPalette>
#include <QWidget>

void Mark_Edit(QWidget *edit, const QString &reason)
{
    if (!edit || edit->toolTip() == reason)
        return;
    edit->setToolTip(reason);
    if (reason.isEmpty()) {
        edit->setPalette(QPalette()); // the parent's colours again
        return;
    }
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, Qt::red);
    edit->setPalette(palette);
}
