// The about box: the product's icon, name and version, and the attribution of
// the addresses the trip book gets from OpenStreetMap.
#pragma once

#include <QDialog>

class QIcon;

namespace jizdomat {

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    CAboutDlg(const QIcon& icon, QWidget* parent = nullptr);
};

}  // namespace jizdomat
