// Saves a picture of the main window as a user meets it after a Load, for the
// README: dialog_screenshot OUTPUT.png (run under xvfb-run).
#include <QApplication>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "IsolatedProfile.h"
#include "ScriptedDesktop.h"
#include "app/JizdomatMiniDlg.h"

int main(int argc, char* argv[])
{
    // Qt removes the options it knows, such as -platform, from argc and argv here, so the count is
    // checked afterwards.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: dialog_screenshot OUTPUT.png\n", stderr);
        return 2;
    }
    // Must come before any settings are opened, or the user's own profile would be written.
    jizdomat::test::IsolatedProfile profile;
    jizdomat::test::IsolatedProfile::Open().setValue("JizdomatMini/LastXLSFile",
                                                     "/home/ridic/Dokumenty/kniha_jizd.xls");
    jizdomat::test::ScriptedDesktop desktop;
    jizdomat::CJizdomatMiniDlg dialog(desktop);
    // Each line goes in at row 0, so the list ends as 1805, 1620, 1140, 0715, and item(1) selected
    // below is the 1620 trip.
    for (const char* trip : {"0715", "1140", "1620", "1805"})
        dialog.m_listRecords->insertItem(0, QString("/home/ridic/zaznamy/2026-12-14_%1.clb").arg(trip));
    dialog.m_listRecords->item(1)->setSelected(true);
    dialog.move(0, 0);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    // Keeps the event loop running, so that painting still pending after the exposure can reach
    // the screen before the grab.
    QTest::qWait(200);
    const QPixmap picture = dialog.screen()->grabWindow(dialog.winId());
    return picture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
