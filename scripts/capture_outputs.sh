#!/usr/bin/env bash
# Runs a fixed matrix of requests through the hosts of one build and stores
# what each run leaves behind, so two builds can be compared byte for byte
# (scripts/compare_outputs.sh OLD_DIR NEW_DIR).
#
#   scripts/capture_outputs.sh BUILD_DIR OUT_DIR
#
# Uses only BUILD_DIR's programs: dbprobe, dbprobe_evmon, libdbprobe.so,
# tests/dbprobem_host and the Java hosts in tests/jvm-classes (skipped, with a
# note in OUT_DIR/SKIPPED, without a JDK or without those classes).
#
# Every case runs in a scratch directory of its own (OUT_DIR/.work/CASE, removed
# at the end; every file is named relative to it, so no output holds OUT_DIR
# or BUILD_DIR) and stores, in OUT_DIR/CASE:
#   N.cmd      the command of step N (program name relative to BUILD_DIR)
#   N.stdout   N.stderr   N.status   its standard output, error and exit status
#   N.dxcsv.del           dxcsv.del as the step left it (when there is one)
#   files/     every other file the case's directory holds at its end (the
#              snapshot save file, seterror.txt, event files the writer made)
#
# Determinism comes from the environment, not from editing the results:
# scripts/capture_preload.c is preloaded into every run to fix the time of day
# at 1700000000 (2023-11-14 22:13:20 UTC) and the free space of the counter
# fixture root's file systems; TZ=UTC and LC_ALL=C; COMPUTERNAME fixes the
# machine name of the performance counters, whose /proc and /sys are the
# fixture roots of tests/data/perf (DBPROBE_PDH_ROOT).
# Two captures of the same build are identical without any normalisation.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 BUILD_DIR OUT_DIR" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
# OUT_DIR is emptied first: refuse any directory that is neither empty nor a capture.
if [[ -n $(ls -A "$out") && ! -f $out/.capture ]]; then
  echo "capture: $out is not empty and holds no earlier capture; give a new directory" >&2
  exit 2
fi
for prog in dbprobe dbprobe_evmon libdbprobe.so tests/dbprobem_host; do
  [[ -e $build/$prog ]] || { echo "capture: $build/$prog is missing (build it first)" >&2; exit 2; }
done

# A fresh capture: the old cases go, so a case dropped from the matrix is not compared stale.
find "$out" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
work=$out/.work
mkdir -p "$work"
echo "capture of $build by scripts/capture_outputs.sh" >"$out/.capture"
cc -shared -fPIC -O2 -Wall -Wextra -Werror -o "$work/capture_preload.so" "$repo/scripts/capture_preload.c" -ldl

# The fixture roots, copied beside the cases and named relative to them.
cp -a "$repo/tests/data/perf" "$work/perf"
perf=../perf
export TZ=UTC LC_ALL=C COMPUTERNAME=DBPROBEHOST DBPROBE_FIXED_CLOCK=1700000000
unset DBPROBE_DB2_SCENARIO DBPROBE_DB2_ACTIVITY DBPROBE_PDH_ROOT DBPROBE_JNI_ROWS \
  DBPROBE_LINE_FLUSH DBPROBE_OUTPUT_LOCK_WAIT_MS

case_name=""   # the case being recorded
step=0         # its last step

# begin NAME: a new case with an empty scratch directory.
begin() {
  case_name=$1
  step=0
  mkdir -p "$work/$case_name" "$out/$case_name"
}

# run [--stdin FILE] [VAR=VALUE...] PROG ARGS...: one step of the current case,
# in its directory, PROG relative to BUILD_DIR (or `java` for the JVM host);
# standard input is empty, or FILE of the case's directory through a pipe.
run() {
  local input=""
  if [[ $1 == --stdin ]]; then input=$2; shift 2; fi
  local -a env=()
  while [[ $1 == *=* ]]; do env+=("$1"); shift; done
  local prog=$1; shift
  local exe=$build/$prog
  [[ $prog == java ]] && exe=$java_bin
  step=$((step + 1))
  local dest=$out/$case_name/$step
  # The command as run, with the build and repository paths named, not spelt out.
  { [[ -z $input ]] || printf 'cat %q | ' "$input"
    printf '%q ' "${env[@]}" "$prog" "$@" | sed "s|$build|BUILD_DIR|g; s|$repo|REPO|g"
    echo; } >"$dest.cmd"
  local status=0
  (cd "$work/$case_name" &&
    if [[ -n $input ]]; then
      # shellcheck disable=SC2002  # a pipe, not a file: the run must not see a size or seek
      cat "$input" | env LD_PRELOAD="$work/capture_preload.so" "${env[@]}" "$exe" "$@" >"$dest.stdout" 2>"$dest.stderr"
    else
      env LD_PRELOAD="$work/capture_preload.so" "${env[@]}" "$exe" "$@" >"$dest.stdout" 2>"$dest.stderr" </dev/null
    fi) || status=$?
  echo "$status" >"$dest.status"
  if [[ -f $work/$case_name/dxcsv.del ]]; then cp "$work/$case_name/dxcsv.del" "$dest.dxcsv.del"; fi
}

# finish: keeps the files the case's directory holds (but dxcsv.del, kept per step).
finish() {
  local dir=$work/$case_name
  if [[ -n $(find "$dir" -mindepth 1 ! -name dxcsv.del -print -quit) ]]; then
    cp -a "$dir/." "$out/$case_name/files"
    rm -f "$out/$case_name/files/dxcsv.del"
    find "$out/$case_name/files" -type p -delete
  fi
}

# one NAME ARGS...: a case of a single command-line run.
one() {
  local name=$1; shift
  begin "$name"
  run dbprobe "$@"
  finish
}

# --- Snapshots, health, alerts, configuration, switches -----------------------
for k in applications database bufferpools tablespaces tables locks db2 dbm dcsdatabase \
         dcsapplications remote_database remote_applications reset initialise terminate; do
  one "snapshot-$k" -SNAPSHOT "$k"
done
for k in applications database bufferpools tablespaces tables locks remote_database; do
  one "snapshot-$k-db-sample" -SNAPSHOT "$k" -DB SAMPLE
done
one snapshot-database-monitor-all -SNAPSHOT database -MONITOR all
one snapshot-applications-csv-verbose -SNAPSHOT applications -P -V -E
for k in db2 dbm database tablespaces; do one "health-$k" -HEALTH "$k" -DB SAMPLE; done
one health-dbm-nodb -HEALTH dbm
for k in db2 dbm database databases tablespace tablespaces container containers; do
  one "alert-$k" -ALERT "$k" -DB SAMPLE
done
for k in db2 dbm database dbdirectory; do one "config-$k" -CONFIGURATION "$k" -DB SAMPLE; done
one config-database-toolsdb -CONFIGURATION database -DB TOOLSDB
one config-database-unknown -CONFIGURATION database -DB NOSUCHDB
for k in uow statement table bufferpool lock sort timestamp all; do one "monitor-$k" -MONITOR "$k"; done

# Another instance, described by a scenario file with its own fixed clock.
begin scenario-v8-server
sed 's/^clock .*//' "$repo/tests/data/db2_v8_server.scenario" >"$work/$case_name/v8.scenario"
echo "clock 1700000000" >>"$work/$case_name/v8.scenario"
for req in "-SNAPSHOT database" "-SNAPSHOT applications" "-CONFIGURATION dbm" "-HEALTH dbm" "-ALERT dbm"; do
  # shellcheck disable=SC2086  # the request is two words
  run DBPROBE_DB2_SCENARIO=v8.scenario dbprobe $req
done
finish

# --- Snapshot files: saved by one run, read back by the next ------------------
begin snapshot-file-readback
run dbprobe -SNAPSHOT applications
run dbprobe -SNAPSHOT applications -CFG dx.DB2.snp
run dbprobe -SNAPSHOT database -CFG dx.DB2.snp
run dbprobe -SNAPSHOT applications -CFG nosuch.snp
run --stdin dx.DB2.snp dbprobe -SNAPSHOT applications -CFG -
finish
# Paths a run must not wait on or write through: a FIFO at the save file's
# path, a directory where the error file goes.
begin snapshot-save-file-is-fifo
mkfifo "$work/$case_name/dx.DB2.snp"
run dbprobe -D2 -SNAPSHOT applications
finish
begin error-file-is-directory
mkdir "$work/$case_name/seterror.txt"
run dbprobe -SNAPSHOT applications -CFG missing.snp
finish
begin health-file-readback
run dbprobe -HEALTH dbm
run dbprobe -HEALTH dbm -CFG dx.DB2.snp
finish

# --- Performance counters on fixture roots ------------------------------------
for cpu in cpu2 cpu4 cpu64; do
  begin "perfmon-$cpu"
  run DBPROBE_PDH_ROOT="$perf/$cpu/s1" dbprobe -PERFMON
  printf '%s\n' '# every group' '\Processor(*)\% Processor Time' '\PhysicalDisk(*)\Disk Bytes/sec' \
    '\LogicalDisk(*)\Free Megabytes' '\Network Interface(*)\Bytes Total Received/sec' \
    '\Memory\Available MBytes' '\Processor(*)\% Idle Time' '\Nope\Nothing' >"$work/$case_name/counters.txt"
  run DBPROBE_PDH_ROOT="$perf/$cpu/s2" dbprobe -PERFMON -CFG counters.txt -V
  finish
done

# --- Event monitor files: every data version in both byte orders --------------
for v in 1 2 3 4 5 6 7 8 9 10; do
  for order in little big; do
    begin "events-v$v-$order"
    flags=(--version "$v")
    [[ $order == big ]] && flags+=(--big-endian)
    run dbprobe_evmon -n 24 "${flags[@]}" ev
    run dbprobe -PATH ev
    finish
  done
done
begin events-rollover-cut
run dbprobe_evmon -n 60 --max-file-size 4000 --cut 20 ev
run dbprobe -PATH ev
finish
begin events-missing-dir
run dbprobe -PATH nowhere
finish
# The named pipe source is reached only by a host that sets the source kind
# (TYPE is not an accepted option), so no host binary can read a pipe; a FIFO
# where an event file should be is what a -PATH run meets.
begin events-fifo-as-file
mkdir -p "$work/$case_name/ev"
mkfifo "$work/$case_name/ev/00000000.evt"
run dbprobe -PATH ev
finish
one events-pipe-type-refused -TYPE 0 -PATH evpipe

# --- Traces: -D5 and -D8 of a snapshot, an event file and a configuration -----
for level in 5 8; do
  one "trace-d$level-snapshot" -SNAPSHOT applications "-D$level"
  begin "trace-d$level-events"
  run dbprobe_evmon -n 12 ev
  run dbprobe -PATH ev "-D$level"
  finish
  one "trace-d$level-config" -CONFIGURATION dbm "-D$level"
done

# --- Bad arguments ------------------------------------------------------------
one bad-no-arguments
one bad-help --help
one bad-version --version
one bad-keyword -SNAPSHOT aplications
one bad-db-too-long -SNAPSHOT database -DB TOOLONGNAME
one bad-debug-level -SNAPSHOT dbm -D10
one bad-option-not-accepted -SNAPSHOT dbm -SUMMARY
one bad-missing-value -SNAPSHOT
one bad-unknown-option -NOSUCH

# --- The native host: dbprobem() in one process, several calls ----------------
begin host-native
run dbprobe_evmon -n 12 --kinds stmt,xact ev
# The parameter string's limits: 24 parameters and 255 characters, and one more.
pairs=$(printf -- '-DB SAMPLE %.0s' {1..11}); pairs=${pairs% }
cfg="-SNAPSHOT dbm -CFG "
run tests/dbprobem_host "-SNAPSHOT applications" "-SNAPSHOT database -DB SAMPLE" \
  "-CONFIGURATION dbm" "-HEALTH dbm" "-PATH ev" "-SNAPSHOT aplications" \
  "-SNAPSHOT dbm $pairs" "-SNAPSHOT dbm $pairs -V" \
  "$cfg$(printf 'x%.0s' {1..236})" "$cfg$(printf 'x%.0s' {1..237})" \
  "-D5 -SNAPSHOT dbm" "-ALERT dbm"
finish

# --- The Java host through JNI, when there is a JDK --------------------------
java_bin=$(command -v java || true)
if [[ -n $java_bin && -f $build/tests/jvm-classes/RowHost.class ]]; then
  jvm=(-Xshare:off "-Djava.library.path=$build" -cp "$build/tests/jvm-classes")
  begin host-java-rows
  run dbprobe_evmon -n 12 ev
  run DBPROBE_JNI_ROWS=1 java "${jvm[@]}" RowHost "-SNAPSHOT applications" "-SNAPSHOT tables" \
    "-CONFIGURATION dbm" "-HEALTH database -DB SAMPLE" "-PATH ev" "-SNAPSHOT aplications"
  finish
  begin host-java-del
  run java "${jvm[@]}" RowHost "-SNAPSHOT database" "-ALERT tablespaces" "-SNAPSHOT locks -D5"
  finish
else
  echo "Java host: no java on PATH or no $build/tests/jvm-classes/RowHost.class; its cases were not run" |
    tee "$out/SKIPPED" >&2
fi

rm -rf "$work"
cases=$(find "$out" -mindepth 1 -maxdepth 1 -type d | wc -l)
bytes=$(find "$out" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
echo "captured $cases cases, $bytes bytes, into $out"
