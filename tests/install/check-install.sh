#!/usr/bin/env bash
# check-install.sh CMAKE BUILD_DIR VERSION: installs BUILD_DIR into a
# temporary prefix and checks the tree.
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
  share/doc/tessaro/README.md share/doc/tessaro/clean.ini.example)
for p in "${programs[@]}"; do
  expected+=("bin/$p" "share/man/man1/$p.1")
done
for f in "${expected[@]}"; do
  [[ -s "$prefix/$f" ]] || fail "$f is not installed"
done
[[ -x "$prefix/bin/tessaro" ]] || fail "bin/tessaro is not executable"

for d in "$prefix"/share/applications/*.desktop; do
  out=$(desktop-file-validate "$d" 2>&1) || fail "desktop-file-validate $d: $out"
  [[ -z "$out" ]] || fail "desktop-file-validate $d: $out"
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$d")
  [[ -x "$prefix/bin/$exec" ]] || fail "$d starts $exec, which is not installed"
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

[[ $failures -eq 0 ]] && echo "installed tree in order: ${#expected[@]} files"
exit $((failures > 0))
