// The review window of a month of 300 trips: how long it takes to open (made,
// shown and painted) against an empty window of the same size, and how long a
// Load takes from "Zapsat do knihy" to the saved book against writing the same
// trips alone (WriteTripBook). Rounds interleave the two; medians and ratios
// are printed. Run on Qt's offscreen platform.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "IsolatedProfile.h"
#include "ScriptedDesktop.h"
#include "app/JizdomatMiniDlg.h"
#include "app/TripReviewDlg.h"
#include "places/PlaceStorePaths.h"
#include "tests/support/RecordLines.h"
#include "tripbook/TripBook.h"

using namespace jizdomat;

namespace {

constexpr int kRounds = 7;
constexpr int kDays = 30;
constexpr int kTripsADay = 10;

// A month of trips as a Load finds them, with addresses of a usual length.
TripList MonthOfTrips()
{
    TripList trips;
    for (int day = 1; day <= kDays; ++day)
        for (int i = 0; i < kTripsADay; ++i) {
            TripRecord trip;
            char date[16], time[16];
            std::snprintf(date, sizeof date, "%02d.12.2026", day);
            std::snprintf(time, sizeof time, "%02d:15:00", 6 + i);
            trip.strDepartureDate = trip.strArrivalDate = date;
            trip.strDepartureTime = time;
            trip.strDeparturePlace = "Kounicova 12, Veveří, Brno, okres Brno-město, Jihomoravský kraj, Česko";
            trip.strArrivalPlace = "Sklad Modřice";
            trip.dDistanceOdometer = 12.3 + i;
            trip.strPurpose = i % 3 ? "Předání zakázky" : "";
            trip.kind = i % 2 ? TripKind::Business : TripKind::None;
            trip.bHasFix = true;
            trips.push_back(trip);
        }
    return trips;
}

// The record files of the same month, ten drives a day.
void WriteMonthOfRecords(const QString& folder)
{
    for (int day = 1; day <= kDays; ++day)
        for (int i = 0; i < kTripsADay; ++i) {
            QFile file(QStringLiteral("%1/%2-%3.clb").arg(folder).arg(day, 2, 10, QChar('0')).arg(i));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(file.fileName()));
            char date[8];
            std::snprintf(date, sizeof date, "%02d1226", day);
            file.write(QByteArray::fromStdString(jizdomat::test::Drive(date, (6 + i) * 3600)));
        }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Made, shown and painted: what the user waits for.
double OpenMs(const std::function<QWidget*()>& make)
{
    QElapsedTimer timer;
    timer.start();
    QWidget* window = make();
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("the window was not shown: %s", window->metaObject()->className());
    QCoreApplication::processEvents();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    delete window;
    return ms;
}

// Clicks "Zapsat do knihy" once the review window is shown and starts the clock there.
class WriteWhenShown : public QObject {
public:
    WriteWhenShown() { qApp->installEventFilter(this); }
    bool armed = false;  // only the Load's window, not the one measured opening
    QElapsedTimer clock;
    TripList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (armed && event->type() == QEvent::Show)
            if (auto* window = qobject_cast<CTripReviewDlg*>(watched))
                QMetaObject::invokeMethod(
                    window,
                    [this, window] {
                        shown = window->Trips();
                        clock.start();
                        window->m_buttonWrite->click();
                    },
                    Qt::QueuedConnection);
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    jizdomat::test::IsolatedProfile profile;
    jizdomat::test::IsolatedProfile::Open().setValue("JizdomatMini/OfflinePlacesFile", JM_GAZETTEER_FILE);
    jizdomat::test::ScriptedDesktop desktop;
    QTemporaryDir dir;
    const QString records = dir.filePath("records");
    QDir().mkpath(records);
    WriteMonthOfRecords(records);
    const TripList month = MonthOfTrips();
    const std::vector<std::string> purposes{"Nákup materiálu", "Předání zakázky", "Servis"};

    std::vector<double> open, empty, write, alone;
    WriteWhenShown review;
    CJizdomatMiniDlg dialog(desktop);
    dialog.m_nServer = 2;  // the offline places: no server in the measurement
    for (int round = 0; round < kRounds; ++round) {
        QSize size;
        open.push_back(OpenMs([&] {
            auto* window = new CTripReviewDlg(desktop, month, purposes, DefaultNamedPlacesPath());
            size = window->size();
            return window;
        }));
        empty.push_back(OpenMs([&] {
            auto* window = new QDialog;
            window->resize(size);
            return window;
        }));

        const QString book = dir.filePath(QStringLiteral("book%1.xls").arg(round));
        dialog.m_strXlsPath = book;
        desktop.folderAnswers.push_back(records);
        QSignalSpy finished(&dialog, &CJizdomatMiniDlg::LoadFinished);
        review.armed = true;
        dialog.OnLoad();
        if (!finished.wait(600000) || finished.first().first().value<LoadOutcome>() != LoadOutcome::Finished)
            qFatal("the Load did not finish");
        review.armed = false;
        write.push_back(static_cast<double>(review.clock.nsecsElapsed()) / 1e6);

        QElapsedTimer clock;
        clock.start();
        WriteTripBook(review.shown, dir.filePath(QStringLiteral("alone%1.xls").arg(round)).toStdString());
        alone.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("trips in the window: %zu (Load: %zu)\n", month.size(), review.shown.size());
    std::printf("open the review window: %.1f ms, an empty window of its size: %.1f ms (%.2fx)\n", Median(open),
                Median(empty), Median(open) / Median(empty));
    std::printf("\"Zapsat do knihy\" to the saved book: %.1f ms, WriteTripBook alone: %.1f ms (%.2fx)\n", Median(write),
                Median(alone), Median(write) / Median(alone));
    return 0;
}
