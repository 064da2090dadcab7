// Memory that runs out while a line or the column table grows is a read
// error of that file ("Lesefehler"), not an abort; the write-behind does
// without its copy of a block. This binary replaces the
// global operator new, so that an allocation above a limit throws as a full
// memory would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "child_process.h"
#include "run.h"
#include "write_behind.h"

namespace {

std::size_t allocation_limit = static_cast<std::size_t>(-1);

// Allocations above the limit fail while it is set.
class MemoryLimit {
public:
    explicit MemoryLimit(std::size_t bytes) { allocation_limit = bytes; }
    ~MemoryLimit() { allocation_limit = static_cast<std::size_t>(-1); }
};

}  // namespace

void* operator new(std::size_t n) {
    if (n <= allocation_limit)
        if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// The replaced operator new above takes its memory from malloc; GCC, which
// inlines these into the callers, still sees free on memory of operator new
// (a false -Wmismatched-new-delete, given by its 32-bit ARM compiler).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

struct Case {
    const char* what;
    std::string config;
    std::string raw;
    const char* unreadable;  // the file named in the message
};

TEST(AllocationFailure, IsAReadErrorOfTheFileThatGrew) {
    std::string many_columns = "Kanal;Offset;Faktor;Ausgabe\n";
    for (int i = 0; i < 20000; ++i) many_columns += "C;0;1;1\n";  // a column table of 4.5 MB
    const Case cases[] = {
        {"line longer than memory", "Kanal;Offset;Faktor;Ausgabe\nT1;0;1;1\n",
         "15.01.2010,12:00:00,1,\n15.01.2010,12:00:01," + std::string(8 << 20, '7') + ",\n", "roh.txt"},
        {"more columns than memory", many_columns, "15.01.2010,12:00:00,1,\n", "cfg.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::TempDir dir;
        dir.write("cfg.txt", c.config);
        dir.write("roh.txt", c.raw);
        std::string raw = dir.file("roh.txt"), cfg = dir.file("cfg.txt"), out = dir.file("out.csv");
        char name[] = "tabwerk";
        char* argv[] = {name, raw.data(), cfg.data(), out.data(), nullptr};
        testing::internal::CaptureStdout();
        int status = 0;
        bool escaped = false;
        {
            const MemoryLimit limit(2 << 20);
            try {
                status = tabwerk::run(4, argv);
            } catch (const std::bad_alloc&) {
                escaped = true;  // what ends the program with an abort
            }
        }
        const std::string said = testing::internal::GetCapturedStdout();
        ASSERT_FALSE(escaped) << "out of memory escaped from the run";
        EXPECT_EQ(status, -1);
        const std::string message = "Lesefehler in " + dir.file(c.unreadable) + "!\n";
        ASSERT_GE(said.size(), message.size()) << said;
        EXPECT_EQ(said.substr(said.size() - message.size()), message);
    }
}

// Without memory for its copy of a block the write-behind writes the blocks
// at once, in turn: the table is whole, nothing fails.
TEST(AllocationFailure, WriteBehindWritesAtOnceWithoutItsBlock) {
    struct Recording final : tabwerk::TableSink {
        std::string got;
        bool write(const char* data, std::size_t n) override {
            got.append(data, n);
            return true;
        }
        bool flush() override { return true; }
    } sink;
    sink.got.reserve(1 << 20);
    std::string sent;
    sent.reserve(1 << 20);
    {
        tabwerk::WriteBehind behind(sink);
        std::string block(200000, ' ');
        const MemoryLimit limit(100000);  // a thread's state, not a block
        for (int i = 0; i < 4; ++i) {
            block.assign(block.size(), static_cast<char>('a' + i));
            EXPECT_TRUE(behind.write(block.data(), block.size())) << "block " << i;
            sent += block;
        }
        EXPECT_TRUE(behind.flush());
    }
    EXPECT_EQ(sink.got, sent);
}

}  // namespace
