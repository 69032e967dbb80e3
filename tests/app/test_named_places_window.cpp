// The named-places window reached from the main window's context menu: what it
// shows, what its three commands store in the named-places file, what it
// refuses, and a damaged file reported and left alone.
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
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

// The places in the file, as "name lat lon radius" lines (and purpose and kind when set).
QStringList StoredPlaces()
{
    // Opens the file anew at each call, so the result is what the window's commands have left on
    // disk, not what its table holds. A failed open or listing gives the single line "no store",
    // which can't be mistaken for the empty list of a readable file with no places.
    NamedPlaces store;
    std::vector<NamedPlace> places;
    if (Failed(store.Open(DefaultNamedPlacesPath(), false)) || Failed(store.List(places)))
        return {"no store"};
    // Numbers come out with at most six significant digits and no trailing zeros: 49.195 stays as
    // it is, 49.123456 would become 49.1235. Tests that compare these lines therefore use short
    // coordinates.
    QStringList lines;
    for (const NamedPlace& p : places)
        lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(QString::fromStdString(p.strName))
                         .arg(p.dLat)
                         .arg(p.dLon)
                         .arg(p.dRadius) +
                     QString::fromStdString(p.strPurpose.empty() ? "" : " " + p.strPurpose) +
                     QString::fromStdString(p.kind == TripKind::None ? "" : " " + TripKindName(p.kind));
    return lines;
}

// Every cell must hold an item, even an empty one, as item() gives null for a cell that was never
// filled.
QStringList TableLines(const QTableWidget& table)
{
    QStringList lines;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << table.item(row, column)->text();
        // Trimming drops the blanks left by an empty purpose and kind at the end. An empty purpose
        // before a kind still shows as two spaces, as in "100  soukromá".
        lines << cells.join(' ').trimmed();
    }
    return lines;
}

// Leaves the purpose and the kind as they are, so a test that adds several places sets or clears
// those two itself.
void Fill(CNamedPlacesDlg& window, const QString& name, const QString& lat, const QString& lon, const QString& radius)
{
    window.m_editName->setText(name);
    window.m_editLat->setText(lat);
    window.m_editLon->setText(lon);
    window.m_editRadius->setText(radius);
}

// The command is the button's object name: "add", "edit" or "remove". The click is delivered
// before this returns, so callers can look at the file and the messages at once.
void Click(CNamedPlacesDlg& window, const char* command)
{
    QTest::mouseClick(window.findChild<QPushButton*>(command), Qt::LeftButton);
}

}  // namespace

class NamedPlacesWindowTest : public QObject {
    Q_OBJECT

private:
    // Null until initTestCase() has run, then kept until the test object goes, so all the tests
    // share one profile.
    std::unique_ptr<IsolatedProfile> m_profile;

private slots:
    void initTestCase() { m_profile = std::make_unique<IsolatedProfile>(); }
    // Runs before each test and each data row, so none sees another's places. The result is
    // ignored because a file that isn't there is just the state wanted.
    void init() { QFile::remove(QString::fromStdString(DefaultNamedPlacesPath())); }

    void contextMenuOpensTheWindow()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        QMenu menu;
        dialog.AddContextMenuItems(menu, "/records/not-analysed.clb");
        QCOMPARE(menu.actions().size(), 4);
        // The command is picked by its position among the four, so a new item placed before it has
        // to be followed here.
        menu.actions().at(1)->trigger();
        // The window is found only because it is a child of the dialog.
        auto* window = dialog.findChild<CNamedPlacesDlg*>();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Pojmenovaná místa"));
        QCOMPARE(window->m_tablePlaces->rowCount(), 0);
        QCOMPARE(window->m_editRadius->text(), QString("150"));
    }

    void wholeCoordinatesAreShown()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        CNamedPlacesDlg* window = dialog.OpenNamedPlaces();
        // About the longest texts a position needs: a sign, two or three digits of degrees and six
        // decimals.
        Fill(*window, "Na druhé straně", "-89.123456", "-179.123456", "150");
        Click(*window, "add");
        // Comes after the add so that the fields measured below hold this position, whatever the
        // add has left in them.
        window->PrefillPosition(-89.123456, -179.123456);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // isHidden() asks whether the label itself was hidden; isVisible() would also be false
        // just because its window isn't shown.
        QVERIFY2(window->m_labelAddress->isHidden(), "no address given, none shown");
        for (QLineEdit* field : {window->m_editLat, window->m_editLon}) {
            // The text fits inside the frame: nothing of it is scrolled away.
            const int text = field->fontMetrics().horizontalAdvance(field->text());
            // Four pixels of the inner width are kept free: with 100 px inside the frame, the text
            // may take 95 at most.
            QVERIFY2(text < field->contentsRect().width() - 4,
                     qPrintable(QString("%1 of %2 px").arg(text).arg(field->contentsRect().width())));
        }
        const QTableWidget& table = *window->m_tablePlaces;
        for (int column = 1; column <= 2; ++column) {
            const int text = table.fontMetrics().horizontalAdvance(table.item(0, column)->text());
            QVERIFY2(text < table.columnWidth(column), qPrintable(table.item(0, column)->text()));
        }
    }

    // A first-time user sees what each column and field is for, without scrolling.
    void everyColumnAndTheNameShowWhole()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        CNamedPlacesDlg* window = dialog.OpenNamedPlaces();
        // The long name, the purpose and the kind together put text in each column, so the loop
        // below measures no empty cell.
        Fill(*window, "Zákazník Novák, Brno-Líšeň", "49.2", "16.6", "80");
        window->m_editPurpose->setText("Servis vozidla");
        window->m_comboKind->setCurrentIndex(1);
        Click(*window, "add");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QTableWidget& table = *window->m_tablePlaces;
        // A scroll bar in a window not yet shown is never visible, so this check means something
        // only after the wait above.
        QVERIFY(!table.horizontalScrollBar()->isVisible());
        for (int column = 0; column < table.columnCount(); ++column) {
            const QString caption = table.horizontalHeaderItem(column)->text();
            // The column's right edge must lie within the viewport: one that starts at 300 px and
            // is 80 wide needs a viewport of at least 380.
            QVERIFY2(table.columnViewportPosition(column) + table.columnWidth(column) <= table.viewport()->width(),
                     qPrintable(caption));
            // The size hint of a section is the width its caption needs, so a narrower column
            // would cut the caption short.
            QVERIFY2(table.columnWidth(column) >= table.horizontalHeader()->sectionSizeHint(column),
                     qPrintable(caption));
            const int text = table.fontMetrics().horizontalAdvance(table.item(0, column)->text());
            QVERIFY2(
                text < table.columnWidth(column),
                qPrintable(
                    caption +
                    QString(" %1 of %2 px, window %3").arg(text).arg(table.columnWidth(column)).arg(window->width())));
        }
        QLineEdit& name = *window->m_editName;
        const int text = name.fontMetrics().horizontalAdvance(name.text());
        QVERIFY2(text < name.contentsRect().width() - 4,
                 qPrintable(QString("%1 of %2 px").arg(text).arg(name.contentsRect().width())));
    }

    // A place added below the last visible line is selected and scrolled into view.
    void aNewPlaceIsShown()
    {
        NamedPlaces store;
        QVERIFY(Succeeded(store.Open(DefaultNamedPlacesPath(), true)));
        // Written straight into the file before the window opens, as "Místo 00" to "Místo 39". The
        // zero padding keeps the order by name the same as the order by number.
        for (int i = 0; i < 40; ++i)
            QVERIFY(Succeeded(store.Add({QString("Místo %1").arg(i, 2, 10, QChar('0')).toStdString(), 49.0 + i / 100.0,
                                         16.0, 150, "", TripKind::None})));
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        CNamedPlacesDlg* window = dialog.OpenNamedPlaces();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The table is in order of names, and this one sorts after every "Místo", so its line
        // lands at the very end.
        Fill(*window, "Žďár", "49.56", "15.94", "150");
        Click(*window, "add");
        const QTableWidget& table = *window->m_tablePlaces;
        const QList<QTableWidgetItem*> found = table.findItems("Žďár", Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QVERIFY(found.first()->isSelected());
        // The rectangle is in viewport coordinates and must fit whole, so a line that is only half
        // scrolled in fails.
        QVERIFY(table.viewport()->rect().contains(table.visualItemRect(found.first())));
    }

    void addEditAndRemoveGoStraightIntoTheFile()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        CNamedPlacesDlg* window = dialog.OpenNamedPlaces();
        // The longitude is typed with a decimal comma and the latitude with a point; both must be
        // stored as the same kind of number.
        Fill(*window, "Kancelář", "-33.5", "-70,25", "80");
        Click(*window, "add");
        Fill(*window, "Domov", "49.195", "16.608", "150");
        Click(*window, "add");
        // "Domov" was added second but is listed first, as the places come back by name.
        QCOMPARE(StoredPlaces(), (QStringList{"Domov 49.195 16.608 150", "Kancelář -33.5 -70.25 80"}));
        // The table always writes six decimals for a coordinate, where the lines read from the
        // file drop trailing zeros.
        QCOMPARE(TableLines(*window->m_tablePlaces),
                 (QStringList{"Domov 49.195000 16.608000 150", "Kancelář -33.500000 -70.250000 80"}));

        // Selecting a line fills the fields; a changed name renames the place.
        window->m_tablePlaces->selectRow(1);
        QCOMPARE(window->m_editName->text(), QString("Kancelář"));
        window->m_editName->setText("Sklad");
        window->m_editRadius->setText("40");
        // The edit goes to the selected line, not to the name in the field. Otherwise "Sklad"
        // would be a third place beside "Kancelář".
        Click(*window, "edit");
        QCOMPARE(StoredPlaces(), (QStringList{"Domov 49.195 16.608 150", "Sklad -33.5 -70.25 40"}));

        window->m_tablePlaces->selectRow(0);
        Click(*window, "remove");
        QCOMPARE(StoredPlaces(), QStringList{"Sklad -33.5 -70.25 40"});
        QCOMPARE(window->m_tablePlaces->rowCount(), 1);
        QVERIFY(desktop.messages.isEmpty());
    }

    void purposeAndKindAreKeptWithThePlace()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        CNamedPlacesDlg* window = dialog.OpenNamedPlaces();
        QCOMPARE(window->m_comboKind->count(), 3);
        QCOMPARE(window->m_comboKind->itemText(1), QString("služební"));
        QCOMPARE(window->m_comboKind->itemText(2), QString("soukromá"));
        Fill(*window, "Novák", "49.2", "16.6", "80");
        window->m_editPurpose->setText("Zákazník Novák");
        window->m_comboKind->setCurrentIndex(1);
        Click(*window, "add");
        Fill(*window, "Chata", "49.5", "16.1", "100");
        // Without this the purpose typed for "Novák" would still be in the field and go to "Chata"
        // too.
        window->m_editPurpose->clear();
        window->m_comboKind->setCurrentIndex(2);
        Click(*window, "add");
        QCOMPARE(StoredPlaces(),
                 (QStringList{"Chata 49.5 16.1 100 private", "Novák 49.2 16.6 80 Zákazník Novák business"}));
        QCOMPARE(TableLines(*window->m_tablePlaces),
                 (QStringList{"Chata 49.500000 16.100000 100  soukromá",
                              "Novák 49.200000 16.600000 80 Zákazník Novák služební"}));

        // Selecting a line shows its purpose and kind; editing keeps what the fields say.
        window->m_tablePlaces->selectRow(1);
        QCOMPARE(window->m_editPurpose->text(), QString("Zákazník Novák"));
        QCOMPARE(window->m_comboKind->currentIndex(), 1);
        // The first choice stands for no kind, so the stored line below ends with the purpose.
        window->m_comboKind->setCurrentIndex(0);
        Click(*window, "edit");
        QCOMPARE(StoredPlaces().last(), QString("Novák 49.2 16.6 80 Zákazník Novák"));
        QVERIFY(desktop.messages.isEmpty());
    }

    void whatIsNoPlaceIsRefused_data()
    {
        // Each row spoils one field and leaves the other three valid, so a refusal can only come
        // from that field.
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
        // An empty list, not "no store": after the refusal the store still opens and holds
        // nothing.
        QCOMPARE(StoredPlaces(), QStringList{});
        Click(*window, "edit");  // nothing selected
        // With no line selected, the edit asks for a place to be chosen instead of complaining
        // about the fields.
        QCOMPARE(desktop.messages.last(), QString("message: Vyberte místo, které chcete upravit."));
    }

    void damagedFileIsReportedAndLeftAlone()
    {
        const QString path = QString::fromStdString(DefaultNamedPlacesPath());
        {
            // The inner block closes the file, so its text is on disk before the window reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Domov 49.195 16.608\n");
        }
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        CNamedPlacesDlg* window = dialog.OpenNamedPlaces();
        Fill(*window, "Chata", "49.5", "16.1", "100");
        Click(*window, "add");
        // Opening the window and trying to add a place must together give two errors, each naming
        // the file and saying that it stays.
        QCOMPARE(desktop.messages.size(), 2);
        for (const QString& message : desktop.messages)
            QVERIFY2(message.startsWith("error: ") && message.contains(path) && message.contains("zůstává"),
                     qPrintable(message));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, so even a rewrite with the same meaning would fail.
        QCOMPARE(file.readAll(), QByteArray("Domov 49.195 16.608\n"));
    }
};

QTEST_MAIN(NamedPlacesWindowTest)
#include "test_named_places_window.moc"
