#!/usr/bin/env bash
# Compares two captures of scripts/capture_outputs.sh byte for byte.
#
#   scripts/compare_outputs.sh OLD_DIR NEW_DIR
#
# Prints one line per case that differs (which of its files differ, or that
# the case is only in one capture), then a summary; exits 0 when every file
# of every case is identical, 1 on any difference, 2 on a usage error.
# `diff -r OLD_DIR/CASE NEW_DIR/CASE` then shows the differences themselves.
set -euo pipefail

if [[ $# -ne 2 || ! -d $1 || ! -d $2 ]]; then
  echo "usage: $0 OLD_DIR NEW_DIR (two capture directories)" >&2
  exit 2
fi
old=$1
new=$2

# The case directories of a capture, one name a line.
cases() { find "$1" -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf '%f\n' | LC_ALL=C sort; }

# The files of a case, relative to it, one a line.
files() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort); }

total=0
differing=0
while IFS= read -r name; do
  total=$((total + 1))
  if [[ ! -d $old/$name ]]; then
    echo "$name: only in $new"
    differing=$((differing + 1))
    continue
  fi
  if [[ ! -d $new/$name ]]; then
    echo "$name: only in $old"
    differing=$((differing + 1))
    continue
  fi
  changed=()
  while IFS= read -r file; do
    if [[ ! -f $old/$name/$file ]]; then
      changed+=("+$file")
    elif [[ ! -f $new/$name/$file ]]; then
      changed+=("-$file")
    elif ! cmp -s "$old/$name/$file" "$new/$name/$file"; then
      changed+=("$file")
    fi
  done < <(LC_ALL=C sort -u <(files "$old/$name") <(files "$new/$name"))
  if [[ ${#changed[@]} -gt 0 ]]; then
    echo "$name: differs in ${changed[*]}"
    differing=$((differing + 1))
  fi
done < <(LC_ALL=C sort -u <(cases "$old") <(cases "$new"))

# The note SKIPPED (the Java host not run) belongs to the comparison too.
if [[ -f $old/SKIPPED || -f $new/SKIPPED ]] && ! cmp -s "$old/SKIPPED" "$new/SKIPPED" 2>/dev/null; then
  echo "SKIPPED: differs (the cases run are not the same)"
  differing=$((differing + 1))
fi

if [[ $differing -eq 0 ]]; then
  echo "identical: $total cases"
  exit 0
fi
echo "DIFFERENT: $differing of $total cases (+file: only in new, -file: only in old)"
exit 1
