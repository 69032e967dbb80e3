// The Load command as the user drives it from the window: the folder choice,
// the list of record files, the messages in their order and the trip book,
// against a stand-in Nominatim on 127.0.0.1. The workbook is read back with
// xlrd, a reader independent of ours.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "IsolatedProfile.h"
#include "ScriptedDesktop.h"
#include "app/JizdomatMiniDlg.h"
#include "app/NamedPlacesDlg.h"
#include "tests/support/RecordLines.h"

using namespace jizdomat;
using jizdomat::test::IsolatedProfile;
using jizdomat::test::ScriptedDesktop;

namespace {

// A record file of one drive (tests/support/RecordLines.h) northwards along
// `lon` (dddmm.mmmm, east); `badDate` replaces the date of the last fix.
void WriteRecordFile(const QString& path, const QString& date, int startSeconds, const QString& badDate = {},
                     const QString& lon = "01636.5000")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(
        jizdomat::test::Drive(date.toStdString(), startSeconds, 12, badDate.toStdString(), lon.toDouble())));
}

// The texts of a column of the trip book's rows, header row first; record
// files (column 14) by their names alone.
QStringList TripBookColumn(const QString& workbook, int column = 13)
{
    QProcess python;
    python.start(JM_PYTHON, {"-c",
                             "import os, sys, xlrd\n"
                             "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                             "for r in range(sheet.nrows):\n"
                             "    print(os.path.basename(str(sheet.cell_value(r, int(sys.argv[2])))))\n",
                             workbook, QString::number(column)});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {"xlrd failed: " + QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Every cell of the trip book's first sheet with its format as xlrd reads it
// (value; fill pattern, its colour, font, number format): one line a cell.
QStringList TripBookCells(const QString& workbook)
{
    QProcess python;
    python.start(JM_PYTHON, {"-c",
                             "import sys, xlrd\n"
                             "book = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                             "sheet = book.sheet_by_index(0)\n"
                             "for r in range(sheet.nrows):\n"
                             "    for c in range(sheet.row_len(r)):\n"
                             "        xf = book.xf_list[sheet.cell_xf_index(r, c)]\n"
                             "        print(r, c, repr(sheet.cell_value(r, c)), xf.background.fill_pattern,\n"
                             "              xf.background.pattern_colour_index, xf.font_index,\n"
                             "              book.format_map[xf.format_key].format_str)\n",
                             workbook});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {"xlrd failed: " + QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The requests a stand-in server has logged.
int Requests(const QString& log)
{
    QFile file(log);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
}

QStringList ListLines(const QListWidget& list)
{
    QStringList lines;
    for (int row = 0; row < list.count(); ++row)
        lines << QFileInfo(list.item(row)->text()).fileName();
    return lines;
}

}  // namespace

class LoadInDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IsolatedProfile> m_profile;
    QProcess m_nominatim;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_records;
    QString m_workbook;

    QString RequestLog() const { return m_dir->filePath("requests.log"); }

    // Runs Load to its end; gives its outcome.
    static LoadOutcome RunLoad(CJizdomatMiniDlg& dialog)
    {
        QSignalSpy finished(&dialog, &CJizdomatMiniDlg::LoadFinished);
        dialog.OnLoad();
        if (!finished.wait(60000))
            qFatal("the Load run did not finish");
        return finished.first().first().value<LoadOutcome>();
    }

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<IsolatedProfile>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_nominatim.start(JM_PYTHON, {JM_FAKE_NOMINATIM, "--log", RequestLog(), "--lifetime", "600"});
        QVERIFY(m_nominatim.waitForReadyRead(10000));
        const int port = m_nominatim.readLine().trimmed().toInt();
        QVERIFY(port > 0);
        // Only the OpenStreetMap choice leads anywhere: a lookup on the other one would fail.
        QSettings settings = IsolatedProfile::Open();
        settings.setValue("JizdomatMini/NominatimOsmUrl", QStringLiteral("http://127.0.0.1:%1/").arg(port));
        settings.setValue("JizdomatMini/NominatimMapQuestUrl", "http://127.0.0.1:9/");
        // The review of the new trips has tests of its own; here the trips go straight into the book.
        settings.setValue("JizdomatMini/ReviewTrips", false);
    }

    void cleanupTestCase()
    {
        m_nominatim.kill();
        m_nominatim.waitForFinished();
    }

    void init()
    {
        m_profile->ForgetCachedPlaces();
        QFile::remove(RequestLog());
        m_records = m_dir->filePath(QTest::currentTestFunction());
        QVERIFY(QDir().mkpath(m_records));
        m_workbook = m_records + ".xls";
    }

    // The third server button: towns from the offline places, no request; a
    // "?" left by a missing places file is completed by a later Load on the
    // server, and a box says how many.
    void offlineChoiceNamesTownsAndALaterLoadCompletesTheQuestionMarks()
    {
        WriteRecordFile(m_records + "/a.clb", "150713", 8 * 3600);
        ScriptedDesktop desktop;
        desktop.folderAnswers = {m_records, m_records, m_records};
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_strXlsPath = m_workbook;
        dialog.UpdateData(false);
        QTest::mouseClick(dialog.GetDlgItem(1010), Qt::LeftButton);
        QCOMPARE(dialog.m_nServer, 2);

        IsolatedProfile::Open().setValue("JizdomatMini/OfflinePlacesFile", JM_GAZETTEER_FILE);
        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);
        QCOMPARE(TripBookColumn(m_workbook, 2), (QStringList{"Místo odjezdu", "Brno"}));
        QCOMPARE(TripBookColumn(m_workbook, 5), (QStringList{"Místo příjezdu", "Brno"}));
        QCOMPARE(Requests(RequestLog()), 0);

        QFile::remove(m_workbook);
        IsolatedProfile::Open().setValue("JizdomatMini/OfflinePlacesFile", m_dir->filePath("missing.jmplaces"));
        desktop.messages.clear();
        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);
        QCOMPARE(TripBookColumn(m_workbook, 2), (QStringList{"Místo odjezdu", "?"}));
        QCOMPARE(desktop.messages.filter("missing.jmplaces").size(), 1);

        QTest::mouseClick(dialog.GetDlgItem(1007), Qt::LeftButton);
        desktop.messages.clear();
        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);
        QVERIFY(TripBookColumn(m_workbook, 2).value(1).startsWith("Náměstí Svobody"));
        QVERIFY(TripBookColumn(m_workbook, 5).value(1).startsWith("Náměstí Svobody"));
        QCOMPARE(desktop.messages.filter("message: Doplněna místa dříve zapsaných jízd: 2").size(), 1);
        IsolatedProfile::Open().remove("JizdomatMini/OfflinePlacesFile");
    }

    void loadListsTheTripsLatestFirstAndAppendsThemInTimeOrder()
    {
        // By time the trips run b, a, c.
        WriteRecordFile(m_records + "/a.clb", "150713", 8 * 3600);
        WriteRecordFile(m_records + "/b.clb", "150713", 6 * 3600);
        WriteRecordFile(m_records + "/c.clb", "150713", 10 * 3600);
        ScriptedDesktop desktop;
        desktop.folderAnswers.push_back(m_records);
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_listRecords->addItem("a line of an earlier run");
        dialog.m_strXlsPath = m_workbook;
        // A path typed but not copied by an option click is not the one written.
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(1005))->setText(m_records + "-typed.xls");

        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);
        QCOMPARE(ListLines(*dialog.m_listRecords), (QStringList{"c.clb", "a.clb", "b.clb"}));
        QCOMPARE(dialog.m_listRecords->item(0)->text(), m_records + "/c.clb");
        // The three drives read the same odometer: each gap is told, in the box of the run's warnings.
        QCOMPARE(desktop.messages.size(), 2);
        QVERIFY2(QRegularExpression("^message: Doba zpracování \\d+$").match(desktop.messages.first()).hasMatch(),
                 qPrintable(desktop.messages.first()));
        QCOMPARE(desktop.messages.at(1).count("tachometr klesl o 11,0 km"), 2);
        QCOMPARE(TripBookColumn(m_workbook), (QStringList{"Soubor záznamu", "b.clb", "a.clb", "c.clb"}));
        QVERIFY(!QFile::exists(m_records + "-typed.xls"));
        // The trips leave from and arrive 20 m from the same place: one request, the cache gives the rest.
        QCOMPARE(Requests(RequestLog()), 1);
    }

    void titleShowsTheStageAndCountUntilTheRunEnds()
    {
        WriteRecordFile(m_records + "/a.clb", "150713", 8 * 3600);
        WriteRecordFile(m_records + "/b.clb", "150713", 9 * 3600);
        ScriptedDesktop desktop;
        desktop.folderAnswers.push_back(m_records);
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_strXlsPath = m_workbook;
        QStringList titles;
        connect(&dialog, &QWidget::windowTitleChanged, [&titles](const QString& title) { titles << title; });
        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);
        QCOMPARE(titles, (QStringList{"JizdomatMini – záznamy 1/2", "JizdomatMini – záznamy 2/2",
                                      "JizdomatMini – adresy 1/4", "JizdomatMini – adresy 2/4",
                                      "JizdomatMini – adresy 3/4", "JizdomatMini – adresy 4/4", "JizdomatMini"}));
    }

    void escapeDuringTheLookupsAsksAndYesStopsWithTheBookUnchanged()
    {
        WriteRecordFile(m_records + "/a.clb", "150713", 6 * 3600);
        ScriptedDesktop desktop;
        desktop.folderAnswers = {m_records, m_records};
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_strXlsPath = m_workbook;
        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);
        QFile book(m_workbook);
        QVERIFY(book.open(QIODevice::ReadOnly));
        const QByteArray before = book.readAll();
        book.close();

        // Five more trips far apart, on a server that takes a second a lookup.
        for (int i = 0; i < 5; ++i)
            WriteRecordFile(QStringLiteral("%1/t%2.clb").arg(m_records).arg(i), "150713", (8 + i) * 3600, {},
                            QStringLiteral("01%136.5000").arg(i + 1));
        QProcess slow;
        const QString slowLog = m_dir->filePath("slow.log");
        slow.start(JM_PYTHON, {JM_FAKE_NOMINATIM, "--log", slowLog, "--lifetime", "120", "--delay", "1"});
        QVERIFY(slow.waitForReadyRead(10000));
        QSettings settings = IsolatedProfile::Open();
        const QVariant fast = settings.value("JizdomatMini/NominatimOsmUrl");
        settings.setValue("JizdomatMini/NominatimOsmUrl",
                          QStringLiteral("http://127.0.0.1:%1/").arg(slow.readLine().trimmed().toInt()));
        settings.sync();

        desktop.yesNoAnswers = {false, true};
        int escapes = 0;
        connect(&dialog, &QWidget::windowTitleChanged, &dialog, [&dialog, &escapes](const QString& title) {
            // No after the first lookup, and the run goes on; Yes after the second.
            if (title.contains("adresy") && escapes++ < 2)
                QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        dialog.show();
        const LoadOutcome outcome = RunLoad(dialog);
        settings.setValue("JizdomatMini/NominatimOsmUrl", fast);
        slow.kill();
        slow.waitForFinished();

        QCOMPARE(outcome, LoadOutcome::Stopped);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.windowTitle(), QString("JizdomatMini"));
        QCOMPARE(desktop.messages.filter("question: Zastavit načítání?").size(), 2);
        QVERIFY(desktop.messages.filter("Doba zpracování").size() == 1);  // the first run's alone
        QVERIFY(book.open(QIODevice::ReadOnly));
        QCOMPARE(book.readAll(), before);
        QVERIFY2(Requests(slowLog) < 5, "the run went on after Yes");
    }

    void lineOfAnAnalysedTripOffersToNameItsPlaces()
    {
        WriteRecordFile(m_records + "/a.clb", "150713", 8 * 3600);
        ScriptedDesktop desktop;
        desktop.folderAnswers = {m_records, m_records};
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_strXlsPath = m_workbook;
        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);

        QMenu menu;
        dialog.AddContextMenuItems(menu, dialog.m_listRecords->item(0)->text());
        QStringList items;
        for (const QAction* action : menu.actions())
            items << action->text();
        QCOMPARE(items, (QStringList{"&About JizdomatMini...", "Pojmenovaná místa…", "Souhrn…",
                                     "Zkontrolovat jízdy před zápisem", "Pojmenovat místo odjezdu…",
                                     "Pojmenovat místo příjezdu…"}));
        menu.actions().at(5)->trigger();
        auto* window = dialog.findChild<CNamedPlacesDlg*>();
        QVERIFY(window);
        QCOMPARE(window->m_editLat->text(), QString("49.185183"));  // 4911.1110 N, the last fix
        QCOMPARE(window->m_editLon->text(), QString("16.608333"));
        // Beside the position, what the server called the place.
        QVERIFY(!window->m_labelAddress->isHidden());
        QVERIFY2(window->m_labelAddress->text().startsWith("Adresa: Náměstí Svobody 49.18"),
                 qPrintable(window->m_labelAddress->text()));
        window->m_editName->setText("Garáž");
        window->m_editRadius->setText("5");
        QTest::mouseClick(window->findChild<QPushButton*>("add"), Qt::LeftButton);
        window->close();

        // The next Load, into a new book (the old one holds the trip already), writes the name as
        // the arrival place; the departure, 20 m away, is looked up.
        QVERIFY(QFile::remove(m_workbook));
        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);
        QCOMPARE(TripBookColumn(m_workbook, 2).mid(1), QStringList{"Náměstí Svobody 49.185000 16.608333, Brno, Česko"});
        QCOMPARE(TripBookColumn(m_workbook, 5).mid(1), QStringList{"Garáž"});
    }

    void namingFromTheListMendsOnlyTheAllowedCellsOfTheRow()
    {
        WriteRecordFile(m_records + "/a.clb", "150713", 8 * 3600);
        WriteRecordFile(m_records + "/b.clb", "150713", 10 * 3600, {}, "01736.5000");
        ScriptedDesktop desktop;
        desktop.folderAnswers = {m_records};
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_strXlsPath = m_workbook;
        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);
        const QStringList before = TripBookCells(m_workbook);

        // a.clb is the list's second line (the latest on top) and the book's row 2.
        const auto nameArrival = [&](const QString& name) {
            QMenu menu;
            dialog.AddContextMenuItems(menu, dialog.m_listRecords->item(1)->text());
            menu.actions().at(5)->trigger();  // "Pojmenovat místo příjezdu…"
            auto* window = dialog.findChild<CNamedPlacesDlg*>();
            QVERIFY(window);
            window->m_editName->setText(name);
            window->m_editRadius->setText("5");
            window->m_editPurpose->setText("Parkování");
            window->m_comboKind->setCurrentText("soukromá");
            QTest::mouseClick(window->findChild<QPushButton*>("add"), Qt::LeftButton);
            delete window;
        };
        desktop.messages.clear();
        nameArrival("Dílna");
        QCOMPARE(desktop.messages, QStringList{"message: Upraveno v knize jízd: řádek 2"});
        // F, P and Q of row 2 (index 1) changed, F keeping its format; nothing else.
        const QStringList after = TripBookCells(m_workbook);
        QCOMPARE(after.size(), before.size());
        QStringList changed;
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (after[i] != before[i])
                changed << after[i];
        }
        const QString fFormat = before.filter(QRegularExpression("^1 5 ")).value(0).section('\'', 2);
        QCOMPARE(changed, (QStringList{"1 5 'Dílna'" + fFormat, "1 15 'Parkování' 0 64 0 General",
                                       "1 16 'soukromá' 0 64 0 General"}));
        // F no longer holds what the run wrote: naming it again changes nothing.
        desktop.messages.clear();
        nameArrival("Dům");
        QCOMPARE(desktop.messages, QStringList{});
        QCOMPARE(TripBookCells(m_workbook), after);
    }

    void unreadableWorkHoursStopTheLoadWithABoxNamingThem()
    {
        WriteRecordFile(m_records + "/a.clb", "150713", 8 * 3600);
        {
            QSettings settings = IsolatedProfile::Open();
            settings.setValue("JizdomatMini/WorkHours", "Po-Pá 7-17");
        }
        ScriptedDesktop desktop;
        desktop.folderAnswers = {m_records};
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_strXlsPath = m_workbook;
        dialog.OnLoad();
        {
            QSettings settings = IsolatedProfile::Open();
            settings.remove("JizdomatMini/WorkHours");
        }
        QVERIFY(!dialog.IsLoadRunning());
        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY2(desktop.messages.first().contains("WorkHours \"Po-Pá 7-17\""), qPrintable(desktop.messages.first()));
        QCOMPARE(desktop.folderAnswers.size(), std::size_t(1));  // no folder asked for
        QVERIFY(!QFile::exists(m_workbook));
    }

    void commandsWaitWhileLoadRuns()
    {
        WriteRecordFile(m_records + "/a.clb", "150713", 8 * 3600);
        ScriptedDesktop desktop;
        desktop.folderAnswers.push_back(m_records);
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_strXlsPath = m_workbook;
        dialog.show();
        QStringList seen;
        desktop.whileChoosingFolder = [&] {
            for (int id : {1000, 1001, 1003, 1004})
                if (!dialog.GetDlgItem(id)->isEnabled())
                    seen << QString::number(id);
            dialog.OnLoad();       // a second run is not started
            dialog.OnShowRoute();  // nor any other command
            dialog.reject();       // and Escape asks, but does not close the window
            if (dialog.isVisible())
                seen << "still open";
        };
        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);
        QCOMPARE(seen, (QStringList{"1000", "1001", "1003", "1004", "still open"}));
        QVERIFY(desktop.folderAnswers.empty());
        QCOMPARE(desktop.messages.size(), 2);  // whether to stop (No), then the processing time
        QVERIFY(desktop.messages.first().startsWith("question: Zastavit načítání?"));
        QVERIFY(dialog.GetDlgItem(1000)->isEnabled());
        QVERIFY(!dialog.IsLoadRunning());
    }

    void cancelledFolderChoiceChangesNothing()
    {
        ScriptedDesktop desktop;
        desktop.folderAnswers.push_back(std::nullopt);
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_listRecords->addItem("a line of an earlier run");
        dialog.m_strXlsPath = m_workbook;
        QCOMPARE(RunLoad(dialog), LoadOutcome::Cancelled);
        QCOMPARE(dialog.m_listRecords->count(), 1);
        QVERIFY(desktop.messages.isEmpty());
        QVERIFY(!QFile::exists(m_workbook));
    }

    // A book the run could not save is refused before discovery, as on the
    // command line: one error box, the list of the earlier run kept, no file read.
    void aBookThatIsAFolderIsRefusedBeforeDiscovery()
    {
        WriteRecordFile(m_records + "/a.clb", "150713", 8 * 3600);
        QVERIFY(QDir().mkpath(m_workbook));
        ScriptedDesktop desktop;
        desktop.folderAnswers.push_back(m_records);
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_listRecords->addItem("a line of an earlier run");
        dialog.m_strXlsPath = m_workbook;
        QCOMPARE(RunLoad(dialog), LoadOutcome::Failed);
        QCOMPARE(ListLines(*dialog.m_listRecords), QStringList{"a line of an earlier run"});
        QCOMPARE(desktop.messages,
                 QStringList{"error: Do knihy jízd \"" + m_workbook +
                             "\" nelze zapsat: je to složka, ne sešit. Kniha jízd zůstala beze změny."});
        QCOMPARE(Requests(RequestLog()), 0);
    }

    void emptyFolderReportsBothFindingsThenTheTime()
    {
        ScriptedDesktop desktop;
        desktop.folderAnswers.push_back(m_records);
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_listRecords->addItem("a line of an earlier run");
        dialog.m_strXlsPath = m_workbook;
        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);
        QCOMPARE(dialog.m_listRecords->count(), 0);
        QCOMPARE(desktop.messages.size(), 3);
        QCOMPARE(desktop.messages.at(0), QString("message: Nenalezeny žádné záznamy."));
        QCOMPARE(desktop.messages.at(1), QString("message: Nalezené záznamy neobsahují data z GPS přijímače, "
                                                 "překonrolujte nastaveni GPS v OS Android !"));
        QVERIFY(desktop.messages.at(2).startsWith("message: Doba zpracování "));
        QCOMPARE(TripBookColumn(m_workbook), QStringList{"Soubor záznamu"});
    }

    void badFixesAreSkippedAndTheirWarningsComeInOneBox()
    {
        WriteRecordFile(m_records + "/a.clb", "150713", 8 * 3600, "000113");
        WriteRecordFile(m_records + "/b.clb", "150713", 9 * 3600, "1507");
        ScriptedDesktop desktop;
        desktop.folderAnswers.push_back(m_records);
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_strXlsPath = m_workbook;
        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);
        QCOMPARE(ListLines(*dialog.m_listRecords), (QStringList{"b.clb", "a.clb"}));
        QCOMPARE(desktop.messages.size(), 2);
        QVERIFY(desktop.messages.at(0).startsWith("message: Doba zpracování "));
        // After the skipped fixes, the odometer's gap between the two drives (they read the same odometer).
        const QString warnings = desktop.messages.at(1);
        QCOMPARE(warnings.section('\n', 0, 1), "message: " + m_records +
                                                   "/a.clb:24: poloha GPS přeskočena: datum \"000113\" a čas "
                                                   "\"080011.00\" nejsou platné datum a čas.\n" +
                                                   m_records +
                                                   "/b.clb:24: poloha GPS přeskočena: datum \"1507\" "
                                                   "a čas \"090011.00\" musí mít po šesti znacích.");
        QVERIFY2(warnings.section('\n', 2).startsWith("Mezi jízdami 15-07-2013 10:00:00 (" + m_records + "/a.clb)"),
                 qPrintable(warnings));
        QCOMPARE(TripBookColumn(m_workbook), (QStringList{"Soubor záznamu", "a.clb", "b.clb"}));
    }
};

QTEST_MAIN(LoadInDialogTest)
#include "test_load_in_dialog.moc"
