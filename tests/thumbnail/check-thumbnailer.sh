#!/usr/bin/env bash
# check-thumbnailer.sh CMAKE BUILD_DIR: installs BUILD_DIR into a temporary
# prefix and checks the installed thumbnailer entry against the desktop's
# thumbnailer format: the [Thumbnailer Entry] group with TryExec, Exec and
# MimeType, once each; TryExec and Exec naming an installed program; Exec
# taking the input file (%i or %u), the output (%o) and the size (%s); the
# types those of the installed file-type declaration. Then runs the Exec line
# as a file manager would, on a design and on a damaged file.
set -uo pipefail
cmake=$1 build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
  { cat "$prefix/install.log"; echo "FAIL: cmake --install"; exit 1; }
entry="$prefix/share/thumbnailers/tessaro.thumbnailer"
[[ -s "$entry" ]] || { echo "FAIL: share/thumbnailers/tessaro.thumbnailer is not installed"; exit 1; }

lines=$(grep -v -e '^#' -e '^$' "$entry")
[[ "$(head -n1 <<<"$lines")" == "[Thumbnailer Entry]" ]] ||
  fail "the entry does not open with [Thumbnailer Entry]"
[[ $(grep -c '^\[' <<<"$lines") -eq 1 ]] || fail "the entry has more than one group"
for key in TryExec Exec MimeType; do
  [[ $(grep -c "^$key=" <<<"$lines") -eq 1 ]] || fail "$key is not given exactly once"
done
while IFS= read -r line; do
  [[ "$line" == \[* || "$line" =~ ^(TryExec|Exec|MimeType)= ]] || fail "unknown line '$line'"
done <<<"$lines"

value() { sed -n "s/^$1=//p" <<<"$lines"; }
tryexec=$(value TryExec)
exec_line=$(value Exec)
[[ -x "$prefix/bin/$tryexec" ]] || fail "TryExec names $tryexec, which is not installed"
[[ -x "$prefix/bin/${exec_line%% *}" ]] || fail "Exec starts ${exec_line%% *}, which is not installed"
[[ "$exec_line" == *%i* || "$exec_line" == *%u* ]] || fail "Exec takes no input file (%i or %u)"
[[ "$exec_line" == *%o* ]] || fail "Exec takes no output file (%o)"
[[ "$exec_line" == *%s* ]] || fail "Exec takes no size (%s)"
mime_types=$(value MimeType)
[[ "$mime_types" == *\; ]] || fail "MimeType does not end with ';'"
declared=$(grep -o 'mime-type type="[^"]*"' "$prefix/share/mime/packages/tessaro.xml" | cut -d'"' -f2 | sort)
offered=$(tr ';' '\n' <<<"$mime_types" | sed '/^$/d' | sort)
[[ -n "$declared" && "$declared" == "$offered" ]] ||
  fail "the thumbnailer takes '$offered' where tessaro.xml declares '$declared'"

# The file manager's call: %i the file, %u its URI, %o the PNG, %s the size.
run_entry() {
  local input=$1 output=$2 size=$3
  local command=${exec_line//%i/$input}
  command=${command//%u/file://$input}
  command=${command//%o/$output}
  command=${command//%s/$size}
  (cd / && PATH="$prefix/bin:$PATH" env -u DISPLAY $command) >"$prefix/out" 2>"$prefix/err"
}
"$prefix/bin/tessaro-design-gen" "$prefix/designs" >/dev/null || fail "tessaro-design-gen"
for design in "$prefix"/designs/sample-star.dst "$prefix"/designs/sample-letters.dsb; do
  rm -f "$prefix/thumb.png"
  run_entry "$design" "$prefix/thumb.png" 128 || fail "the entry refuses $design: $(cat "$prefix/err")"
  # IHDR: width and height, four bytes each, from byte 16.
  size=$(od -An -tx1 -j16 -N8 "$prefix/thumb.png" 2>/dev/null | tr -d ' \n')
  [[ "$size" == 0000008000000080 ]] || fail "$design: the thumbnail is not 128 x 128 ($size)"
done
printf 'not a design' >"$prefix/designs/broken.dst"
rm -f "$prefix/thumb.png"
if run_entry "$prefix/designs/broken.dst" "$prefix/thumb.png" 128; then
  fail "the entry takes a damaged file"
fi
[[ ! -e "$prefix/thumb.png" ]] || fail "a damaged file left a thumbnail"

[[ $failures -eq 0 ]] && echo "thumbnailer entry in order"
exit $((failures > 0))
