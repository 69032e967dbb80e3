// The Load run's host in the dialog. The run works on a thread of its own so
// the window keeps painting; every call it makes here is carried over to the
// GUI thread and waits there until done, so the user sees the list lines, the
// chooser and the messages in the run's own order, and each message box holds
// the run until it is closed.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "loadrun/LoadHost.h"

class QListWidget;
class QWidget;

namespace jizdomat {

class DesktopServices;

class DialogLoadHost final : public LoadHost {
public:
    // `owner` owns the boxes and is the GUI-thread object the calls are queued to.
    // With `reviewTrips` the new trips are shown for review before they are
    // written; places named there go into the file at `namedPlacesPath`.
    DialogLoadHost(QWidget& owner, QListWidget& records, DesktopServices& desktop, bool reviewTrips,
                   std::string namedPlacesPath);

    std::optional<std::string> ChooseRecordFolder() override;
    void ResetRecordList() override;
    void ShowMessage(const std::string& text) override;
    void InsertRecordLine(const std::string& recordFile) override;
    void ReportRunError(const std::string& message) override;
    void ReportWarning(const std::string& message) override;
    // The stage and count in the window's title ("JizdomatMini – adresy 12/40").
    void ReportProgress(Stage stage, int done, int total) override;
    void ReportAnalysedTrip(const TripRecord& trip) override;
    void ReportTripPlaces(const TripRecord& trip) override;
    bool StopRequested() override { return m_bStop; }
    // The review window, modal, while the run waits; false when it was cancelled.
    bool ReviewNewTrips(TripList& trips, const std::vector<std::string>& purposes) override;

    // Asks the run to stop at its next step; any thread.
    void RequestStop() { m_bStop = true; }
    // The warnings of the run, gathered for one box at its end.
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    // The analysed trips that have a position, for naming their places.
    const std::vector<TripRecord>& AnalysedTrips() const { return m_trips; }

private:
    QWidget& m_owner;
    QListWidget& m_records;
    DesktopServices& m_desktop;
    const bool m_bReviewTrips;
    const std::string m_strNamedPlacesPath;
    std::vector<std::string> m_warnings;  // written by the run's thread only
    std::vector<TripRecord> m_trips;      // likewise
    std::atomic<bool> m_bStop = false;
};

}  // namespace jizdomat
