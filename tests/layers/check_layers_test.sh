#!/usr/bin/env bash
# scripts/check-layers passes the tree as it is, and fails a copy of its
# picture and includes with one include going up and one going sideways, and
# a drawing call below ui/, and a write to CurrentKey outside the key loops.
set -euo pipefail
top=$1
check=$top/scripts/check-layers
"$check" "$top" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/DESIGN.md" "$work/"
mkdir -p "$work/src/radiolink" "$work/src/ui" "$work/src/alignment" "$work/src/radioinfo"
printf '#include "radiolink/keying.h"\nvoid F() { MoveCursor(1, 1); }\n' >"$work/src/ui/down.cpp"
printf '// WriteText(x) said in a comment is no call\n' >"$work/src/radiolink/says.cpp"
printf 'bool Yes() { return gKeyboard.CurrentKey == KeyF2 || gKeyboard.CurrentKey != KeyF10; }\n' >"$work/src/ui/reads.cpp"
mkdir -p "$work/src/core" "$work/tools/vxlink"
printf 'void Loop() { KeyCode& key = gKeyboard.CurrentKey; key = KeyNone; }\n' >"$work/src/core/main_menu.cpp"
"$check" "$work" >/dev/null || { echo "a downward include, a drawing call in ui/ or a comment was refused"; exit 1; }
printf '#include "ui/popups.h"\n' >"$work/src/radiolink/up.cpp"
printf '#include "radioinfo/band_limits.h"\n' >"$work/src/alignment/beside.cpp"
printf 'void G() {\n  WriteText ("x");\n}\n' >"$work/src/radiolink/draws.cpp"
printf 'void Stop() {\n  gKeyboard.CurrentKey = KeyF10;\n}\n' >"$work/src/radiolink/answers.cpp"
printf 'void Alias() { KeyCode& k = gKeyboard.CurrentKey; }\n' >"$work/tools/vxlink/alias.cpp"
if out=$("$check" "$work" 2>&1); then echo "upward and sideways includes passed"; exit 1; fi
grep -q 'src/radiolink/draws.cpp:2: radiolink/ calls WriteText, drawing below ui/' <<<"$out" || { echo "$out"; exit 1; }
grep -q 'src/radiolink/up.cpp:1: radiolink/ includes ui/, above it' <<<"$out" || { echo "$out"; exit 1; }
grep -q 'src/alignment/beside.cpp:1: alignment/ includes radioinfo/, beside it' <<<"$out" || { echo "$out"; exit 1; }
grep -q 'src/radiolink/answers.cpp:2: CurrentKey written' <<<"$out" || { echo "$out"; exit 1; }
grep -q 'tools/vxlink/alias.cpp:1: CurrentKey written' <<<"$out" || { echo "$out"; exit 1; }
mkdir -p "$work/src/newfolder"
out=$("$check" "$work" 2>&1) || true
grep -q 'src/newfolder/: not in the layer picture' <<<"$out" || { echo "an unknown folder passed"; exit 1; }
echo "check-layers: passes the tree, refuses an upward, a sideways include, a drawing call below ui/, a CurrentKey write outside the key loops and an unknown folder"
