#include "ordered_runs.h"

#include <condition_variable>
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

    // Takes the next file until none is left.
    void work() {
        for (;;) {
            std::size_t i;
            {
                const std::lock_guard<std::mutex> hold(lock_);
                if (next_ == results_.size()) return;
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
            done_.notify_all();
        }
    }

    // On the calling thread: each file's text in turn, as it is done.
    std::size_t show_all() {
        std::size_t failed = 0;
        for (std::size_t i = 0; i < results_.size(); ++i) {
            std::string text;
            bool ok;
            {
                std::unique_lock<std::mutex> hold(lock_);
                done_.wait(hold, [&] { return results_[i].done; });
                text.swap(results_[i].text);
                ok = results_[i].ok;
            }
            runs_.show(i, text, ok);
            failed += ok ? 0 : 1;
        }
        return failed;
    }

private:
    OrderedRuns& runs_;
    std::mutex lock_;
    std::condition_variable done_;
    std::vector<Result> results_;
    std::size_t next_ = 0;
};

}  // namespace

std::size_t run_ordered(OrderedRuns& runs, std::size_t count, int jobs) {
    Pool pool(runs, count);
    const std::size_t wanted = jobs < 1 ? 1 : static_cast<std::size_t>(jobs);
    std::vector<std::thread> threads;
    threads.reserve(wanted < count ? wanted : count);
    while (threads.size() < wanted && threads.size() < count) {
        std::thread t;
        if (!platform::start_thread(t, [](void* p) { static_cast<Pool*>(p)->work(); }, &pool)) break;
        threads.push_back(std::move(t));
    }
    // No thread at all: one file after the other here.
    if (threads.empty()) pool.work();
    const std::size_t failed = pool.show_all();
    for (std::thread& t : threads) t.join();
    return failed;
}

}  // namespace tabwerk
