#include "ui/History_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

// How Qt names the standard context menu of its text edits.
constexpr const char *Edit_Menu_Name = "qt_edit_menu";

// Whether entry is the menu's entry of caption (in the words Qt gives it, a shortcut after a tab).
bool Is_Entry(const QAction &entry, const char *caption)
{
    return entry.text().section(QLatin1Char('\t'), 0, 0) == QCoreApplication::translate("QLineEdit", caption);
}

} // namespace

History_Keys::History_Keys(QWidget &window, QAction &undo, QAction &redo)
    : QObject(&window), Window(window), Undo(undo), Redo(redo)
{
    // The keys go to the focus widget first and its parents after; a filter on the application
    // sees them before any widget, the edit inside a spin box included.
    qApp->installEventFilter(this);
}

bool History_Keys::In_Window(const QObject *object) const
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && widget->window() == &Window;
}

bool History_Keys::Is_History_Key(const QKeyEvent &key) const
{
    const QKeySequence pressed(key.keyCombination());
    return Undo.shortcuts().contains(pressed) || Redo.shortcuts().contains(pressed);
}

bool History_Keys::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        if (In_Window(watched) && Is_History_Key(*static_cast<QKeyEvent *>(event))) {
            // Not claimed by the widget: the window's shortcut takes the key.
            event->ignore();
            return true;
        }
        break;
    case QEvent::KeyPress:
        // Arrives only when the action is disabled (nothing to undo): the widget must not
        // undo on its own then either.
        if (In_Window(watched) && Is_History_Key(*static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::Polish:
        // A standard edit menu is polished once its entries are in, before it is laid out.
        if (auto *menu = qobject_cast<QMenu *>(watched);
            menu && menu->objectName() == QLatin1String(Edit_Menu_Name) && In_Window(menu->parentWidget()))
            Offer_History(*menu);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void History_Keys::Offer_History(QMenu &menu) const
{
    for (QAction *entry : menu.actions()) {
        QAction *instead = Is_Entry(*entry, "&Undo") ? &Undo : Is_Entry(*entry, "&Redo") ? &Redo : nullptr;
        if (!instead)
            continue;
        menu.insertAction(entry, instead);
        menu.removeAction(entry);
    }
}
