#pragma once

#include <cstdint>

// A point in single precision; world or device coordinates depending on where it is used.
struct S_PointF {
    float X = 0.0f;
    float Y = 0.0f;
};

// x, y is the top-left corner in device space, the origin corner in world space.
struct S_RectF {
    float X = 0.0f;
    float Y = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
};

// 2x3 affine matrix: x' = x*M11 + y*M21 + Dx, y' = x*M12 + y*M22 + Dy, all in single precision.
struct S_Matrix {
    float M11 = 1.0f;
    float M12 = 0.0f;
    float M21 = 0.0f;
    float M22 = 1.0f;
    float Dx = 0.0f;
    float Dy = 0.0f;

    S_PointF Map(S_PointF p) const { return {p.X * M11 + p.Y * M21 + Dx, p.X * M12 + p.Y * M22 + Dy}; }
};

inline constexpr float Min_World_Extent = 0.0001f;

// Maps world coordinates (data units, y upwards) onto the plot area in device pixels (y downwards),
// the world window's origin at the plot area's bottom left corner.
class S_Coordinate_System {
public:
    S_Coordinate_System() = default;
    virtual ~S_Coordinate_System() = default;

    void Set_Device_Rect(int32_t x, int32_t y, int32_t width, int32_t height);
    // Extents below Min_World_Extent (and NaN) become Min_World_Extent, so nothing divides by zero.
    void Set_World_Rect(float x, float y, float width, float height);

    const S_RectF &Get_Device_Rect() const { return Device_Rect; }
    const S_RectF &Get_World_Rect() const { return World_Rect; }
    const S_Matrix &Get_World_To_Device() const { return World_To_Device; }

    void Update_Transform();
    // World to device, in place; points outside the world window land outside the plot area.
    void Transform_Point(S_PointF &point) const;

private:
    // Until the first Set_..._Rect a point (x, y) maps to (x, -y).
    S_Matrix World_To_Device{1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f};
    S_RectF Device_Rect{0.0f, 0.0f, 10.0f, 10.0f};
    S_RectF World_Rect{0.0f, 0.0f, 10.0f, 10.0f};
};
