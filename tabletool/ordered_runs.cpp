#include "ordered_runs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform.h"

namespace tabwerk {
namespace {

struct Result {
    bool done = false;
    bool ok = false;
    std::string text;
};

class Pool {
public:
    Pool(OrderedRuns& runs, std::size_t count) : runs_(runs), results_(count) {}

    // A thread's whole part: looks at files while any is left, then waits
    // for the verdict and converts.
    void work() {
        look_all();
        if (wait_verdict()) convert_all();
    }

    // Looks at the next few files until none is left.
    void look_all() {
        for (;;) {
            std::size_t from, to;
            {
                const std::lock_guard<std::mutex> hold(lock_);
                if (look_next_ == results_.size()) return;
                from = look_next_;
                to = look_next_ = std::min(results_.size(), from + kLookAtOnce);
            }
            for (std::size_t i = from; i < to; ++i) runs_.look(i);
            const std::lock_guard<std::mutex> hold(lock_);
            looked_ += to - from;
            if (looked_ == results_.size()) all_looked_.notify_all();
        }
    }

    // On the calling thread, once it has looked too.
    void wait_looked() {
        std::unique_lock<std::mutex> hold(lock_);
        all_looked_.wait(hold, [&] { return looked_ == results_.size(); });
    }

    void give_verdict(bool go) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            verdict_.store(go ? Verdict::go : Verdict::stop, std::memory_order_release);
        }
        verdict_given_.notify_all();
    }

    // Takes the next file until none is left; then shows what is due.
    void convert_all() {
        for (;;) {
            std::size_t i;
            {
                const std::lock_guard<std::mutex> hold(lock_);
                if (next_ == results_.size() || shown_failed_) return;
                i = next_++;
            }
            std::string text;
            bool ok = false;
            try {
                ok = runs_.convert(i, text);
            } catch (const std::bad_alloc&) {
                ok = false;
                text += "Nicht genug Arbeitsspeicher!\n";
            } catch (...) {
                ok = false;
            }
            {
                const std::lock_guard<std::mutex> hold(lock_);
                results_[i].text.swap(text);
                results_[i].ok = ok;
                results_[i].done = true;
            }
            show_due();
        }
    }

    // Until every text is shown; what showing one threw comes out here.
    std::size_t wait_all() {
        std::unique_lock<std::mutex> hold(lock_);
        all_shown_.wait(hold, [&] { return shown_ == results_.size(); });
        return failed_;
    }
    void rethrow() const {
        if (shown_failed_) std::rethrow_exception(shown_failed_);
    }

private:
    // Files looked at by a thread in one go: fewer turns of the lock.
    static constexpr std::size_t kLookAtOnce = 16;
    static constexpr int kYields = 20000;
    enum class Verdict { waiting, go, stop };

    // The verdict comes a fraction of a millisecond after the last look. A
    // thread put to sleep for it may be woken onto the busy processor of
    // the thread that wakes it and wait there for the next balance of the
    // load, milliseconds on: it waits yielding, asleep only after a while.
    bool wait_verdict() {
        for (int i = 0; i < kYields; ++i) {
            const Verdict v = verdict_.load(std::memory_order_acquire);
            if (v != Verdict::waiting) return v == Verdict::go;
            std::this_thread::yield();
        }
        std::unique_lock<std::mutex> hold(lock_);
        verdict_given_.wait(hold, [&] { return verdict_.load() != Verdict::waiting; });
        return verdict_.load() == Verdict::go;
    }

    // The texts that are due, in order, shown by whichever thread finishes a
    // file: one thread at a time, the others go on converting. No thread
    // waits to be woken for each file.
    void show_due() {
        std::unique_lock<std::mutex> hold(lock_);
        if (showing_) return;  // that thread finds this text too
        showing_ = true;
        while (shown_ < results_.size() && results_[shown_].done && !shown_failed_) {
            const std::size_t i = shown_;
            std::string text;
            text.swap(results_[i].text);
            const bool ok = results_[i].ok;
            hold.unlock();
            std::exception_ptr failure;
            try {
                runs_.show(i, text, ok);
            } catch (...) {
                failure = std::current_exception();
            }
            hold.lock();
            if (failure) {
                shown_failed_ = failure;
                shown_ = results_.size();
                break;
            }
            ++shown_;
            failed_ += ok ? 0 : 1;
        }
        showing_ = false;
        if (shown_ == results_.size()) all_shown_.notify_all();
    }

    OrderedRuns& runs_;
    std::mutex lock_;
    std::condition_variable all_shown_;
    std::condition_variable all_looked_;
    std::condition_variable verdict_given_;
    std::vector<Result> results_;
    std::size_t look_next_ = 0;
    std::size_t looked_ = 0;
    std::atomic<Verdict> verdict_{Verdict::waiting};
    std::size_t next_ = 0;
    std::size_t shown_ = 0;
    bool showing_ = false;
    std::size_t failed_ = 0;
    std::exception_ptr shown_failed_;
};

}  // namespace

std::optional<std::size_t> run_ordered(OrderedRuns& runs, std::size_t count, int jobs) {
    Pool pool(runs, count);
    const std::size_t wanted = jobs < 1 ? 1 : static_cast<std::size_t>(jobs);
    std::vector<std::thread> threads;
    threads.reserve(wanted < count ? wanted : count);
    while (threads.size() < wanted && threads.size() < count) {
        std::thread t;
        if (!platform::start_thread(t, [](void* p) { static_cast<Pool*>(p)->work(); }, &pool)) break;
        threads.push_back(std::move(t));
    }
    const auto join = [&threads] {
        for (std::thread& t : threads) t.join();
    };
    // The threads' start costs about as much as looking at a few files:
    // this thread looks meanwhile.
    pool.look_all();
    pool.wait_looked();
    bool go = false;
    try {
        go = runs.go();
    } catch (...) {
        pool.give_verdict(false);
        join();
        throw;
    }
    pool.give_verdict(go);
    if (!go) {
        join();
        return std::nullopt;
    }
    // No thread at all: one file after the other here.
    if (threads.empty()) pool.convert_all();
    const std::size_t failed = pool.wait_all();
    join();
    pool.rethrow();
    return failed;
}

}  // namespace tabwerk
