#pragma once

#include "plot/S_plot_object.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>

// The drawing canvas: an off-screen ARGB bitmap the size of the painted area, cleared to the
// background, drawn on by its objects and copied to the screen in one step, so a repaint never
// shows a half-drawn picture. Objects and the coordinate system are not owned.
class Plot2d {
public:
    Plot2d() = default;
    Plot2d(const Plot2d &) = delete;
    Plot2d &operator=(const Plot2d &) = delete;
    virtual ~Plot2d();

    // A null object is ignored; otherwise it gets the canvas's coordinate system, if there is one.
    void Add_Object(S_Plot_Object *object);
    void Set_Coordinate_System(S_Coordinate_System *coordinate_system);
    void Set_Back_Color(QRgb color) { Back_Color = color; }

    // Forwarded to the coordinate system; nothing happens without one.
    void Set_Device_Rect(int32_t x, int32_t y, int32_t width, int32_t height);
    void Set_World_Rect(float x, float y, float width, float height);

    // A new bitmap for a painted area of width x height pixels (each truncated), at the device
    // pixel ratio of the last target drawn on. Below one pixel there is no bitmap, and Draw,
    // the overlay and Flush show nothing.
    void Resize(float width, float height);
    void Release_Image();

    // Clears the bitmap, lets the visible objects draw in order and copies it to target at (0, 0).
    // A target of another device pixel ratio (the window moved to a screen of another scale)
    // first gets the bitmap remade at that ratio.
    void Draw(QPainter &target);
    // The objects in order, drawn straight onto surface (no bitmap, no background): the chart on
    // paper, at the printer's resolution.
    void Draw_Objects(QPainter &surface) const;
    // The surface to draw an overlay on (null without a bitmap); Flush then copies it to target,
    // which must stay valid until that Flush.
    QPainter *Begin_Overlay(QPainter &target);
    void Flush();

    const Object_Manager &Get_Objects() const { return Objects; }
    S_Coordinate_System *Get_Coordinate_System() const { return Coordinate_System; }
    QRgb Get_Back_Color() const { return Back_Color; }
    // The last picture, in device pixels; null before the first Resize.
    const QImage *Get_Image() const { return Image.get(); }

private:
    void Make_Image();
    void Follow_Pixel_Ratio(const QPainter &target);
    void Clear();
    void Copy_To(QPainter &target) const;

    Object_Manager Objects;
    S_Coordinate_System *Coordinate_System = nullptr;
    QRgb Back_Color = Argb(255, 255, 255, 255);
    int Width = 0, Height = 0; // of the painted area
    qreal Pixel_Ratio = 1.0;
    std::unique_ptr<QImage> Image;
    std::unique_ptr<QPainter> Image_Graphics;
    QPainter *Target_Graphics = nullptr;
};
