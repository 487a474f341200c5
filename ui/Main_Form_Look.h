#pragma once

#include <QIcon>

class QApplication;

// The program's look: the Fusion style with a calm blue palette, a font that shows Chinese
// text, and the desktop's icon theme where there is one. Called once, before the first window.
void Apply_Look(QApplication &application);

enum class Action_Icon_Kind { New, Open, Save, Print, Print_Preview, Import, Add, Remove, Exit, Recompute };

// The icon of the desktop's theme, or Qt's standard icon where the theme has none.
QIcon Action_Icon(Action_Icon_Kind kind);
// The program's own icon (a thickness gauge on a plate), the one its desktop entry and metainfo
// name, for the windows' title bars and the task bar.
QIcon Program_Icon();
