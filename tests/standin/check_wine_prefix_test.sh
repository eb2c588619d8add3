#!/usr/bin/env bash
# scripts/check-wine-prefix with a wine of the test's own on PATH: its
# wineboot fails as asked, notes each start, and notices when two of them
# make one prefix at the same time.
set -uo pipefail
script=${1:?usage: check_wine_prefix_test.sh SCRIPT}
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
mkdir -p "$work/bin"
cat >"$work/bin/wineboot" <<'FAKE'
#!/usr/bin/env bash
echo "$WINEPREFIX" >>"$FAKE_LOG"
n=$(wc -l <"$FAKE_LOG")
if [ "$n" -le "${FAKE_FAILURES:-0}" ]; then
  echo "fake wineboot: no server for $WINEPREFIX (start $n)"
  exit 1
fi
if ! mkdir "$WINEPREFIX.busy" 2>/dev/null; then echo overlap >>"$FAKE_LOG.overlap"; fi
sleep 0.3
mkdir -p "$WINEPREFIX/drive_c/windows/syswow64" && touch "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" "$WINEPREFIX/system.reg"
rmdir "$WINEPREFIX.busy" 2>/dev/null
exit 0
FAKE
printf '#!/bin/sh\nexit 0\n' >"$work/bin/wine"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/wineserver"
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
starts() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

# A wineboot that fails once: tried again, and what it said is shown.
export FAKE_LOG=$work/once.log FAKE_FAILURES=1
if ! "$script" "$work/once" 2>"$work/once.err" >/dev/null; then fail "a wineboot that failed once made the script fail"; fi
grep -q "no server for $work/once (start 1)" "$work/once.err" || fail "wineboot's own words are not shown: $(cat "$work/once.err")"
[ -f "$work/once/system.reg" ] || fail "the prefix was not made on the second try"
[ "$(starts "$FAKE_LOG")" = 2 ] || fail "wineboot started $(starts "$FAKE_LOG") times, not 2"

# One that always fails: the script fails after the attempts, saying why.
export FAKE_LOG=$work/never.log FAKE_FAILURES=99 VELMORA_WINEBOOT_ATTEMPTS=2
if "$script" "$work/never" 2>"$work/never.err" >/dev/null; then fail "a wineboot that never works passed"; fi
grep -q "start 2" "$work/never.err" || fail "the last attempt's words are not shown: $(cat "$work/never.err")"
unset VELMORA_WINEBOOT_ATTEMPTS

# Four at once for one missing prefix: it is made once, by one of them.
export FAKE_LOG=$work/many.log FAKE_FAILURES=0
pids=()
for i in 1 2 3 4; do "$script" "$work/many" >/dev/null 2>&1 & pids+=($!); done
for p in "${pids[@]}"; do wait "$p" || fail "one of four concurrent runs failed"; done
[ "$(starts "$FAKE_LOG")" = 1 ] || fail "four concurrent runs started wineboot $(starts "$FAKE_LOG") times"
[ ! -f "$FAKE_LOG.overlap" ] || fail "two wineboots made one prefix at the same time"

# A relative prefix reaches wine as an absolute one.
export FAKE_LOG=$work/relative.log
(cd "$work" && "$script" relative >/dev/null 2>&1) || fail "a relative prefix failed"
[ "$(cat "$FAKE_LOG" 2>/dev/null)" = "$work/relative" ] || fail "wine was given $(cat "$FAKE_LOG" 2>/dev/null)"

[ "$failures" = 0 ] && echo "check-wine-prefix: all cases passed"
exit $((failures > 0))
