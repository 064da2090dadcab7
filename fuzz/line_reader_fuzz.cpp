// Fuzz target: the line reader that reads the next block on a thread of its
// own against the one that reads each block in turn, and both against one
// block that holds the whole input. The first byte chooses the block size;
// the lines (text, length, how they ended) must be the same, and with the
// commas changed by the reader the same with each ',' a '.'.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "line_reader.h"
#include "mem_file.h"

namespace {

std::vector<std::string> lines_of(const std::string& bytes, std::size_t block, tabwerk::ReadAhead ahead,
                                  tabwerk::Commas commas = tabwerk::Commas::kept) {
    const testutil::MemFile file(bytes);
    FUZZ_REQUIRE(file.get() != nullptr);
    tabwerk::LineReader in(file.get(), block, ahead, commas);
    std::vector<std::string> out;
    tabwerk::Line line{};
    while (in.next(line)) {
        // The bytes after a line's text are readable (zeros or what follows).
        for (std::size_t i = 0; i < tabwerk::LineReader::kReadAhead; ++i) (void)*(volatile char*)(line.text + line.len + i);
        out.push_back(std::string(line.text, line.len) + (line.has_line_end ? '|' : line.terminated ? '!' : '$'));
    }
    FUZZ_REQUIRE(!in.failed());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::size_t kBlocks[8] = {1, 2, 3, 5, 8, 16, 64, 4096};
    if (size == 0) return 0;
    const std::size_t block = kBlocks[data[0] % 8];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto whole = lines_of(bytes, bytes.size() + 1, tabwerk::ReadAhead::never);
    FUZZ_REQUIRE(lines_of(bytes, block, tabwerk::ReadAhead::never) == whole);
    FUZZ_REQUIRE(lines_of(bytes, block, tabwerk::ReadAhead::always) == whole);
    // Commas changed a block at a time: the same lines, each ',' a '.'.
    auto pointed = whole;
    for (std::string& l : pointed) std::replace(l.begin(), l.end(), ',', '.');
    FUZZ_REQUIRE(lines_of(bytes, block, tabwerk::ReadAhead::always, tabwerk::Commas::to_points) == pointed);
    return 0;
}
