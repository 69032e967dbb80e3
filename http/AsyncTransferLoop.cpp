/*
 * Drives the transfers of one curl multi handle on a thread of its own. Each round of Run removes
 * detached requests, lets curl work, marks finished transfers, hands out notifications and then
 * sleeps in poll until there is activity or a wakeup. Other threads reach it through lists and a
 * stop flag guarded by m_mutex, followed by a wakeup.
 */
#include "http/AsyncTransferLoop.h"

#include "http/CurlLibrary.h"

#include <algorithm>

namespace jizdomat {

std::shared_ptr<AsyncTransferLoop> AsyncTransferLoop::Start()
{
    // The constructor is private, so make_shared could not be used here.
    std::shared_ptr<AsyncTransferLoop> loop(new AsyncTransferLoop);
    loop->m_multi = Curl().multi_init();
    if (!loop->m_multi)
        return nullptr;
    // The thread keeps the loop alive until it has left curl for good.
    loop->m_thread = std::thread([keep = loop] { keep->Run(); });
    return loop;
}

AsyncTransferLoop::~AsyncTransferLoop()
{
    Curl().multi_cleanup(m_multi);
}

void AsyncTransferLoop::Attach(const std::shared_ptr<AsyncTransfer>& request)
{
    std::lock_guard lock(m_mutex);
    // Held weakly: the loop does not keep a request alive, and Run drops the expired entries.
    m_requests.push_back(request);
}

void AsyncTransferLoop::Detach(AsyncTransfer* request)
{
    std::unique_lock lock(m_mutex);
    // On the loop's own thread a wait would never end, since that thread is the one that empties
    // m_toDetach. Once the loop is stopping or has no thread, it cannot be relied on to empty the
    // list either.
    if (OnLoopThread() || m_bStop || !m_thread.joinable()) {
        Curl().multi_remove_handle(m_multi, request->Easy());
        return;
    }
    m_toDetach.push_back(request);
    Curl().multi_wakeup(m_multi);
    m_detached.wait(lock, [&] { return std::find(m_toDetach.begin(), m_toDetach.end(), request) == m_toDetach.end(); });
}

void AsyncTransferLoop::Wake()
{
    Curl().multi_wakeup(m_multi);
}

void AsyncTransferLoop::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    Curl().multi_wakeup(m_multi);
    // A thread cannot join itself. After the detach, the reference held by the thread's lambda
    // keeps this object alive until Run returns.
    if (OnLoopThread())
        m_thread.detach();
    else if (m_thread.joinable())
        m_thread.join();
}

void AsyncTransferLoop::RemoveDetached()
{
    std::lock_guard lock(m_mutex);
    for (AsyncTransfer* request : m_toDetach)
        Curl().multi_remove_handle(m_multi, request->Easy());
    m_toDetach.clear();
    m_detached.notify_all();
}

void AsyncTransferLoop::Run()
{
    for (;;) {
        RemoveDetached();
        {
            std::lock_guard lock(m_mutex);
            if (m_bStop)
                return;
        }
        int running = 0;
        Curl().multi_perform(m_multi, &running);
        int queued = 0;
        while (CURLMsg* msg = Curl().multi_info_read(m_multi, &queued)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            AsyncTransfer* request = nullptr;
            Curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &request);
            if (request)
                request->MarkDone(msg->data.result);
        }
        // Strong references are collected under the lock, but Advance runs without it: a
        // notification that reaches Attach or Detach would otherwise lock m_mutex twice on one
        // thread.
        std::vector<std::shared_ptr<AsyncTransfer>> live;
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_requests, [](const auto& weak) { return weak.expired(); });
            for (const auto& weak : m_requests) {
                if (auto request = weak.lock())
                    live.push_back(std::move(request));
            }
        }
        for (const auto& request : live)
            request->Advance();
        // A request closed from a notification is destroyed here, on this thread.
        live.clear();
        // Done again before the poll, so that a thread waiting in Detach need not sit out the
        // poll's timeout of up to a second.
        RemoveDetached();
        Curl().multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
}

}  // namespace jizdomat
