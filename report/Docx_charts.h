#pragma once

#include <QByteArray>

#include <cstddef>
#include <deque>
#include <future>
#include <utility>

class Depth_Project;

// The size of a component's chart in the document, as the default template places it in the
// component's block, and the resolution of its picture: that of a printer.
inline constexpr double Docx_Chart_Width_Mm = 170;
inline constexpr double Docx_Chart_Height_Mm = 50;
inline constexpr int Docx_Chart_Dpi = 300;

// The charts of a project's components as PNG pictures, drawn by the window's chart code. Drawing
// and compressing a picture takes longer than writing the rest of a component's block, so a few
// pictures are drawn ahead on threads of their own, never more than a few at a time: memory does
// not grow with the project. The project stays unchanged meanwhile.
class Docx_Chart_Pictures {
public:
    explicit Docx_Chart_Pictures(const Depth_Project &project);
    ~Docx_Chart_Pictures();
    Docx_Chart_Pictures(const Docx_Chart_Pictures &) = delete;
    Docx_Chart_Pictures &operator=(const Docx_Chart_Pictures &) = delete;

    // The picture of the component at index, taken in the project's order; the following ones
    // are started meanwhile. Empty for a component without readings, which has no chart, or when
    // the picture could not be made.
    QByteArray Take(std::size_t index);

private:
    void Start_Ahead();

    const Depth_Project &Project;
    const std::size_t Ahead;
    std::deque<std::pair<std::size_t, std::future<QByteArray>>> Pending;
    std::size_t Next = 0;
};
