#pragma once

#include <QString>

class QWidget;

// Marks what an edit shows as wrong: red text, with reason as its tool tip. An empty reason
// takes the mark away again.
void Mark_Edit(QWidget *edit, const QString &reason);
