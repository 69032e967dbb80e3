#include "app/DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>

namespace jizdomat {

namespace {

// n * numerator / denominator rounded to the nearest integer, halves away from zero.
int MulDiv(int n, int numerator, int denominator)
{
    const long long product = static_cast<long long>(n) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

}  // namespace

QFont DialogFont()
{
    QFont font(QStringLiteral("MS Shell Dlg"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DialogUnits::DialogUnits(int baseX, int baseY) : m_nBaseX(baseX), m_nBaseY(baseY) { }

DialogUnits DialogUnits::Of(const QFont& font)
{
    // The width of the 52 letters over 26, halved and rounded: Windows' average
    // character width of a dialog font. The height is the font's full line height.
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogUnits((letters / 26 + 1) / 2, metrics.height());
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const
{
    return QRect(MulDiv(x, m_nBaseX, 4), MulDiv(y, m_nBaseY, 8), MulDiv(width, m_nBaseX, 4),
                 MulDiv(height, m_nBaseY, 8));
}

QSize DialogUnits::ToPixels(int width, int height) const
{
    return QSize(MulDiv(width, m_nBaseX, 4), MulDiv(height, m_nBaseY, 8));
}

void PlaceControl(QWidget& control, const DialogUnits& units, int x, int y, int width, int height)
{
    control.setGeometry(units.ToPixels(x, y, width, height));
}

}  // namespace jizdomat
