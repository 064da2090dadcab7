// The table's blocks written on a thread of their own: the row writer fills
// its buffer again while the system copies the block before into the file
// (on a RAM file system that copy and its new pages take a sixth of a run).
// A block is copied once, into the one block this holds: filling the
// buffer the system has just read from would cost more, since its lines
// must first come back from the other processor's cache, row by row. The
// first failure is kept and answered by the next write or flush.
#pragma once

#include <cstddef>
#include <memory>

#include "background_job.h"
#include "row_writer.h"

namespace tabwerk {

class WriteBehind final : public TableSink {
public:
    // The blocks go to out. The first is written at once (a table of one
    // block starts no thread), the later ones on the thread where a second
    // one pays and the system gives it and the memory for the block.
    explicit WriteBehind(TableSink& out) : out_(out), job_(*this) {}
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // True at once when written behind; false once a write failed. What the
    // thread threw is thrown here or by flush.
    bool write(const char* data, std::size_t n) override;
    // Waits for the block in hand; false if any write failed.
    bool flush() override;
    // Until the block in hand is written.
    void wait() { thread_.wait(); }

private:
    struct Job final : BackgroundJob::Job {
        explicit Job(WriteBehind& owner) : owner(owner) {}
        void run() override;
        WriteBehind& owner;
    };

    TableSink& out_;
    Job job_;
    // The first block is written at once; the second asks for the thread.
    enum class Way { first, second, behind, at_once };
    Way way_ = Way::first;
    bool ok_ = true;  // the blocks so far written; the thread's while a block is in hand
    std::unique_ptr<char[]> block_;  // the block in hand, from the second write on
    std::size_t room_ = 0;
    std::size_t n_ = 0;
    BackgroundJob thread_;  // last: waits for a block still in hand before the block goes
};

}  // namespace tabwerk
