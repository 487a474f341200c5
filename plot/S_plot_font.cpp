#include "plot/S_plot_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

#include <algorithm>
#include <cmath>

namespace {

constexpr float Max_Em_Pixels = 4096.0f;

} // namespace

QStringList Plot_Font_Families(const QString &family, float em_pixels)
{
    if (QFontDatabase::hasFamily(family))
        return {family};
    const QFont sans = Make_Plot_Font({QStringLiteral("sans-serif")}, em_pixels);
    QStringList families{QFontInfo(sans).family()};
    const QString chinese = QRawFont::fromFont(sans, QFontDatabase::SimplifiedChinese).familyName();
    if (!chinese.isEmpty() && !families.contains(chinese))
        families.append(chinese);
    return families;
}

QFont Make_Plot_Font(const QStringList &families, float em_pixels)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    // Limited before rounding, so lround never gets NaN or a huge value: 0.3 gives 1, 10.5 gives
    // 11, 5000 gives 4096.
    const float size = em_pixels >= 1.0f ? std::min(em_pixels, Max_Em_Pixels) : 1.0f; // NaN gives 1
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}
