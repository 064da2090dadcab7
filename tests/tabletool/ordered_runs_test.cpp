#include "ordered_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tabwerk {
namespace {

// Later files finish first; counts how many run at once.
class Fake final : public OrderedRuns {
public:
    explicit Fake(std::size_t count) : count_(count), looks_(count) {}

    void look(std::size_t i) noexcept override {
        if (decided_.load()) looked_late_ = true;
        ++looks_[i];
    }

    // Every file looked at exactly once by now.
    bool go() override {
        decided_ = true;
        for (const std::atomic<int>& n : looks_) all_looked_once_ = all_looked_once_ && n.load() == 1;
        if (go_throws_) throw std::bad_alloc();
        return go_;
    }

    bool convert(std::size_t i, std::string& text) override {
        if (!decided_.load()) converted_early_ = true;
        const int now = ++running_;
        int seen = most_.load();
        while (now > seen && !most_.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(even_ ? std::chrono::milliseconds(1)
                                          : std::chrono::milliseconds(2 * static_cast<int>(count_ - i)));
        text = "file " + std::to_string(i) + "\n";
        --running_;
        if (i == 3) throw std::bad_alloc();
        return i % 5 != 4;
    }

    void show(std::size_t i, const std::string& text, bool ok) override {
        // Shown from any thread, but never two at once.
        if (++showing_ != 1) overlapped_ = true;
        if (i == throw_at_) {
            --showing_;
            throw std::bad_alloc();
        }
        {
            const std::lock_guard<std::mutex> hold(lock_);
            shown_.push_back(i);
            texts_ += text;
            oks_ += ok ? "+" : "-";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        --showing_;
    }

    std::size_t count_;
    std::vector<std::atomic<int>> looks_;
    std::atomic<bool> decided_{false};
    std::atomic<bool> looked_late_{false};
    std::atomic<bool> converted_early_{false};
    bool all_looked_once_ = true;
    bool go_ = true;
    bool go_throws_ = false;
    std::size_t throw_at_ = SIZE_MAX;
    bool even_ = false;  // every file as long: they finish while texts are shown
    std::atomic<int> showing_{0};
    std::atomic<bool> overlapped_{false};
    std::atomic<int> running_{0};
    std::atomic<int> most_{0};
    std::mutex lock_;
    std::vector<std::size_t> shown_;
    std::string texts_;
    std::string oks_;
};

class Jobs : public testing::TestWithParam<int> {};

TEST_P(Jobs, ShowEveryFileInItsTurnWithAtMostNAtOnce) {
    const int jobs = GetParam();
    Fake fake(12);
    const std::optional<std::size_t> failed = run_ordered(fake, 12, jobs);
    std::vector<std::size_t> want(12);
    for (std::size_t i = 0; i < want.size(); ++i) want[i] = i;
    EXPECT_EQ(fake.shown_, want);
    EXPECT_EQ(fake.oks_, "+++--++++-++");
    EXPECT_EQ(failed, 3u);
    EXPECT_TRUE(fake.all_looked_once_);
    EXPECT_FALSE(fake.looked_late_.load());
    EXPECT_FALSE(fake.converted_early_.load());
    // What a conversion said before it ran out of memory stays, the
    // message after it.
    EXPECT_NE(fake.texts_.find("file 3\nNicht genug Arbeitsspeicher!\nfile 4\n"), std::string::npos);
    EXPECT_LE(fake.most_.load(), jobs);
    if (jobs > 1) {
        EXPECT_GT(fake.most_.load(), 1);
    }
    EXPECT_FALSE(fake.overlapped_.load());
}

TEST_P(Jobs, ShowOneTextAtATimeWhileFilesFinish) {
    Fake fake(60);
    fake.even_ = true;
    run_ordered(fake, 60, GetParam());
    std::vector<std::size_t> want(60);
    for (std::size_t i = 0; i < want.size(); ++i) want[i] = i;
    EXPECT_EQ(fake.shown_, want);
    EXPECT_FALSE(fake.overlapped_.load());
}

// A text that cannot be shown (no memory for it) ends the call: the texts
// after it are not shown, and the failure comes out of run_ordered once
// every thread is done.
TEST_P(Jobs, AShowThatFailsEndsTheRun) {
    Fake fake(12);
    fake.throw_at_ = 5;
    EXPECT_THROW(run_ordered(fake, 12, GetParam()), std::bad_alloc);
    EXPECT_EQ(fake.shown_, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(fake.running_.load(), 0);
}

// Said no, or failing to say (no memory for the checks): nothing is
// converted or shown, and every thread has ended.
TEST_P(Jobs, NothingIsConvertedWithoutTheGo) {
    for (const bool throws : {false, true}) {
        Fake fake(40);
        fake.go_ = false;
        fake.go_throws_ = throws;
        if (throws) {
            EXPECT_THROW(run_ordered(fake, 40, GetParam()), std::bad_alloc);
        } else {
            EXPECT_EQ(run_ordered(fake, 40, GetParam()), std::nullopt);
        }
        EXPECT_TRUE(fake.all_looked_once_);
        EXPECT_TRUE(fake.shown_.empty());
        EXPECT_EQ(fake.most_.load(), 0) << "a file was converted";
    }
}

INSTANTIATE_TEST_SUITE_P(OrderedRuns, Jobs, testing::Values(1, 3, 8, 64),
                         [](const testing::TestParamInfo<int>& i) { return "Jobs" + std::to_string(i.param); });

TEST(OrderedRuns, NoFilesShowNothing) {
    Fake fake(0);
    EXPECT_EQ(run_ordered(fake, 0, 4), 0u);
    EXPECT_TRUE(fake.decided_.load());
    EXPECT_TRUE(fake.shown_.empty());
}

}  // namespace
}  // namespace tabwerk
