// One job at a time on a thread of its own: the line reader has the next
// block of a large raw file read there while the record loop works on the
// block before. The hand-over is all the two threads share: a job's data
// belongs to the thread that runs it until wait() returns. Nothing a job
// throws leaves the thread: it is kept and thrown by collect(), on the
// caller's thread.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace tabwerk {

class BackgroundJob {
public:
    // What the thread runs.
    class Job {
    public:
        virtual void run() = 0;

    protected:
        ~Job() = default;
    };

    BackgroundJob() = default;
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;
    // Waits for the job in hand, then ends the thread.
    ~BackgroundJob();

    // Whether a second thread is worth its start: the machine runs two at
    // once. Asked once.
    static bool pays();

    // Starts the thread; false when the system gives none, and the caller
    // does its jobs itself.
    bool start();
    bool started() const { return thread_.joinable(); }

    // Hands job over to the thread (started, the job before waited for).
    void post(Job& job);
    // Until the job posted last has run; at once when none is in hand.
    void wait();
    // wait(), then what that job threw (out of memory) is thrown here.
    void collect();
    bool busy() const { return busy_; }

private:
    void loop();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::condition_variable done_;
    Job* job_ = nullptr;    // posted, not yet taken
    bool running_ = false;  // taken, not yet done
    bool quit_ = false;
    std::exception_ptr thrown_;  // by the job last run, until collected
    bool busy_ = false;  // the caller's side: posted and not waited for
};

}  // namespace tabwerk
