// Dialog units, the coordinates the windows are laid out in: a horizontal unit
// is a quarter of the dialog font's average character width, a vertical unit an
// eighth of its character height, so the layout grows with the font.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace jizdomat {

// "MS Shell Dlg" 8 points; where that family does not exist, the system's sans serif.
QFont DialogFont();

class DialogUnits {
public:
    // baseX: the average character width in pixels; baseY: the character height.
    DialogUnits(int baseX, int baseY);
    // The base units of a font, measured as Windows measures a dialog font.
    static DialogUnits Of(const QFont& font);

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }
    QRect ToPixels(int x, int y, int width, int height) const;
    QSize ToPixels(int width, int height) const;

private:
    int m_nBaseX;
    int m_nBaseY;
};

// Places a child at a rectangle given in dialog units.
void PlaceControl(QWidget& control, const DialogUnits& units, int x, int y, int width, int height);

}  // namespace jizdomat
