#!/usr/bin/env bash
# The demo as `make demo` runs it on a CI machine (no terminal, no display),
# into a root of its own: it ends with status 0, and its printing step
# printed the two-page PDF through CUPS: two page images, the jam shown in
# the status window's lines and cleared, the job completed at the printer,
# and CUPS's page log, the printer's job log and the usage log row all say
# two pages.
#
#   demo_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# cupsd run as root runs the filters as its own user, which must reach the
# demo's cupsd folder.
chmod 755 "$work"
root=$work/demo
out=$work/demo.out

fail() { echo "FAIL: $1" >&2; echo "--- the demo's output:" >&2; cat "$out" >&2; exit 1; }

status=0
env -u DISPLAY -u WAYLAND_DISPLAY CI=true bash "$source/tools/demo.sh" "$build" "$root" \
  </dev/null >"$out" 2>&1 || status=$?
[ "$status" = 0 ] || fail "the demo ended with status $status"

# The lines of the printing step, up to the next part.
printing=$(sed -n '/^== printing: /,/^== QZ3317VT_PSM STM on the desktop host/p' "$out")
[ -n "$printing" ] || fail "no printing step"
has() { grep -qF -- "$1" <<<"$printing" || fail "the printing step does not show: $1"; }

has "qz3317vt/qz3317vt.ppd QZ3317VT"
has "msgCode=44114"
has "media-jam-error"
# The window popped up with the jam's texts, and hid once it cleared.
has "     | window shown"
has "纸盒1卡纸"
has "     | window hidden"
has "     | end -1"
for page in 1 2; do
  [ -s "$root/.usb-sim/pages/job1-page$page.png" ] || fail "no page image job1-page$page.png"
  has "job1-page$page.png"
done
[ ! -e "$root/.usb-sim/pages/job1-page3.png" ] || fail "a third page image"
grep -Eq '^job 1 pages 2 bytes [0-9]+ completed$' <<<"$printing" || fail "the printer's job log does not say 2 pages"
grep -Eq '^QZ3317VT \S+ 1 \[.*\] total 2 ' <<<"$printing" || fail "CUPS's page log does not say 2 pages"
grep -Eq ',Demo report,.*,2,1,打印成功$' <<<"$printing" || fail "no usage log row of 2 pages, 1 copy, printed"
# The steps before and after it ran too.
grep -q '^== QZ3317VT_EXEPrintLog$' "$out" || fail "the recorder part is missing"
grep -q 'status-window-jam.png' "$out" || fail "the desktop part is missing"
echo "the demo printed: $(grep -c . <<<"$printing") lines of its printing step checked"
