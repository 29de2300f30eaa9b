#!/usr/bin/env bash
# scripts/check-globals passes the tree as it is, passes reads of another
# folder's state and its own folder's writes, and refuses each kind of write
# from another folder: one case a line, "file:line" as the check must name it.
set -euo pipefail
top=$1
check=$top/scripts/check-globals
"$check" "$top" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/files" "$work/src/screen" "$work/src/ui" "$work/src/core" "$work/tools/vxlink"
printf 'extern ConfigRecord gConfig;\n' >"$work/src/files/configuration.h"
printf 'extern ColorScheme gColors;\nextern KeyboardState gKeyboard;\n' >"$work/src/screen/color_scheme.h"
printf 'extern MenuBarState gMenuState;\ninline MenuBarTable& gMenuBars = gMenuState.MenuBars;\n' >"$work/src/ui/menu_bars.h"
printf 'void LineEdit(Text<64>& text, LineEditMode mode, KeyCode& key);\nvoid Show(const LineText& a, int n);\n' \
  >>"$work/src/ui/menu_bars.h"
printf 'void SetLanguage(uint16_t l) { gConfig.Language = l; }\n' >"$work/src/files/own.cpp"
cat >"$work/src/core/reads.cpp" <<'CODE'
void Reads() {
  const ColorScheme& c = gColors;
  if (gConfig.Language == 3 && gMenuBars[2] != gMenuBars[3]) Show(gMenuBars[2], gConfig.RadioPort);
  std::memcpy(buffer, &gColors, sizeof gColors);
  gKeyboard.CurrentKey = KeyNone;  // the key loops' own, checked by check-layers
  // gConfig.Language = 2; in a comment, and "gConfig.Language = 2" in a string
  Say("gConfig.Language = 2");
  auto copied = [c = gColors, &key] { Show(c.Name, key); };
  const auto show = [](const LineText& t) { Show(t, 1); };
  show(gMenuBars[2]);
}
CODE
"$check" "$work" >/dev/null || { "$check" "$work"; echo "a read or a folder's own write was refused"; exit 1; }
while IFS='|' read -r file code; do
  mkdir -p "$(dirname "$work/$file")"
  printf 'void Case() {\n  %s\n}\n' "$code" >"$work/$file"
done <<'CASES'
src/core/assigns.cpp|gConfig.Language = 2;
src/core/compound.cpp|gConfig.RadioPort += 1;
src/core/increments.cpp|++gConfig.RadioPort;
src/core/element.cpp|gMenuBars[2] = "x";
src/core/mutator.cpp|gMenuBars[2].Assign("x");
src/core/alias.cpp|ColorScheme& c = gColors;
src/core/pointer.cpp|ColorScheme* c = &gColors;
src/core/cast.cpp|uint8_t* p = reinterpret_cast<uint8_t*>(&gColors);
src/core/reference_argument.cpp|LineEdit(gConfig.PathName1, {}, key);
src/core/copied_into.cpp|std::memcpy(&gColors, buffer, 8);
src/core/captured_reference.cpp|auto set = [&scheme = gColors] { scheme.Normal = 7; };
src/core/captured_pointer.cpp|auto set = [n = 1, scheme = &gColors] { scheme->Normal = n; };
src/core/lambda_argument.cpp|const auto clear = [](LineText& t) { t = ""; }; clear(gMenuBars[2]);
tools/vxlink/tool.cpp|gConfig.RadioPort = 1;
CASES
out=$("$check" "$work" 2>&1) && { echo "writes of another folder's state passed"; exit 1; }
for file in assigns compound increments element mutator alias pointer cast reference_argument copied_into \
  captured_reference captured_pointer lambda_argument; do
  grep -q "src/core/$file.cpp:2: core/ writes" <<<"$out" || { echo "$out"; echo "not refused: $file"; exit 1; }
done
grep -q "tools/vxlink/tool.cpp:2: tools/ writes files/'s gConfig" <<<"$out" || { echo "$out"; exit 1; }
[ "$(grep -c ': .* writes ' <<<"$out")" = 14 ] || { echo "$out"; echo "a read was refused"; exit 1; }
echo "check-globals: passes the tree and the reads, refuses every kind of write of another folder's state"
