#!/usr/bin/env bash
# One man page per program and tool in docs/man (section 1; the CUPS
# backend and filter in section 8), none for anything else: each renders
# without a groff warning, is titled with its program's name, and names the
# same options as the program's --help.
#
#   man_pages_test.sh MAN_DIR NAME=PATH...
set -euo pipefail
man_dir=$1
shift
[ $# -gt 0 ] || { echo "no programs given" >&2; exit 1; }

failures=0
fail() { echo "FAIL: $1" >&2; failures=$((failures + 1)); }

# The long options a text names, one per line, sorted.
options() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }

names=()
for entry in "$@"; do
  name=${entry%%=*} program=${entry#*=}
  names+=("$name")
  case $name in
    qz3317vt | rastertoqz3317vt) section=8 ;;
    *) section=1 ;;
  esac
  page=$man_dir/$name.$section
  [ -f "$page" ] || { fail "$name has no man page $page"; continue; }
  warnings=$(groff -ww -z -man -Tascii "$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
  title=$(sed -n 's/^\.TH \([^ ]*\) \([^ ]*\) .*/\1 \2/p' "$page" | sed 's/\\-/-/g')
  [ "$title" = "$name $section" ] || fail "$page is titled \"$title\", not \"$name $section\""
  help=$("$program" --help 2>&1 | options)
  page_options=$(groff -man -Tascii -P-c -P-b -P-u -P-o "$page" 2>/dev/null | options)
  [ "$help" = "$page_options" ] ||
    fail "$name: --help and the man page name other options:"$'\n'"$(diff <(echo "$help") <(echo "$page_options") || true)"
done
# No page for a program that is not on the list.
for page in "$man_dir"/*; do
  name=$(basename "$page")
  printf '%s\n' "${names[@]}" | grep -qxF "${name%.*}" || fail "$page belongs to no program"
done
[ $failures -eq 0 ] || exit 1
echo "$# man pages checked"
