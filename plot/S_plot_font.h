#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Families a plot text is drawn with. A family the platform does not have falls back to the
// generic sans-serif family, followed by the family the platform uses for Chinese with it, so
// that the Chinese titles never come out as empty boxes. The fallback is looked up at em_pixels,
// the size the caller draws at: the fonts the look-up loads are then the ones its texts use.
QStringList Plot_Font_Families(const QString &family, float em_pixels = 16.0f);

// A regular font of the given em size in pixels (rounded to whole pixels, 1 to 4096).
QFont Make_Plot_Font(const QStringList &families, float em_pixels);
