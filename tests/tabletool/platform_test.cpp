// The platform layer on a file over 2 GiB: on 32-bit targets only the 64-bit
// file interfaces (_FILE_OFFSET_BITS=64) open, stat and read it. And the
// threads it starts, which leave the stop signals to the main thread.
#include "platform.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "line_reader.h"
#include "temp_dir.h"

namespace {

TEST(Platform, OpensStatsAndReadsAFileOver2GiB) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX file interfaces only";
#else
    const testsupport::TempDir dir;
    const std::string path = dir.file("big.txt");
    // Sparse: 2^31 + 4096 bytes of holes, then one line.
    const std::uint64_t at = (std::uint64_t{1} << 31) + 4096;
    const std::string tail = "15.01.2026;12:00:00;1;\n";
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const ssize_t n = ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(at));
        ::close(fd);
        ASSERT_EQ(n, static_cast<ssize_t>(tail.size())) << "no file over 2 GiB here";
    }
    const std::uint64_t size = at + tail.size();

    tabwerk::platform::FileStatus by_name;
    ASSERT_TRUE(tabwerk::platform::status_of(path.c_str(), by_name));
    EXPECT_TRUE(by_name.regular);
    EXPECT_EQ(by_name.size, size);

    std::FILE* f = tabwerk::platform::open_read(path.c_str());
    ASSERT_NE(f, nullptr);
    tabwerk::platform::FileStatus by_stream;
    EXPECT_TRUE(tabwerk::platform::status_of(f, by_stream));
    EXPECT_EQ(by_stream.size, size);
    // The last line, read by the line reader past the 2 GiB mark.
    ASSERT_EQ(::fseeko(f, static_cast<off_t>(at), SEEK_SET), 0);
    tabwerk::LineReader in(f);
    tabwerk::Line line{};
    ASSERT_TRUE(in.next(line));
    EXPECT_EQ(std::string(line.text, line.len), tail.substr(0, tail.size() - 1));
    EXPECT_FALSE(in.next(line));
    EXPECT_FALSE(in.failed());
    std::fclose(f);
#endif
}

// A stop signal must find the main thread, which removes the temporary
// table: the new thread starts with them blocked, the caller's mask stays.
TEST(Platform, ThreadStartsWithoutTheStopSignals) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX signals only";
#else
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
    sigset_t seen;
    sigemptyset(&seen);
    std::thread thread;
    ASSERT_TRUE(tabwerk::platform::start_thread(
        thread, [](void* out) { pthread_sigmask(SIG_SETMASK, nullptr, static_cast<sigset_t*>(out)); }, &seen));
    thread.join();
    sigset_t after;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
    for (const int sig : {SIGHUP, SIGINT, SIGPIPE, SIGTERM, SIGXFSZ}) {
        EXPECT_EQ(sigismember(&seen, sig), 1) << sig;
        EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << sig;
    }
#endif
}

}  // namespace
