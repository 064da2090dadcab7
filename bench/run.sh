#!/usr/bin/env bash
# Speed of tabwerk, all figures in one run (see bench/measure.py for how each
# is taken): MB/s and peak memory on generated logger files, the ratio
# against the awk script (mawk), the build without the x87 unit
# (EXTENDED_SOFT) against the release build, the same conversion on the
# ordinary disk with the flush's cost apart, the start's CPU time against
# /bin/true, and a loop over 365 day files against mawk's. Conversions run
# in /dev/shm; the raw files are generated once into build/bench/.
#
#   bench/run.sh                 10 MB, 100 MB and 1 GB
#   bench/run.sh 10 100          the sizes given, in MB (100 MB is made anyway)
#   COMPARE=old/tabwerk bench/run.sh   also the start of another build (what a change gave)
set -euo pipefail
cd "$(dirname "$0")/.."

# The program measured: the package build's.
PACKAGE_PRESET=${PACKAGE_PRESET:-release}

# Configures and builds tabwerk; prints the build folder.
build() {
  local dir
  dir=$("$@" | sed -n 's/^-- Build files have been written to: //p')
  cmake --build "$dir" --target tabwerk -j2 >/dev/null
  echo "$dir"
}
package=$(build cmake --preset "$PACKAGE_PRESET")
release=$(build cmake --preset release)
soft=$(build cmake -S . -B build/soft -DCMAKE_BUILD_TYPE=Release -DEXTENDED_SOFT=ON)
dynamic=$(build cmake -S . -B build/dynamic -DCMAKE_BUILD_TYPE=Release -DSTATIC_PROGRAMS=OFF)

compare=()
[ -z "${COMPARE:-}" ] || compare=(--compare "$COMPARE")

exec python3 bench/measure.py --package "$package/tabletool/tabwerk" --release "$release/tabletool/tabwerk" \
  --soft "$soft/tabletool/tabwerk" --dynamic "$dynamic/tabletool/tabwerk" "${compare[@]}" build/bench \
  "${@:-10 100 1000}"
