#!/usr/bin/env bash
# Fails when a file includes a layer it may not use. The layers, lowest first,
# each with the layers it builds on (as linked in its CMakeLists.txt). A
# library's sources may include their own layer and what it builds on,
# directly or through others; a suite or benchmark in tests/<layer>/ or
# bench/<layer>/ may include its layer and any layer listed before it.
set -eu
cd "$(dirname "$0")/.."

layers='
ost/core:
ost/exiftool:ost/core
ost/image:ost/exiftool ost/core
ost/widgets:ost/image ost/core
ost/frame:ost/widgets ost/core
ost/freeimage:ost/image ost/exiftool ost/core
ost/imageops:ost/freeimage ost/image ost/exiftool ost/core
ost/filters:ost/freeimage ost/image ost/core
metadata:ost/exiftool
renaming:metadata ost/core
editors:renaming ost/frame ost/widgets ost/core
thumbnails:ost/image metadata renaming ost/widgets ost/core
window:ost/frame editors thumbnails renaming ost/exiftool ost/core
'

# Every source file with the folder it is in: ost_toolkit/ost/<layer>/ and
# app/<layer>/ hold libraries, tests/<layer>/ and bench/<layer>/ suites.
sources=$(find ost_toolkit/ost app tests bench -mindepth 2 -type f \
  \( -name '*.h' -o -name '*.cpp' -o -name '*.c' -o -name '*.inc' \) | sort)
[ -n "$sources" ]

# shellcheck disable=SC2086
awk -v layers="$layers" '
BEGIN {
  n = split(layers, lines, "\n")
  count = 0
  for (i = 1; i <= n; i++) {
    if (lines[i] == "") continue
    split(lines[i], parts, ":")
    name = parts[1]
    rank[name] = count++
    direct[name] = parts[2]
  }
  # Lower layers come first, so their closure is complete when used.
  for (name in rank) order[rank[name]] = name
  for (r = 0; r < count; r++) {
    name = order[r]
    m = split(direct[name], deps, " ")
    for (j = 1; j <= m; j++) {
      uses[name, deps[j]] = 1
      for (other in rank) if ((deps[j], other) in uses) uses[name, other] = 1
    }
  }
  failed = 0
}
FNR == 1 {
  split(FILENAME, path, "/")
  if (path[1] == "ost_toolkit") { layer = "ost/" path[3]; kind = "library" }
  else {
    layer = path[2]
    kind = (path[1] == "app") ? "library" : "suite"
    if (kind == "suite" && !(layer in rank) && (("ost/" layer) in rank)) layer = "ost/" layer
  }
  if (!(layer in rank)) { printf "%s: %s is no known layer\n", FILENAME, layer; failed = 1; nextfile }
}
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
  target = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", target)
  sub(/[>"].*/, "", target)
  m = split(target, part, "/")
  if (m < 2) next
  used = (part[1] == "ost" && m >= 3) ? "ost/" part[2] : part[1]
  if (!(used in rank) || used == layer) next
  if (rank[used] > rank[layer]) {
    printf "%s:%d: includes \"%s\": %s is above %s\n", FILENAME, FNR, target, used, layer; failed = 1
  } else if (kind == "library" && !((layer, used) in uses)) {
    printf "%s:%d: includes \"%s\": %s does not build on %s\n", FILENAME, FNR, target, layer, used; failed = 1
  }
}
END {
  if (!failed) print "check_layers: every include stays within its layer or below"
  exit failed
}' $sources
