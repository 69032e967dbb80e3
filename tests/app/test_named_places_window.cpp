// The named-places window reached from the main window's context menu: what it
// shows, what its three commands store in the named-places file, what it
// refuses, and a damaged file reported and left alone.
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "IsolatedProfile.h"
#include "ScriptedDesktop.h"
#include "app/JizdomatMiniDlg.h"
#include "app/NamedPlacesDlg.h"
#include "places/NamedPlaces.h"
#include "places/PlaceStorePaths.h"

using namespace jizdomat;
using jizdomat::test::IsolatedProfile;
using jizdomat::test::ScriptedDesktop;

namespace {

// The places in the file, as "name lat lon radius" lines.
QStringList StoredPlaces()
{
    NamedPlaces store;
    std::vector<NamedPlace> places;
    if (Failed(store.Open(DefaultNamedPlacesPath(), false)) || Failed(store.List(places)))
        return {"no store"};
    QStringList lines;
    for (const NamedPlace& p : places)
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(QString::fromStdString(p.strName))
                     .arg(p.dLat)
                     .arg(p.dLon)
                     .arg(p.dRadius);
    return lines;
}

QStringList TableLines(const QTableWidget& table)
{
    QStringList lines;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << table.item(row, column)->text();
        lines << cells.join(' ');
    }
    return lines;
}

void Fill(CNamedPlacesDlg& window, const QString& name, const QString& lat, const QString& lon, const QString& radius)
{
    window.m_editName->setText(name);
    window.m_editLat->setText(lat);
    window.m_editLon->setText(lon);
    window.m_editRadius->setText(radius);
}

void Click(CNamedPlacesDlg& window, const char* command)
{
    QTest::mouseClick(window.findChild<QPushButton*>(command), Qt::LeftButton);
}

}  // namespace

class NamedPlacesWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IsolatedProfile> m_profile;

private slots:
    void initTestCase() { m_profile = std::make_unique<IsolatedProfile>(); }
    void init() { QFile::remove(QString::fromStdString(DefaultNamedPlacesPath())); }

    void contextMenuOpensTheWindow()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        QMenu menu;
        dialog.AddContextMenuItems(menu, "/records/not-analysed.clb");
        QCOMPARE(menu.actions().size(), 2);
        menu.actions().at(1)->trigger();
        auto* window = dialog.findChild<CNamedPlacesDlg*>();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Pojmenovaná místa"));
        QCOMPARE(window->m_tablePlaces->rowCount(), 0);
        QCOMPARE(window->m_editRadius->text(), QString("150"));
    }

    void addEditAndRemoveGoStraightIntoTheFile()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        CNamedPlacesDlg* window = dialog.OpenNamedPlaces();
        Fill(*window, "Kancelář", "-33.5", "-70,25", "80");
        Click(*window, "add");
        Fill(*window, "Domov", "49.195", "16.608", "150");
        Click(*window, "add");
        QCOMPARE(StoredPlaces(), (QStringList{"Domov 49.195 16.608 150", "Kancelář -33.5 -70.25 80"}));
        QCOMPARE(TableLines(*window->m_tablePlaces),
                 (QStringList{"Domov 49.195000 16.608000 150", "Kancelář -33.500000 -70.250000 80"}));

        // Selecting a line fills the fields; a changed name renames the place.
        window->m_tablePlaces->selectRow(1);
        QCOMPARE(window->m_editName->text(), QString("Kancelář"));
        window->m_editName->setText("Sklad");
        window->m_editRadius->setText("40");
        Click(*window, "edit");
        QCOMPARE(StoredPlaces(), (QStringList{"Domov 49.195 16.608 150", "Sklad -33.5 -70.25 40"}));

        window->m_tablePlaces->selectRow(0);
        Click(*window, "remove");
        QCOMPARE(StoredPlaces(), QStringList{"Sklad -33.5 -70.25 40"});
        QCOMPARE(window->m_tablePlaces->rowCount(), 1);
        QVERIFY(desktop.messages.isEmpty());
    }

    void whatIsNoPlaceIsRefused_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("no name") << QStringList{"", "49.1", "16.6", "150"};
        QTest::newRow("latitude above 90") << QStringList{"Domov", "90.5", "16.6", "150"};
        QTest::newRow("longitude a word") << QStringList{"Domov", "49.1", "východ", "150"};
        QTest::newRow("radius 0") << QStringList{"Domov", "49.1", "16.6", "0"};
    }

    void whatIsNoPlaceIsRefused()
    {
        QFETCH(QStringList, fields);
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        CNamedPlacesDlg* window = dialog.OpenNamedPlaces();
        Fill(*window, fields[0], fields[1], fields[2], fields[3]);
        Click(*window, "add");
        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY(desktop.messages.first().startsWith("message: Zadejte název"));
        QCOMPARE(StoredPlaces(), QStringList{});
        Click(*window, "edit");  // nothing selected
        QCOMPARE(desktop.messages.last(), QString("message: Vyberte místo, které chcete upravit."));
    }

    void damagedFileIsReportedAndLeftAlone()
    {
        const QString path = QString::fromStdString(DefaultNamedPlacesPath());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Domov 49.195 16.608\n");
        }
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        CNamedPlacesDlg* window = dialog.OpenNamedPlaces();
        Fill(*window, "Chata", "49.5", "16.1", "100");
        Click(*window, "add");
        QCOMPARE(desktop.messages.size(), 2);
        for (const QString& message : desktop.messages)
            QVERIFY2(message.startsWith("error: ") && message.contains(path) && message.contains("zůstává"),
                     qPrintable(message));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Domov 49.195 16.608\n"));
    }
};

QTEST_MAIN(NamedPlacesWindowTest)
#include "test_named_places_window.moc"
