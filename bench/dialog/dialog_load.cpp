// One dialog Load, timed from the click on "Load" to the end of the run (the
// book saved): bench_dialog_load FOLDER. The program starts as JizdomatMini does (its
// profile, its main window shown), chooses "Offline (bez sítě)" with a click,
// then clicks "Load"; the folder chooser answers FOLDER at once, and a box the
// run would show is printed on stderr instead. Prints "dialog-load WALL_NS
// CPU_NS": the monotonic clock and the process's CPU time (every thread) spent
// from the click to the run's end. The review window is off when the profile
// says ReviewTrips=false; otherwise nobody would close it.
#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <ctime>

#include "ScriptedDesktop.h"
#include "app/ControlIds.h"
#include "app/JizdomatMiniDlg.h"

using namespace jizdomat;

namespace {

long long Nanoseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: bench_dialog_load FOLDER\n", stderr);
        return 2;
    }
    // The profile JizdomatMini reads.
    QCoreApplication::setOrganizationName(QStringLiteral("KORDEX"));
    QCoreApplication::setApplicationName(QStringLiteral("JizdomatMini"));
    test::ScriptedDesktop desktop;
    desktop.folderAnswers.push_back(QString::fromLocal8Bit(argv[1]));
    CJizdomatMiniDlg dialog(desktop);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    static_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_SERVER_OFFLINE))->click();

    QSignalSpy finished(&dialog, &CJizdomatMiniDlg::LoadFinished);
    const long long wall = Nanoseconds(CLOCK_MONOTONIC);
    const long long cpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    static_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_LOAD))->click();
    if (!finished.wait(600000))
        return 1;
    const long long wallSpent = Nanoseconds(CLOCK_MONOTONIC) - wall;
    const long long cpuSpent = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    for (const QString& message : desktop.messages)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    if (finished.first().first().value<LoadOutcome>() != LoadOutcome::Finished)
        return 1;
    std::printf("dialog-load %lld %lld\n", wallSpent, cpuSpent);
    return 0;
}
