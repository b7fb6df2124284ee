#!/usr/bin/env bash
# Installs what is missing, builds, and runs dbprobe with the given parameters
# in the current directory (output: ./dxcsv.del).
set -euo pipefail
here=$(pwd)
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh" >&2
bash "$root/scripts/build.sh" build >&2
cd "$here"
exec "$root/build/dbprobe" "$@"
