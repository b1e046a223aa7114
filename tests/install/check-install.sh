#!/usr/bin/env bash
# check-install.sh CMAKE BUILD_DIR VERSION: installs BUILD_DIR into a
# temporary prefix and checks the tree: every file in place, the desktop
# entries, file types and manual pages valid, the installed documents' links
# leading to installed files, and each installed program answering --help
# and --version.
set -uo pipefail
cmake=$1 build=$2 version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"; rm -f "$prefix.log"; echo "FAIL: cmake --install"; exit 1
fi
rm -f "$prefix.log"

programs=(tessaro tessaro-cli tessaro-machine-sim tessaro-design-gen clean)
expected=(share/applications/tessaro.desktop share/applications/clean.desktop
  share/icons/hicolor/scalable/apps/tessaro.svg share/icons/hicolor/scalable/apps/clean.svg
  share/mime/packages/tessaro.xml
  share/doc/tessaro/README.md share/doc/tessaro/clean.ini.example share/doc/tessaro/copyright
  share/doc/tessaro/docs/operator-guide.md share/doc/tessaro/docs/clean-guide.md
  lib/udev/rules.d/60-tessaro-ftdi-latency.rules
  share/doc/tessaro/examples/95-tessaro-realtime.conf)
for p in "${programs[@]}"; do
  expected+=("bin/$p" "share/man/man1/$p.1")
done
for f in "${expected[@]}"; do
  [[ -s "$prefix/$f" ]] || fail "$f is not installed"
done
# The real-time limit is an example for the operator, never an active file.
[[ ! -e "$prefix/etc/security/limits.d" ]] || fail "a limits.d file is installed"
[[ -x "$prefix/bin/tessaro" ]] || fail "bin/tessaro is not executable"

for d in "$prefix"/share/applications/*.desktop; do
  out=$(desktop-file-validate "$d" 2>&1) || fail "desktop-file-validate $d: $out"
  [[ -z "$out" ]] || fail "desktop-file-validate $d: $out"
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$d")
  [[ -x "$prefix/bin/$exec" ]] || fail "$d starts $exec, which is not installed"
done
# The file types: the database built from the installed declaration gives
# tessaro's types to stitch files in either case, and the desktop entry
# offers to open exactly those types.
mime="$prefix/share/mime"
# The type the database gives a file name by its globs (highest weight
# first; globs match in either case unless marked case-sensitive).
type_of_name() {
  local weight type glob flags
  while IFS=: read -r weight type glob flags; do
    [[ "$weight" == \#* ]] && continue
    if [[ "$flags" == *cs* ]]; then
      [[ "$1" == $glob ]] && { echo "$type"; return; }
    else
      [[ "${1,,}" == ${glob,,} ]] && { echo "$type"; return; }
    fi
  done <"$mime/globs2"
}
if update-mime-database "$mime" >"$prefix/mime.log" 2>&1; then
  for pair in x.dst:application/x-tajima-dst-embroidery Star.DST:application/x-tajima-dst-embroidery \
    x.dsb:application/x-barudan-dsb-embroidery Cake_3.DSB:application/x-barudan-dsb-embroidery; do
    name=${pair%%:*} type=${pair#*:}
    got=$(type_of_name "$name")
    [[ "$got" == "$type" ]] || fail "$name is of type '$got', not $type"
  done
else
  fail "update-mime-database: $(cat "$prefix/mime.log")"
fi
declared=$(grep -o 'mime-type type="[^"]*"' "$mime/packages/tessaro.xml" | cut -d'"' -f2 | sort)
offered=$(sed -n 's/^MimeType=//p' "$prefix/share/applications/tessaro.desktop" | tr ';' '\n' |
  sed '/^$/d' | sort)
[[ -n "$declared" && "$declared" == "$offered" ]] ||
  fail "tessaro.desktop offers '$offered' where tessaro.xml declares '$declared'"

# Every relative link of the installed documents reaches an installed file.
for doc in "$prefix"/share/doc/tessaro/README.md "$prefix"/share/doc/tessaro/docs/*.md; do
  while read -r link; do
    [[ -e "$(dirname "$doc")/$link" ]] || fail "${doc#"$prefix"/} links to $link, which is not installed"
  done < <(grep -o -E '\]\([^)#:]+\)' "$doc" | sed -E 's/^\]\(//; s/\)$//')
done

for m in "$prefix"/share/man/man1/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$m" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "man --warnings $m: $warnings"
  grep -q "$version" "$m" || fail "$m does not carry version $version"
done

# Without a display and outside the build tree: the installed programs alone.
for p in "${programs[@]}"; do
  help=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$p" --help 2>"$prefix/err")
  status=$?
  [[ $status -eq 0 && "$help" == usage:* && ! -s "$prefix/err" ]] ||
    fail "$p --help: status $status, output '${help:0:40}', errors '$(head -c 200 "$prefix/err")'"
  got=$(cd / && env -u DISPLAY "$prefix/bin/$p" --version 2>/dev/null)
  [[ "$got" == "$p $version" ]] || fail "$p --version gives '$got'"
  (cd / && env -u DISPLAY "$prefix/bin/$p" --no-such-option >"$prefix/out" 2>"$prefix/err")
  status=$?
  [[ $status -eq 2 && ! -s "$prefix/out" ]] && grep -q "^usage:" "$prefix/err" ||
    fail "$p --no-such-option: status $status, not one line and the usage on standard error"
done

# A window program without a display cannot start: status 1, as its
# manual page says, with the reason on standard error.
(cd / && env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tessaro" >"$prefix/out" 2>"$prefix/err")
status=$?
[[ $status -eq 1 && -s "$prefix/err" ]] ||
  fail "tessaro without a display: status $status, errors '$(head -c 200 "$prefix/err")'"

[[ $failures -eq 0 ]] && echo "installed tree in order: ${#expected[@]} files"
exit $((failures > 0))
