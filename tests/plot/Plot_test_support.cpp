/*
 * Keeps a QGuiApplication alive while the plot tests run and counts matching pixels in the images
 * they render. The environment is registered during static initialisation; GoogleTest then sets it
 * up before the first test and tears it down after the last. The counters take a test for a single
 * pixel: rectangles add up row counts, and the near variants take the best of three neighbouring
 * lines. Points outside the image count as no match.
 */
#include "tests/plot/Plot_test_support.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

class Gui_Environment : public testing::Environment {
public:
    void SetUp() override
    {
        // QGuiApplication keeps references to argc and argv, so they must outlive it.
        static int argc = 1;
        static char name[] = "plot_test";
        static char *argv[] = {name, nullptr};
        Application = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { Application.reset(); }

private:
    std::unique_ptr<QGuiApplication> Application;
};

// GoogleTest takes ownership of the object; the variable exists so that its initialiser runs the
// registration.
[[maybe_unused]] testing::Environment *const Environment = testing::AddGlobalTestEnvironment(new Gui_Environment);

} // namespace

QImage Filled_Image(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The QColor overload converts to the premultiplied format, whereas an integer would be stored
    // as raw pixel data.
    image.fill(QColor::fromRgba(color));
    return image;
}

bool Same_Rgb(QRgb a, QRgb b)
{
    return qRed(a) == qRed(b) && qGreen(a) == qGreen(b) && qBlue(a) == qBlue(b);
}

bool Is_White(QRgb pixel)
{
    return Same_Rgb(pixel, qRgb(255, 255, 255));
}

bool Is_Axis_Grey(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    // Neighbouring channels may differ by 2, so (50, 52, 50) passes; a red of 240 or more is too
    // light.
    return std::abs(r - g) <= 2 && std::abs(g - b) <= 2 && r < 240;
}

Pixel_Test Has_Rgb(QRgb color)
{
    return [color](QRgb pixel) { return Same_Rgb(pixel, color); };
}

int Count_In_Row(const QImage &image, int y, int x0, int x1, const Pixel_Test &test)
{
    int count = 0;
    for (int x = x0; x <= x1; ++x)
        count += image.valid(x, y) && test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

int Count_In_Column(const QImage &image, int x, int y0, int y1, const Pixel_Test &test)
{
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        count += image.valid(x, y) && test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

int Count_In_Rect(const QImage &image, int x0, int y0, int x1, int y1, const Pixel_Test &test)
{
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        count += Count_In_Row(image, y, x0, x1, test);
    return count;
}

int Count_Near_Row(const QImage &image, int y, int x0, int x1, const Pixel_Test &test)
{
    int best = 0;
    for (int row = y - 1; row <= y + 1; ++row)
        best = std::max(best, Count_In_Row(image, row, x0, x1, test));
    return best;
}

int Count_Near_Column(const QImage &image, int x, int y0, int y1, const Pixel_Test &test)
{
    int best = 0;
    for (int column = x - 1; column <= x + 1; ++column)
        best = std::max(best, Count_In_Column(image, column, y0, y1, test));
    return best;
}
