#!/usr/bin/env bash
# Installs what the build and the tests need when it is missing (Debian/Ubuntu).
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v ccache >/dev/null || need+=(ccache)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
command -v javac >/dev/null || need+=(default-jdk-headless)
# The table tool's SQLite output (the library itself needs no SQLite).
[ -f /usr/include/sqlite3.h ] || need+=(libsqlite3-dev)
# The exporter's HTTP server library, and the Prometheus server and promtool
# its integration test and example checks run against.
[ -f /usr/include/httplib.h ] || need+=(libcpp-httplib-dev)
command -v pkg-config >/dev/null || need+=(pkg-config)
command -v prometheus >/dev/null || need+=(prometheus)
command -v curl >/dev/null || need+=(curl)
command -v python3 >/dev/null || need+=(python3)
# The exporter's fleet test: a store that scales out, an alert manager, and
# the openssl command for its TLS test's certificate (test programs only).
command -v victoria-metrics >/dev/null || need+=(victoria-metrics)
command -v prometheus-alertmanager >/dev/null || need+=(prometheus-alertmanager)
command -v openssl >/dev/null || need+=(openssl)
[ -f /usr/include/crypt.h ] || need+=(libcrypt-dev)
[ -f /usr/include/openssl/ssl.h ] || need+=(libssl-dev)
# clang and its libFuzzer and sanitizer runtimes, for the harnesses of tests/fuzz.
if ! command -v clang++ >/dev/null; then
  need+=(clang)
elif [ ! -f "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a" ]; then
  need+=("libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev")
fi
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
