#pragma once

#include <QRgb>

#include <cstddef>
#include <vector>

class QPainter;
class S_Coordinate_System;

// A colour given as the tuple (alpha, red, green, blue) used throughout the charts.
constexpr QRgb Argb(int alpha, int red, int green, int blue)
{
    return static_cast<QRgb>((alpha & 0xFF) << 24 | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF));
}

// Something the canvas draws, in device pixels, through its coordinate system (not owned).
class S_Plot_Object {
public:
    S_Plot_Object() = default;
    S_Plot_Object(const S_Plot_Object &) = delete;
    S_Plot_Object &operator=(const S_Plot_Object &) = delete;
    virtual ~S_Plot_Object() = default;

    virtual void Draw(QPainter &surface) = 0;

    void Set_Coordinate_System(S_Coordinate_System *coordinate_system) { Coordinate_System = coordinate_system; }
    S_Coordinate_System *Get_Coordinate_System() const { return Coordinate_System; }

protected:
    S_Coordinate_System *Coordinate_System = nullptr;
};

// The canvas's objects in drawing order; it never deletes them.
class Object_Manager {
public:
    void Append(S_Plot_Object *object) { Objects.push_back(object); }
    std::size_t Count() const { return Objects.size(); }
    S_Plot_Object *Get(std::size_t index) const { return Objects[index]; }

    auto begin() const { return Objects.begin(); }
    auto end() const { return Objects.end(); }

private:
    std::vector<S_Plot_Object *> Objects;
};
