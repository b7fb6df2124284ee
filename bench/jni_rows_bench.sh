#!/usr/bin/env bash
# Rows delivered to a JVM host: a snapshot file of 10,000 applications (each
# with its application information and one statement: 30,001 records, 20,000
# rows) read by the library inside a JVM whose host (tests/jvm/RowHost.java,
# count mode) implements CreateUdbRowOfType and AddUdbRow. With
# DBPROBE_JNI_ROWS=1 every row goes through JNI; without it (the default) no
# call into Java is made. Each JVM makes 12 calls (CALLS=n for another count); the best call counts (the
# first warms the JVM up). Rates are given per wall-clock second and per
# second of the calling thread's processor time (the figure that holds on a
# busy machine). The last line is the cost of the rows alone: the best call
# with rows on less the best call with rows off.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$(cd "${BUILD:-$root/build-release}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/snapfile_bench" --make-file "$work/apps.snp"
mkdir "$work/classes"
javac -d "$work/classes" "$root/tests/jvm/DataExtern.java" "$root/tests/jvm/RowHost.java" \
  "$build/java/UdbData.java"
cd "$work"
call="-SNAPSHOT applications -CFG apps.snp -M 40000"
calls=()
for ((i = 0; i < ${CALLS:-12}; i++)); do calls+=("$call"); done
run() {
  java -Xshare:off -Djava.library.path="$build" -cp classes RowHost -count \
    "${calls[@]}" 2>/dev/null | grep -o 'rows=.*' |
    sort -t= -k4 -n | head -1
}
report() {
  awk -v label="$1" '{split($1,r,"="); split($2,n,"="); split($3,c,"=");
    printf "%s: %s  -> %.0f ms wall, %.0f ms cpu", label, $0, n[2]/1e6, c[2]/1e6;
    if (r[2] > 0) printf ", %.0f rows/s wall, %.0f rows/s cpu", r[2]/(n[2]/1e9), r[2]/(c[2]/1e9);
    printf "\n"}'
}
on=$(DBPROBE_JNI_ROWS=1 run)
off=$(unset DBPROBE_JNI_ROWS; run)
echo "$on" | report "rows on "
echo "$off" | report "rows off"
# The cost of the rows alone: the rows over the difference of the two calls.
printf '%s %s\n' "$on" "$off" | awk '{split($1,r,"="); split($2,n,"="); split($3,c,"=");
  split($5,m,"="); split($6,d,"=");
  printf "rows only: %.0f ms wall, %.0f ms cpu -> %.0f rows/s wall, %.0f rows/s cpu\n",
    (n[2]-m[2])/1e6, (c[2]-d[2])/1e6, r[2]/((n[2]-m[2])/1e9), r[2]/((c[2]-d[2])/1e9)}'
