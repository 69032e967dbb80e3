// The real desktop's dialogs, driven while they are open: the folder chooser
// with its status line, the workbook file dialog and the message boxes.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/QtDesktop.h"

using namespace jizdomat;

namespace {

// Runs `check` on the modal dialog of type T as soon as it is open.
template <typename T>
void WhenOpen(std::function<void(T&)> check)
{
    // The timer fires in the next event loop to run, which is the modal dialog's own; call this
    // before the blocking call that opens the dialog. The check is copied into the lambda because
    // the parameter is gone by then.
    QTimer::singleShot(0, [check] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // Aborts the program, since a dialog that nobody answers would block the test.
        if (!dialog)
            qFatal("no dialog of the expected kind is open");
        check(*dialog);
    });
}

QStringList LabelTexts(const QWidget& dialog)
{
    QStringList texts;
    // The search is recursive and also returns the dialog's built-in labels, so callers filter the
    // texts by the path they expect.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

}  // namespace

// Each test first schedules its steps with WhenOpen, then makes the desktop call, which blocks
// until those steps close the dialog; the call's result is compared last.
class DesktopDialogsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QtDesktop m_desktop;

private slots:
    void folderChooserShowsTheSelectedPath()
    {
        QVERIFY(QDir(m_dir.path()).mkpath("Záznamy"));
        const QString folder = QDir(m_dir.path()).filePath("Záznamy");
        // Filled while the chooser is open and checked after it has closed; capturing them by
        // reference works because this function is still waiting in the call below.
        QStringList shownFirst, shownOnSelection;
        WhenOpen<QFileDialog>([&](QFileDialog& chooser) {
            QCOMPARE(chooser.windowTitle(), QString("Vyběr složky záznamů"));
            QCOMPARE(chooser.fileMode(), QFileDialog::Directory);
            shownFirst = LabelTexts(chooser).filter(QDir::toNativeSeparators(chooser.directory().absolutePath()));
            // Emitted by hand, so the status line is tested without depending on how the list
            // widget handles a selection.
            emit chooser.currentChanged(folder);  // as the chooser's list does when the user selects
            shownOnSelection = LabelTexts(chooser).filter(QDir::toNativeSeparators(folder));
            chooser.selectFile(folder);
            // QFileDialog declares accept() protected while QDialog has it public; the cast makes
            // it callable, and virtual dispatch still runs the file dialog's version.
            static_cast<QDialog&>(chooser).accept();  // as the OK button does
        });
        QCOMPARE(m_desktop.ChooseRecordFolder(nullptr), std::optional<QString>(folder));
        QVERIFY2(!shownFirst.isEmpty(), "the status line shows the folder the chooser opens in");
        QVERIFY2(shownOnSelection.contains(QDir::toNativeSeparators(folder)), "the status line shows the selection");
    }

    void folderChooserCancelled()
    {
        WhenOpen<QFileDialog>([](QFileDialog& chooser) { chooser.reject(); });
        // Cancelling must give no value at all, which differs from an empty path.
        QCOMPARE(m_desktop.ChooseRecordFolder(nullptr), std::nullopt);
    }

    void workbookDialogTakesANewNameAndAddsXls()
    {
        WhenOpen<QFileDialog>([&](QFileDialog& dialog) {
            QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
            // AnyFile lets the user enter a name that does not exist yet, although the dialog is
            // in open mode.
            QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
            QCOMPARE(dialog.nameFilters(), QStringList{"Excel files *.xls (*.xls *.XLS)"});
            QCOMPARE(dialog.defaultSuffix(), QString("xls"));
            dialog.setDirectory(m_dir.path());
            // Typed without a suffix: the default suffix turns "kniha jízd" into "kniha jízd.xls",
            // the path expected below. No such file has been made.
            dialog.selectFile("kniha jízd");
            static_cast<QDialog&>(dialog).accept();  // as the OK button does
        });
        QCOMPARE(m_desktop.ChooseWorkbookFile(nullptr),
                 std::optional<QString>(QDir(m_dir.path()).filePath("kniha jízd.xls")));
    }

    void workbookDialogCancelled()
    {
        WhenOpen<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
        QCOMPARE(m_desktop.ChooseWorkbookFile(nullptr), std::nullopt);
    }

    // Qt Test runs the test of the same name once for each row, here with error false and then
    // true.
    void messageBoxHasOkAloneNoIconAndTheProgramsName_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("message") << false;
        QTest::newRow("error") << true;
    }

    void messageBoxHasOkAloneNoIconAndTheProgramsName()
    {
        QFETCH(bool, error);
        WhenOpen<QMessageBox>([error](QMessageBox& box) {
            QCOMPARE(box.windowTitle(), QCoreApplication::applicationName());
            QCOMPARE(box.text(), QString("Vyberte soubor pro zobrazení"));
            QCOMPARE(box.standardButtons(), QMessageBox::Ok);
            // Only the icon differs between the two rows; title, text and the single button are
            // the same.
            QCOMPARE(box.icon(), error ? QMessageBox::Critical : QMessageBox::NoIcon);
            // Closes the box, which lets the blocking ShowError or ShowMessage below return.
            box.button(QMessageBox::Ok)->click();
        });
        if (error)
            m_desktop.ShowError(nullptr, "Vyberte soubor pro zobrazení");
        else
            m_desktop.ShowMessage(nullptr, "Vyberte soubor pro zobrazení");
    }
};

// Supplies main() with the QApplication that the widgets need; the moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(DesktopDialogsTest)
#include "test_desktop_dialogs.moc"
