#!/usr/bin/env bash
# Checks the include graph of src/ against the layering the README states:
#   base < stream < output, platform < acquire < jni < run
# A file may include its own folder and any lower layer; output and platform
# never include each other. Also fails when the file-level include graph has a
# cycle. Prints each violation; exits 1 when there is any.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
  case "$1" in
    base) echo 0 ;; stream) echo 1 ;; output | platform) echo 2 ;;
    acquire) echo 3 ;; jni) echo 4 ;; run) echo 5 ;; *) echo -1 ;;
  esac
}

bad=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
  from=${file%%/*}
  from_rank=$(rank "$from")
  if [ "$from_rank" -lt 0 ]; then
    echo "layers: $file is in no known layer"
    bad=1
    continue
  fi
  while IFS= read -r inc; do
    [ -n "$inc" ] || continue
    [ -f "$inc" ] || continue  # a platform header (jni.h) or a system one
    echo "$file $inc" >>"$edges"
    to=${inc%%/*}
    [ "$to" = "$from" ] && continue
    to_rank=$(rank "$to")
    if [ "$to_rank" -ge "$from_rank" ]; then
      echo "layers: $file includes $inc ($from may not include $to)"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' -o -name '*.def' | sed 's#^\./##' | sort)

if ! tsort "$edges" >/dev/null 2>&1; then
  echo "layers: the include graph has a cycle:"
  tsort "$edges" 2>&1 >/dev/null | sed 's/^/  /'
  bad=1
fi
[ "$bad" -eq 0 ] && echo "layers: include graph follows the layering"
exit "$bad"
