#!/usr/bin/env bash
# Checks the include graph against the layering the README states. Rooms of
# src/ and their ranks, lowest first:
#   base < io < stream < output, platform/db2, platform/pdh, platform/pipe
#   (acquire ranks above output but never includes it)
#   < acquire < acquire/server < acquire/{snapshot,event,config,counters}
#   < acquire/dispatch < jni < run
# A file may include its own room and any room of a lower rank; rooms of the
# same rank (output and the platform layers, the four sources) never include
# each other. tools/ may include only the library's public headers (listed
# below) and its own files; tests/ and bench/ look inside the library and may
# include any of its headers and the tools' headers. Every quoted include must name a file that
# exists; an include nothing resolves is an error, not a skip. Also fails when
# the file-level include graph of src/ has a cycle. Prints each violation;
# exits 1 when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
  case "$1" in
    base) echo 0 ;;
    io) echo 1 ;;
    stream) echo 2 ;;
    output | platform/db2 | platform/pdh | platform/pipe) echo 3 ;;
    acquire) echo 4 ;;
    acquire/server) echo 5 ;;
    acquire/snapshot | acquire/event | acquire/config | acquire/counters) echo 6 ;;
    acquire/dispatch) echo 7 ;;
    jni) echo 8 ;;
    run) echo 9 ;;
    *) echo -1 ;;
  esac
}

# What a host program sees of the library: the run and its sinks, the record
# descriptions, diagnostics and the embedded instance.
public_headers=(
  base/call_guard.h base/diag.h base/status.h
  io/file_access.h
  stream/record.h stream/record_catalog.h stream/record_desc.h
  stream/record_nesting.h stream/record_sink.h
  output/del_lines_sink.h output/expo_encoder.h output/heading.h output/jsonl_sink.h
  output/metrics_sink.h output/output_options.h output/record_links.h output/text_sink.h
  platform/db2/db2_client.h acquire/server/db2_check.h
  jni/field_mapping.h
  run/arg_check.h run/mainline.h
)
is_public() {
  local h
  for h in "${public_headers[@]}"; do [ "$h" = "$1" ] && return 0; done
  return 1
}

includes_of() {
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"
}

bad=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

# The library.
while IFS= read -r file; do
  from=$(dirname "$file")
  from_rank=$(rank "$from")
  if [ "$from_rank" -lt 0 ]; then
    echo "layers: src/$file is in no known room"
    bad=1
    continue
  fi
  while IFS= read -r inc; do
    [ -n "$inc" ] || continue
    if [ ! -f "src/$inc" ]; then
      echo "layers: src/$file includes \"$inc\", which is no file of src/"
      bad=1
      continue
    fi
    echo "$file $inc" >>"$edges"
    to=$(dirname "$inc")
    [ "$to" = "$from" ] && continue
    to_rank=$(rank "$to")
    # Acquisition hands records up and is handed what it calls back into
    # the output side (hooks in its options); it never includes output.
    if [ "${from%%/*}" = acquire ] && [ "$to" = output ]; then
      echo "layers: src/$file includes $inc (acquire may not include output)"
      bad=1
    elif [ "$to_rank" -ge "$from_rank" ]; then
      echo "layers: src/$file includes $inc ($from may not include $to)"
      bad=1
    fi
  done < <(includes_of "src/$file")
done < <(cd src && find . -name '*.h' -o -name '*.cpp' -o -name '*.def' | sed 's#^\./##' | sort)

# The stand-in DB2 client library (sim/): the simulated instance. It is built
# on the library's lower rooms (the stream model, its I/O and diagnostics, the
# DB2 API declarations) and never on acquisition, output or run control, for
# it stands where a DB2 client library stands, below every source.
while IFS= read -r file; do
  while IFS= read -r inc; do
    [ -n "$inc" ] || continue
    if [ -f "$inc" ] && [ "${inc%%/*}" = sim ]; then continue; fi
    if [ ! -f "src/$inc" ]; then
      echo "layers: $file includes \"$inc\", which nothing resolves"
      bad=1
    elif [ "$(rank "$(dirname "$inc")")" -gt 3 ] || [ "$(dirname "$inc")" = output ]; then
      echo "layers: $file includes $inc (the stand-in stands below the sources and the output)"
      bad=1
    fi
  done < <(includes_of "$file")
done < <(find sim -name '*.h' -o -name '*.cpp' | sort)

# Programs, tests and benchmarks built on the library.
for tree in tools tests bench; do
  while IFS= read -r file; do
    dir=$(dirname "$file")
    while IFS= read -r inc; do
      [ -n "$inc" ] || continue
      if [ -f "$dir/$inc" ] || [ -f "$tree/$inc" ]; then continue; fi
      # The stand-in's headers: its own tests and the simulated event monitor's writer.
      if [ "${inc%%/*}" = sim ] && [ -f "$inc" ]; then
        if [ "$tree" = tools ] && [ "$file" != tools/evmon_write.cpp ]; then
          echo "layers: $file includes $inc; only the simulated event monitor's tool may"
          bad=1
        fi
        continue
      fi
      # Tests and benchmarks also reach the tools' own libraries.
      if [ "$tree" != tools ] && [ -f "tools/$inc" ]; then continue; fi
      if [ ! -f "src/$inc" ]; then
        echo "layers: $file includes \"$inc\", which nothing resolves"
        bad=1
      elif [ "$tree" = tools ] && ! is_public "$inc"; then
        echo "layers: $file includes $inc, which is not a public header of the library"
        bad=1
      fi
    done < <(includes_of "$file")
  done < <(find "$tree" -name '*.h' -o -name '*.cpp' -o -name '*.def' | sort)
done

if ! tsort "$edges" >/dev/null 2>&1; then
  echo "layers: the include graph has a cycle:"
  tsort "$edges" 2>&1 >/dev/null | sed 's/^/  /'
  bad=1
fi
[ "$bad" -eq 0 ] && echo "layers: include graph follows the layering"
exit "$bad"
