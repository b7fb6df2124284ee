#!/usr/bin/env bash
# Writes a tool's manual page, compressed: OUT.gz FALLBACK USE_HELP2MAN VERSION TOOL
# With help2man installed (and USE_HELP2MAN ON) the page is made from the
# tool's --help; otherwise, or when help2man fails, it is the page written by
# hand (FALLBACK). The build never fails for want of help2man.
set -euo pipefail
out=$1 fallback=$2 use=$3 version=$4 tool=$5
name=$(basename "$fallback" .1)
page=${out%.gz}
mkdir -p "$(dirname "$out")"
# The one-line description: the NAME section of the page written by hand.
what=$(sed -n '/^\.SH NAME/{n;s/^.*\\- //p;q}' "$fallback")
made=no
if [ "$use" = ON ] && command -v help2man >/dev/null; then
  if help2man --no-info --no-discard-stderr --name="$what" --version-string="$version" \
      --section=1 --output="$page.tmp" "$tool" >/dev/null 2>&1; then
    # The page names the program as installed, not its build path.
    sed "s|$(dirname "$tool")/||g" "$page.tmp" >"$page"
    made=yes
  fi
  rm -f "$page.tmp"
fi
[ "$made" = yes ] || cp "$fallback" "$page"
gzip -9nf "$page"
echo "$name.1: $([ "$made" = yes ] && echo "from --help (help2man)" || echo "written by hand")"
