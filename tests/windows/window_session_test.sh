#!/usr/bin/env bash
# Drives the editor window as a person would, on a virtual X display of its
# own, with X key events: the file named on the command line is opened and
# named in the caption; typing turns the line to capitals on key release;
# Ctrl+S writes the file with its CR LF breaks kept byte for byte; F9
# answered "Tak" starts the stand-in DSM51ASS.EXE in the file's folder with
# the bare file name; the close question on unsaved changes has Polish
# buttons ("Tak" is reached by its access key T only in Polish). Then, with
# the stand-in that behaves like the real assembler (a 32-bit window
# program that writes X.lst and stays open), on "mój program.asm" with two
# planted errors: the name reaches it as one argument (its listing comes
# back under that name), the verdict panel opens, and a second F9 while its
# window is open starts no second run. Under wine, started once more in a
# prefix without Courier New, the text is still drawn in a fixed-pitch face
# (tests/windows/fixed_pitch_check.py).
# Screenshots go into WORKDIR.
#
# Usage: window_session_test.sh WORKDIR STANDIN_EXE GUI_STANDIN_EXE PROGRAM [ARG...]
#   PROGRAM ARG... starts the editor, e.g. "wine path/velmora.exe"; when it
#   starts with wine, the file is passed as a Windows path.
set -euo pipefail
work=$1
standin=$2
gui_standin=$3
shift 3
program=("$@")

rm -rf "$work"
mkdir -p "$work/src"
work=$(cd "$work" && pwd)
src="$work/src"
file="$src/program.asm"
printf '\tmov a,#1\r\nloop:\tsjmp loop\r\n' >"$file"
cp "$standin" "$src/DSM51ASS.EXE"
file_arg=$file
if [ "$(basename "${program[0]}")" = wine ]; then
  file_arg=$(winepath -w "$file" 2>/dev/null)
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() { echo "-- $*"; }

# A display of our own; the user's is never touched.
unset WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"

window_name() { xdotool getwindowname "$1" 2>/dev/null || true; }
# Waits up to $2 seconds for a visible window whose name matches $1 (a
# regular expression); prints its id.
wait_window() {
  local deadline=$((SECONDS + $2)) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    if [ -n "$app" ] && ! kill -0 "$app" 2>/dev/null; then return 1; fi
    sleep 0.3
  done
  return 1
}
wait_gone() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.3
  done
  return 1
}
wait_file_change() {  # file, old checksum, seconds
  local deadline=$((SECONDS + $3))
  while [ $SECONDS -lt $deadline ]; do
    [ -f "$1" ] && [ "$(md5sum <"$1")" != "$2" ] && return 0
    sleep 0.3
  done
  return 1
}
# A click makes the window the active one for wine too (there is no window
# manager to do it); X's input focus alone is not enough after another
# program's window has come and gone. $2 $3: where, inside the window.
focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool mousemove --window "$1" "${2:-5}" "${3:-5}" click 1
  sleep 0.8
}
keys() { xdotool key --delay 120 "$@"; sleep 0.8; }
expect_bytes() {  # file, printf format of the expected bytes, what
  printf "$2" >"$work/expected"
  if ! cmp -s "$1" "$work/expected"; then
    fail "$3: the file holds"
    od -c "$1" | head -n 8
    echo "   expected"
    od -c "$work/expected" | head -n 8
  fi
}

step "starting: ${program[*]} $file_arg"
(cd "$src" && exec "${program[@]}" "$file_arg") >"$work/program.log" 2>&1 &
app=$!

if ! main=$(wait_window 'program\.asm' 90); then
  fail "no window named after program.asm appeared"
  echo "---- program output"; tail -n 40 "$work/program.log"
  exit 1
fi
caption=$(window_name "$main")
echo "caption: $caption"
case "$caption" in
  *program.asm*) ;;
  *) fail "caption '$caption' does not name the file" ;;
esac
sleep 2   # let the window finish its first paint
focus "$main" 400 300

step "typing at the start of the first line; each key release capitalises the line"
keys ctrl+Home
xdotool type --delay 120 'x: nop '
sleep 1
caption=$(window_name "$main")
case "$caption" in
  *" *") ;;
  *) fail "caption '$caption' does not show the unsaved change" ;;
esac
import -window root "$work/typed.png"

step "Ctrl+S"
before=$(md5sum <"$file")
keys ctrl+s
if wait_file_change "$file" "$before" 20; then
  expect_bytes "$file" 'X: NOP \tMOV A,#1\r\nloop:\tsjmp loop\r\n' "after Ctrl+S"
else
  fail "Ctrl+S did not write the file"
fi
caption=$(window_name "$main")
case "$caption" in
  *" *") fail "caption '$caption' still shows a change after saving" ;;
esac

step "F9, answered Tak"
before=$(md5sum <"$file")
keys F9
if question=$(wait_window '^Uwaga$' 20); then
  import -window root "$work/assemble-question.png"
  focus "$question"
  keys t   # the access key of "&Tak"; English "&Yes" has none on T
  wait_gone '^Uwaga$' 10 || fail "the assemble question did not take T (no Polish \"Tak\" button?)"
  for _ in $(seq 60); do
    [ -f "$src/standin.txt" ] && break
    sleep 0.5
  done
  if [ -f "$src/standin.txt" ]; then
    echo "stand-in wrote:"; sed 's/^/   /' "$src/standin.txt"
    folder=$(sed -n 1p "$src/standin.txt")
    tail=$(sed -n 2p "$src/standin.txt")
    [ "$tail" = "program.asm" ] || fail "DSM51ASS.EXE was given '$tail', not the bare name program.asm"
    expected_folder=$src
    if [ "$file_arg" != "$file" ]; then expected_folder=$(winepath -w "$src" 2>/dev/null); fi
    [ "${folder,,}" = "${expected_folder,,}" ] || fail "DSM51ASS.EXE ran in '$folder', not '$expected_folder'"
  else
    fail "F9 did not start DSM51ASS.EXE (no standin.txt)"
  fi
  # It printed nothing and wrote no listing: the output box says so, and
  # does not hold up the window.
  if box=$(wait_window '^DSM51ASS\.EXE$' 30); then
    import -window root "$work/output-box.png"
    focus "$box" 200 20
    keys Escape
    wait_gone '^DSM51ASS\.EXE$' 10 || fail "Escape did not close the output box"
  else
    fail "no output box after a run that printed nothing and wrote no listing"
  fi
  # The whole text in capitals, saved with its CR LF breaks.
  assembled=$(od -An -c "$file" | tr -s ' \n' ' ')
  expected=$(printf 'X: NOP \tMOV A,#1\r\nLOOP:\tSJMP LOOP' | od -An -c | tr -s ' \n' ' ')
  case "$assembled" in
    "$expected"*) ;;
    *) fail "after assembling the file holds:$assembled" ;;
  esac
else
  fail "F9 asked no question"
fi

focus "$main" 400 300
import -window root "$work/window.png"

step "a change, then Ctrl+F4: the close question, answered Tak"
keys ctrl+Home
xdotool type --delay 120 '; '
sleep 1
cp "$file" "$work/assembled"
keys ctrl+F4
if question=$(wait_window '^Uwaga$' 20); then
  import -window root "$work/close-question.png"
  focus "$question"
  before=$(md5sum <"$file")
  keys t
  if wait_file_change "$file" "$before" 20; then
    { printf '; '; cat "$work/assembled"; } >"$work/expected"
    cmp -s "$file" "$work/expected" || fail "after saving on close: $(od -c "$file" | head -n 5)"
  else
    fail "the close question did not take T (no Polish \"Tak\" button?)"
  fi
else
  fail "closing with unsaved changes asked no question"
fi
for _ in $(seq 40); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$app" 2>/dev/null; then
  fail "the program did not end after the close question"
else
  app=""
fi

step "F9 on 'mój program.asm' with the real kind of assembler"
src2="$work/src2"
mkdir -p "$src2"
file2="$src2/mój program.asm"
printf '\tnop\r\n\tmovx b,@r7\t;!10\r\n\tnop\r\n\tmov a,#1,2\t;!8\r\n\tend\r\n' >"$file2"
cp "$gui_standin" "$src2/DSM51ASS.EXE"
file2_arg=$file2
if [ "$(basename "${program[0]}")" = wine ]; then
  file2_arg=$(winepath -w "$file2" 2>/dev/null)
fi
listing2="$src2/mój program.lst"
# Its window stays this long, so that the second F9 meets it still open.
(cd "$src2" && DSM51_STANDIN_EXIT_MS=20000 exec "${program[@]}" "$file2_arg") >"$work/program2.log" 2>&1 &
app=$!
if main=$(wait_window 'program\.asm' 90); then
  sleep 2
  focus "$main" 400 150
  keys F9
  if question=$(wait_window '^Uwaga$' 20); then
    focus "$question"
    keys t
    for _ in $(seq 60); do
      [ -s "$listing2" ] && break
      sleep 0.5
    done
    if [ -s "$listing2" ]; then
      sleep 2   # the listing read, the panel shown
      focus "$main" 400 150
      import -window root "$work/verdict.png"
      stamp=$(stat -c %Y.%s "$listing2")
      saved=$(md5sum <"$file2")
      keys F9
      if warning=$(wait_window '^Uwaga$' 20); then
        import -window root "$work/still-running.png"
        focus "$warning"
        keys Return   # OK on the warning; Tak on a question would start a second run
        sleep 4
        [ "$(stat -c %Y.%s "$listing2")" = "$stamp" ] || fail "a second F9 while the assembler ran wrote its listing again"
        [ "$(md5sum <"$file2")" = "$saved" ] || fail "a second F9 while the assembler ran saved the file"
      else
        fail "a second F9 while the assembler ran said nothing"
      fi
    else
      ls -la "$src2"
      fail "no 'mój program.lst': the name did not reach the assembler as one argument"
    fi
  else
    fail "F9 asked no question (second session)"
  fi
  kill "$app" 2>/dev/null || true
  app=""
else
  fail "no window named after mój program.asm appeared"
  tail -n 40 "$work/program2.log"
fi

if [ "$(basename "${program[0]}")" = wine ]; then
  step "without Courier New: the text is drawn in a fixed-pitch face all the same"
  replacements='HKCU\Software\Wine\Fonts\Replacements'
  courier=$(wine reg query "$replacements" /v 'Courier New' </dev/null 2>/dev/null | tr -d '\r' |
            sed -n 's/^ *Courier New *REG_SZ *//p' || true)
  wine reg delete "$replacements" /v 'Courier New' /f </dev/null >/dev/null 2>&1 || true
  pitch="$src/pitch.asm"
  printf 'MMMMMMMMMMMMMMMMMMMM\r\nllllllllllllllllllll\r\n' >"$pitch"
  (cd "$src" && exec "${program[@]}" "$(winepath -w "$pitch" 2>/dev/null)") >"$work/pitch.log" 2>&1 &
  app=$!
  if id=$(wait_window 'pitch\.asm' 90); then
    sleep 2
    import -window "$id" "$work/no-courier-new.png"
    /usr/bin/python3 "$(dirname "$0")/fixed_pitch_check.py" "$work/no-courier-new.png" ||
      fail "without Courier New the text is not drawn fixed-pitch (see no-courier-new.png)"
    focus "$id" 400 300
    keys ctrl+F4
  else
    fail "no window named after pitch.asm appeared"
  fi
  for _ in $(seq 40); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.5
  done
  kill "$app" 2>/dev/null || true
  app=""
  if [ -n "$courier" ]; then
    wine reg add "$replacements" /v 'Courier New' /d "$courier" /f </dev/null >/dev/null 2>&1
  fi
fi

echo "screenshots: $work/window.png $work/assemble-question.png $work/close-question.png $work/verdict.png $work/still-running.png"
if [ "$failures" -ne 0 ]; then
  echo "---- program output"; tail -n 40 "$work/program.log"
  exit 1
fi
echo "ok: window session"
