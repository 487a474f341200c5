#pragma once

#include <QColor>
#include <QImage>
#include <QRgb>

#include <functional>

// Rendering needs a QGuiApplication; the support library starts one for the whole test program.

// A target surface's image, filled with one colour so untouched pixels can be told apart.
QImage Filled_Image(int width, int height, QRgb color);

// Opaque colour, ignoring alpha.
bool Same_Rgb(QRgb a, QRgb b);
bool Is_White(QRgb pixel);
// Neither white nor a colour of the chart's data: frame, ticks, labels and titles.
bool Is_Axis_Grey(QRgb pixel);

using Pixel_Test = std::function<bool(QRgb)>;
Pixel_Test Has_Rgb(QRgb color);

// Counts of matching pixels along a row from x0 to x1 or a column from y0 to y1, both ends included.
int Count_In_Row(const QImage &image, int y, int x0, int x1, const Pixel_Test &test);
int Count_In_Column(const QImage &image, int x, int y0, int y1, const Pixel_Test &test);
int Count_In_Rect(const QImage &image, int x0, int y0, int x1, int y1, const Pixel_Test &test);
// The largest row count among the rows y - 1 to y + 1: aliased lines at fractional
// positions may land on either neighbouring row.
int Count_Near_Row(const QImage &image, int y, int x0, int x1, const Pixel_Test &test);
int Count_Near_Column(const QImage &image, int x, int y0, int y1, const Pixel_Test &test);
