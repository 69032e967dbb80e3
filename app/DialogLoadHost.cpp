#include "app/DialogLoadHost.h"

#include <QListWidget>
#include <QMetaObject>
#include <QThread>
#include <QWidget>
#include <utility>

#include "app/DesktopServices.h"
#include "app/TripReviewDlg.h"

namespace jizdomat {

namespace {

// Runs `call` on the GUI thread and waits for it; called from the run's thread.
template <typename Call>
void OnGuiThread(QObject& context, Call call)
{
    Q_ASSERT(QThread::currentThread() != context.thread());
    QMetaObject::invokeMethod(&context, std::move(call), Qt::BlockingQueuedConnection);
}

}  // namespace

DialogLoadHost::DialogLoadHost(QWidget& owner, QListWidget& records, DesktopServices& desktop, bool reviewTrips,
                               std::string namedPlacesPath)
    : m_owner(owner), m_records(records), m_desktop(desktop), m_bReviewTrips(reviewTrips),
      m_strNamedPlacesPath(std::move(namedPlacesPath))
{
}

std::optional<std::string> DialogLoadHost::ChooseRecordFolder()
{
    std::optional<std::string> folder;
    OnGuiThread(m_owner, [&] {
        if (const std::optional<QString> chosen = m_desktop.ChooseRecordFolder(&m_owner))
            folder = chosen->toStdString();
    });
    return folder;
}

void DialogLoadHost::ResetRecordList()
{
    OnGuiThread(m_owner, [&] { m_records.clear(); });
}

void DialogLoadHost::ShowMessage(const std::string& text)
{
    OnGuiThread(m_owner, [&] { m_desktop.ShowMessage(&m_owner, QString::fromStdString(text)); });
}

void DialogLoadHost::InsertRecordLine(const std::string& recordFile)
{
    // Queued, not waited for, and painted when the event loop comes round: the
    // run's threads never wait on the list, whose lines keep their order (one
    // queue). Waiting for each line and repainting it at once cost a year's
    // Load about a second.
    QMetaObject::invokeMethod(
        &m_owner,
        [records = &m_records, line = QString::fromStdString(recordFile)] {
            records->insertItem(0, line);
            records->update();
        },
        Qt::QueuedConnection);
}

void DialogLoadHost::ReportWarning(const std::string& message)
{
    m_warnings.push_back(message);
}

void DialogLoadHost::ReportProgress(Stage stage, int done, int total)
{
    // Queued, not waited for: the title may lag a step, the run never waits on it.
    const QString title = QStringLiteral("JizdomatMini – %1 %2/%3")
                              .arg(stage == Stage::Lookup ? QStringLiteral("adresy") : QStringLiteral("záznamy"))
                              .arg(done)
                              .arg(total);
    QMetaObject::invokeMethod(
        &m_owner, [owner = &m_owner, title] { owner->setWindowTitle(title); }, Qt::QueuedConnection);
}

void DialogLoadHost::ReportAnalysedTrip(const TripRecord& trip)
{
    if (trip.bHasFix)
        m_trips.push_back(trip);
}

void DialogLoadHost::ReportTripPlaces(const TripRecord& trip)
{
    for (TripRecord& analysed : m_trips) {
        if (analysed.strRecordFile == trip.strRecordFile) {
            analysed.strDeparturePlace = trip.strDeparturePlace;
            analysed.strArrivalPlace = trip.strArrivalPlace;
        }
    }
}

bool DialogLoadHost::ReviewNewTrips(TripList& trips, const std::vector<std::string>& purposes)
{
    if (!m_bReviewTrips)
        return true;
    bool write = false;
    OnGuiThread(m_owner, [&] {
        CTripReviewDlg review(m_desktop, trips, purposes, m_strNamedPlacesPath, &m_owner);
        write = review.exec() == QDialog::Accepted;
        if (write)
            trips = review.Trips();
    });
    return write;
}

void DialogLoadHost::ReportRunError(const std::string& message)
{
    OnGuiThread(m_owner, [&] { m_desktop.ShowError(&m_owner, QString::fromStdString(message)); });
}

}  // namespace jizdomat
