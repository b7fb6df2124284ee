#!/usr/bin/env bash
# Installs what is missing, builds, and runs dbprobe with the given parameters
# in the current directory (output: ./dxcsv.del). Errors of a run are posted to
# ./seterror.txt; when the run fails, the error it posted is shown on stderr.
set -euo pipefail
here=$(pwd)
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh" >&2
bash "$root/scripts/build.sh" build >&2
cd "$here"
marker=$(mktemp)
trap 'rm -f "$marker"' EXIT
status=0
"$root/build/dbprobe" "$@" || status=$?
if [ "$status" -ne 0 ] && [ -f seterror.txt ] && [ seterror.txt -nt "$marker" ]; then
  echo "dbprobe: status $status; last error posted: $(cat seterror.txt)" >&2
fi
exit "$status"
