// "Kontrola jízd", the review of a Load's new trips before they are written:
// editing in the table, a kind for several rows, naming a place from a row,
// and, through a whole Load in the main window, what "Zapsat do knihy" writes
// (read back with xlrd) and what "Zrušit" and Escape leave (the book byte for
// byte). The Loads take their places from the offline places: no server.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "IsolatedProfile.h"
#include "ScriptedDesktop.h"
#include "app/JizdomatMiniDlg.h"
#include "app/NamedPlacesDlg.h"
#include "app/TripReviewDlg.h"
#include "places/NamedPlaces.h"
#include "places/PlaceStorePaths.h"
#include "tests/support/RecordLines.h"

using namespace jizdomat;
using jizdomat::test::IsolatedProfile;
using jizdomat::test::ScriptedDesktop;

namespace {

using Column = TripReviewModel::Column;

// The warehouse and a customer, 10 km apart; a trip ends 20 m from the warehouse too.
constexpr double kWarehouseLat = 49.2, kWarehouseLon = 16.6;
// FourTrips reuses these exact coordinates, and the naming test expects them back in the form as
// 49.250000 and 16.700000.
constexpr double kCustomerLat = 49.25, kCustomerLon = 16.7;
// A degree of latitude is about 111 km, so 0.00018 of one is about 20 m. FourTrips adds it to the
// customer's latitude for the arrival at "Zákaznická 4", so that row has another address but
// nearly the same position.
constexpr double kTwentyMetres = 0.00018;  // of latitude

// Both distances are set and differ on purpose: 12.34 shows as "12,3" and 12.1 would show as
// "12,1", so the km column reveals which one was used.
TripRecord Trip(const char* time, double fromLat, double fromLon, double toLat, double toLon, const char* from,
                const char* to)
{
    TripRecord trip;
    trip.strDepartureDate = "14.12.2026";
    trip.strDepartureTime = time;
    trip.dDepartureLat = fromLat;
    trip.dDepartureLon = fromLon;
    trip.dArrivalLat = toLat;
    trip.dArrivalLon = toLon;
    trip.strDeparturePlace = from;
    trip.strArrivalPlace = to;
    trip.bHasFix = true;
    trip.dDistanceOdometer = 12.34;
    trip.dDistanceGps = 12.1;
    return trip;
}

// Warehouse → customer → warehouse → customer; the last has no odometer, and a purpose and kind.
TripList FourTrips()
{
    // The tests address these trips by row number, so their order matters. Rows 0 and 2 arrive at
    // the customer's (row 2 about 20 m off), rows 1 and 3 depart from it.
    TripList trips{
        Trip("07:10:00", kWarehouseLat, kWarehouseLon, kCustomerLat, kCustomerLon, "Skladová 1, Brno", "Zákaznická 2"),
        Trip("09:40:00", kCustomerLat, kCustomerLon, kWarehouseLat, kWarehouseLon, "Zákaznická 2", "Skladová 1, Brno"),
        Trip("12:05:00", kWarehouseLat, kWarehouseLon, kCustomerLat + kTwentyMetres, kCustomerLon, "Skladová 1, Brno",
             "Zákaznická 4"),
        Trip("15:30:00", kCustomerLat, kCustomerLon, kWarehouseLat, kWarehouseLon, "Zákaznická 2", "Skladová 1, Brno"),
    };
    // Zero stands for a missing odometer reading, so this row must fall back to the GPS distance,
    // 5.06, shown as "5,1".
    trips[3].dDistanceOdometer = 0;
    trips[3].dDistanceGps = 5.06;
    // With a purpose and a kind, this is the one complete row; the other three have neither, which
    // gives the expected "3 z 4".
    trips[3].strPurpose = "Návrat";
    trips[3].kind = TripKind::Business;
    return trips;
}

// Just the second purpose contains "zak", and not at its start, so the completion test needs a
// match inside the text, not only a prefix match.
const std::vector<std::string> kPurposes{"Nákup materiálu", "Předání zakázky"};

// A column of the table as shown, row by row.
QStringList ShownColumn(const CTripReviewDlg& window, Column column)
{
    QStringList texts;
    const QAbstractItemModel& model = *window.m_tableTrips->model();
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

// The index is built anew at each call, because a QModelIndex must not be kept across changes of
// the model.
QModelIndex Cell(const CTripReviewDlg& window, int row, Column column)
{
    return window.m_tableTrips->model()->index(row, column);
}

// Replaces the selection with whole rows. The Rows flag widens the one selected cell to its full
// row, so the choice of kDate has no meaning; the current cell is left as it was.
void SelectRows(CTripReviewDlg& window, std::initializer_list<int> rows)
{
    QItemSelectionModel& selection = *window.m_tableTrips->selectionModel();
    selection.clearSelection();
    for (const int row : rows)
        selection.select(Cell(window, row, Column::kDate), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Return in an editor: the table takes what it holds once the editor has seen the key.
void CommitWithReturn(CTripReviewDlg& window, QWidget* editor)
{
    // The spy has to exist before the key is sent, or a change signalled early would go unseen.
    QSignalSpy changed(window.m_tableTrips->model(), &QAbstractItemModel::dataChanged);
    QTest::keyClick(editor, Qt::Key_Return);
    // The item delegate commits on Return through a queued call, so the event loop has to run
    // before the model changes. A failure here leaves just this helper; the calling test goes on,
    // already marked as failed.
    QVERIFY(changed.wait());
}

// Opens the cell's editor as F2 does, the selection kept.
template <typename Editor>
Editor* EditCell(CTripReviewDlg& window, int row, Column column)
{
    QTableView& table = *window.m_tableTrips;
    // NoUpdate moves the current cell without touching the selection. The view's own
    // setCurrentIndex would select this row alone, and the tests of several rows would lose the
    // others.
    table.selectionModel()->setCurrentIndex(Cell(window, row, column), QItemSelectionModel::NoUpdate);
    table.edit(Cell(window, row, column));
    // The result is null when no editor opened or when it is of another type than Editor, so
    // callers check it before use.
    return qobject_cast<Editor*>(table.indexWidget(Cell(window, row, column)));
}

// Fills a menu for the row and triggers the item without popping the menu up, so no nested event
// loop is entered. The caption must match exactly, down to the "…" character.
void TriggerMenuItem(CTripReviewDlg& window, int row, const QString& caption)
{
    QMenu menu;
    window.AddContextMenuItems(menu, row);
    for (QAction* action : menu.actions())
        if (action->text() == caption) {
            // The local menu is still alive while the action's handlers run; the caller looks at
            // the result as soon as this returns.
            action->trigger();
            return;
        }
    QFAIL(qPrintable("no menu item " + caption));
}

// A record file of one drive (tests/support/RecordLines.h) at `hour` of 14 December 2026.
void WriteRecordFile(const QString& path, int hour)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Drive takes the time as seconds of the day: hour 7 becomes 25200. The file is flushed and
    // closed when `file` goes out of scope.
    file.write(QByteArray::fromStdString(jizdomat::test::Drive("141226", hour * 3600)));
}

// The texts of a column of the trip book's rows below the header, read by xlrd.
QStringList BookColumn(const QString& workbook, int column)
{
    QProcess python;
    // Rows start from 1 to skip the header, and `column` counts from 0 as xlrd does. An empty cell
    // prints an empty line, so the list keeps one entry per trip.
    python.start(JM_PYTHON, {"-c",
                             "import sys, xlrd\n"
                             "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                             "for r in range(1, sheet.nrows):\n"
                             "    print(sheet.cell_value(r, int(sys.argv[2])))\n",
                             workbook, QString::number(column)});
    // A failed start, a timeout or a Python error becomes a one-entry list, so the caller's
    // comparison fails with the reason in its output.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {"xlrd failed: " + QString::fromUtf8(python.readAllStandardError())};
    QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n');
    // Two rows "a" and "b" print as "a\nb\n", which splits into "a", "b" and an empty text; the
    // last is dropped. A book with no trips gives an empty list.
    lines.removeLast();  // after the last line's end
    return lines;
}

// An unreadable file gives "missing", which sets it apart from a file that exists but is empty.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

// Acts on the review window once it is shown (inside its own event loop); counts the windows shown.
class WhenReviewShown : public QObject {
public:
    // The filter sits on the application, so it sees the window without anyone handing it over.
    // Create this object before the Load starts and keep it alive until the Load ends: the queued
    // calls use it.
    explicit WhenReviewShown(std::function<void(CTripReviewDlg&)> act) : m_act(std::move(act))
    {
        qApp->installEventFilter(this);
    }
    // Raised for each Show event of a review window, before the action runs; the action can
    // therefore tell the first window (1) from the second (2).
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* window = qobject_cast<CTripReviewDlg*>(watched)) {
                ++shown;
                // The Show event arrives before the window's own event loop runs, so acting here
                // directly would come too early. The queued call waits for that loop, and Qt drops
                // it if the window is destroyed first.
                QMetaObject::invokeMethod(
                    window, [this, window] { m_act(*window); }, Qt::QueuedConnection);
            }
        // False lets the event go on to its receiver; true would swallow it.
        return false;
    }

private:
    std::function<void(CTripReviewDlg&)> m_act;
};

}  // namespace

// One object runs all the tests, so its members outlive a single test; init() gives each test and
// each data row a fresh folder and book path and resets the stored settings and places.
class TripReviewWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IsolatedProfile> m_profile;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_records;
    QString m_workbook;
    // Counts the runs of init(), and so names the folders: the first run uses "1" and "1.xls", the
    // next "2" and "2.xls".
    int m_tests = 0;

    // A Load from the offline places to its end; gives its outcome.
    LoadOutcome RunLoad(CJizdomatMiniDlg& dialog)
    {
        // Connected before OnLoad so that the outcome is recorded whenever it comes. The wait
        // below also runs the event loop in which the review window is shown and acted upon.
        QSignalSpy finished(&dialog, &CJizdomatMiniDlg::LoadFinished);
        dialog.OnLoad();
        if (!finished.wait(60000))
            qFatal("the Load run did not finish");
        return finished.first().first().value<LoadOutcome>();
    }

    // Queues the record folder once per planned Load, so `loads` must match the number of RunLoad
    // calls. The dialog works with `desktop`, which the tests declare first so that it is
    // destroyed last.
    std::unique_ptr<CJizdomatMiniDlg> LoadDialog(ScriptedDesktop& desktop, int loads)
    {
        for (int i = 0; i < loads; ++i)
            desktop.folderAnswers.push_back(m_records);
        auto dialog = std::make_unique<CJizdomatMiniDlg>(desktop);
        dialog->m_strXlsPath = m_workbook;
        dialog->m_nServer = 2;
        dialog->UpdateData(false);
        return dialog;
    }

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<IsolatedProfile>();
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void init()
    {
        // Must come before the setting below, which it would otherwise wipe. Without it, a window
        // size or a switched-off review from one test would reach the next.
        IsolatedProfile::Clear();
        IsolatedProfile::Open().setValue("JizdomatMini/OfflinePlacesFile", JM_GAZETTEER_FILE);
        // The naming test expects exactly one stored place in each of its two data rows, so the
        // store of the previous run has to go.
        QFile::remove(QString::fromStdString(DefaultNamedPlacesPath()));
        // A folder and book of each test and each row of its table.
        m_records = m_dir->filePath(QString::number(++m_tests));
        QVERIFY(QDir().mkpath(m_records));
        // The book lies beside the record folder, not in it. This sets just the path; no file is
        // created here.
        m_workbook = m_records + ".xls";
    }

    // The window is never shown: the model, the header and the label are already filled after
    // construction.
    void showsEachTripAndCountsThoseWithoutPurposeOrKind()
    {
        ScriptedDesktop desktop;
        CTripReviewDlg window(desktop, FourTrips(), kPurposes, DefaultNamedPlacesPath());
        QCOMPARE(window.windowTitle(), QString("Kontrola jízd"));
        QStringList header;
        for (int column = 0; column < Column::kColumnCount; ++column)
            header << window.m_tableTrips->model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(header, (QStringList{"Datum", "Odjezd", "Odkud", "Kam", "km", "Účel jízdy", "Druh jízdy", "Řidič"}));
        QCOMPARE(ShownColumn(window, Column::kTime), (QStringList{"07:10:00", "09:40:00", "12:05:00", "15:30:00"}));
        QCOMPARE(ShownColumn(window, Column::kTo).at(2), QString("Zákaznická 4"));
        // The odometer's distance, else the GPS's.
        QCOMPARE(ShownColumn(window, Column::kKm), (QStringList{"12,3", "12,3", "12,3", "5,1"}));
        QCOMPARE(ShownColumn(window, Column::kKindColumn), (QStringList{"", "", "", "služební"}));
        QCOMPARE(window.m_labelIncomplete->text(), QString("Bez účelu nebo druhu jízdy: 3 z 4"));
        // The incomplete rows stand out, the complete one does not.
        QVERIFY(Cell(window, 0, Column::kFrom).data(Qt::BackgroundRole).isValid());
        // An invalid QVariant means that the row brings no background of its own.
        QVERIFY(!Cell(window, 3, Column::kFrom).data(Qt::BackgroundRole).isValid());
    }

    void purposeIsTypedWithCompletionFromTheKnownPurposes()
    {
        ScriptedDesktop desktop;
        CTripReviewDlg window(desktop, FourTrips(), kPurposes, DefaultNamedPlacesPath());
        // The editor needs a shown window, because the completer's popup is checked for visibility
        // and receives keys.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* purpose = EditCell<QLineEdit>(window, 0, Column::kPurposeColumn);
        QVERIFY(purpose);
        QVERIFY(purpose->completer());
        QTest::keyClicks(purpose, "zak");
        QCOMPARE(purpose->completer()->completionCount(), 1);
        QWidget* offered = purpose->completer()->popup();
        QVERIFY(offered->isVisible());
        // These two keys go to the popup: Down highlights the offer and Return puts it into the
        // editor. The cell itself changes with the second Return, sent by CommitWithReturn.
        QTest::keyClick(offered, Qt::Key_Down);
        QTest::keyClick(offered, Qt::Key_Return);
        QCOMPARE(purpose->text(), QString("Předání zakázky"));
        CommitWithReturn(window, purpose);
        QCOMPARE(window.Trips()[0].strPurpose, std::string("Předání zakázky"));
        QCOMPARE(ShownColumn(window, Column::kPurposeColumn).at(0), QString("Předání zakázky"));
        QCOMPARE(window.Trips()[1].strPurpose, std::string());
        // Still without a kind: the row stays among the incomplete ones.
        QCOMPARE(window.m_labelIncomplete->text(), QString("Bez účelu nebo druhu jízdy: 3 z 4"));
    }

    void kindOrDriverChosenOnSelectedRowsGoesToEachOfThem()
    {
        ScriptedDesktop desktop;
        CTripReviewDlg window(desktop, FourTrips(), kPurposes, DefaultNamedPlacesPath());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SelectRows(window, {0, 2});
        // The edited row 2 is part of the selection {0, 2}, so row 0 must take the kind as well,
        // while rows 1 and 3 keep theirs.
        auto* kind = EditCell<QComboBox>(window, 2, Column::kKindColumn);
        QVERIFY(kind);
        QCOMPARE(kind->count(), 3);
        kind->setCurrentText("soukromá");
        CommitWithReturn(window, kind);
        QCOMPARE(ShownColumn(window, Column::kKindColumn), (QStringList{"soukromá", "", "soukromá", "služební"}));

        // The selection {0, 2} still holds, since EditCell does not touch it; this time the edit
        // starts from the other selected row.
        auto* driver = EditCell<QLineEdit>(window, 0, Column::kDriverColumn);
        QVERIFY(driver);
        driver->insert("Eva Malá");
        CommitWithReturn(window, driver);
        QCOMPARE(ShownColumn(window, Column::kDriverColumn), (QStringList{"Eva Malá", "", "Eva Malá", ""}));

        // The same from the context menu, for the mouse.
        SelectRows(window, {1, 2});
        // Row 1 had no kind and row 2 was "soukromá", so this covers both filling an empty kind
        // and replacing a chosen one.
        TriggerMenuItem(window, 2, "Služební jízda");
        QCOMPARE(ShownColumn(window, Column::kKindColumn),
                 (QStringList{"soukromá", "služební", "služební", "služební"}));
        // Now all four rows have a kind, but rows 0 to 2 still lack a purpose, so the count stays
        // at 3.
        QCOMPARE(window.m_labelIncomplete->text(), QString("Bez účelu nebo druhu jízdy: 3 z 4"));
    }

    void namingAPlaceFromARowNamesEveryRowThatEndsThere_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QStringList>("from");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QStringList>("purposes");
        const QString street = "Skladová 1, Brno";
        // Naming the arrival changes the "Kam" cells of rows 0 and 2 and leaves the customer's
        // address under "Odkud". Naming the departure does the reverse for rows 1 and 3, and row 2
        // keeps "Zákaznická 4".
        const QString customer = "Zákaznická 2";
        // Arriving at the customer's takes the place's purpose; departing from it does not.
        QTest::newRow("arrival") << "Pojmenovat místo příjezdu…" << QStringList{street, customer, street, customer}
                                 << QStringList{"Novák", street, "Novák", street}
                                 << QStringList{"Předání zakázky", "", "Předání zakázky", "Návrat"};
        QTest::newRow("departure") << "Pojmenovat místo odjezdu…" << QStringList{street, "Novák", street, "Novák"}
                                   << QStringList{customer, street, "Zákaznická 4", street}
                                   << QStringList{"Předání zakázky", "", "", "Návrat"};
    }

    void namingAPlaceFromARowNamesEveryRowThatEndsThere()
    {
        QFETCH(QString, menuItem);
        QFETCH(QStringList, from);
        QFETCH(QStringList, to);
        QFETCH(QStringList, purposes);
        ScriptedDesktop desktop;
        TripList trips = FourTrips();
        trips[0].strPurpose = "Předání zakázky";  // the form offers the row's purpose
        trips[1].strPurpose.clear();
        CTripReviewDlg window(desktop, trips, kPurposes, DefaultNamedPlacesPath());
        // Row 0 arrives at the customer's and row 1 departs from there, so both cases open the
        // form with the same coordinates and address. The prefilled purpose differs: row 0 has
        // one, row 1 has none.
        const int row = menuItem.contains("příjezdu") ? 0 : 1;
        TriggerMenuItem(window, row, menuItem);
        // The form is a child of the review window and is open once the menu action returns, so
        // the test can fill it in without a nested event loop.
        auto* form = window.findChild<CNamedPlacesDlg*>();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->m_editLat->text(), QString("49.250000"));
        QCOMPARE(form->m_editLon->text(), QString("16.700000"));
        QCOMPARE(form->m_labelAddress->text(), QString("Adresa: Zákaznická 2"));
        QCOMPARE(form->m_editPurpose->text(), row == 0 ? QString("Předání zakázky") : QString());
        QCOMPARE(form->m_comboKind->currentText(), QString());
        form->m_editName->setText("Novák");
        form->m_comboKind->setCurrentText("služební");
        QTest::mouseClick(form->findChild<QPushButton*>("add"), Qt::LeftButton);

        QCOMPARE(ShownColumn(window, Column::kFrom), from);
        QCOMPARE(ShownColumn(window, Column::kTo), to);
        QCOMPARE(ShownColumn(window, Column::kPurposeColumn), purposes);
        // In the arrival case the kind entered in the form reaches rows 0 and 2; in the departure
        // case it reaches row 1. Row 3 was "služební" from the start, and its purpose "Návrat"
        // stays in both cases.
        const QStringList kinds = row == 0 ? QStringList{"služební", "", "služební", "služební"}
                                           : QStringList{"", "služební", "", "služební"};
        QCOMPARE(ShownColumn(window, Column::kKindColumn), kinds);
        NamedPlaces store;
        std::vector<NamedPlace> stored;
        // A second store opened on the same path shows what was really saved, not what the window
        // holds in memory.
        QVERIFY(Succeeded(store.Open(DefaultNamedPlacesPath(), false)) && Succeeded(store.List(stored)));
        QCOMPARE(stored.size(), std::size_t{1});
        QCOMPARE(stored[0].strName, std::string("Novák"));
        QVERIFY(desktop.messages.isEmpty());
    }

    void sizeAndColumnWidthsAreRemembered()
    {
        ScriptedDesktop desktop;
        QSize size;
        {
            CTripReviewDlg window(desktop, FourTrips(), kPurposes, DefaultNamedPlacesPath());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Sized relative to the current size, so the remembered size is sure to differ from
            // the one the window opened with.
            size = window.size() + QSize(60, 40);
            window.resize(size);
            window.m_tableTrips->setColumnWidth(Column::kTo, 211);
            // Cancel closes the window, so the layout must be remembered without writing any
            // trips. The block then destroys this window before the second one is built.
            window.m_buttonCancel->click();
        }
        CTripReviewDlg window(desktop, FourTrips(), kPurposes, DefaultNamedPlacesPath());
        // The second window is not shown, so size and widths must be restored during construction.
        QCOMPARE(window.size(), size);
        QCOMPARE(window.m_tableTrips->columnWidth(Column::kTo), 211);
    }

    void writeStoresTheRowsAsShown()
    {
        WriteRecordFile(m_records + "/a.clb", 7);
        WriteRecordFile(m_records + "/b.clb", 9);
        ScriptedDesktop desktop;
        const auto dialog = LoadDialog(desktop, 1);
        QStringList shown[3];
        // The columns are copied before the click, because the window is finished after it. Row 1
        // is left without a purpose, which also shows that an incomplete row does not hold up the
        // writing.
        WhenReviewShown review([&shown](CTripReviewDlg& window) {
            window.m_tableTrips->model()->setData(Cell(window, 0, Column::kPurposeColumn), "Předání zakázky");
            window.m_tableTrips->model()->setData(Cell(window, 1, Column::kKindColumn), "soukromá");
            window.m_tableTrips->model()->setData(Cell(window, 1, Column::kDriverColumn), "Eva Malá");
            shown[0] = ShownColumn(window, Column::kPurposeColumn);
            shown[1] = ShownColumn(window, Column::kKindColumn);
            shown[2] = ShownColumn(window, Column::kDriverColumn);
            QTest::mouseClick(window.m_buttonWrite, Qt::LeftButton);
        });
        QCOMPARE(RunLoad(*dialog), LoadOutcome::Finished);
        QCOMPARE(review.shown, 1);
        QCOMPARE(shown[0], (QStringList{"Předání zakázky", ""}));
        // The texts seen in the window are compared with the book, so columns 15, 16 and 18 must
        // hold the purpose, kind and driver just as shown.
        QCOMPARE(BookColumn(m_workbook, 15), shown[0]);
        QCOMPARE(BookColumn(m_workbook, 16), shown[1]);
        QCOMPARE(BookColumn(m_workbook, 18), shown[2]);
        QCOMPARE(BookColumn(m_workbook, 5), (QStringList{"Brno", "Brno"}));
    }

    void cancelLeavesTheBookByteForByte_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("questions");
        // The button stops the Load without asking, even after an edit; Escape asks each time it
        // is pressed, so No and then Yes makes two questions.
        QTest::newRow("Zrušit") << false << 0;
        QTest::newRow("Escape, No, then Yes") << true << 2;
    }

    void cancelLeavesTheBookByteForByte()
    {
        QFETCH(bool, escape);
        QFETCH(int, questions);
        WriteRecordFile(m_records + "/a.clb", 7);
        ScriptedDesktop desktop;
        const auto dialog = LoadDialog(desktop, 2);
        bool stillOpenAfterNo = false;
        // One action serves both Loads and tells them apart by review.shown: the first window
        // writes the book, the second is cancelled. `review` is captured by reference while still
        // being constructed, which works because the action runs later.
        WhenReviewShown review([&](CTripReviewDlg& window) {
            if (review.shown == 1) {
                QTest::mouseClick(window.m_buttonWrite, Qt::LeftButton);
                return;
            }
            window.m_tableTrips->model()->setData(Cell(window, 0, Column::kPurposeColumn), "Předání zakázky");
            if (!escape) {
                QTest::mouseClick(window.m_buttonCancel, Qt::LeftButton);
                return;
            }
            // The answers must be in place before the key, as the question is asked while the key
            // is handled. The first Escape takes No, the second Yes.
            desktop.yesNoAnswers = {false, true};
            QTest::keyClick(&window, Qt::Key_Escape);
            // Read between the two keys: after No the review must still be open.
            stillOpenAfterNo = window.isVisible();
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        QCOMPARE(RunLoad(*dialog), LoadOutcome::Finished);
        const QByteArray before = FileBytes(m_workbook);

        // The second drive gives the second Load a new trip to review; the book already has the
        // first.
        WriteRecordFile(m_records + "/b.clb", 9);
        // Drops what the first Load reported, so the questions counted below belong to the second
        // one.
        desktop.messages.clear();
        QCOMPARE(RunLoad(*dialog), LoadOutcome::Stopped);
        QCOMPARE(review.shown, 2);
        QCOMPARE(FileBytes(m_workbook), before);
        QCOMPARE(desktop.messages.filter("question: Zastavit načítání?").size(), questions);
        // With the button the flag is never set and stays false; with Escape it must have become
        // true.
        QCOMPARE(stillOpenAfterNo, escape);
        QVERIFY(!dialog->IsLoadRunning());
    }

    void checkBoxInTheMenuTurnsTheReviewOff()
    {
        WriteRecordFile(m_records + "/a.clb", 7);
        ScriptedDesktop desktop;
        const auto dialog = LoadDialog(desktop, 1);
        QMenu menu;
        dialog->AddContextMenuItems(menu);
        // The item is found by its position, the fourth in the menu; the text check that follows
        // catches a changed order.
        QAction* review = menu.actions().at(3);
        QCOMPARE(review->text(), QString("Zkontrolovat jízdy před zápisem"));
        // init() cleared the settings, so the checked state seen here is the default: the review
        // is on.
        QVERIFY(review->isCheckable() && review->isChecked());
        review->trigger();
        QCOMPARE(IsolatedProfile::Open().value("JizdomatMini/ReviewTrips").toBool(), false);

        // No window is expected. Should one appear, it is cancelled, so the test fails on the
        // checks below instead of waiting out the 60 seconds in RunLoad.
        WhenReviewShown shown([](CTripReviewDlg& window) { window.m_buttonCancel->click(); });
        QCOMPARE(RunLoad(*dialog), LoadOutcome::Finished);
        QCOMPARE(shown.shown, 0);
        // Just the number of entries matters here: one drive gives one row, written without a
        // review.
        QCOMPARE(BookColumn(m_workbook, 13).size(), 1);

        // A newly filled menu must show the changed setting, not merely the old action its toggled
        // state.
        QMenu again;
        dialog->AddContextMenuItems(again);
        QVERIFY(!again.actions().at(3)->isChecked());
    }
};

// Creates the QApplication that the widgets and the event filter on qApp need. The .moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TripReviewWindowTest)
#include "test_trip_review_window.moc"
