// The window "Souhrn" reached from the main window's context menu: the
// periods of the book, the totals of the chosen one, the bars of its year, the
// driver and vehicle kept in the profile, and the PDF it saves.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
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

TripRecord Trip(const char* date, double km, TripKind kind)
{
    TripRecord trip;
    trip.strDepartureDate = trip.strArrivalDate = date;
    trip.strDepartureTime = "08:00:00";
    trip.strArrivalTime = "09:00:00";
    trip.strDeparturePlace = "Brno";
    trip.strArrivalPlace = "Praha";
    trip.dDistanceGps = km;
    trip.dDistanceOdometer = km;
    trip.kind = kind;
    return trip;
}

// The table's lines as "item value".
QStringList TotalLines(const QTableWidget& table)
{
    QStringList lines;
    for (int row = 0; row < table.rowCount(); ++row)
        lines << table.item(row, 0)->text() + " " + table.item(row, 1)->text();
    return lines;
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
        TripList trips{Trip("05-01-2026", 100, TripKind::Business), Trip("06-01-2026", 30, TripKind::Private),
                       Trip("02-03-2026", 50, TripKind::Business), Trip("20-12-2025", 12, TripKind::None)};
        WriteTripBook(trips, m_book.toStdString());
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
        QStringList periods;
        for (int i = 0; i < window->m_comboPeriod->count(); ++i)
            periods << window->m_comboPeriod->itemText(i);
        QCOMPARE(periods,
                 (QStringList{"celý rok 2026", "březen 2026", "leden 2026", "celý rok 2025", "prosinec 2025"}));
        QCOMPARE(window->m_comboPeriod->currentText(), QString("březen 2026"));
        QVERIFY(TotalLines(*window->m_tableTotals).contains("Služební km 50,0"));
        QVERIFY(desktop.messages.isEmpty());
    }

    void totalsAndBarsOfTheChosenPeriod()
    {
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), m_book.toStdString());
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
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.m_bars->grab().isNull());
    }

    // The driver is the profile's; the vehicle belongs to the chosen book.
    void driverAndVehicleAreKeptInTheProfile()
    {
        ScriptedDesktop desktop;
        {
            CSummaryDlg window(desktop, QCoreApplication::applicationName(), m_book.toStdString());
            QTest::keyClicks(window.m_editDriver, "Jan Novak");
            QTest::keyClicks(window.m_editVehicle, "1BX 2345");
        }
        QCOMPARE(IsolatedProfile::Open().value("JizdomatMini/Driver").toString(), QString("Jan Novak"));
        QCOMPARE(IsolatedProfile::Open().value("JizdomatMini/Vehicle").toString(), QString());
        CSummaryDlg again(desktop, QCoreApplication::applicationName(), m_book.toStdString());
        QCOMPARE(again.m_editDriver->text(), QString("Jan Novak"));
        QCOMPARE(again.m_editVehicle->text(), QString("1BX 2345"));
        IsolatedProfile::Open().setValue("JizdomatMini/Vehicle", "9ZZ 9999");
        CSummaryDlg other(desktop, QCoreApplication::applicationName(), m_folder.filePath("druhá.xls").toStdString());
        QCOMPARE(other.m_editVehicle->text(), QString("9ZZ 9999"));
    }

    void savePdfWritesThePrintableBookOfThePeriod()
    {
        ScriptedDesktop desktop;
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), m_book.toStdString());
        const QString pdf = m_folder.filePath("souhrn.pdf");
        desktop.pdfAnswers = {pdf, m_book};
        QTest::mouseClick(window.findChild<QPushButton*>("savePdf"), Qt::LeftButton);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        QVERIFY(desktop.messages.isEmpty());

        // The book itself is never the PDF.
        QFile book(m_book);
        QVERIFY(book.open(QIODevice::ReadOnly));
        const QByteArray before = book.readAll();
        QTest::mouseClick(window.findChild<QPushButton*>("savePdf"), Qt::LeftButton);
        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY(desktop.messages.first().startsWith("error: PDF nelze zapsat"));
        book.seek(0);
        QCOMPARE(book.readAll(), before);
    }

    void aBookThatCannotBeReadIsReported()
    {
        ScriptedDesktop desktop;
        const QString missing = m_folder.filePath("chybí.xls");
        CSummaryDlg window(desktop, QCoreApplication::applicationName(), missing.toStdString());
        QCOMPARE(window.m_comboPeriod->count(), 0);
        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY(desktop.messages.first().startsWith("error: ") && desktop.messages.first().contains(missing));
    }
};

QTEST_MAIN(SummaryWindowTest)
#include "test_summary_window.moc"
