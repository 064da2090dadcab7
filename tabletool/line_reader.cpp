#include "line_reader.h"

#include <cstring>
#include <new>

#include "line_end.h"

namespace tabwerk {

// The block's bytes after its end are kept readable for both searches.
static_assert(kLineEndReadAhead <= LineReader::kReadAhead + 1);

LineReader::LineReader(std::FILE* file, std::size_t block_size)
    : file_(file), block_(std::make_unique_for_overwrite<char[]>(block_size + 1 + kReadAhead)), block_size_(block_size) {}

bool LineReader::prime() {
    if (pos_ == end_ && !at_end_) refill();
    return !failed_;
}

bool LineReader::refill() {
    pos_ = 0;
    end_ = 0;
    if (at_end_) return false;
    end_ = std::fread(block_.get(), 1, block_size_, file_);
    if (end_ < block_size_) {
        at_end_ = true;
        if (std::ferror(file_)) failed_ = true;
    }
    if (const void* z = std::memchr(block_.get(), 26, end_)) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(z) - block_.get());
        at_end_ = true;
    }
    // What a line at the block's end may read after it.
    std::memset(block_.get() + end_, 0, 1 + kReadAhead);
    nul_ = first_nul(0);
    return end_ > 0;
}

std::size_t LineReader::first_nul(std::size_t from) const {
    const void* nul = std::memchr(block_.get() + from, 0, end_ - from);
    return nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - block_.get()) : end_;
}

bool LineReader::next(Line& line) {
    if (failed_) return false;
    if (pos_ == end_ && !refill()) return false;

    char* const base = block_.get();
    const char* lf = find_line_end(base + pos_, base + end_);
    if (lf != nullptr) {
        // The common case: the whole line lies in the block.
        line.text = base + pos_;
        line.len = static_cast<std::size_t>(lf - line.text);
        pos_ = static_cast<std::size_t>(lf - base) + 1;
        line.terminated = true;
        if (line.len > 0 && line.text[line.len - 1] == '\r') --line.len;
        line.has_line_end = true;
        const std::size_t start = static_cast<std::size_t>(line.text - base);
        if (nul_ < start) nul_ = first_nul(start);  // passed: a cut line or a spilled one
        if (nul_ < static_cast<std::size_t>(lf - base)) {
            line.len = nul_ - start;
            line.has_line_end = false;
        }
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
                const char* from = base + pos_;
                const char* stop = static_cast<const char*>(std::memchr(from, '\n', end_ - pos_));
                const char* upto = stop != nullptr ? stop : base + end_;
                if (!cut) {
                    const char* nul =
                        static_cast<const char*>(std::memchr(from, 0, static_cast<std::size_t>(upto - from)));
                    cut = nul != nullptr;
                    spill_.insert(spill_.end(), from, cut ? nul : upto);
                }
                if (stop != nullptr) {
                    pos_ = static_cast<std::size_t>(stop - base) + 1;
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
