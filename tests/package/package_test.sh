#!/usr/bin/env bash
# The Debian package of this build: made with cpack -G DEB, unpacked into a
# scratch root (dpkg-deb -x), and used from there as an installed system
# would use it. Checks its dependencies; runs every installed tool's
# --version and a snapshot with the package's own stand-in DB2 client
# library (which the tools must find from where they are); builds a C program
# against the package's header and pkg-config file and runs it on the
# package's library; and checks the exporter's systemd unit with
# systemd-analyze verify where that command exists.
# Usage: package_test.sh BUILD_DIR CPACK SANITIZED(1|0) TOOL,TOOL,... (the
# tools this build made). Exit 77 (skipped) without dpkg-deb, dpkg-shlibdeps
# or file.
set -euo pipefail
build=$1 cpack=$2 sanitized=$3
IFS=, read -r -a tools <<<"$4"
toollist=$4
has() { [[ ",$toollist," == *",$1,"* ]]; }
# cpack needs dpkg-shlibdeps and file for the package's dependencies.
for command in dpkg-deb dpkg-shlibdeps file; do
  if ! command -v "$command" >/dev/null; then
    echo "package test skipped: $command is not installed"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}
# Nothing of the caller's DB2 set-up may choose the client library.
clean=(env -u DBPROBE_DB2_CLIENT -u INSTHOME -u DB2INSTANCE -u DBPROBE_DB2_SCENARIO -u LD_LIBRARY_PATH)

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$work"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
root=$work/root
dpkg-deb -x "$deb" "$root"

# Every tool: its version, run from the unpacked root.
for tool in "${tools[@]}"; do
  [ -x "$root/usr/bin/$tool" ] || fail "usr/bin/$tool is not in the package"
  out=$("${clean[@]}" "$root/usr/bin/$tool" --version) || fail "$tool --version failed"
  echo "$tool --version: ${out%%$'\n'*}"
  man=$(find "$root/usr/share/man/man1" -name "$tool.1.gz")
  [ -n "$man" ] && gzip -t "$man" || fail "no manual page for $tool"
done

# A snapshot, with the stand-in of the package: the one beside the library
# directory the tools' run path names, not the build's.
mkdir "$work/run"
cd "$work/run"
version=$("${clean[@]}" "$root/usr/bin/dbprobe" --version)
[[ $version == *"stand-in"*"$root/"*"libdbprobe-db2sim.so"* ]] ||
  fail "dbprobe did not load the package's stand-in: $version"
"${clean[@]}" "$root/usr/bin/dbprobe" -SNAPSHOT database 2>"$work/err" || { cat "$work/err" >&2; fail "snapshot failed"; }
grep -q '"SAMPLE' dxcsv.del || fail "dxcsv.del holds no database record"
if has dbprobe-tables; then
  "${clean[@]}" "$root/usr/bin/dbprobe-tables" tables dxcsv.del 2>"$work/err" ||
    { cat "$work/err" >&2; fail "dbprobe-tables failed"; }
  [ -s tables/13-DB.csv ] || fail "dbprobe-tables wrote no tables/13-DB.csv"
fi

# A C host of the library through the package's header and pkg-config file;
# the library finds the stand-in beside itself (-D1 names it).
pc=$(find "$root" -name dbprobe.pc)
[ -n "$pc" ] || fail "no dbprobe.pc in the package"
if command -v cc >/dev/null && command -v pkg-config >/dev/null; then
  cat >host.c <<'C'
#include <dbprobe.h>
int main(void) { return dbprobem("-SNAPSHOT dbm -D1"); }
C
  flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs dbprobe)
  san=()
  [ "$sanitized" = 1 ] && san=(-fsanitize=address,undefined)
  # shellcheck disable=SC2086
  cc -std=c99 -Wall -Werror "${san[@]}" -o host host.c $flags || fail "a C host does not build with: $flags"
  libdir=$(dirname "$(dirname "$pc")")
  out=$("${clean[@]}" LD_LIBRARY_PATH="$libdir" ./host) || fail "the C host's snapshot failed: $out"
  [[ $out == *"$libdir/libdbprobe-db2sim.so"* ]] || fail "libdbprobe.so did not load the stand-in beside it: $out"
else
  echo "no cc or pkg-config: the C host is not built"
fi

[ -f "$root/usr/share/doc/dbprobe/examples/prometheus/prometheus.yml" ] || fail "no example Prometheus configuration"
# The exporter's unit: hardened, its settings from the file the package holds.
has dbprobe-exporter || { echo "package test: $(basename "$deb") passed (no exporter built)"; exit 0; }
unit=$(find "$root" -name dbprobe-exporter.service)
[ -n "$unit" ] || fail "no dbprobe-exporter.service in the package"
for line in DynamicUser=yes ProtectSystem=strict NoNewPrivileges=yes \
    EnvironmentFile=-/etc/default/dbprobe-exporter 'ExecStart=/usr/bin/dbprobe-exporter $DBPROBE_EXPORTER_ARGS'; do
  grep -qxF "$line" "$unit" || fail "the unit lacks $line"
done
[ -f "$root/etc/default/dbprobe-exporter" ] || fail "no /etc/default/dbprobe-exporter in the package"
dpkg-deb -I "$deb" conffiles | grep -qx /etc/default/dbprobe-exporter || fail "the settings file is not a conffile"
if command -v systemd-analyze >/dev/null; then
  # Verified with the program path of the unpacked root (the command must exist).
  sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/dbprobe-exporter.service"
  if ! report=$(systemd-analyze verify --man=no "$work/dbprobe-exporter.service" 2>&1) ||
      grep -q dbprobe-exporter <<<"$report"; then
    fail "systemd-analyze verify: $report"
  fi
  echo "systemd-analyze verify: the unit is clean"
else
  echo "no systemd-analyze: the unit is not verified"
fi
echo "package test: $(basename "$deb") passed"
