// The thread of a non-blocking session: it runs the session's transfers on one
// curl multi handle and lets each request hand out its notifications from there.
#pragma once

#include <curl/curl.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace jizdomat {

// What the loop drives: one request on a curl easy handle, whose CURLOPT_PRIVATE
// points at it as an AsyncTransfer.
class AsyncTransfer {
public:
    virtual ~AsyncTransfer() = default;
    virtual CURL* Easy() const = 0;
    // The transfer has ended with `result`.
    virtual void MarkDone(CURLcode result) = 0;
    // Hands out the notifications that are due, on the loop's thread.
    virtual void Advance() = 0;
};

class AsyncTransferLoop : public std::enable_shared_from_this<AsyncTransferLoop> {
public:
    static std::shared_ptr<AsyncTransferLoop> Start();
    ~AsyncTransferLoop();
    AsyncTransferLoop(const AsyncTransferLoop&) = delete;
    AsyncTransferLoop& operator=(const AsyncTransferLoop&) = delete;

    CURLM* Multi() const { return m_multi; }
    bool OnLoopThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    void Attach(const std::shared_ptr<AsyncTransfer>& request);
    // Takes the request off the multi handle before it is destroyed; from another
    // thread this waits until the loop has let go of it.
    void Detach(AsyncTransfer* request);
    void Wake();
    // Ends the thread (the session is being closed).
    void Stop();

private:
    AsyncTransferLoop() = default;
    void Run();
    void RemoveDetached();

    CURLM* m_multi = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_detached;
    bool m_bStop = false;
    std::vector<std::weak_ptr<AsyncTransfer>> m_requests;
    std::vector<AsyncTransfer*> m_toDetach;
};

}  // namespace jizdomat
