/*
 * Keeps the world-to-device matrix in step with the two rectangles: either setter stores its
 * rectangle and rebuilds the matrix, so they may be called in any order.
 */
#include "plot/S_coordinate_system.h"

namespace {

float At_Least_Min_Extent(float extent)
{
    return extent >= Min_World_Extent ? extent : Min_World_Extent; // NaN fails the comparison
}

} // namespace

void S_Coordinate_System::Set_Device_Rect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Device_Rect = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                   static_cast<float>(height)};
    Update_Transform();
}

void S_Coordinate_System::Set_World_Rect(float x, float y, float width, float height)
{
    World_Rect = {x, y, At_Least_Min_Extent(width), At_Least_Min_Extent(height)};
    Update_Transform();
}

void S_Coordinate_System::Update_Transform()
{
    const S_RectF &d = Device_Rect;
    const S_RectF &w = World_Rect;
    const float x_scale = d.Width / w.Width;
    // Negative because device y grows downwards: with d.Y 14, d.Height 100 and w.Height 10 the
    // scale is -10, so world offset 0 lands at 114 and offset 10 at 14.
    const float y_scale = -(d.Height / w.Height);
    World_To_Device = {x_scale, 0.0f, 0.0f, y_scale, d.X, d.Y + d.Height};
}

void S_Coordinate_System::Transform_Point(S_PointF &point) const
{
    // The matrix leaves out the world origin, so it has to be subtracted first.
    point = World_To_Device.Map({point.X - World_Rect.X, point.Y - World_Rect.Y});
}
