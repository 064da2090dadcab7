#include "line_reader.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "line_end.h"

namespace tabwerk {
namespace {

// Where the first NUL of block[from, end) stands, or end.
std::size_t nul_at(const char* block, std::size_t from, std::size_t end) {
    const void* nul = std::memchr(block + from, 0, end - from);
    return nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - block) : end;
}

}  // namespace

// The block's bytes after its end are kept readable for both searches.
static_assert(kLineEndReadAhead <= LineReader::kReadAhead + 1);

void commas_to_points(char* p, char* end) {
    for (; p != end; ++p) *p = *p == ',' ? '.' : *p;
}

LineReader::LineReader(std::FILE* file, std::size_t block_size, ReadAhead ahead, Commas commas)
    : file_(file),
      block_(std::make_unique_for_overwrite<char[]>(block_size + 1 + kReadAhead)),
      block_size_(block_size),
      ahead_mode_(ahead),
      commas_(commas) {
    next_block_.reader = this;
}

bool LineReader::prime() {
    if (pos_ == end_ && !at_end_) refill();
    return !failed_;
}

LineReader::Filled LineReader::fill(char* block) const {
    Filled f;
    f.end = std::fread(block, 1, block_size_, file_);
    // A read that a signal interrupted goes on where it stopped.
    while (f.end < block_size_ && std::ferror(file_) != 0 && errno == EINTR) {
        std::clearerr(file_);
        f.end += std::fread(block + f.end, 1, block_size_ - f.end, file_);
    }
    if (f.end < block_size_) {
        f.at_end = true;
        f.failed = std::ferror(file_) != 0;
    }
    if (const void* z = std::memchr(block, 26, f.end)) {
        f.end = static_cast<std::size_t>(static_cast<const char*>(z) - block);
        f.at_end = true;
    }
    if (commas_ == Commas::to_points) tabwerk::commas_to_points(block, block + f.end);
    // What a line at the block's end may read after it.
    std::memset(block + f.end, 0, 1 + kReadAhead);
    f.nul = nul_at(block, 0, f.end);
    return f;
}

bool LineReader::refill() {
    before_ += end_;
    if (watch_ != nullptr) watch_->at_block(before_);
    pos_ = 0;
    end_ = 0;
    if (at_end_) return false;
    Filled f;
    if (reader_.busy()) {
        reader_.collect();
        std::swap(block_, ahead_);
        f = ahead_filled_;
    } else {
        f = fill(block_.get());
    }
    end_ = f.end;
    at_end_ = f.at_end;
    if (f.failed) failed_ = true;
    nul_ = f.nul;
    if (!at_end_) read_next();
    return end_ > 0;
}

void LineReader::read_next() {
    if (ahead_mode_ == ReadAhead::never) return;
    if (!reader_.started()) {
        if (ahead_mode_ == ReadAhead::automatic && !BackgroundJob::pays()) {
            ahead_mode_ = ReadAhead::never;
            return;
        }
        try {
            ahead_ = std::make_unique_for_overwrite<char[]>(block_size_ + 1 + kReadAhead);
        } catch (const std::bad_alloc&) {
            ahead_mode_ = ReadAhead::never;
            return;
        }
        if (!reader_.start()) {
            ahead_mode_ = ReadAhead::never;
            ahead_.reset();  // the block is read in turn from here on
            return;
        }
    }
    reader_.post(next_block_);
}

std::size_t LineReader::first_nul(std::size_t from) const { return nul_at(block_.get(), from, end_); }

bool LineReader::next_from_refill(Line& line) {
    if (failed_) return false;
    if (pos_ == end_ && !refill()) return false;

    char* const base = block_.get();
    if (const char* lf = find_line_end(base + pos_, base + end_)) {
        in_block(line, lf);
    } else {
        // A line that crosses blocks is gathered in spill_. Once a NUL has
        // ended its text only the line end is looked for: the rest of the
        // line is ignored and need not be kept. A line that does not fit the
        // memory cannot be read: that is a read error of the file.
        spill_.clear();
        bool found = false;
        bool cut = false;
        try {
            do {
                // Each refill may hand over another block.
                char* const b = block_.get();
                const char* from = b + pos_;
                const char* stop = static_cast<const char*>(std::memchr(from, '\n', end_ - pos_));
                const char* upto = stop != nullptr ? stop : b + end_;
                if (!cut) {
                    const char* nul =
                        static_cast<const char*>(std::memchr(from, 0, static_cast<std::size_t>(upto - from)));
                    cut = nul != nullptr;
                    spill_.insert(spill_.end(), from, cut ? nul : upto);
                }
                if (stop != nullptr) {
                    pos_ = static_cast<std::size_t>(stop - b) + 1;
                    found = true;
                    break;
                }
                pos_ = end_;
            } while (refill());
            if (found && !cut && !spill_.empty() && spill_.back() == '\r') spill_.pop_back();
            spill_.push_back('\n');  // the writable byte after the text
            spill_.insert(spill_.end(), kReadAhead, '\0');
        } catch (const std::bad_alloc&) {
            std::vector<char>().swap(spill_);
            failed_ = true;
        }
        if (failed_) return false;
        line.len = spill_.size() - 1 - kReadAhead;
        line.text = spill_.data();
        line.terminated = found;
        line.has_line_end = found && !cut;
    }
    return true;
}

}  // namespace tabwerk
