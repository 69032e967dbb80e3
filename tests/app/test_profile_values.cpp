// The profile as the user writes it by hand and the dialog writes it back: a
// value the dialog stores leaves every other line as it was (a decimal comma
// is no list), and every number takes a decimal comma.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "IsolatedProfile.h"
#include "ScriptedDesktop.h"
#include "app/SummaryDlg.h"
#include "profile/Profile.h"

using namespace jizdomat;
using jizdomat::test::IsolatedProfile;
using jizdomat::test::ScriptedDesktop;

namespace {

// Asks the settings object where its file is, so the tests work on the very file the program uses.
// Asking doesn't create it, which aProfileNotYetThereIsMade() relies on.
QString ProfilePath()
{
    return IsolatedProfile::Open().fileName();
}

// Writes raw bytes instead of going through QSettings, which would quote or reorder what a user
// typed by hand.
void WriteProfile(const QByteArray& text)
{
    // mkpath() also succeeds when the folder is already there.
    QVERIFY(QDir().mkpath(QFileInfo(ProfilePath()).absolutePath()));
    QFile file(ProfilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(text) == text.size());
}

// A missing file and an empty one both give an empty array.
QByteArray ProfileText()
{
    QFile file(ProfilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each value with a comma is a trap: QSettings takes an unquoted comma as a list separator, so it
// would read 5,90 as the list 5 and 90. It also drops comment lines when it rewrites a file.
const QByteArray kHandWritten = "[JizdomatMini]\n"
                                "; sazby podle vyhlášky\n"
                                "KmRate=5,90\n"
                                "FuelConsumption=6,5\n"
                                "FuelPrice=38.90\n"
                                "Driver=Dvořák, Jan\n"
                                "LookupDeadlineSeconds=2,5\n"
                                "OfflinePlacesFile=/home/jan/místa, nová.jmplaces\n";

}  // namespace

class ProfileValuesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IsolatedProfile> m_profile;
    // Only lends the book a path; no test here writes a book into it.
    QTemporaryDir m_folder;

private slots:
    void initTestCase() { m_profile = std::make_unique<IsolatedProfile>(); }
    void init() { QFile::remove(ProfilePath()); }

    void theWindowKeepsTheLinesTheUserWrote()
    {
        WriteProfile(kHandWritten);
        ScriptedDesktop desktop;
        {
            // The block destroys the window before the profile is read back, so whatever it stores
            // on closing is included.
            CSummaryDlg window(desktop, QCoreApplication::applicationName(),
                               m_folder.filePath("kniha.xls").toStdString());
            QCOMPARE(window.m_editDriver->text(), QString("Dvořák, Jan"));
            QTest::keyClicks(window.m_editVehicle, "1BX 2345, Octavia");
            window.accept();
        }
        const QByteArray written = ProfileText();
        // Checks that each line survives byte for byte, but neither their order nor that nothing
        // was added, as the vehicle adds text of its own.
        for (const QByteArray& line : kHandWritten.split('\n'))
            QVERIFY2(written.split('\n').contains(line), written.constData());
        // The vehicle belongs to the book the window sums up.
        QCOMPARE(ReadBookVehicle(QCoreApplication::applicationName(), m_folder.filePath("kniha.xls").toStdString()),
                 std::string("1BX 2345, Octavia"));
        QCOMPARE(ReadDriver(QCoreApplication::applicationName()), std::string("Dvořák, Jan"));
        std::string badKey;
        const ReimbursementRates rates = ReadReimbursementRates(QCoreApplication::applicationName(), badKey);
        // Checked before the rates are dereferenced; an empty key means that no rate was
        // unreadable.
        QCOMPARE(badKey, std::string());
        QCOMPARE(*rates.kmRate, 5.90);
        QCOMPARE(*rates.fuelConsumption, 6.5);
    }

    // Texts with what an INI file treats specially read back as they were stored.
    void storedTextsReadBackAsTheyWere_data()
    {
        // Each row holds something with a meaning in INI files: a comma separates lists, outer
        // spaces are trimmed, a backslash starts an escape, a semicolon a comment, and QSettings
        // marks typed values with a leading at sign.
        QTest::addColumn<QString>("text");
        QTest::newRow("a comma") << "Novák, Jan";
        QTest::newRow("spaces around") << " Jan ";
        QTest::newRow("quotes and a backslash") << "\"J\\N\"";
        QTest::newRow("a semicolon and an equals sign") << "a;b=c";
        QTest::newRow("an at sign first") << "@Variant(x)";
        QTest::newRow("a path") << "/home/jan/Kniha jízd, 2026.xls";
    }

    void storedTextsReadBackAsTheyWere()
    {
        QFETCH(QString, text);
        WriteProfile(kHandWritten);
        const QString application = QCoreApplication::applicationName();
        WriteDriver(application, text.toStdString());
        WriteLastXlsFile(application, text.toStdString());
        // Read only after both values are stored, so the second write is also shown not to harm
        // the first.
        QCOMPARE(QString::fromStdString(ReadDriver(application)), text);
        QCOMPARE(QString::fromStdString(ReadLastXlsFile(application)), text);
        QVERIFY(ProfileText().contains("KmRate=5,90\n"));
    }

    void aProfileNotYetThereIsMade()
    {
        const QString application = QCoreApplication::applicationName();
        QVERIFY(!QFile::exists(ProfilePath()));
        WriteVehicle(application, "1BX 2345");
        QCOMPARE(ReadVehicle(application), std::string("1BX 2345"));
        // Read once more through plain QSettings, so the new file must have the right section and
        // key, not just suit the program's own reader.
        QCOMPARE(IsolatedProfile::Open().value("JizdomatMini/Vehicle").toString(), QString("1BX 2345"));
    }

    void numbersTakeADecimalComma_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<long>("deadlineMs");
        QTest::addColumn<double>("reuseMeters");
        // The default deadline is taken from the program, so those rows follow it if it changes;
        // the default distance of 30 is written out.
        const NominatimServers defaults;
        // The same text serves both keys: 2,5 seconds are 2500 ms, and 2,5 metres stay 2.5. The L
        // suffix is needed because the value's type must match the column's long exactly.
        QTest::newRow("decimal comma") << QByteArray("2,5") << 2500L << 2.5;
        QTest::newRow("decimal point") << QByteArray("2.5") << 2500L << 2.5;
        QTest::newRow("a whole number") << QByteArray("12") << 12000L << 12.0;
        QTest::newRow("not a number") << QByteArray("abc") << defaults.nLookupDeadlineMs << 30.0;
        // Text that is no single number falls back to the default as a whole; it isn't read as 1,2
        // with the rest cut off.
        QTest::newRow("two commas") << QByteArray("1,2,3") << defaults.nLookupDeadlineMs << 30.0;
    }

    void numbersTakeADecimalComma()
    {
        QFETCH(QByteArray, written);
        QFETCH(long, deadlineMs);
        QFETCH(double, reuseMeters);
        WriteProfile("[JizdomatMini]\nLookupDeadlineSeconds=" + written + "\nPlaceReuseMeters=" + written + "\n");
        const QString application = QCoreApplication::applicationName();
        QCOMPARE(ReadNominatimServers(application).nLookupDeadlineMs, deadlineMs);
        QCOMPARE(ReadPlaceReuseMeters(application), reuseMeters);
    }
};

QTEST_MAIN(ProfileValuesTest)
#include "test_profile_values.moc"
