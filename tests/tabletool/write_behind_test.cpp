#include "write_behind.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "background_job.h"

namespace {

// Takes blocks slowly, as a busy disk does, and fails the write numbered
// fail_at (from 1) or the flush (fail_at -1).
struct SlowSink final : tabwerk::TableSink {
    std::vector<std::string> blocks;
    int fail_at = 0;
    int writes = 0;
    bool on_other_thread = false;
    bool flushed = false;
    std::thread::id caller = std::this_thread::get_id();
    bool write(const char* data, std::size_t n) override {
        ++writes;
        on_other_thread |= std::this_thread::get_id() != caller;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (writes == fail_at) return false;
        blocks.emplace_back(data, n);
        return true;
    }
    bool flush() override {
        flushed = true;
        return fail_at != -1;
    }
};

// Block i: its number over and over, n bytes, written from one buffer that
// the caller fills again as soon as write returns, as the row writer does.
std::string block(int i, std::size_t n) { return std::string(n, static_cast<char>('a' + i % 26)); }

struct Outcome {
    std::vector<std::string> blocks;
    std::vector<bool> answers;  // of each write, then of flush
    int writes;
};

Outcome run(SlowSink& sink, int count) {
    Outcome o;
    {
        tabwerk::WriteBehind behind(sink);
        char buffer[1000];
        for (int i = 0; i < count; ++i) {
            const std::size_t n = 100 + static_cast<std::size_t>(i) * 37 % 900;
            const std::string b = block(i, n);
            std::memcpy(buffer, b.data(), n);
            o.answers.push_back(behind.write(buffer, n));
            std::memset(buffer, '#', sizeof buffer);  // the buffer refilled at once
        }
        o.answers.push_back(behind.flush());
    }
    o.blocks = sink.blocks;
    o.writes = sink.writes;
    return o;
}

TEST(WriteBehind, PassesEveryBlockAsItWasWhenWritten) {
    for (const int count : {0, 1, 2, 3, 40}) {
        SlowSink sink;
        const Outcome o = run(sink, count);
        ASSERT_EQ(o.blocks.size(), static_cast<std::size_t>(count)) << count;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(o.blocks[static_cast<std::size_t>(i)], block(i, o.blocks[static_cast<std::size_t>(i)].size()))
                << count << " blocks, block " << i;
        EXPECT_EQ(o.answers, std::vector<bool>(static_cast<std::size_t>(count) + 1, true)) << count;
        EXPECT_TRUE(sink.flushed);
        // A table of one block starts no thread; a longer one is written behind.
        if (count <= 1 || !tabwerk::BackgroundJob::pays()) {
            EXPECT_FALSE(sink.on_other_thread) << count;
        } else {
            EXPECT_TRUE(sink.on_other_thread) << count;
        }
    }
}

// The first failure is answered by the write that finds it or by flush, and
// no block goes to the sink after it.
TEST(WriteBehind, KeepsTheFirstFailureAndWritesNothingAfterIt) {
    for (const int fail_at : {1, 2, 3, 5, -1}) {
        SlowSink sink;
        sink.fail_at = fail_at;
        const Outcome o = run(sink, 5);
        const int good = fail_at == -1 ? 5 : fail_at - 1;
        EXPECT_EQ(o.blocks.size(), static_cast<std::size_t>(good)) << fail_at;
        EXPECT_EQ(o.writes, fail_at == -1 ? 5 : fail_at) << fail_at;
        EXPECT_FALSE(o.answers.back()) << "flush, failing at " << fail_at;
        // Answers are true up to the failing write (at once when written
        // there, a write later when behind), false from then on.
        bool failed = false;
        for (std::size_t i = 0; i + 1 < o.answers.size(); ++i) {
            if (failed) {
                EXPECT_FALSE(o.answers[i]) << fail_at << ", write " << i + 1;
            }
            failed |= !o.answers[i];
            if (static_cast<int>(i) + 1 < fail_at || fail_at == -1) {
                EXPECT_TRUE(o.answers[i]) << fail_at << ", write " << i + 1;
            }
        }
    }
}

}  // namespace

namespace {

struct Throws final : tabwerk::BackgroundJob::Job {
    bool thrown = false;
    void run() override {
        if (!thrown) {
            thrown = true;
            throw std::bad_alloc();
        }
    }
};

// What a job throws would end the program on its thread: it is thrown on
// the caller's, once, and the thread takes the next job.
TEST(BackgroundJob, ThrowsWhatItsJobThrewOnTheCallersThread) {
    tabwerk::BackgroundJob thread;
    if (!thread.start()) GTEST_SKIP() << "the system gives no thread";
    Throws job, last;
    thread.post(job);
    EXPECT_THROW(thread.collect(), std::bad_alloc);
    EXPECT_TRUE(job.thrown);
    thread.post(job);
    EXPECT_NO_THROW(thread.collect());
    thread.post(last);  // its throw collected by nobody: the thread still ends
}

// A sink that runs out of memory on the thread: the next write says so.
struct ThrowingSink final : tabwerk::TableSink {
    int writes = 0;
    bool write(const char*, std::size_t) override {
        if (++writes == 2) throw std::bad_alloc();
        return true;
    }
    bool flush() override { return true; }
};

TEST(WriteBehind, ThrowsWhatTheThreadThrewOnTheNextWrite) {
    if (!tabwerk::BackgroundJob::pays()) GTEST_SKIP() << "one processor: no block is written behind";
    ThrowingSink sink;
    tabwerk::WriteBehind behind(sink);
    const char data[100] = {};
    ASSERT_TRUE(behind.write(data, sizeof data));  // at once
    ASSERT_TRUE(behind.write(data, sizeof data));  // behind, where it throws
    EXPECT_THROW(behind.write(data, sizeof data), std::bad_alloc);
    EXPECT_EQ(sink.writes, 2);
}

}  // namespace
