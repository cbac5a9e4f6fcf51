#include "OtherThreadProbe.h"

#include "platform/Sync.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Sim {
namespace {

class Prober {
public:
    Prober() : thread_([this] { run(); }) {}
    ~Prober() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Prober(const Prober&) = delete;
    Prober& operator=(const Prober&) = delete;

    DWORD Probe(HANDLE mutex) {
        // One check at a time: callers on several threads queue here.
        std::lock_guard<std::mutex> caller(callers_);
        std::unique_lock<std::mutex> guard(lock_);
        mutex_ = mutex;
        pending_ = true;
        changed_.notify_all();
        changed_.wait(guard, [this] { return !pending_; });
        return result_;
    }

private:
    void run() {
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            changed_.wait(guard, [this] { return pending_ || stopping_; });
            if (!pending_) {
                return;
            }
            DWORD result = Platform::WaitForSingleObject(mutex_, 0);
            if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
                Platform::ReleaseMutex(mutex_);
            }
            result_ = result;
            pending_ = false;
            changed_.notify_all();
        }
    }

    std::mutex callers_;
    std::mutex lock_;
    std::condition_variable changed_;
    HANDLE mutex_ = nullptr;
    DWORD result_ = WAIT_FAILED;
    bool pending_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace

DWORD ProbeMutexFromOtherThread(HANDLE mutex) {
    static Prober prober;
    return prober.Probe(mutex);
}

} // namespace Sim
