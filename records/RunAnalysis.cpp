#include "records/RunAnalysis.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace jizdomat {

namespace {

// A trip analysed ahead, with what it would have told the host.
struct TripAhead {
    TripRecord trip;
    RunWorkingState run;  // the values it set, and whether it read the ones it came with
    std::vector<std::string> warnings;
};

// A thread that analyses one trip at a time.
class TripWorker {
public:
    explicit TripWorker(bool bAdjustTime) : m_bAdjustTime(bAdjustTime), m_thread(&TripWorker::Run, this) { }

    ~TripWorker()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    TripWorker(const TripWorker&) = delete;
    TripWorker& operator=(const TripWorker&) = delete;

    void Start(const TripRecord& trip)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ahead.trip = trip;
            m_bStarted = true;
            m_bDone = false;
        }
        m_changed.notify_all();
    }

    // The trip last started, once analysed; what the analysis threw is thrown here.
    TripAhead& Wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_bDone; });
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
        return m_ahead;
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_bStarted || m_bStop; });
            if (m_bStop)
                return;
            m_bStarted = false;
            lock.unlock();
            std::exception_ptr error;
            try {
                m_ahead.run = RunWorkingState{};
                m_ahead.warnings.clear();
                AnalyseTrip(m_ahead.trip, m_ahead.run, m_bAdjustTime,
                            [this](const std::string& warning) { m_ahead.warnings.push_back(warning); });
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            m_error = error;
            m_bDone = true;
            m_changed.notify_all();
        }
    }

    const bool m_bAdjustTime;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bStarted = false;
    bool m_bDone = false;
    bool m_bStop = false;
    TripAhead m_ahead;
    std::exception_ptr m_error;
    std::thread m_thread;  // last: it starts once the rest is there
};

// Takes over a trip analysed ahead into the run, unless it read values the run
// carried into it: false then.
bool TakeOver(TripAhead& ahead, TripRecord& trip, RunWorkingState& run, const RunAnalysisHost& host)
{
    if (ahead.run.bReadCarried)
        return false;
    trip = std::move(ahead.trip);
    if (ahead.run.bSetR)
        run.dLastR = ahead.run.dLastR;
    if (ahead.run.bSetFuel)
        run.dLastPositiveFuel = ahead.run.dLastPositiveFuel;
    for (const std::string& warning : ahead.warnings)
        host.reportWarning(warning);
    return true;
}

}  // namespace

void AnalyseRun(TripList& trips, bool bAdjustTime, const RunAnalysisHost& host)
{
    std::optional<TripWorker> worker;
    if (trips.size() > 1) {
        try {
            worker.emplace(bAdjustTime);
        } catch (const std::system_error&) {
            // no second thread: one trip after the other
        }
    }
    RunWorkingState run;
    for (std::size_t i = 0; i < trips.size(); ++i) {
        // Every other trip is analysed ahead, while this thread does the one before it.
        const bool bAhead = worker && i % 2 == 1;
        if (worker && i % 2 == 0 && i + 1 < trips.size())
            worker->Start(trips[i + 1]);
        host.beginTrip(trips[i]);
        if (!bAhead || !TakeOver(worker->Wait(), trips[i], run, host))
            AnalyseTrip(trips[i], run, bAdjustTime, host.reportWarning);
        host.endTrip(trips[i]);
    }
}

}  // namespace jizdomat
