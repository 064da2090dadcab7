#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine64, for ctest and the
# end-to-end tests (the emulator of the windows preset).
#
# Now and then a program under wine fails at once, without a word, with
# status 1 ("wine client error:0: recvmsg: Connection reset by peer": about
# one start in a thousand on a busy machine). ctest lists a test program's
# tests before it runs them (--gtest_list_tests), and a listing that fails
# stops the whole run; a listing is therefore tried up to three times. The
# tests themselves are repeated by ctest (the windows test preset).
#
# Anything else runs as wine64 itself (exec): process id, standard streams,
# signals and exit status are the program's own.
set -u
wine=${WINE_RUN_WINE:-/usr/lib/wine/wine64}

listing=0
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && listing=1
done
[ $listing = 1 ] || exec "$wine" "$@"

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
