#include "plot/Plot2d.h"

#include "plot/S_coordinate_system.h"

#include <cmath>

namespace {

// Sizes that truncate to a positive int; anything else (NaN included) makes no bitmap.
bool Is_Bitmap_Extent(float extent)
{
    return extent >= 1.0f && extent < 2147483648.0f;
}

} // namespace

Plot2d::~Plot2d()
{
    Release_Image();
}

void Plot2d::Add_Object(S_Plot_Object *object)
{
    if (!object)
        return;
    Objects.Append(object);
    if (Coordinate_System)
        object->Set_Coordinate_System(Coordinate_System);
}

void Plot2d::Set_Coordinate_System(S_Coordinate_System *coordinate_system)
{
    Coordinate_System = coordinate_system;
    for (S_Plot_Object *object : Objects)
        if (object)
            object->Set_Coordinate_System(coordinate_system);
}

void Plot2d::Set_Device_Rect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (Coordinate_System)
        Coordinate_System->Set_Device_Rect(x, y, width, height);
}

void Plot2d::Set_World_Rect(float x, float y, float width, float height)
{
    if (Coordinate_System)
        Coordinate_System->Set_World_Rect(x, y, width, height);
}

void Plot2d::Resize(float width, float height)
{
    Release_Image();
    Width = Height = 0;
    if (!Is_Bitmap_Extent(width) || !Is_Bitmap_Extent(height))
        return;
    Width = static_cast<int>(width);
    Height = static_cast<int>(height);
    Make_Image();
}

// The bitmap holds width x height pixels of the painted area, each Pixel_Ratio device pixels
// wide, so on a screen scaled by 2 lines and text are drawn at the screen's own resolution
// instead of being enlarged from a half-size picture. The objects draw in the area's pixels.
void Plot2d::Make_Image()
{
    Release_Image();
    const double device_width = std::ceil(Width * Pixel_Ratio), device_height = std::ceil(Height * Pixel_Ratio);
    if (device_width >= 2147483648.0 || device_height >= 2147483648.0)
        return;
    auto image = std::make_unique<QImage>(static_cast<int>(device_width), static_cast<int>(device_height),
                                          QImage::Format_ARGB32_Premultiplied);
    if (image->isNull()) // too large for the platform
        return;
    image->setDevicePixelRatio(Pixel_Ratio);
    Image = std::move(image);
    Image_Graphics = std::make_unique<QPainter>(Image.get());
}

void Plot2d::Follow_Pixel_Ratio(const QPainter &target)
{
    const qreal ratio = target.device() ? target.device()->devicePixelRatio() : 1.0;
    if (ratio <= 0.0 || ratio == Pixel_Ratio)
        return;
    Pixel_Ratio = ratio;
    if (Image)
        Make_Image();
}

void Plot2d::Release_Image()
{
    Image_Graphics.reset();
    Image.reset();
}

void Plot2d::Draw(QPainter &target)
{
    Follow_Pixel_Ratio(target);
    if (!Image || !Image_Graphics)
        return;
    Clear();
    Draw_Objects(*Image_Graphics);
    Copy_To(target);
}

void Plot2d::Draw_Objects(QPainter &surface) const
{
    for (S_Plot_Object *object : Objects) { // never null: Add_Object refuses it
        surface.save(); // one object's pens and transform never leak into the next
        object->Draw(surface);
        surface.restore();
    }
}

QPainter *Plot2d::Begin_Overlay(QPainter &target)
{
    Target_Graphics = &target;
    return Image_Graphics.get();
}

void Plot2d::Flush()
{
    // The target belongs to one paint; forgetting it here means a later Flush cannot reach a
    // surface that no longer exists.
    QPainter *target = Target_Graphics;
    Target_Graphics = nullptr;
    if (target && Image)
        Copy_To(*target);
}

void Plot2d::Clear()
{
    QPainter &surface = *Image_Graphics;
    surface.save();
    surface.resetTransform();
    surface.setClipping(false);
    surface.setCompositionMode(QPainter::CompositionMode_Source);
    surface.fillRect(QRectF(QPointF(0.0, 0.0), Image->deviceIndependentSize()), QColor::fromRgba(Back_Color));
    surface.restore();
}

void Plot2d::Copy_To(QPainter &target) const
{
    target.drawImage(QPointF(0.0, 0.0), *Image); // one image pixel per device pixel at the same ratio
}
