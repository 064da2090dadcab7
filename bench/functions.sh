#!/usr/bin/env bash
# Speed of sin, cos, exp, log, log10 (crmath) against the platform's library,
# release build, and the slow-path share: bench/functions.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target function_bench >/dev/null
exec build/release/bench/function_bench
