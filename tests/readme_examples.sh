#!/usr/bin/env bash
# Runs the README's shell examples that are marked to run as written: every
# indented block after a line "<!-- example -->", line by line, in a scratch
# directory, after the main job's build. Each line must succeed; a comment
# "# N records" (or "# N,NNN records") must match the count the line prints.
#
# Paths are mapped to this checkout: "~/dbprobe" is the repository, "build/"
# the build directory under test, /tmp/... a scratch directory, and
# "bash .../scripts/run.sh ARGS" runs what run.sh runs after its build,
# BUILD/dbprobe ARGS (the build is done; a test must not rebuild it).
#
#   tests/readme_examples.sh README BUILD_DIR
set -uo pipefail
readme=$1
build=$(cd "$2" && pwd)
root=$(cd "$(dirname "$readme")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

examples=$(awk '
  /^<!-- example -->$/ { take = 1; next }
  take && /^    / { print substr($0, 5); seen = 1; next }
  take && seen && !/^    / { take = 0; seen = 0 }
' "$readme")
if [ -z "$examples" ]; then
  echo "no examples marked in $readme" >&2
  exit 1
fi

failed=0
count=0
cd "$work/home"
while IFS= read -r line; do
  [ -n "$line" ] || continue
  count=$((count + 1))
  cmd=${line%%#*}
  comment=""
  [ "$cmd" != "$line" ] && comment=${line#*#}
  cmd=$(printf '%s' "$cmd" | sed -E \
    -e "s#/tmp/#$work/tmp/#g" \
    -e "s#bash +(~/dbprobe/)?scripts/run.sh#$build/dbprobe#g" \
    -e "s#~/dbprobe/build/#$build/#g" \
    -e "s#~/dbprobe#$root#g" \
    -e "s#(^| )build/#\\1$build/#g")
  mkdir -p "$work/tmp"
  # In this shell, so that a "cd" carries over to the lines after it.
  eval "$cmd" >"$work/out" 2>&1
  status=$?
  out=$(cat "$work/out")
  if [ $status -ne 0 ]; then
    echo "FAILED ($status): $line" >&2
    printf '%s\n' "$out" | tail -5 >&2
    failed=1
    continue
  fi
  want=$(printf '%s' "$comment" | sed -nE 's/.* ([0-9][0-9,]*) records.*/\1/p' | tr -d ,)
  if [ -n "$want" ] && ! printf '%s' "$out" | grep -q -w "$want records"; then
    echo "WRONG COUNT: $line (expected $want records)" >&2
    printf '%s\n' "$out" | tail -3 >&2
    failed=1
  fi
done <<< "$examples"
echo "$count README example lines run"
exit $failed
