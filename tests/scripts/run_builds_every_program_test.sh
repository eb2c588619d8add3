#!/usr/bin/env bash
# scripts/run on a small project of the same shape (the editor in app/,
# two command-line programs in tools/): after it, every program is built,
# not only the editor it starts.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/scripts" "$work/app" "$work/tools"
cp "$repo/scripts/run" "$work/scripts/run"
# The dependencies are this machine's already.
printf '#!/bin/sh\nexit 0\n' > "$work/scripts/setup-deps"
chmod +x "$work/scripts/run" "$work/scripts/setup-deps"
cat > "$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Shape LANGUAGES C)
add_subdirectory(app)
add_subdirectory(tools)
CMAKE
echo 'add_executable(velmora main.c)' > "$work/app/CMakeLists.txt"
printf '#include <stdio.h>\nint main(int c, char** v) { printf("editor %%s\\n", c > 1 ? v[1] : ""); return 0; }\n' \
  > "$work/app/main.c"
printf 'add_executable(velmora-asm tool.c)\nadd_executable(velmora-highlight tool.c)\n' > "$work/tools/CMakeLists.txt"
echo 'int main(void) { return 0; }' > "$work/tools/tool.c"

out=$("$work/scripts/run" plik.asm 2>&1) || { echo "$out"; echo "FAIL: scripts/run failed"; exit 1; }
case "$out" in
  *"editor plik.asm"*) ;;
  *) echo "$out"; echo "FAIL: the editor was not started with the file"; exit 1 ;;
esac
status=0
for program in app/velmora tools/velmora-asm tools/velmora-highlight; do
  if [ ! -x "$work/build/release/$program" ]; then
    echo "FAIL: scripts/run did not build $program"
    status=1
  fi
done
exit $status
