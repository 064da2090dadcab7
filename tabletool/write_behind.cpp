#include "write_behind.h"

#include <cstring>
#include <new>

#include "platform.h"

namespace tabwerk {

bool WriteBehind::write(const char* data, std::size_t n) {
    thread_.collect();  // the block before is in the file, its buffer free again
    if (!ok_) return false;
    if (way_ == Way::second) way_ = BackgroundJob::pays() && thread_.start() ? Way::behind : Way::at_once;
    if (way_ == Way::behind && room_ < n) {
        // Without memory for the copy the blocks are written at once, in
        // turn, as where no thread is had.
        try {
            block_ = std::make_unique_for_overwrite<char[]>(n);
            room_ = n;
        } catch (const std::bad_alloc&) {
            way_ = Way::at_once;
        }
    }
    if (way_ != Way::behind) {
        if (way_ == Way::first) way_ = Way::second;
        ok_ = out_.write(data, n);
        return ok_;
    }
    std::memcpy(block_.get(), data, n);
    n_ = n;
    thread_.post(job_);
    return true;
}

bool WriteBehind::flush() {
    thread_.collect();
    if (ok_ && !out_.flush()) ok_ = false;
    return ok_;
}

void WriteBehind::Job::run() {
    const platform::FileLimitSignal limit;
    owner.ok_ = owner.out_.write(owner.block_.get(), owner.n_);
}

}  // namespace tabwerk
