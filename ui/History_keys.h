#pragma once

#include <QObject>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

// Keeps the keys of a window's undo and redo for its project history. Line edits, spin boxes,
// date edits and a grid's editor have an undo of their own, which takes Ctrl+Z and the like
// before the window's shortcuts and makes a change the window records as a step of its own.
// In the window's widgets those keys reach the window's undo and redo actions instead, and
// the widgets' own context menus offer those two actions in place of their undo and redo.
class History_Keys : public QObject {
public:
    History_Keys(QWidget &window, QAction &undo, QAction &redo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool In_Window(const QObject *object) const;
    bool Is_History_Key(const QKeyEvent &key) const;
    void Offer_History(QMenu &menu) const;

    QWidget &Window;
    QAction &Undo;
    QAction &Redo;
};
