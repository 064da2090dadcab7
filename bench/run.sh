#!/usr/bin/env bash
# Speed of tabwerk on generated logger files: builds the package build
# (profile-guided, against the plain release build where they differ),
# generates the files once (build/bench/), prints MB/s and peak memory, and
# the ratio against the awk script where mawk is installed, and the CPU time
# of the build without the x87 unit (EXTENDED_SOFT, the boards' path) against
# the release build's.
#
#   bench/run.sh                 10 MB, 100 MB and 1 GB
#   bench/run.sh 10 100          the sizes given, in MB
set -euo pipefail
cd "$(dirname "$0")/.."
# The program measured is the package build's (profile-guided); the plain
# release build runs against it.
PACKAGE_PRESET=${PACKAGE_PRESET:-release-pgo}
cmake --preset "$PACKAGE_PRESET" >/dev/null
cmake --build --preset "$PACKAGE_PRESET" --target tabwerk >/dev/null
plain=()
if [ "$PACKAGE_PRESET" != release ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target tabwerk >/dev/null
  plain=(--plain build/release/tabletool/tabwerk)
fi
cmake -S . -B build/soft -DCMAKE_BUILD_TYPE=Release -DEXTENDED_SOFT=ON >/dev/null
cmake --build build/soft --target tabwerk >/dev/null
exec python3 bench/measure.py --soft build/soft/tabletool/tabwerk "${plain[@]}" "build/$PACKAGE_PRESET/tabletool/tabwerk" build/bench \
  "${@:-10 100 1000}"
