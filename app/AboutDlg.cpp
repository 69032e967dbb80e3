/*
 * Builds a fixed-size box in dialog units measured from its own font, with children that the
 * dialog owns and Qt deletes with it.
 */
#include "app/AboutDlg.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "app/ControlIds.h"
#include "app/DialogUnits.h"

namespace jizdomat {

namespace {

// `y` is in dialog units. A line is 8 high, so the one at 26 ends at 34, clear of the next at 36.
QLabel* CreateText(QWidget& dialog, const QString& text, const DialogUnits& units, int y)
{
    auto* label = new QLabel(&dialog);
    label->setTextFormat(Qt::PlainText);  // "&" is drawn as it is
    label->setText(text);
    PlaceControl(*label, units, 42, y, 114, 8);
    return label;
}

}  // namespace

CAboutDlg::CAboutDlg(const QIcon& icon, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About JizdomatMini"));
    setFont(DialogFont());
    // Measured only after setFont, or the layout would follow the inherited font. With base units
    // 6 by 13, the 170 by 72 below gives 255 by 117 pixels.
    const DialogUnits units = DialogUnits::Of(font());
    setFixedSize(units.ToPixels(170, 72));

    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(32, 32));
    PlaceControl(*picture, units, 14, 14, 21, 20);

    CreateText(*this, QStringLiteral("JizdomatMini, Version 1.0"), units, 14);
    CreateText(*this, QStringLiteral("© přispěvatelé OpenStreetMap"), units, 26);
    // The offline places (GeoNames' cities500, CC BY 4.0) ask for their credit too.
    CreateText(*this, QStringLiteral("Place names © GeoNames"), units, 36);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(IDOK));
    // Enter presses it.
    ok->setDefault(true);
    PlaceControl(*ok, units, 113, 51, 50, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace jizdomat
