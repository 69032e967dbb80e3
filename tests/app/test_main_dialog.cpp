// The main window: its controls, the copying points of its members, the keys
// that end it, the about box, the workbook commands and the Earth command.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTimer>
#include <memory>

#include "IsolatedProfile.h"
#include "ScriptedDesktop.h"
#include "app/ControlIds.h"
#include "app/DialogUnits.h"
#include "app/JizdomatMiniDlg.h"
#include "app/QtTranslations.h"
#include "viewer/DefaultRoutePath.h"

using namespace jizdomat;
using jizdomat::test::IsolatedProfile;
using jizdomat::test::ScriptedDesktop;

namespace {

// Tests write this key to seed a remembered workbook before a dialog is built, and read it back to
// see whether the dialog stored a new one.
const char kLastXlsFile[] = "JizdomatMini/LastXLSFile";

// One GPS fix, status A, at 48°07.038' N 11°31.000' E.
const char kOneFix[] = "I/CanLogger( 812): $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\n";

}  // namespace

// Qt Test runs the private slots in the order they are declared, and runs a slot once for each row
// of its `_data` twin. Most tests build their own ScriptedDesktop and dialog, drive the dialog by
// mouse, keys or direct handler calls, then compare its members and controls with what the desktop
// recorded. The desktop goes first because the dialog takes it as an argument; locals are
// destroyed in reverse order, so it also outlives the dialog.
class MainDialogTest : public QObject {
    Q_OBJECT

private:
    // Created once and kept until the test object is destroyed, so the same profile serves every
    // test; `init()` empties it in between.
    std::unique_ptr<IsolatedProfile> m_profile;
    // One directory serves the whole run and `init()` does not empty it, so tests that need a
    // missing file must use a name no other test creates.
    QTemporaryDir m_files;

    // A dialog shown and active, as the user meets it.
    static void ShowActive(CJizdomatMiniDlg& dialog)
    {
        dialog.show();
        dialog.activateWindow();
        // Keyboard tests depend on this wait: `QApplication::focusWidget()` is null while no
        // window of the application is active. A failed QVERIFY marks the test as failed but
        // returns from this helper only.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }

    // Looks a control up by its number and casts it to the wanted widget class. `qobject_cast`
    // yields null for a null pointer as well as for another class, so one check covers both cases.
    // The run is aborted instead of returning null, which lets callers use the result directly.
    template <typename T>
    static T* Item(const CJizdomatMiniDlg& dialog, int id)
    {
        T* control = qobject_cast<T*>(dialog.GetDlgItem(id));
        if (!control)
            qFatal("control %d is missing or of another kind", id);
        return control;
    }

private slots:
    void initTestCase() { m_profile = std::make_unique<IsolatedProfile>(); }
    // Runs before every test function and before every data row, so a path stored by one row can't
    // turn up as the remembered workbook of the next.
    void init() { IsolatedProfile::Clear(); }

    void dialogUnitsFollowTheFont()
    {
        // "MS Shell Dlg" 8 points on a 96 dpi screen: 6 pixels a character, 13 a line.
        const DialogUnits units(6, 13);
        // A horizontal unit is a quarter of the base width and a vertical one an eighth of the
        // base height, rounded to the nearest pixel: x is 7*6/4 = 10.5, giving 11; y is 7*13/8 =
        // 11.375, giving 11; the width is 30*6/4 = 45; the height is 27*13/8 = 43.875, giving 44.
        QCOMPARE(units.ToPixels(7, 7, 30, 27), QRect(11, 11, 45, 44));
        QCOMPARE(units.ToPixels(320, 200), QSize(480, 325));
        const DialogUnits measured = DialogUnits::Of(DialogFont());
        // The measured base depends on the fonts of the machine, so only its sign can be checked
        // here.
        QVERIFY(measured.BaseX() > 0 && measured.BaseY() > 0);
    }

    // Each row is named after its control number, so a failure points at the control. The line
    // edit and the list have no caption, hence their empty strings.
    void controlsStandAtTheirPlaces_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");  // dialog units
        QTest::newRow("1000") << 1000 << "QPushButton"
                              << "Načíst jízdy" << QRect(7, 7, 30, 27);
        QTest::newRow("1001") << 1001 << "QPushButton"
                              << "Otevřít knihu jízd" << QRect(37, 7, 30, 27);
        QTest::newRow("1002") << 1002 << "QPushButton"
                              << "KORDEX s.r.o." << QRect(259, 6, 47, 9);
        QTest::newRow("1003") << 1003 << "QPushButton"
                              << "Zvolit knihu jízd" << QRect(67, 7, 30, 27);
        QTest::newRow("1004") << 1004 << "QPushButton"
                              << "Zobrazit trasu" << QRect(97, 7, 30, 27);
        QTest::newRow("1005") << 1005 << "QLineEdit"
                              << "" << QRect(7, 49, 306, 12);
        QTest::newRow("1006") << 1006 << "QListWidget"
                              << "" << QRect(7, 65, 306, 138);
        QTest::newRow("1007") << 1007 << "QRadioButton"
                              << "Open street map" << QRect(131, 5, 72, 9);
        QTest::newRow("1008") << 1008 << "QRadioButton"
                              << "Mapquest" << QRect(131, 15, 72, 9);
        QTest::newRow("1009") << 1009 << "QCheckBox"
                              << "Upravovat GPS čas na středoevropský" << QRect(131, 35, 139, 10);
        QTest::newRow("1010") << 1010 << "QRadioButton"
                              << "Offline (bez sítě)" << QRect(131, 25, 72, 9);
    }

    void controlsStandAtTheirPlaces()
    {
        QFETCH(int, id);
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        // Expected pixels come from the dialog's own font, so the table holds whatever font the
        // machine supplies.
        const DialogUnits units = DialogUnits::Of(dialog.font());
        QWidget* control = dialog.GetDlgItem(id);
        QVERIFY(control);
        // Compares the exact class name, so a subclass with its own meta-object would fail here
        // although a `qobject_cast` would accept it.
        QCOMPARE(control->metaObject()->className(), kind);
        // The caption is looked up in the accessible name because the icon buttons draw no text;
        // there it is the only place that carries the caption.
        QCOMPARE(control->accessibleName(), caption);
        const QRect pixels = units.ToPixels(place.x(), place.y(), place.width(), place.height());
        QCOMPARE(control->geometry(), pixels);

        // Resizing the window moves nothing.
        dialog.show();
        dialog.resize(dialog.size() * 2);
        QCOMPARE(control->geometry(), pixels);
    }

    void windowHasItsCaptionSizeAndIcons()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        QCOMPARE(dialog.windowTitle(), QString("JizdomatMini"));
        QCOMPARE(dialog.size(), DialogUnits::Of(dialog.font()).ToPixels(320, 210));
        QVERIFY(!dialog.m_hIcon.isNull());
        // `value(0)` returns an invalid size when the icon has no sizes, so an empty icon fails
        // the comparison instead of reading past the end of the list.
        QCOMPARE(dialog.m_hIcon.availableSizes().value(0), QSize(48, 48));
        QCOMPARE(Item<QPushButton>(dialog, 1002)->text(), QString("KORDEX s.r.o."));
        // Button 1002 is left out because it shows its caption as text and has no picture to
        // check.
        for (int id : {1000, 1001, 1003, 1004}) {
            auto* button = Item<QPushButton>(dialog, id);
            QVERIFY2(button->text().isEmpty(), "icon buttons draw no text");
            QCOMPARE(button->icon().availableSizes().value(0), QSize(32, 32));
        }
        QCOMPARE(Item<QRadioButton>(dialog, 1007)->text(), QString("Open street map"));
        QCOMPARE(Item<QCheckBox>(dialog, 1009)->text(), QString("Upravovat GPS čas na středoevropský"));
        // New records must stay where they are inserted; a sorting list would reorder them.
        QVERIFY(!dialog.m_listRecords->isSortingEnabled());
        // The member and the control number must lead to the same widget, since tests and handlers
        // use either way in.
        QCOMPARE(dialog.m_listRecords, Item<QListWidget>(dialog, 1006));
    }

    // A first-time user sees icons only: each says in Czech what it does.
    void iconButtonsHaveCzechTips_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("tip");
        QTest::newRow("1000") << 1000 << "Načíst jízdy ze záznamů ve složce a zapsat je do knihy jízd";
        QTest::newRow("1001") << 1001 << "Otevřít knihu jízd v tabulkovém programu";
        QTest::newRow("1003") << 1003 << "Zvolit sešit knihy jízd (.xls), do kterého se jízdy zapisují";
        QTest::newRow("1004") << 1004 << "Zobrazit trasu vybraného záznamu v Google Earth";
    }

    void iconButtonsHaveCzechTips()
    {
        QFETCH(int, id);
        QFETCH(QString, tip);
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        QCOMPARE(Item<QPushButton>(dialog, id)->toolTip(), tip);
    }

    // Qt's own dialogs speak Czech on a Czech desktop, English elsewhere.
    void qtDialogsSpeakTheDesktopsLanguage()
    {
        // English has to be tried first: once the Czech translators are installed, the lookup on
        // the next line would no longer return the source text.
        QVERIFY(!InstallQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::English)));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), QString("Save As"));
        QVERIFY(InstallQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::Czech, QLocale::Czechia)));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), QString("Uložit jako"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Zrušit"));
        // The translators are found as children of the application object. They are removed so
        // that later tests see Qt's texts untranslated again. `findChildren` returns a separate
        // list, so deleting them inside the loop does not disturb the iteration.
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

    // Relies on the profile emptied by `init()`: with no stored workbook the path is empty, server
    // 0 is the Open street map button, and the time shift is on.
    void firstStartShowsTheDefaults()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        ShowActive(dialog);
        QCOMPARE(dialog.m_strXlsPath, QString());
        QCOMPARE(dialog.m_nServer, 0);
        QCOMPARE(dialog.m_bAdjustTime, 1);
        QCOMPARE(Item<QLineEdit>(dialog, 1005)->text(), QString());
        QVERIFY(Item<QRadioButton>(dialog, 1007)->isChecked());
        QVERIFY(!Item<QRadioButton>(dialog, 1008)->isChecked());
        QVERIFY(Item<QCheckBox>(dialog, 1009)->isChecked());
        // Focus starts on the load button, which is also where the Tab test begins its round.
        QCOMPARE(QApplication::focusWidget(), dialog.GetDlgItem(1000));
    }

    void tabPassesTheServerButtons()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        ShowActive(dialog);
        // Starting from 1000, eight Tab presses visit the other seven stops and come back to 1000.
        // The radio buttons 1007, 1008 and 1010 are not among the stops.
        const QList<int> order = {1001, 1002, 1003, 1004, 1005, 1006, 1009, 1000};
        for (int id : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Each control carries its number as its object name, which lets the focused widget be
            // identified without a lookup.
            QCOMPARE(QApplication::focusWidget()->objectName(), QString::number(id));
        }
    }

    // Clicking Mapquest must clear Open street map but leave the check box alone, which shows that
    // the check box is outside the exclusive group. The click also updates the member at once.
    void serverButtonsAreOneGroup()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        ShowActive(dialog);
        QTest::mouseClick(dialog.GetDlgItem(1008), Qt::LeftButton);
        QVERIFY(!Item<QRadioButton>(dialog, 1007)->isChecked());
        QVERIFY(Item<QCheckBox>(dialog, 1009)->isChecked());
        QCOMPARE(dialog.m_nServer, 1);
    }

    void listKeepsTheOrderOfInsertion()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        // Inserting at 0 puts the newest line on top: b, then c b, and after the append c b a. A
        // sorted list would have put a first.
        dialog.m_listRecords->insertItem(0, "/b.clb");
        dialog.m_listRecords->insertItem(0, "/c.clb");
        dialog.m_listRecords->addItem("/a.clb");
        QCOMPARE(dialog.m_listRecords->item(0)->text(), QString("/c.clb"));
        QCOMPARE(dialog.m_listRecords->item(2)->text(), QString("/a.clb"));
    }

    // The server numbers are 0, 1 and 2 for the buttons 1007, 1008 and 1010. The first row clicks
    // the button that is already checked, so it shows that the click itself triggers the copy, not
    // a change of state.
    void typedPathWaitsForAnOptionClick_data()
    {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("server");
        QTest::addColumn<int>("adjustTime");
        QTest::newRow("Open street map") << 1007 << 0 << 1;
        QTest::newRow("Mapquest") << 1008 << 1 << 1;
        QTest::newRow("Offline") << 1010 << 2 << 1;
        QTest::newRow("time shift") << 1009 << 0 << 0;
    }

    void typedPathWaitsForAnOptionClick()
    {
        QFETCH(int, clicked);
        QFETCH(int, server);
        QFETCH(int, adjustTime);
        IsolatedProfile::Open().setValue(kLastXlsFile, "/old/book.xls");
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        ShowActive(dialog);
        QCOMPARE(Item<QLineEdit>(dialog, 1005)->text(), QString("/old/book.xls"));

        // Typing alters only the edit control. The member keeps the old path, and the open command
        // below uses the member, so the old book is opened.
        QTest::keyClicks(dialog.GetDlgItem(1005), "/new/book.xls");
        QCOMPARE(dialog.m_strXlsPath, QString("/old/book.xls"));
        QTest::mouseClick(dialog.GetDlgItem(1001), Qt::LeftButton);
        QCOMPARE(desktop.openedUrls, QList<QUrl>{QUrl::fromLocalFile("/old/book.xls")});

        // Sets the whole text, so the expected path does not depend on how the typed characters
        // combined with the old contents.
        Item<QLineEdit>(dialog, 1005)->setText("/new/book.xls");
        // A click on an option copies all the controls into the members, so the path is taken over
        // together with the server and the time shift.
        QTest::mouseClick(dialog.GetDlgItem(clicked), Qt::LeftButton);
        QCOMPARE(dialog.m_strXlsPath, QString("/new/book.xls"));
        QCOMPARE(dialog.m_nServer, server);
        QCOMPARE(dialog.m_bAdjustTime, adjustTime);
        // A typed path is never stored.
        QCOMPARE(IsolatedProfile::Open().value(kLastXlsFile).toString(), QString("/old/book.xls"));
    }

    void keysEndTheDialog_data()
    {
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter in the path field") << 1005 << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("keypad Enter in the list") << 1006 << int(Qt::Key_Enter) << int(QDialog::Accepted);
        QTest::newRow("Enter on the check box") << 1009 << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Escape on a button") << 1000 << int(Qt::Key_Escape) << int(QDialog::Rejected);
        QTest::newRow("Escape in the path field") << 1005 << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }

    void keysEndTheDialog()
    {
        QFETCH(int, focus);
        QFETCH(int, key);
        QFETCH(int, result);
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        ShowActive(dialog);
        dialog.GetDlgItem(focus)->setFocus();
        // The text is set after the focus and without a click, so the member is still empty when
        // the key arrives. Its value afterwards tells whether the key copied the controls.
        Item<QLineEdit>(dialog, 1005)->setText("/typed.xls");
        QTest::keyClick(dialog.GetDlgItem(focus), Qt::Key(key));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
        // Enter copies the controls into the members on its way out; Escape does not.
        QCOMPARE(dialog.m_strXlsPath, QString(result == QDialog::Accepted ? "/typed.xls" : ""));
    }

    // A focused push button takes Enter for itself, unlike the path field, the list and the check
    // box, where Enter closes the dialog as accepted.
    void enterOnAPushButtonClicksIt()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        ShowActive(dialog);
        dialog.GetDlgItem(1003)->setFocus();
        QTest::keyClick(dialog.GetDlgItem(1003), Qt::Key_Return);
        QCOMPARE(desktop.workbookDialogs, 1);
        QVERIFY(dialog.isVisible());
    }

    void aboutItemShowsTheAboutBox()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        ShowActive(dialog);
        QMenu menu;
        dialog.AddContextMenuItems(menu);
        QCOMPARE(menu.actions().size(), 4);
        QCOMPARE(menu.actions().first()->text(), QString("&About JizdomatMini..."));

        QString title;
        QStringList texts;
        // The timer must be set before the action is triggered: the about box is modal and holds
        // `trigger()` until it closes. The lambda runs inside that wait, reads the box, and closes
        // it with Enter on the default button.
        QTimer::singleShot(0, [&] {
            QWidget* about = QApplication::activeModalWidget();
            QVERIFY(about);
            title = about->windowTitle();
            for (const QLabel* label : about->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
            const DialogUnits units = DialogUnits::Of(about->font());
            QCOMPARE(about->size(), units.ToPixels(170, 72));
            // The OK button is found by its object name "1".
            auto* ok = about->findChild<QPushButton*>("1");
            QVERIFY(ok && ok->isDefault());
            QCOMPARE(ok->geometry(), units.ToPixels(113, 51, 50, 14));
            QTest::keyClick(ok, Qt::Key_Return);
        });
        menu.actions().first()->trigger();
        // Title and texts were copied out by the lambda, so they can be compared after the box has
        // gone. If the lambda never found a box, they are empty and the comparison fails.
        QCOMPARE(title, QString("About JizdomatMini"));
        QCOMPARE(texts,
                 (QStringList{"JizdomatMini, Version 1.0", "© přispěvatelé OpenStreetMap", "Place names © GeoNames"}));
        QVERIFY(dialog.isVisible());
    }

    void rightClickOffersTheAboutItem()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        ShowActive(dialog);
        QStringList items;
        // The popup menu blocks `sendEvent` below until it closes, so this timer has to read and
        // close it from within. Without a popup nothing is collected and the final comparison
        // fails.
        QTimer::singleShot(50, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                for (const QAction* action : popup->actions())
                    items << action->text();
                popup->close();
            }
        });
        // The event carries the same point twice, in dialog and in screen coordinates, because a
        // menu is placed by the screen position.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 30), dialog.mapToGlobal(QPoint(300, 30)));
        QApplication::sendEvent(&dialog, &event);
        QCOMPARE(items, (QStringList{"&About JizdomatMini...", "Pojmenovaná místa…", "Souhrn…",
                                     "Zkontrolovat jízdy před zápisem"}));
    }

    // A stored web address replaces the default page. With nothing stored, or with a `file:`
    // address, the default page is opened instead.
    void makerLinkOpensTheWebPage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        QTest::newRow("not set") << ""
                                 << "https://www.kordex.cz/";
        QTest::newRow("another web page") << "http://example.cz/kontakt"
                                          << "http://example.cz/kontakt";
        QTest::newRow("a local program") << "file:///bin/sh"
                                         << "https://www.kordex.cz/";
    }

    void makerLinkOpensTheWebPage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        // The "not set" row leaves the key out of the profile altogether instead of storing an
        // empty string.
        if (!stored.isEmpty())
            IsolatedProfile::Open().setValue("JizdomatMini/MakerWebPage", stored);
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        QTest::mouseClick(dialog.GetDlgItem(1002), Qt::LeftButton);
        QCOMPARE(desktop.openedUrls, QList<QUrl>{QUrl(opened)});
    }

    void chosenWorkbookIsStoredAndShownAfterARestart()
    {
        ScriptedDesktop desktop;
        // Queues the path the scripted file dialog hands back when button 1003 asks for a
        // workbook.
        desktop.workbookAnswers.push_back(QString("/trips/kniha jízd.xls"));
        // Held by pointer so that the first dialog can be destroyed before the second is built, as
        // in a real restart.
        auto dialog = std::make_unique<CJizdomatMiniDlg>(desktop);
        ShowActive(*dialog);
        // Controls changed without a click go back to the members' values.
        Item<QRadioButton>(*dialog, 1008)->setChecked(true);
        Item<QCheckBox>(*dialog, 1009)->setChecked(false);
        QTest::mouseClick(dialog->GetDlgItem(1003), Qt::LeftButton);
        QCOMPARE(dialog->m_strXlsPath, QString("/trips/kniha jízd.xls"));
        QCOMPARE(Item<QLineEdit>(*dialog, 1005)->text(), QString("/trips/kniha jízd.xls"));
        QVERIFY(Item<QRadioButton>(*dialog, 1007)->isChecked());
        QVERIFY(Item<QCheckBox>(*dialog, 1009)->isChecked());
        QCOMPARE(IsolatedProfile::Open().value(kLastXlsFile).toString(), QString("/trips/kniha jízd.xls"));

        // From here on the path can reach the new dialog only through the profile, not through the
        // old dialog's members.
        dialog.reset();
        CJizdomatMiniDlg restarted(desktop);
        QCOMPARE(restarted.m_strXlsPath, QString("/trips/kniha jízd.xls"));
        QCOMPARE(Item<QLineEdit>(restarted, 1005)->text(), QString("/trips/kniha jízd.xls"));
        QCOMPARE(restarted.m_nServer, 0);
        QCOMPARE(restarted.m_bAdjustTime, 1);
    }

    // An empty answer stands for a cancelled file dialog. Member, profile and controls must all
    // stay as they were; a completed choice would have reset the radio button from the members.
    void cancelledChoiceChangesNothing()
    {
        IsolatedProfile::Open().setValue(kLastXlsFile, "/old/book.xls");
        ScriptedDesktop desktop;
        desktop.workbookAnswers.push_back(std::nullopt);
        CJizdomatMiniDlg dialog(desktop);
        // `setChecked` does not emit `clicked`, so the member still holds server 0 while the
        // control shows Mapquest. That difference makes an unwanted refresh of the controls
        // visible.
        Item<QRadioButton>(dialog, 1008)->setChecked(true);
        dialog.OnChooseWorkbook();
        QCOMPARE(desktop.workbookDialogs, 1);
        QCOMPARE(dialog.m_strXlsPath, QString("/old/book.xls"));
        QCOMPARE(IsolatedProfile::Open().value(kLastXlsFile).toString(), QString("/old/book.xls"));
        QVERIFY(Item<QRadioButton>(dialog, 1008)->isChecked());
    }

    // An empty path makes the command do nothing, without a message. Any other path goes to the
    // desktop as a file address, even when no such file exists.
    void openWorkbookNeedsAPath()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        dialog.OnOpenWorkbook();
        QVERIFY(desktop.openedUrls.isEmpty());
        QVERIFY(desktop.messages.isEmpty());

        dialog.m_strXlsPath = m_files.filePath("not there yet.xls");
        dialog.OnOpenWorkbook();
        QCOMPARE(desktop.openedUrls, QList<QUrl>{QUrl::fromLocalFile(dialog.m_strXlsPath)});
        QVERIFY(desktop.messages.isEmpty());
    }

    void showRouteWantsASelection()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        // The line is added but not selected, so the command must ask for a selection and not fall
        // back on the only record.
        dialog.m_listRecords->addItem("/records/a.clb");
        dialog.OnShowRoute();
        QCOMPARE(desktop.messages, QStringList{"message: Vyberte soubor pro zobrazení"});
        QVERIFY(desktop.shownRoutes.isEmpty());
    }

    void showRouteOfAFileThatIsGoneSaysSoInsteadOfAnEmptyGlobe()
    {
        ScriptedDesktop desktop;
        CJizdomatMiniDlg dialog(desktop);
        // Only the name is made up here; the file is never created, so opening the record fails.
        const QString gone = m_files.filePath("gone.clb");
        dialog.m_listRecords->addItem(gone);
        dialog.m_listRecords->item(0)->setSelected(true);
        dialog.OnShowRoute();
        QVERIFY(desktop.shownRoutes.isEmpty());
        QCOMPARE(desktop.messages.size(), 1);
        // The message must give the full path, followed by its closing quote and the reason. The
        // message itself is printed if the check fails.
        QVERIFY2(desktop.messages.first().contains(gone + "\" nelze otevřít"), qPrintable(desktop.messages.first()));
    }

    void showRouteHandsTheSelectedTrackToTheViewer_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("viewerFound");
        QTest::newRow("Earth button") << false << true;
        QTest::newRow("double-click") << true << true;
        QTest::newRow("no viewer") << false << false;
    }

    void showRouteHandsTheSelectedTrackToTheViewer()
    {
        QFETCH(bool, doubleClick);
        QFETCH(bool, viewerFound);
        const QString record = m_files.filePath("trip.clb");
        QFile file(record);
        // WriteOnly truncates the file, so each data row starts again with exactly one fix
        // although all rows share the path.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kOneFix);
        // Closing flushes the fix to disk before the dialog reads the record.
        file.close();

        ScriptedDesktop desktop;
        // Sets the outcome the scripted viewer reports, so both cases run without a real viewer.
        desktop.viewerResult = viewerFound ? ViewerResult::Shown : ViewerResult::NoViewer;
        CJizdomatMiniDlg dialog(desktop);
        ShowActive(dialog);
        // A different record stands first, so the test fails if the command takes the first line
        // instead of the selected one.
        dialog.m_listRecords->addItem("/records/other.clb");
        dialog.m_listRecords->addItem(record);
        QListWidgetItem* line = dialog.m_listRecords->item(1);
        if (doubleClick) {
            const QRect rect = dialog.m_listRecords->visualItemRect(line);
            // `visualItemRect` gives viewport coordinates, so the clicks go to the viewport and
            // not to the list itself. The single click selects the line before the double-click,
            // as with a real mouse.
            QTest::mouseClick(dialog.m_listRecords->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(dialog.m_listRecords->viewport(), Qt::LeftButton, {}, rect.center());
        } else {
            line->setSelected(true);
            QTest::mouseClick(dialog.GetDlgItem(1004), Qt::LeftButton);
        }

        const QString kmlPath = QString::fromStdString(DefaultRouteKmlPath());
        // The route file is offered to the viewer exactly once, in the "no viewer" row too: the
        // lack of a viewer is learnt from the result of that call.
        QCOMPARE(desktop.shownRoutes, QStringList{kmlPath});
        QFile kml(kmlPath);
        QVERIFY(kml.open(QIODevice::ReadOnly));
        // KML puts longitude first. 11°31.000' is 11 + 31/60 = 11.516667, and 48°07.038' is 48 +
        // 7.038/60 = 48.1173; the text must match the written digits 48.117298 exactly. The
        // altitude is 0.
        QVERIFY(kml.readAll().contains("11.516667,48.117298,0"));
        // A shown route is silent. Without a viewer there is one message, and it names the KML
        // file, which has been written all the same.
        QCOMPARE(desktop.messages.size(), viewerFound ? 0 : 1);
        if (!viewerFound)
            QVERIFY(desktop.messages.first().contains(kmlPath));
    }
};

// Creates the QApplication that widgets need before it runs the tests. The include after it brings
// in the meta-object code for the class, which is required because a Q_OBJECT class is defined in
// a source file and not in a header.
QTEST_MAIN(MainDialogTest)
#include "test_main_dialog.moc"
