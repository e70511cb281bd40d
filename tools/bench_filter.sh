#!/usr/bin/env bash
# The filter's figures for BENCHMARKS.md: rastertoqz3317vt against Debian's
# rastertobrlaser (printer-driver-brlaser, another family of host-based
# lasers) on the same CUPS raster, in one run: a 10-page text document and
# a photo page, A4 at 600 dpi, 1-bit, made with Ghostscript. Our filter runs
# twice, in its own coding and in the older RunLength coding
# (qz-compression=RunLength). Prints a Markdown table: wall and CPU time
# per page (each the best of 10 runs), output size against the raw raster,
# peak memory; and Ghostscript's CPU time to render the same pages (best
# of 3) for comparison.
#   tools/bench_filter.sh FILTER   (a release build's bin/rastertoqz3317vt)
set -euo pipefail
filter=${1:?usage: bench_filter.sh FILTER}
brlaser=/usr/lib/cups/filter/rastertobrlaser
for tool in gs "$brlaser" /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (make deps installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  echo '%!PS'
  for p in $(seq 1 10); do
    echo "/Helvetica-Bold findfont 20 scalefont setfont 72 780 moveto (Chapter $p) show"
    echo '/Times-Roman findfont 11 scalefont setfont'
    echo '0 1 55 { /i exch def 72 750 i 12.5 mul sub moveto'
    echo '(Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore) show } for'
    echo 'showpage'
  done
} >"$work/text.ps"
{
  echo '%!PS'
  echo '/pic 65536 string def 0 1 65535 { /k exch def pic k k 256 mod k 256 idiv mul 7 mul k 13 mul add 255 and put } for'
  echo 'gsave 36 36 translate 523 770 scale 256 256 8 [256 0 0 256 0 0] { pic } image grestore showpage'
} >"$work/photo.ps"

render() {  # name: PostScript to CUPS raster; prints the best CPU seconds (user + system) of 3 runs
  local cpu=999 t u s
  for _ in 1 2 3; do
    t=$( { TIMEFORMAT='%U %S'; time gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=cups -dcupsColorSpace=3 \
      -dcupsBitsPerColor=1 -r600 -sPAPERSIZE=a4 -sOutputFile="$work/$1.ras" "$work/$1.ps" \
      >/dev/null 2>&1; } 2>&1 )
    read -r u s <<<"$t"
    if (($(echo "$u + $s < $cpu" | bc -l))); then cpu=$(echo "$u + $s" | bc -l); fi
  done
  echo "$cpu"
}

best() {  # program options raster: best wall and CPU (user + system) time of 10 runs, in seconds
  local wall=999 cpu=999 t
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    t=$( { TIMEFORMAT='%R %U %S'; time "$1" 1 user title 1 "$2" "$3" >/dev/null 2>&1; } 2>&1 )
    read -r w u s <<<"$t"
    if (($(echo "$w < $wall" | bc -l))); then wall=$w; fi
    if (($(echo "$u + $s < $cpu" | bc -l))); then cpu=$(echo "$u + $s" | bc -l); fi
  done
  echo "$wall $cpu"
}

peak() {  # program options raster: peak resident memory in KiB
  /usr/bin/time -f '%M' "$1" 1 user title 1 "$2" "$3" 2>&1 >/dev/null | tail -n1
}

echo "| Raster | Pages | Raw raster | Ghostscript CPU ms/page | Filter | ms/page | CPU ms/page | Output | Share of raw | Peak memory |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for doc in text photo; do
  seconds=$(render "$doc")
  pages=$(grep -c showpage "$work/$doc.ps")
  raw=$(stat -c %s "$work/$doc.ras")
  for run in "$filter|" "$filter|qz-compression=RunLength" "$brlaser|"; do
    program=${run%%|*} options=${run#*|}
    out=$("$program" 1 user title 1 "$options" "$work/$doc.ras" 2>/dev/null | wc -c)
    read -r wall cpu <<<"$(best "$program" "$options" "$work/$doc.ras")"
    printf '| %s | %d | %.1f MB | %.0f | %s | %.1f | %.1f | %.0f KB | %.1f %% | %s MB |\n' \
      "$doc" "$pages" "$(echo "$raw / 1000000" | bc -l)" "$(echo "$seconds * 1000 / $pages" | bc -l)" \
      "$(basename "$program")${options:+ $options}" "$(echo "$wall * 1000 / $pages" | bc -l)" \
      "$(echo "$cpu * 1000 / $pages" | bc -l)" \
      "$(echo "$out / 1000" | bc -l)" "$(echo "$out * 100 / $raw" | bc -l)" \
      "$(echo "scale=1; $(peak "$program" "$options" "$work/$doc.ras") / 1024" | bc -l)"
  done
done
