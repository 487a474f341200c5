#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

// The program's own drawing in every size of the icon theme, not a blank or a theme's stand-in:
// the gauge's blue body left of its display.
inline void Expect_Program_Drawing(const QIcon &icon)
{
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        const QColor body = image.pixelColor(size * 32 / 100, size * 30 / 100);
        EXPECT_GT(body.blue(), body.red() + 40) << size;
        EXPECT_GT(body.alpha(), 200) << size;
    }
}
