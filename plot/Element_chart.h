#pragma once

// The component thickness chart drawn on the main window's paint box Element_View:
// readings as a polyline with pass/fail crosses, the allowed band, the mean and the cursor.

#include <QtGlobal>

#include <cstdint>

class QPainter;
class QRectF;
class Depth_Element;
class Plot2d;
class S_Coordinate_System;
class S_Axe2d;

struct Plot_Margins {
    int Left = 80;  // Plot_Margin_Left
    int Horz = 110; // Plot_Margin_Horz
    int Top = 14;   // Plot_Margin_Top
    int Vert = 56;  // Plot_Margin_Vert
};

// The world window of a component's chart, in whole millimetres and reading numbers: both limit
// lines and all readings, widened outwards to multiples of 5 mm and of 10 readings.
struct Chart_Window {
    int64_t Lower = 0; // the ends of the allowed band, Depth_Element::Allowed_Thickness
    int64_t Upper = 0;
    int64_t X_End = 0;
    int64_t Y_Bottom = 0;
    int64_t Y_Top = 0;
};
Chart_Window Compute_Chart_Window(const Depth_Element &component);

// The chart's step of the main window's construction.
void Setup_Element_Chart(Plot2d &plot, S_Coordinate_System &coordinate_system, S_Axe2d &axes);

// Element_PanelResize: new bitmap of the paint box's size and the plot area inside it.
void Resize_Element_Chart(Plot2d &plot, const Plot_Margins &margins, int width, int height);

// Element_ViewPaint. component is the project's component at Current_Item's position; without
// one (nullptr) the chart shows its background and axes over the last world window.
void Paint_Element_Chart(QPainter &target, Plot2d &plot, S_Coordinate_System &coordinate_system,
                         const Depth_Element *component, int current_point);

// The chart on paper (a report, a picture in a document) is laid out as the window lays it out on a
// screen of this resolution, so its fonts, pens and margins keep their proportions: drawn at D dots
// per inch, its scale is D / Chart_Screen_Dpi.
constexpr qreal Chart_Screen_Dpi = 96;

// The same chart of component drawn as vectors with any painter (a printer's, a PDF's) into area,
// in the painter's units: laid out as on a screen of area / scale pixels, with the window's
// margins, and scaled up by scale. There is no cursor, since nothing is the current reading.
void Draw_Element_Chart(QPainter &painter, const QRectF &area, qreal scale, const Depth_Element &component,
                        const Plot_Margins &margins = Plot_Margins());
