#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine64, for ctest and the
# end-to-end tests (the emulator of the windows preset).
#
# wine's server quits the moment its last program has ended (Debian starts it
# with -p0), and a program started in that moment now and then fails at once,
# without a word. So the first run here starts a server that stays while
# programs keep coming and quits 60 s after the last one; later runs find it.
# The program itself replaces this script (exec): its process id, standard
# streams, signals and exit status are the program's own.
#
# ctest lists a test program's tests before it runs them (--gtest_list_tests),
# and a listing that fails stops the whole run; a listing is therefore tried
# up to three times. The tests themselves are repeated by ctest.
set -u
wine=${WINE_RUN_WINE:-/usr/lib/wine/wine64}
server=${WINE_RUN_SERVER:-$(dirname "$wine")/wineserver}

# Exit status 2: a server of this prefix is running already.
"$server" -p60 </dev/null >/dev/null 2>&1

listing=0
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && listing=1
done
if [ $listing = 1 ]; then
  for try in 1 2 3; do
    out=$("$wine" "$@")
    status=$?
    if [ $status = 0 ] && [ -n "$out" ]; then
      printf '%s\n' "$out"
      exit 0
    fi
    echo "wine-run: listing the tests failed (status $status, try $try)" >&2
    sleep 1
  done
  printf '%s\n' "$out"
  exit $status
fi
exec "$wine" "$@"
