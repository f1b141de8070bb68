#!/bin/bash
# Checks the emulator that runs every test exe under Wine (scripts/wine-run.sh):
#   - output arrives complete, stdout and stderr apart, and the exit status is passed on;
#   - a process the program leaves running does not hold the caller's pipes;
#   - a program that cannot start says why, and one that ends without a word says so;
#   - a prefix whose server is up is used as it is, not warmed again for every program.
# usage: wine_run_check.sh <wine-run.sh> <vx_wine_probe.exe> <exe that needs an absent DLL>
set -u
run=$1 probe=$2 needs_dll=$3
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
has() { grep -qF -- "$2" "$1" || bad "$3: no '$2' in: $(cat "$1")"; }

# Output and exit status.
"$run" "$probe" out to-stdout err to-stderr exit 7 >"$work/out" 2>"$work/err"
status=$?
[ $status = 7 ] || bad "exit status $status instead of 7"
has "$work/out" to-stdout "stdout"
has "$work/err" to-stderr "stderr"
if grep -qF to-stderr "$work/out"; then bad "stderr went to stdout"; fi
has "$work/err" "exit status 7" "the report of a failed exit"
# A program that ends at once, writing nothing, is said to have done so.
"$run" "$probe" exit 1 >"$work/out" 2>"$work/err"
status=$?
[ $status = 1 ] || bad "silent end: exit status $status instead of 1"
has "$work/err" "it wrote nothing" "the report of a silent end"
# The copies start beside the program: none may miss its output (a race once lost a few in 100).
lost=0
for _ in $(seq 20); do
  "$run" "$probe" out to-stdout err to-stderr >"$work/out" 2>"$work/err"
  grep -qF to-stdout "$work/out" && grep -qF to-stderr "$work/err" || lost=$((lost + 1))
done
[ $lost = 0 ] || bad "output lost in $lost of 20 runs"

# The probe leaves a copy of itself running for 8 s, holding whatever Wine gave it for output.
# Once the wrapper has returned, no process but our reader may hold the pipe it wrote to.
mkfifo "$work/fifo"
cat "$work/fifo" >"$work/fifo-out" &
reader=$!
"$run" "$probe" out started leave 8000 >"$work/fifo" 2>&1
holders=()
while IFS= read -r fd; do
  pid=${fd#/proc/}; pid=${pid%%/*}
  [ "$pid" = "$reader" ] || holders+=("$pid:$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)")
done < <(find /proc/[0-9]*/fd -lname "$work/fifo" 2>/dev/null)
[ ${#holders[@]} = 0 ] || bad "the pipe stays open after the program ended, held by: ${holders[*]}"
wait "$reader"  # returns at once when nothing else holds the pipe
has "$work/fifo-out" started "output through the pipe"

# A program whose DLL is missing: Wine's own words and ours.
"$run" "$needs_dll" >"$work/out" 2>"$work/err"
status=$?
[ $status = 53 ] || bad "missing DLL: exit status $status instead of 53"
has "$work/err" vx_absent.dll "missing DLL"
has "$work/err" "0xC0000135" "missing DLL"

# Warm once: with the server up, the wrapper runs the program and nothing else through Wine.
"$run" "$probe" exit 0 || bad "the probe did not run"
mkdir "$work/shim"
cat >"$work/shim/wine" <<EOF
#!/bin/bash
echo "\$*" >>"$work/wine-calls"
PATH="$PATH" exec wine "\$@"
EOF
chmod +x "$work/shim/wine"
for _ in 1 2; do PATH="$work/shim:$PATH" "$run" "$probe" exit 0; done
calls=$(grep -c . "$work/wine-calls" 2>/dev/null)
[ "$calls" = 2 ] || bad "two programs made ${calls:-0} calls of wine with the server up: $(cat "$work/wine-calls" 2>/dev/null)"

[ $fail = 0 ] && echo "wine-run.sh OK"
exit $fail
