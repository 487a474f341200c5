#pragma once

#include "plot/S_plot_object.h"
#include "model/S_string.h"

#include <QBrush>
#include <QPen>
#include <QStringList>

#include <cstdint>

class QFont;
class QFontMetricsF;
struct S_PointF;
struct S_RectF;

// The frame of the plot area with ticks pointing inwards, whole-number tick labels along the
// bottom (x) and left (y) edges, optional grid lines and the two axis titles.
class S_Axe2d : public S_Plot_Object {
public:
    S_Axe2d();
    ~S_Axe2d() override = default;

    void Draw(QPainter &surface) override;

    // A count of 0 is stored as 2 (major) or 5 (minor).
    void Set_X_Division(int32_t major, int32_t minor);
    void Set_Y_Division(int32_t major, int32_t minor);
    // Titles are code page 936 texts.
    void Set_X_Title(const S_String &title) { X_Title = title; }
    void Set_Y_Title(const S_String &title) { Y_Title = title; }
    // Frame, ticks and texts take color; the grid the same colour at 40 % of its alpha.
    void Set_Color(QRgb color);
    void Set_Show_Grid(bool show) { Show_Grid = show; }
    void Set_Font_Name(const S_String &name) { Font_Name = name; }

    int32_t Get_X_Major_Num() const { return X_Major_Num; }
    int32_t Get_X_Minor_Num() const { return X_Minor_Num; }
    int32_t Get_Y_Major_Num() const { return Y_Major_Num; }
    int32_t Get_Y_Minor_Num() const { return Y_Minor_Num; }
    QRgb Get_Color() const { return Color; }
    const QPen &Get_Axe_Pen() const { return Axe_Pen; }
    const QPen &Get_Grid_Pen() const { return Grid_Pen; }
    const S_String &Get_X_Title() const { return X_Title; }
    const S_String &Get_Y_Title() const { return Y_Title; }

private:
    struct Fonts;

    void Draw_X_Axis(QPainter &surface, const Fonts &fonts, const S_RectF &d, const S_RectF &w) const;
    void Draw_Y_Axis(QPainter &surface, const Fonts &fonts, const S_RectF &d, const S_RectF &w) const;
    void Draw_Titles(QPainter &surface, const Fonts &fonts, const S_RectF &d) const;
    void Draw_Text(QPainter &surface, const QFont &font, const QFontMetricsF &metrics, S_PointF top_left,
                   const QString &text) const;
    const QStringList &Font_Families();

    int32_t X_Major_Num = 10;
    int32_t X_Minor_Num = 5;
    int32_t Y_Major_Num = 5;
    int32_t Y_Minor_Num = 5;
    int32_t Major_Tick_Len = 6;
    int32_t Minor_Tick_Len = 4;
    QRgb Color = Argb(200, 50, 50, 50);
    QPen Axe_Pen;
    QPen Grid_Pen;
    QBrush Text_Brush;
    S_String X_Title{"X\xD6\xE1"}; // X轴 in code page 936
    S_String Y_Title{"Y\xD6\xE1"}; // Y轴
    float Title_Font_Size = 15.0f;
    float Label_Font_Size = 10.0f;
    S_String Font_Name{"System"};
    bool Show_Grid = false;

    // The families Font_Name resolves to, looked up once per name rather than on every paint.
    S_String Resolved_Font_Name;
    QStringList Resolved_Families;
};
