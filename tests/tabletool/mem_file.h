// In-memory files for the tests of tabwerk's stages.
#pragma once

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <process.h>

#include <filesystem>
#endif

namespace testutil {

// A read-only FILE over a copy of the bytes (NUL bytes included).
class MemFile {
public:
    explicit MemFile(std::string bytes) : bytes_(std::move(bytes)) {
#ifdef _WIN32
        // No fmemopen: a temporary file that is deleted when closed ("D").
        static unsigned count = 0;
        const std::string name = (std::filesystem::temp_directory_path() /
                                  ("memfile-" + std::to_string(_getpid()) + "-" + std::to_string(++count)))
                                     .string();
        file_ = std::fopen(name.c_str(), "w+bD");
        if (file_ != nullptr) {
            std::fwrite(bytes_.data(), 1, bytes_.size(), file_);
            std::rewind(file_);
        }
#else
        file_ = fmemopen(bytes_.empty() ? nullptr : bytes_.data(), bytes_.empty() ? 1 : bytes_.size(), "r");
        if (bytes_.empty() && file_ != nullptr) std::fgetc(file_);  // position at the end: an empty file
#endif
    }
    ~MemFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::string bytes_;
    std::FILE* file_ = nullptr;
};

inline std::string slurp(std::FILE* f) {
    std::string out;
    std::rewind(f);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return out;
}

}  // namespace testutil
