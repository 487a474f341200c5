// The chart of the current component on the paint box Element_View.
#include "ui/Main_Form_Unit.h"

#include "ui/Accessible_names.h"

#include <QEvent>
#include <QPainter>

bool TMain_Form::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Element_Panel && event->type() == QEvent::Resize)
        Element_PanelResize();
    else if (watched == Element_View && event->type() == QEvent::Paint) {
        Element_ViewPaint();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMain_Form::Element_PanelResize()
{
    Element_View->setGeometry(0, 0, Element_Panel->width(), Element_Panel->height());
    Resize_Element_Chart(Plot, Plot_Margin, Element_View->width(), Element_View->height());
}

void TMain_Form::Element_ViewPaint()
{
    QPainter painter(Element_View);
    // Without a component at the current position (the last one was removed) the chart shows
    // its empty axes, as the panel shows an empty component.
    const Depth_Element *shown = Current_Element();
    Paint_Element_Chart(painter, Plot, Coordinate_System, shown, Current_Point);
}

void TMain_Form::Repaint_Chart()
{
    Describe_Chart(*Element_View, Current_Element());
    Element_View->update();
}
