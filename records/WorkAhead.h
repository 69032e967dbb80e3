// Work done ahead on the machine's cores and taken in its order.
//
// Items first .. count-1 are claimed in their order by threads of their own,
// never more than nAhead past the item the caller is taking, so that what the
// items hold stays bounded whatever their count; the caller waits for each item
// in turn and does items itself while it waits. A run's trips and a big file's
// pieces are analysed this way, each item into slot item % nAhead of a ring
// the caller keeps: an item's slot is free once the item nAhead before it has
// been taken.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace jizdomat {

class WorkAhead {
public:
    using Work = std::function<void(std::size_t item)>;

    // Starts nThreads threads, or as many as the system gives; throws
    // std::system_error when it gives none.
    WorkAhead(std::size_t first, std::size_t count, std::size_t nThreads, std::size_t nAhead, Work work);
    // Lets the items being done finish, begins no more.
    ~WorkAhead();
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    // Returns once item k (the next to take) is done; what doing it threw is
    // thrown here.
    void Wait(std::size_t k);
    // Item k has been taken and its slot may be used again.
    void TakenIn(std::size_t k);

private:
    struct Slot {
        bool bDone = false;
        std::exception_ptr error;
    };

    bool CanClaim() const;
    // Does the next item, the lock let go meanwhile.
    void DoNext(std::unique_lock<std::mutex>& lock);
    void Run();

    const std::size_t m_nCount;
    const std::size_t m_nAhead;
    const Work m_work;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    std::size_t m_nNext;   // the next item to claim
    std::size_t m_nTaken;  // the items before it are taken
    bool m_bStop = false;
    std::vector<std::thread> m_threads;  // last: they start once the rest is there
};

}  // namespace jizdomat
