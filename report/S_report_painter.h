#pragma once

#include "S_grid_report.h"
#include "S_report_layout.h"
#include "S_report_template.h"

#include <QFont>
#include <QPen>
#include <QStringList>

#include <map>
#include <utility>

class QPainter;

// Draws laid-out pages with a painter whose origin is the paper's top left corner.
class S_Report_Painter {
public:
    S_Report_Painter(const S_Report_Template &layout, const Report_Data &data, QPainter &painter,
                     double dots_per_mm);

    void Paint_Page(const Report_Page &page, int number, int count);

private:
    struct Context {
        const Placed_Band *Band;
        int Number;
        int Count;
    };

    void Paint_Band(const Placed_Band &band, int number, int count);
    void Paint_Item(const Report_Item &item, double top, const Context &context);
    void Paint_Text(const Report_Item &item, const QRectF &rect, const Context &context);
    QString Compose(const Report_Item &item, const Context &context) const;
    QString Field_Text(int field, const Placed_Band &band) const;
    QString Parameter_Text(int parameter, const Placed_Band &band) const;
    QRectF To_Device(const QRectF &mm) const;
    QPointF To_Device(const QPointF &mm) const;
    void Use_Pen(double width_mm);
    const QFont &Font(double size, bool bold);

    const S_Report_Template &Layout;
    const Report_Data &Data;
    QPainter &Painter;
    double Scale;
    QStringList Families;
    std::map<std::pair<double, bool>, QFont> Fonts;
    double Pen_Width = -1;
};
