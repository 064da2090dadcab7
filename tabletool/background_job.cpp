/*
 * A one-place slot, job_, carries each job from post() to loop(), which runs it unlocked and
 * leaves what it threw for collect(). mutex_ guards the slot, running_ and quit_; busy_ is touched
 * by the caller's side alone. start() must have succeeded before post(), or wait() would block
 * forever.
 */
#include "background_job.h"

#include <utility>

#include "platform.h"

namespace tabwerk {

BackgroundJob::~BackgroundJob() {
    if (!thread_.joinable()) return;
    wait();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    posted_.notify_one();
    thread_.join();
}

bool BackgroundJob::pays() {
    static const bool two = std::thread::hardware_concurrency() >= 2;
    return two;
}

bool BackgroundJob::start() {
    if (thread_.joinable()) return true;
    return platform::start_thread(thread_, [](void* self) { static_cast<BackgroundJob*>(self)->loop(); }, this);
}

void BackgroundJob::post(Job& job) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
    }
    busy_ = true;
    posted_.notify_one();
}

void BackgroundJob::wait() {
    if (!busy_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // Both are tested because loop() empties the slot before the job runs: job_ alone would be
    // null during the work.
    done_.wait(lock, [this] { return job_ == nullptr && !running_; });
    busy_ = false;
}

void BackgroundJob::collect() {
    wait();
    if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void BackgroundJob::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        posted_.wait(lock, [this] { return job_ != nullptr || quit_; });
        // A posted job goes before quit_, so the thread ends only with the slot empty.
        if (job_ == nullptr) return;
        Job* const job = job_;
        job_ = nullptr;
        running_ = true;
        lock.unlock();
        std::exception_ptr thrown;
        try {
            job->run();
        } catch (...) {
            thrown = std::current_exception();  // would end the program here
        }
        lock.lock();
        thrown_ = std::move(thrown);
        running_ = false;
        done_.notify_one();
    }
}

}  // namespace tabwerk
