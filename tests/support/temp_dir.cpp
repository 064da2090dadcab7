/*
 * Creates a randomly named folder below the system's temporary directory, keeps its path in path_
 * for the reads and writes by name, and deletes the whole tree when the object ends.
 */
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace testsupport {

TempDir::TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    std::random_device seed;
    std::mt19937_64 rng((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    // create_directory returns false for a name that already exists, so a folder left by someone
    // else is not taken over; another random name is tried, up to 100 times.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const fs::path p = base / ("sturdy-" + std::to_string(rng() % 1000000000000u));
        if (fs::create_directory(p, ec)) path_ = p.generic_string();
    }
    if (path_.empty()) {
        ADD_FAILURE() << "cannot create a folder in " << base << ": " << ec.message();
        std::abort();
    }
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(file(name), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) ADD_FAILURE() << "cannot write " << file(name);
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream f(file(name), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace testsupport
