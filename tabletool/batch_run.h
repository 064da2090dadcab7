// The call of many raw files: the configuration read once, every table
// checked before the first is touched, then each file converted as a single
// run converts it, on up to N threads, with one line a file in the order of
// the files and a count at the end.
#pragma once

#include "batch_call.h"

namespace tabwerk {

// 0 when every file was converted, -1 otherwise.
int run_batch(const BatchCall& call);

// The usage, with the call of many files.
const char* batch_usage_text();

}  // namespace tabwerk
