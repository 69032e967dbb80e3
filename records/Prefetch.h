// Filling batches on a thread of its own while the caller uses the batches
// filled before (a big record file's chunks are read ahead this way).
#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace jizdomat {

template <class Batch, std::size_t kBatches = 3>
class Prefetch {
public:
    // Fills one batch; false when it is the last one (it may still hold work).
    // It runs on the thread, batch after batch, in order, and must not throw.
    using Fill = std::function<bool(Batch&)>;

    // `prepare` readies each batch once, before the thread starts.
    explicit Prefetch(Fill fill, const std::function<void(Batch&)>& prepare = {}) : m_fill(std::move(fill))
    {
        for (Batch& batch : m_batches) {
            if (prepare)
                prepare(batch);
            m_free.push_back(&batch);
        }
        m_thread = std::thread(&Prefetch::Run, this);
    }

    ~Prefetch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    Prefetch(const Prefetch&) = delete;
    Prefetch& operator=(const Prefetch&) = delete;

    // The next batch, in fill order, once it is filled; nullptr after the last.
    Batch* Next()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_filled.empty() || m_bFilledAll; });
        if (m_filled.empty())
            return nullptr;
        Batch* batch = m_filled.front();
        m_filled.pop_front();
        return batch;
    }

    // Hands a batch given by Next() back to be filled again.
    void Release(Batch& batch)
    {
        {
            std::lock_guard lock(m_mutex);
            m_free.push_back(&batch);
        }
        m_changed.notify_all();
    }

private:
    void Run()
    {
        for (;;) {
            Batch* batch = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_bStop || !m_free.empty(); });
                if (m_bStop)
                    return;
                batch = m_free.front();
                m_free.pop_front();
            }
            const bool bMore = m_fill(*batch);
            {
                std::lock_guard lock(m_mutex);
                m_filled.push_back(batch);
                m_bFilledAll = !bMore;
            }
            m_changed.notify_all();
            if (!bMore)
                return;
        }
    }

    Fill m_fill;
    std::array<Batch, kBatches> m_batches;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch*> m_free;
    std::deque<Batch*> m_filled;
    bool m_bFilledAll = false;
    bool m_bStop = false;
    std::thread m_thread;
};

}  // namespace jizdomat
