// The floor of the dialog's start: a bare Qt Widgets program showing a window
// of the main dialog's controls (the same widgets, captions, icons, font and
// places, in dialog units) and nothing else: no profile read, no translation,
// no library of the program's core. It runs until the window is closed.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A rectangle in dialog units: a quarter of the font's average character width
// across, an eighth of its height down.
struct Units {
    int baseX, baseY;
    int Scale(int n, int base, int parts) const { return (n * base + parts / 2) / parts; }
    QRect Rect(int x, int y, int width, int height) const
    {
        return QRect(Scale(x, baseX, 4), Scale(y, baseY, 8), Scale(width, baseX, 4), Scale(height, baseY, 8));
    }
};

QPushButton* IconButton(QDialog& dialog, const Units& units, int x, const char* icon)
{
    auto* button = new QPushButton(&dialog);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(32, 32));
    button->setGeometry(units.Rect(x, 7, 30, 27));
    return button;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QDialog dialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(QStringLiteral("JizdomatMini"));
    dialog.setWindowIcon(QIcon(QStringLiteral(":/icons/128.png")));
    QFont font(QStringLiteral("MS Shell Dlg"), 8);
    font.setStyleHint(QFont::SansSerif);
    dialog.setFont(font);
    const QFontMetrics metrics(dialog.font());
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const Units units{(letters / 26 + 1) / 2, metrics.height()};
    dialog.resize(units.Rect(0, 0, 320, 210).size());

    IconButton(dialog, units, 7, ":/icons/135.png");
    IconButton(dialog, units, 37, ":/icons/132.png");
    auto* link = new QPushButton(QStringLiteral("KORDEX s.r.o."), &dialog);
    link->setFlat(true);
    QFont underlined = link->font();
    underlined.setUnderline(true);
    link->setFont(underlined);
    QPalette linkColours = link->palette();
    linkColours.setColor(QPalette::ButtonText, linkColours.color(QPalette::Link));
    link->setPalette(linkColours);
    link->setGeometry(units.Rect(259, 6, 47, 9));
    IconButton(dialog, units, 67, ":/icons/136.png");
    IconButton(dialog, units, 97, ":/icons/131.png");
    auto* path = new QLineEdit(&dialog);
    path->setGeometry(units.Rect(7, 49, 306, 12));
    auto* list = new QListWidget(&dialog);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setGeometry(units.Rect(7, 65, 306, 138));
    int y = 5;
    for (const char* caption : {"Open street map", "Mapquest", "Offline (bez sítě)"}) {
        auto* radio = new QRadioButton(QString::fromUtf8(caption), &dialog);
        radio->setGeometry(units.Rect(131, y, 72, 9));
        radio->setChecked(y == 5);
        y += 10;
    }
    auto* shift = new QCheckBox(QStringLiteral("Upravovat GPS čas na středoevropský"), &dialog);
    shift->setChecked(true);
    shift->setGeometry(units.Rect(131, 35, 139, 10));
    return dialog.exec();
}
