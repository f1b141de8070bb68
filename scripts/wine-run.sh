#!/bin/bash
# ctest's emulator: runs one Windows program under Wine in the prepared prefix, passes its exit
# status on, and says why when it ends in a way that explains itself poorly.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh"
vx_ensure_display
vx_ready_prefix || exit 1

# Wine hands its Unix stderr down to every process it starts, a console child gets stdout as well,
# and some of them outlive the program: the desktop process stays until a second after the last
# window of any program has gone. Given ctest's pipes, such a process would keep the test running
# long after its end. So Wine writes into files, copied out as they grow; the copies end with the
# program.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vx-wine-run.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
: >"$tmp/out"; : >"$tmp/err"   # there before the copies open them
server_log=$WINEPREFIX.server.log
logged=$(stat -c %s "$server_log" 2>/dev/null || echo 0)
wine "$@" 0<&0 >>"$tmp/out" 2>>"$tmp/err" &
pid=$!
tail -q -c +1 -s 0.01 -f --pid="$pid" "$tmp/out" &
out_copy=$!
tail -q -c +1 -s 0.01 -f --pid="$pid" "$tmp/err" >&2 &
err_copy=$!
wait "$pid"
status=$?
wait "$out_copy" "$err_copy"

# Wine passes on the low byte of a Windows exit code: name the usual ways a program fails to
# start or dies, which otherwise end a test with no word of their own.
if [ "$status" -ne 0 ]; then
  case $status in
    53) why='0xC0000135: the program or a DLL it imports was not found' ;;
    57) why='0xC0000139: a DLL lacks a function the program imports' ;;
    66) why='0xC0000142: a DLL failed to initialise' ;;
    123) why='0xC000007B: not a valid x86_64 image' ;;
    5) why='0xC0000005 (access violation) if it crashed' ;;
    253) why='0xC00000FD (stack overflow) if it crashed' ;;
    9) why='0xC0000409 (fast fail or buffer overrun) if it crashed' ;;
    *) why='' ;;
  esac
  echo "wine-run: $1 ended with exit status $status${why:+ ($why)}" >&2
  if [ ! -s "$tmp/out" ] && [ ! -s "$tmp/err" ]; then
    echo "wine-run: it wrote nothing, so it ended before its own first output" >&2
    if [ "$(stat -c %s "$server_log" 2>/dev/null || echo 0)" -gt "$logged" ]; then
      echo "wine-run: the Wine server said meanwhile:" >&2
      tail -c +$((logged + 1)) "$server_log" >&2
    fi
  fi
fi
exit "$status"
