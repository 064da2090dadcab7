// Fuzz target: the configuration reading over arbitrary bytes.
//
// The first byte picks the line reader's block size (small blocks make lines
// cross block ends); the rest is the file. The same file is read a second
// time with a large block: both readings must agree, and the tables and
// settings must be consistent.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config_reader.h"
#include "conversion_state.h"
#include "fuzz_check.h"
#include "line_reader.h"
#include "mem_file.h"

namespace {

struct Reading {
    tabwerk::ConfigCounts counts;
    int separator;
    int minzeit;
    int decimal;
    std::vector<tabwerk::Spalte> slots;
};

Reading read_with(const std::string& bytes, std::size_t block, tabwerk::ConversionState& state) {
    const testutil::MemFile file(bytes);
    std::FILE* const f = file.get();
    FUZZ_REQUIRE(f != nullptr);
    state.Dezimalzeichen = 44;  // read_config must start from none
    Reading r{};
    {
        tabwerk::LineReader in(f, block);
        r.counts = tabwerk::read_config(in, state);
    }
    r.separator = state.separator;
    r.minzeit = state.Minzeit;
    r.decimal = state.Dezimalzeichen;
    r.slots = state.feld;
    return r;
}

bool same_slot(const tabwerk::Spalte& a, const tabwerk::Spalte& b) {
    return std::strcmp(a.name, b.name) == 0 && std::memcmp(&a.offset, &b.offset, sizeof a.offset) == 0 &&
           std::memcmp(&a.faktor, &b.faktor, sizeof a.faktor) == 0 && a.ausgabe == b.ausgabe;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::FILE* const sink = std::fopen(fuzzutil::kNullDevice, "w");
    static constexpr std::size_t kBlocks[8] = {1, 2, 3, 5, 8, 64, 4096, std::size_t{1} << 16};
    if (size == 0) return 0;
    const std::size_t block = kBlocks[data[0] % 8];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    tabwerk::ConversionState state;
    const Reading small = read_with(bytes, block, state);
    FUZZ_REQUIRE(small.counts.read_ok);
    FUZZ_REQUIRE(small.counts.counted >= 0);
    FUZZ_REQUIRE(small.counts.stored == static_cast<int>(small.slots.size()));
    FUZZ_REQUIRE(state.spalten == small.counts.stored);
    FUZZ_REQUIRE(state.werte.size() == state.feld.size());
    FUZZ_REQUIRE(state.leer.size() == state.feld.size());
    FUZZ_REQUIRE(small.separator >= 1 && small.separator <= 255);
    FUZZ_REQUIRE(small.minzeit >= 0);
    for (const tabwerk::Spalte& s : small.slots)
        FUZZ_REQUIRE(std::memchr(s.name, '\0', sizeof s.name) != nullptr);
    tabwerk::print_listing(state, sink);

    tabwerk::ConversionState fresh;
    const Reading large = read_with(bytes, std::size_t{1} << 16, fresh);
    FUZZ_REQUIRE(large.counts.counted == small.counts.counted);
    FUZZ_REQUIRE(large.counts.stored == small.counts.stored);
    FUZZ_REQUIRE(large.separator == small.separator);
    FUZZ_REQUIRE(large.minzeit == small.minzeit);
    FUZZ_REQUIRE(large.decimal == small.decimal);
    for (std::size_t i = 0; i < small.slots.size(); ++i) FUZZ_REQUIRE(same_slot(small.slots[i], large.slots[i]));
    return 0;
}
