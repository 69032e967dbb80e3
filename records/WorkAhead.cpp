/*
 * Threads and the caller claim items from one counter under one mutex, run them with the mutex
 * released, and report through a ring of slots. The caller must run Wait(k), then TakenIn(k), for
 * k rising by one from first, because TakenIn is what moves the claim window on.
 */
#include "records/WorkAhead.h"

#include <system_error>
#include <utility>

namespace jizdomat {

WorkAhead::WorkAhead(std::size_t first, std::size_t count, std::size_t nThreads, std::size_t nAhead, Work work)
    : m_nCount(count), m_nAhead(nAhead), m_work(std::move(work)), m_slots(nAhead), m_nNext(first), m_nTaken(first)
{
    m_threads.reserve(nThreads);
    try {
        for (std::size_t i = 0; i < nThreads; ++i)
            m_threads.emplace_back(&WorkAhead::Run, this);
    } catch (const std::system_error&) {
        if (m_threads.empty())
            throw;
        // fewer threads than asked: the ones started do the work
    }
}

WorkAhead::~WorkAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

bool WorkAhead::CanClaim() const
{
    // With m_nAhead 4 and m_nTaken 10, items 10 to 13 may be claimed; 14 would share slot 2 with
    // item 10, still in use.
    return m_nNext < m_nCount && m_nNext < m_nTaken + m_nAhead;
}

void WorkAhead::DoNext(std::unique_lock<std::mutex>& lock)
{
    const std::size_t item = m_nNext++;
    lock.unlock();
    std::exception_ptr error;
    try {
        m_work(item);
    } catch (...) {
        // An exception leaving a thread's function would end the program, so it waits in the slot
        // for Wait to rethrow.
        error = std::current_exception();
    }
    lock.lock();
    Slot& slot = m_slots[item % m_nAhead];
    slot.error = error;
    slot.bDone = true;
    m_changed.notify_all();
}

void WorkAhead::Wait(std::size_t k)
{
    std::unique_lock lock(m_mutex);
    Slot& slot = m_slots[k % m_nAhead];
    while (!slot.bDone) {
        // When nothing can be claimed, item k is already with another thread, whose notify ends
        // the wait.
        if (CanClaim())
            DoNext(lock);
        else
            m_changed.wait(lock);
    }
    if (slot.error)
        std::rethrow_exception(std::exchange(slot.error, nullptr));
}

void WorkAhead::TakenIn(std::size_t k)
{
    {
        const std::lock_guard lock(m_mutex);
        m_slots[k % m_nAhead] = Slot{};
        m_nTaken = k + 1;
    }
    m_changed.notify_all();
}

void WorkAhead::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_bStop || CanClaim(); });
        if (m_bStop)
            return;
        DoNext(lock);
    }
}

}  // namespace jizdomat
