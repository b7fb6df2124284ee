#!/usr/bin/env bash
# Installs what is missing (Debian/Ubuntu; sudo when not root):
#   deps.sh main   what the library and the tools need to build (scripts/run.sh)
#   deps.sh test   that and what the tests need (scripts/test.sh; the default)
set -euo pipefail
mode=${1:-test}
case "$mode" in
  main | test) ;;
  *) echo "usage: deps.sh [main|test]" >&2; exit 2 ;;
esac
need=()
# The build: compiler, CMake, and jni.h of a JDK for the library's JNI entry
# points (CMakeLists.txt: find_package(JNI)).
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v javac >/dev/null || need+=(default-jdk-headless)
# The table tool's SQLite output (the library itself needs no SQLite).
[ -f /usr/include/sqlite3.h ] || need+=(libsqlite3-dev)
# The exporter's HTTP server library (found through pkg-config), and the
# libcrypt and OpenSSL it links for password hashes and TLS.
[ -f /usr/include/httplib.h ] || need+=(libcpp-httplib-dev)
command -v pkg-config >/dev/null || need+=(pkg-config)
[ -f /usr/include/crypt.h ] || need+=(libcrypt-dev)
[ -f /usr/include/openssl/ssl.h ] || need+=(libssl-dev)
if [ "$mode" = test ]; then
  command -v ccache >/dev/null || need+=(ccache)
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  # The Prometheus server and promtool the exporter's integration test and
  # example checks run against; its fleet test's store and alert manager; the
  # openssl command for its TLS test's certificate.
  command -v prometheus >/dev/null || need+=(prometheus)
  command -v curl >/dev/null || need+=(curl)
  command -v python3 >/dev/null || need+=(python3)
  command -v victoria-metrics >/dev/null || need+=(victoria-metrics)
  command -v prometheus-alertmanager >/dev/null || need+=(prometheus-alertmanager)
  command -v openssl >/dev/null || need+=(openssl)
  # The package test: cpack's dependency list (dpkg-shlibdeps, file) and the
  # manual pages made from --help.
  command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
  command -v file >/dev/null || need+=(file)
  command -v help2man >/dev/null || need+=(help2man)
  # clang and its libFuzzer and sanitizer runtimes, for the harnesses of tests/fuzz.
  if ! command -v clang++ >/dev/null; then
    need+=(clang)
  elif [ ! -f "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a" ]; then
    need+=("libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev")
  fi
fi
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
