// A table sink that keeps what the row writer writes, for tests.
#pragma once

#include <cstddef>
#include <string>

#include "row_writer.h"

namespace testsupport {

struct StringSink final : tabwerk::TableSink {
    std::string bytes;
    bool write(const char* data, std::size_t n) override {
        bytes.append(data, n);
        return true;
    }
    bool flush() override { return true; }
};

}  // namespace testsupport
