// The window "Souhrn" reached from the main window's context menu: the
// periods of the book, the totals of the chosen one (the very texts that
// `jizdomat report` prints), the bars of its year, the driver and vehicle kept
// in the profile, the PDF it saves, a book replaced while the window is open,
// and a book that cannot be summed up.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "IsolatedProfile.h"
#include "ScriptedDesktop.h"
#include "app/JizdomatMiniDlg.h"
#include "app/SummaryDlg.h"
#include "tripbook/TripBook.h"

using namespace jizdomat;
using jizdomat::test::IsolatedProfile;
using jizdomat::test::ScriptedDesktop;

namespace {

// How long a reading of a small book may take on a loaded machine: a bound, not a measure.
constexpr int kReadingBound = 60000;

TripRecord Trip(const char* date, double km, TripKind kind, double odometer = 0, double refuelled = 0)
{
    TripRecord trip;
    trip.strDepartureDate = trip.strArrivalDate = date;
    trip.strDepartureTime = "08:00:00";
    trip.strArrivalTime = "09:00:00";
    trip.strDeparturePlace = "Brno";
    trip.strArrivalPlace = "Praha";
    trip.dDistanceGps = km;
    trip.dDistanceOdometer = km;
    trip.dOdometerDeparture = odometer;
    trip.dOdometerArrival = odometer > 0 ? odometer + km : 0;
    trip.bRefuelled = refuelled > 0;
    trip.dRefuelledAmount = refuelled;
    trip.kind = kind;
    return trip;
}

const TripList kTrips{Trip("05-01-2026", 100, TripKind::Business, 1000), Trip("06-01-2026", 30, TripKind::Private),
                      Trip("02-03-2026", 50, TripKind::Business, 1130, 41.5),
                      Trip("20-12-2025", 12, TripKind::None, 988)};

// The table's lines as "item value".
QStringList TotalLines(const QTableWidget& table)
{
    QStringList lines;
    for (int row = 0; row < table.rowCount(); ++row)
        lines << table.item(row, 0)->text() + " " + table.item(row, 1)->text();
    return lines;
}

QStringList TotalValues(const QTableWidget& table)
{
    QStringList values;
    for (int row = 0; row < table.rowCount(); ++row)
        values << table.item(row, 1)->text();
    return values;
}

QStringList Periods(const CSummaryDlg& window)
{
    QStringList periods;
    for (int i = 0; i < window.m_comboPeriod->count(); ++i)
        periods << window.m_comboPeriod->itemText(i);
    return periods;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What `jizdomat report BOOK ARGS` prints, line by line, under a profile of its
// own holding `profile` (the lines under "[JizdomatMini]").
void RunReport(const QByteArray& profile, const QStringList& args, QStringList& printed)
{
    QTemporaryDir config;
    QVERIFY(QDir(config.path()).mkpath("KORDEX"));
    QFile file(config.filePath("KORDEX/JizdomatMini.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[JizdomatMini]\n" + profile);
    file.close();
    QProcess report;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    report.setProcessEnvironment(environment);
    report.start(JM_JIZDOMAT, QStringList{"report"} + args);
    QVERIFY(report.waitForFinished(kReadingBound));
    QCOMPARE(report.exitCode(), 0);
    printed = QString::fromUtf8(report.readAllStandardOutput()).split('\n');
}

// A trip book written elsewhere and renamed over `book`, as a program saving it does.
void ReplaceBook(const QString& book, const TripList& trips)
{
    const QString fresh = book + ".new.xls";
    WriteTripBook(trips, fresh.toStdString());
    QVERIFY(QFile::exists(fresh));
    QVERIFY(std::rename(fresh.toUtf8().constData(), book.toUtf8().constData()) == 0);
}

}  // namespace

class SummaryWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IsolatedProfile> m_profile;
    QTemporaryDir m_folder;
    QString m_book;

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<IsolatedProfile>();
        m_book = m_folder.filePath("kniha.xls");
        WriteTripBook(kTrips, m_book.toStdString());
    }
    void init()
    {
        IsolatedProfile::Clear();
        QSettings settings = IsolatedProfile::Open();
        settings.setValue("JizdomatMini/LastXLSFile", m_book);
        settings.setValue("JizdomatMini/KmRate", "5,90");
    }

    void contextMenuOpensTheWindowWithTheNewestMonth()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        QMenu menu;
        dialog.AddContextMenuItems(menu);
        QCOMPARE(menu.actions().at(2)->text(), QString("Souhrn…"));
        menu.actions().at(2)->trigger();
        auto* window = dialog.findChild<CSummaryDlg*>();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Souhrn"));
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsReading(), kReadingBound);
        QCOMPARE(Periods(*window),
                 (QStringList{"celý rok 2026", "březen 2026", "leden 2026", "celý rok 2025", "prosinec 2025"}));
        QCOMPARE(window->m_comboPeriod->currentText(), QString("březen 2026"));
        QVERIFY(TotalLines(*window->m_tableTotals).contains("Služební km 50,0"));
        QVERIFY(desktop.messages.isEmpty());
    }

    // The window opens at once and reads the book behind it: it says so meanwhile.
    void theWindowSaysItIsReading()
    {
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), m_book.toStdString());
        QVERIFY(window.IsReading());
        QCOMPARE(window.m_labelState->text(), QString("Načítá se kniha jízd…"));
        QVERIFY(!window.m_buttonSavePdf->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        QVERIFY(window.m_buttonSavePdf->isEnabled());
        QCOMPARE(window.m_comboPeriod->count(), 5);
    }

    void totalsAndBarsOfTheChosenPeriod()
    {
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), m_book.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        window.m_comboPeriod->setCurrentIndex(0);  // the whole of 2026
        const QStringList lines = TotalLines(*window.m_tableTotals);
        for (const char* line : {"Počet jízd 3", "Služební km 150,0", "Soukromé km 30,0", "Nezařazené km 0,0",
                                 "Náhrada za km (Kč) 885,00", "Náhrada celkem (Kč) 885,00"})
            QVERIFY2(lines.contains(QString::fromUtf8(line)), qPrintable(lines.join(" | ")));
        QCOMPARE(window.m_bars->Year(), 2026);
        QCOMPARE(window.m_bars->Months()[0].dBusiness, 100.0);
        QCOMPARE(window.m_bars->Months()[0].dPrivate, 30.0);
        QCOMPARE(window.m_bars->Months()[1].dBusiness, 0.0);
        QCOMPARE(window.m_bars->Months()[2].dBusiness, 50.0);
        window.m_comboPeriod->setCurrentIndex(4);  // December 2025
        QCOMPARE(window.m_bars->Year(), 2025);
        QVERIFY(TotalLines(*window.m_tableTotals).contains("Nezařazené km 12,0"));
    }

    // Each value of the table is the text `jizdomat report` prints for the same
    // book and period: the "Celkem" line's columns, in the table's order.
    void theTableShowsWhatTheCommandLineReports_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("March 2026") << 1 << QStringList{"--month", "2026-03"};
        QTest::newRow("the year 2026") << 0 << QStringList{"--year", "2026"};
        QTest::newRow("January 2026") << 2 << QStringList{"--month", "2026-01"};
        QTest::newRow("December 2025") << 4 << QStringList{"--month", "2025-12"};
    }

    void theTableShowsWhatTheCommandLineReports()
    {
        QFETCH(int, period);
        QFETCH(QStringList, options);
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), m_book.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        window.m_comboPeriod->setCurrentIndex(period);

        // The command line's own profile, with the same rate.
        QStringList printed;
        RunReport("KmRate=5,90\n", QStringList{m_book} + options, printed);
        if (QTest::currentTestFailed())
            return;

        QStringList total;
        for (const QString& line : printed)
            if (line.startsWith("Celkem"))
                total = line.split(' ', Qt::SkipEmptyParts).mid(1);
        // Trips, business, private and unclassified km, GPS km, odometer at the start and the end, fuel, money.
        QCOMPARE(total.size(), 9);
        const QStringList shown = TotalValues(*window.m_tableTotals);
        QCOMPARE(shown.mid(0, 8), total.mid(0, 8));
        QCOMPARE(shown.last(), total.last());
        const QString kmMoney = printed.filter("Náhrada za km: ").value(0).section(' ', 3, 3);
        QCOMPARE(shown.at(8), kmMoney);
    }

    // Under the table the window shows the lines the command line prints under
    // its own for the same period and profile: the rates used with their
    // sources and each month's formula for an employee's own car; the private
    // km and their share per month and for the period for a company car, whose
    // period's share is also a line of the table.
    void theRatesOrThePrivateShareAreWhatTheCommandLineReports_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("period");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");  // one of the lines, as the command line also prints it
        const QByteArray rates = "Fuel=benzin95\nFuelConsumption=6,5\n";
        QTest::newRow("employee car, the year 2026")
            << "VehicleUse=employee-car\n" + rates << 0 << QStringList{"--year", "2026"}
            << QString("Sazby roku 2026: 5,90 Kč/km (vyhláška 573/2025 Sb.), 6,5 l/100 km (nastavení FuelConsumption)");
        QTest::newRow("employee car, December 2025") << rates << 4 << QStringList{"--month", "2025-12"}
                                                     << QString("Sazby roku 2025: 5,80 Kč/km (vyhláška 475/2024 Sb.)");
        QTest::newRow("company car, the year 2026")
            << "VehicleUse=company-car\n" + rates << 0 << QStringList{"--year", "2026"}
            << QString("Celkem: Soukromé km: 30,0 (16,7 %)");
        QTest::newRow("company car, January 2026")
            << QByteArray("VehicleUse=company-car\n") << 2 << QStringList{"--month", "2026-01"}
            << QString("2026-01: Soukromé km: 30,0 (23,1 %)");
    }

    void theRatesOrThePrivateShareAreWhatTheCommandLineReports()
    {
        QFETCH(QByteArray, profile);
        QFETCH(int, period);
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        IsolatedProfile::Clear();
        {
            QSettings settings = IsolatedProfile::Open();
            for (const QString& line : QString::fromUtf8(profile).split('\n', Qt::SkipEmptyParts))
                settings.setValue("JizdomatMini/" + line.section('=', 0, 0), line.section('=', 1));
        }
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), m_book.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        window.m_comboPeriod->setCurrentIndex(period);
        QStringList printed;
        RunReport(profile, QStringList{m_book} + options, printed);
        if (QTest::currentTestFailed())
            return;

        const QStringList notes = window.m_textNotes->toPlainText().split('\n');
        QVERIFY2(notes.filter(expected).size() == 1, qPrintable(notes.join('\n')));
        // The window's lines are what the command line prints from them to its end...
        const qsizetype first = printed.indexOf(notes.first());
        QVERIFY2(first >= 0, qPrintable(printed.join('\n')));
        QCOMPARE(printed.mid(first), notes + QStringList{""});
        // ...and every line of rates, formulas, private km, gaps or unreadable rows printed is among them.
        for (const QString& line : printed)
            if (line.startsWith("Sazby roku") || line.contains(" km × ") || line.contains("Soukromé km: ") ||
                line.contains("mezi řádky") || line.contains("řádek "))
                QVERIFY2(notes.contains(line), qPrintable(line));

        const QStringList table = TotalLines(*window.m_tableTotals);
        const bool companyCar = profile.contains("company-car");
        QCOMPARE(table.filter("Náhrada").isEmpty(), companyCar);
        const QString total = printed.filter(QRegularExpression("^Celkem: Soukromé km: ")).value(0);
        QCOMPARE(table.filter("Podíl soukromých km").value(0),
                 total.isEmpty() ? QString() : "Podíl soukromých km " + total.section('(', 1).chopped(1));
        QVERIFY(desktop.messages.isEmpty());
    }

    // The sums leave out what they cannot read and cannot see: the window says
    // so as the command line does.
    void gapsAndUnreadableRowsAreSaidUnderTheTotals()
    {
        const QString book = m_folder.filePath("mezery.xls");
        WriteTripBook({Trip("05-01-2026", 100, TripKind::Business, 1000),
                       Trip("07-01-2026", 20, TripKind::Business, 1153.3),
                       Trip("08-01-2026", -5, TripKind::Business, 1173.3)},
                      book.toStdString());
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), book.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        QStringList printed;
        RunReport("KmRate=5,90\n", {book, "--month", "2026-01"}, printed);
        if (QTest::currentTestFailed())
            return;
        const QStringList notes = window.m_textNotes->toPlainText().split('\n');
        for (const QString& line : {QString("2026-01: mezi řádky 2 a 3 chybí 53,3 km"),
                                    QString("  řádek 4, sloupec K: číslo mimo možný rozsah")}) {
            QVERIFY2(notes.contains(line), qPrintable(notes.join('\n')));
            QVERIFY2(printed.contains(line), qPrintable(printed.join('\n')));
        }
    }

    void anUnknownVehicleUseIsSaidInABox()
    {
        IsolatedProfile::Open().setValue("JizdomatMini/VehicleUse", "own");
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), m_book.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY2(desktop.messages.first().contains("VehicleUse"), qPrintable(desktop.messages.first()));
        QVERIFY(!TotalLines(*window.m_tableTotals).filter("Náhrada celkem").isEmpty());
    }

    void theTableShowsWithoutScrolling()
    {
        ScriptedDesktop desktop;
        IsolatedProfile::Open().setValue("JizdomatMini/FuelConsumption", "6,5");
        IsolatedProfile::Open().setValue("JizdomatMini/FuelPrice", "38,90");
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), m_book.toStdString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        QCoreApplication::processEvents();
        QTableWidget& table = *window.m_tableTotals;
        QCOMPARE(table.rowCount(), 11);
        QVERIFY(!table.verticalScrollBar()->isVisible());
        QVERIFY(!table.horizontalScrollBar()->isVisible());
        for (int row = 0; row < table.rowCount(); ++row)
            for (int column = 0; column < 2; ++column)
                QVERIFY2(table.viewport()->rect().contains(table.visualItemRect(table.item(row, column))),
                         qPrintable(table.item(row, 0)->text()));
        QVERIFY(!window.m_bars->grab().isNull());
    }

    // Stored when the edit is finished, not at every key: each store rewrites the user's profile.
    // The driver is the profile's; the vehicle belongs to the chosen book.
    void driverAndVehicleAreKeptInTheProfileWhenTheEditIsFinished()
    {
        ScriptedDesktop desktop;
        {
            CSummaryDlg window(desktop, QCoreApplication::applicationName(), m_book.toStdString());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.activateWindow();
            window.m_editDriver->setFocus();
            QTest::keyClicks(window.m_editDriver, "Jan Novak");
            QVERIFY(!IsolatedProfile::Open().contains("JizdomatMini/Driver"));
            QTest::keyClick(window.m_editDriver, Qt::Key_Return);
            QCOMPARE(IsolatedProfile::Open().value("JizdomatMini/Driver").toString(), QString("Jan Novak"));
            QTest::keyClicks(window.m_editVehicle, "1BX 2345");
            QVERIFY(!IsolatedProfile::Open().contains("JizdomatMini/Vehicle"));
            window.reject();  // the close box, Escape
        }
        QCOMPARE(IsolatedProfile::Open().value("JizdomatMini/Vehicle").toString(), QString());
        CSummaryDlg again(desktop, QCoreApplication::applicationName(), m_book.toStdString());
        QCOMPARE(again.m_editDriver->text(), QString("Jan Novak"));
        QCOMPARE(again.m_editVehicle->text(), QString("1BX 2345"));
        IsolatedProfile::Open().setValue("JizdomatMini/Vehicle", "9ZZ 9999");
        CSummaryDlg other(desktop, QCoreApplication::applicationName(), m_folder.filePath("druhá.xls").toStdString());
        QCOMPARE(other.m_editVehicle->text(), QString("9ZZ 9999"));
    }

    void savePdfSuggestsAFileBesideTheBookAndSaysWhenDone()
    {
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), m_book.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        const QString pdf = m_folder.filePath("kniha-jizd-2026-03.pdf");
        desktop.pdfAnswers = {pdf, m_book};
        QTest::mouseClick(window.m_buttonSavePdf, Qt::LeftButton);
        QCOMPARE(desktop.suggestedPdfs, QStringList{pdf});
        QVERIFY(FileBytes(pdf).startsWith("%PDF-"));
        QCOMPARE(desktop.messages,
                 QStringList{"message: Kniha jízd za období březen 2026 je uložena v souboru " + pdf + "."});

        // The book itself is never the PDF.
        const QByteArray before = FileBytes(m_book);
        QTest::mouseClick(window.m_buttonSavePdf, Qt::LeftButton);
        QCOMPARE(desktop.messages.size(), 2);
        QVERIFY(desktop.messages.last().startsWith("error: PDF nelze zapsat"));
        QCOMPARE(FileBytes(m_book), before);

        window.m_comboPeriod->setCurrentIndex(0);
        QTest::mouseClick(window.m_buttonSavePdf, Qt::LeftButton);  // cancelled
        QCOMPARE(desktop.suggestedPdfs.last(), m_folder.filePath("kniha-jizd-2026.pdf"));
    }

    // A CompanyId that fails the IČO's check is said in a box and no PDF is
    // written; a valid one heads every page of the PDF with the company. A
    // year's PDF ends with the table of its months.
    void theCompanyHeadsThePdfAndABadIcoIsSaidInABox_data()
    {
        QTest::addColumn<QString>("companyId");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << "25596641" << true;
        QTest::newRow("wrong check digit") << "25596642" << false;
        QTest::newRow("seven digits") << "2559664" << false;
    }

    void theCompanyHeadsThePdfAndABadIcoIsSaidInABox()
    {
        QFETCH(QString, companyId);
        QFETCH(bool, valid);
        IsolatedProfile::Open().setValue("JizdomatMini/Company", "Dvořák s.r.o.");
        IsolatedProfile::Open().setValue("JizdomatMini/CompanyId", companyId);
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), m_book.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        window.m_comboPeriod->setCurrentIndex(0);  // the whole of 2026
        const QString pdf = m_folder.filePath("firma-" + companyId + ".pdf");
        desktop.pdfAnswers = {pdf};
        QTest::mouseClick(window.m_buttonSavePdf, Qt::LeftButton);
        QCOMPARE(desktop.messages.size(), 1);
        if (!valid) {
            QVERIFY2(desktop.messages.first().startsWith("error: ") && desktop.messages.first().contains("CompanyId") &&
                         desktop.messages.first().contains(companyId),
                     qPrintable(desktop.messages.first()));
            QVERIFY(!QFile::exists(pdf));
            return;
        }
        QVERIFY2(desktop.messages.first().startsWith("message: "), qPrintable(desktop.messages.first()));
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(kReadingBound));
        const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 3);  // January, March, the year's months
        for (const QString& page : pages)
            QVERIFY2(page.contains("Firma: Dvořák s.r.o., IČO 25596641"), qPrintable(page));
        QVERIFY(pages.last().contains("souhrn za období"));
        QVERIFY(pages.last().contains("Období: 1. 1. 2026 – 31. 12. 2026"));
    }

    // A book and a folder named in bytes that are not UTF-8 (a card from another
    // system): the window reads the book and saves the PDF beside it.
    void aBookNamedInOtherBytesIsSummedUp()
    {
        const std::string folder = m_folder.path().toStdString() + "/sl\xf8\x9f"
                                                                   "ka";
        const std::string book = folder + "/b\xe9k.xls";
        QVERIFY(std::filesystem::create_directory(folder));
        WriteTripBook(kTrips, book);
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), book);
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        QCOMPARE(window.m_comboPeriod->count(), 5);
        QVERIFY(window.m_buttonSavePdf->isEnabled());
        desktop.pdfAnswers = {std::nullopt};
        QTest::mouseClick(window.m_buttonSavePdf, Qt::LeftButton);
        QCOMPARE(desktop.suggestedPdfs.size(), 1);
        desktop.pdfAnswers = {desktop.suggestedPdfs.first()};
        QTest::mouseClick(window.m_buttonSavePdf, Qt::LeftButton);
        std::ifstream pdf(folder + "/kniha-jizd-2026-03.pdf", std::ios::binary);
        char magic[5] = {};
        QVERIFY(pdf.read(magic, 5));
        QCOMPARE(QByteArray(magic, 5), QByteArray("%PDF-"));
        QVERIFY2(desktop.messages.size() == 1 && desktop.messages.first().startsWith("message: "),
                 qPrintable(desktop.messages.join(" | ")));
        pdf.close();
        std::filesystem::remove_all(folder);  // QTemporaryDir cannot name it
    }

    // The periods, the table and the bars all show the book as it is now.
    void aBookReplacedWhileOpenIsShownAnew()
    {
        const QString book = m_folder.filePath("nahrazena.xls");
        WriteTripBook(kTrips, book.toStdString());
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), book.toStdString());
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        window.m_comboPeriod->setCurrentIndex(0);  // the whole of 2026
        ReplaceBook(book, {Trip("03-01-2026", 70, TripKind::Private), Trip("10-04-2026", 20, TripKind::Business)});
        QTRY_COMPARE_WITH_TIMEOUT(Periods(window), (QStringList{"celý rok 2026", "duben 2026", "leden 2026"}),
                                  kReadingBound);
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        QCOMPARE(window.m_comboPeriod->currentText(), QString("celý rok 2026"));
        const QStringList lines = TotalLines(*window.m_tableTotals);
        QVERIFY2(lines.contains("Služební km 20,0") && lines.contains("Soukromé km 70,0"),
                 qPrintable(lines.join(" | ")));
        QCOMPARE(window.m_bars->Months()[0].dPrivate, 70.0);
        QCOMPARE(window.m_bars->Months()[0].dBusiness, 0.0);
        QCOMPARE(window.m_bars->Months()[2].dBusiness, 0.0);
        QCOMPARE(window.m_bars->Months()[3].dBusiness, 20.0);
        QVERIFY(desktop.messages.isEmpty());
    }

    // Said in the window itself, with nothing to choose or save; no box, no bars of a year 0.
    void aBookThatCannotBeSummedUpIsSaidInTheWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");  // empty: a book with no trip; "-": no file
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << "chybí.xls" << QByteArray("-") << "neexistuje";
        QTest::newRow("not a workbook") << "rozbitá.xls" << QByteArray("toto není sešit") << "nelze přečíst";
        QTest::newRow("no trip") << "prázdná.xls" << QByteArray() << "není žádná jízda";
    }

    void aBookThatCannotBeSummedUpIsSaidInTheWindow()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        const QString book = m_folder.filePath(name);
        if (content.isEmpty()) {
            WriteTripBook({}, book.toStdString());
        } else if (content != "-") {
            QFile file(book);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), book.toStdString());
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsReading(), kReadingBound);
        QVERIFY2(window.m_labelState->isVisible() && window.m_labelState->text().contains(said),
                 qPrintable(window.m_labelState->text()));
        QVERIFY(window.m_labelState->text().contains(book));
        QVERIFY(!window.m_bars->isVisible());
        QVERIFY(!window.m_tableTotals->isVisible());
        QVERIFY(!window.m_buttonSavePdf->isEnabled());
        QCOMPARE(window.m_comboPeriod->count(), 0);
        QCOMPARE(desktop.messages, QStringList());
    }
};

QTEST_MAIN(SummaryWindowTest)
#include "test_summary_window.moc"
