// The Load command as the user drives it from the window: the folder choice,
// the list of record files, the messages in their order and the trip book,
// against a stand-in Nominatim on 127.0.0.1. The workbook is read back with
// xlrd, a reader independent of ours.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "IsolatedProfile.h"
#include "ScriptedDesktop.h"
#include "app/JizdomatMiniDlg.h"
#include "tests/support/RecordLines.h"

using namespace jizdomat;
using jizdomat::test::IsolatedProfile;
using jizdomat::test::ScriptedDesktop;

namespace {

// A record file of one drive (tests/support/RecordLines.h); `badDate`
// replaces the date of the last fix.
void WriteRecordFile(const QString& path, const QString& date, int startSeconds, const QString& badDate = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(
        jizdomat::test::Drive(date.toStdString(), startSeconds, 12, badDate.toStdString())));
}

// The record-file names in column 14 of the trip book's rows, header row first.
QStringList TripBookRecordFiles(const QString& workbook)
{
    QProcess python;
    python.start(JM_PYTHON,
                 {"-c",
                  "import os, sys, xlrd\n"
                  "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                  "for r in range(sheet.nrows):\n"
                  "    print(os.path.basename(str(sheet.cell_value(r, 13))))\n",
                  workbook});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {"xlrd failed: " + QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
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
        m_nominatim.start(JM_PYTHON,
                          {JM_FAKE_NOMINATIM, "--log", RequestLog(), "--lifetime", "600"});
        QVERIFY(m_nominatim.waitForReadyRead(10000));
        const int port = m_nominatim.readLine().trimmed().toInt();
        QVERIFY(port > 0);
        // Only the OpenStreetMap choice leads anywhere: a lookup on the other one would fail.
        QSettings settings = IsolatedProfile::Open();
        settings.setValue("JizdomatMini/NominatimOsmUrl", QStringLiteral("http://127.0.0.1:%1/").arg(port));
        settings.setValue("JizdomatMini/NominatimMapQuestUrl", "http://127.0.0.1:9/");
    }

    void cleanupTestCase()
    {
        m_nominatim.kill();
        m_nominatim.waitForFinished();
    }

    void init()
    {
        QFile::remove(RequestLog());
        m_records = m_dir->filePath(QTest::currentTestFunction());
        QVERIFY(QDir().mkpath(m_records));
        m_workbook = m_records + ".xls";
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
        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY2(QRegularExpression("^message: Doba zpracování \\d+$").match(desktop.messages.first()).hasMatch(),
                 qPrintable(desktop.messages.first()));
        QCOMPARE(TripBookRecordFiles(m_workbook), (QStringList{"Soubor záznamu", "b.clb", "a.clb", "c.clb"}));
        QVERIFY(!QFile::exists(m_records + "-typed.xls"));
        QFile log(RequestLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll().count('\n'), 6);  // departure and arrival of each trip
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
            dialog.reject();       // and Escape does not close the window
            if (dialog.isVisible())
                seen << "still open";
        };
        QCOMPARE(RunLoad(dialog), LoadOutcome::Finished);
        QCOMPARE(seen, (QStringList{"1000", "1001", "1003", "1004", "still open"}));
        QVERIFY(desktop.folderAnswers.empty());
        QCOMPARE(desktop.messages.size(), 1);  // the processing time alone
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
        QCOMPARE(TripBookRecordFiles(m_workbook), QStringList{"Soubor záznamu"});
    }

    void badFixEndsTheRunInAnErrorBox()
    {
        WriteRecordFile(m_records + "/a.clb", "150713", 8 * 3600);
        WriteRecordFile(m_records + "/b.clb", "150713", 9 * 3600, "000113");
        ScriptedDesktop desktop;
        desktop.folderAnswers.push_back(m_records);
        CJizdomatMiniDlg dialog(desktop);
        dialog.m_strXlsPath = m_workbook;
        QCOMPARE(RunLoad(dialog), LoadOutcome::Failed);
        QCOMPARE(ListLines(*dialog.m_listRecords), (QStringList{"b.clb", "a.clb"}));
        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY2(desktop.messages.first().startsWith("error: ") && desktop.messages.first().contains("b.clb"),
                 qPrintable(desktop.messages.first()));
        QVERIFY(!QFile::exists(m_workbook));
    }
};

QTEST_MAIN(LoadInDialogTest)
#include "test_load_in_dialog.moc"
