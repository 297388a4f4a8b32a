#!/usr/bin/env bash
# The CPU time tools/relative-deps.sh takes to rewrite one dependency file, as every compile pays it
# in a clone whose path ninja cannot read: a 58 KB file of 650 paths under a clone in
# "Projets d'été [2026]" (an accented letter, a quote, a space, brackets), in a UTF-8 locale.
#   bench/relative-deps.sh [RUNS]    (10 by default) prints the mean CPU time of a rewrite
set -euo pipefail
runs=${1:-10}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone="/home/someone/Projets d'été [2026]/tessalines"
{
  echo 'CMakeFiles/engine.dir/Unity/unity_0_cxx.cxx.o: \'
  for ((i = 0; i < 650; ++i)); do
    printf ' %s/engine/graphics/HeaderNumber%03d.hpp \\\n' "${clone// /\\ }" "$i"
  done
  echo ' /usr/include/stdio.h'
} >"$work/original.d"
export LC_ALL=C.UTF-8
TIMEFORMAT=%U+%S
total=0
for ((run = 0; run < runs; ++run)); do
  cp "$work/original.d" "$work/rewritten.d"
  spent=$({ time "$top/tools/relative-deps.sh" --build="$clone/build-asan" --source="$clone" --source-from-build=.. --depfile "$work/rewritten.d"; } 2>&1)
  total=$(python3 -c "print($total + $spent)")
done
grep -q '^ \.\./engine/graphics/HeaderNumber000\.hpp' "$work/rewritten.d" || {
  echo "relative-deps.sh did not rewrite the paths" >&2
  exit 1
}
python3 -c "print('%d bytes, %d paths, %s: %.3f s of CPU a rewrite (mean of %d)' % ($(stat -c %s "$work/original.d"), 651, '$LC_ALL', $total / $runs, $runs))"
