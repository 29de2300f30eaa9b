#!/usr/bin/env bash
# scripts/check-layers passes the tree as it is, and fails a copy of its
# picture and includes with one include going up and one going sideways.
set -euo pipefail
top=$1
check=$top/scripts/check-layers
"$check" "$top" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/DESIGN.md" "$work/"
mkdir -p "$work/src/radiolink" "$work/src/ui" "$work/src/alignment" "$work/src/radioinfo"
printf '#include "radiolink/keying.h"\n' >"$work/src/ui/down.cpp"
"$check" "$work" >/dev/null || { echo "a downward include was refused"; exit 1; }
printf '#include "ui/popups.h"\n' >"$work/src/radiolink/up.cpp"
printf '#include "radioinfo/band_limits.h"\n' >"$work/src/alignment/beside.cpp"
if out=$("$check" "$work" 2>&1); then echo "upward and sideways includes passed"; exit 1; fi
grep -q 'src/radiolink/up.cpp:1: radiolink/ includes ui/, above it' <<<"$out" || { echo "$out"; exit 1; }
grep -q 'src/alignment/beside.cpp:1: alignment/ includes radioinfo/, beside it' <<<"$out" || { echo "$out"; exit 1; }
mkdir -p "$work/src/newfolder"
out=$("$check" "$work" 2>&1) || true
grep -q 'src/newfolder/: not in the layer picture' <<<"$out" || { echo "an unknown folder passed"; exit 1; }
echo "check-layers: passes the tree, refuses an upward, a sideways include and an unknown folder"
