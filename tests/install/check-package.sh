#!/usr/bin/env bash
# check-package.sh CPACK BUILD_DIR: makes the Debian package of BUILD_DIR in
# a temporary folder, as scripts/package does, and checks it: the files a
# Debian package carries, the maintainer and version its changelog names,
# binaries hardened and stripped as Debian builds them, and, when lintian is
# installed, no lintian tag beyond the overridden ones. Without lintian the
# rest is checked and the test reports itself skipped (77).
set -uo pipefail
cpack=$1 build=$2
# A group-writable umask, common for user accounts: the package's files and
# folders still get the modes Debian expects.
umask 002
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1
fi
debs=("$work"/out/*.deb)
deb=${debs[0]}
[[ ${#debs[@]} -eq 1 && -s "$deb" ]] || { echo "FAIL: cpack made no single .deb"; exit 1; }
root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb"; exit 1; }

doc="$root/usr/share/doc/tessaro"
for f in usr/share/doc/tessaro/copyright usr/share/doc/tessaro/changelog.Debian.gz \
  usr/share/lintian/overrides/tessaro usr/share/mime/packages/tessaro.xml \
  usr/share/doc/tessaro/docs/operator-guide.md usr/share/doc/tessaro/docs/images/main-window.png \
  usr/lib/udev/rules.d/60-tessaro-ftdi-latency.rules; do
  [[ -s "$root/$f" ]] || fail "$f is not in the package"
done
head -n 1 "$doc/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "copyright is not machine-readable"
grep -q "^Copyright: 2026 The tessaro developers" "$doc/copyright" || fail "copyright does not name the project"

# Manual pages only compressed, and compressed without a name or time
# (gzip flags and time bytes zero), so the same tree gives the same package.
for page in "$root"/usr/share/man/man1/*; do
  [[ "$page" == *.1.gz ]] || fail "${page#"$root"} is not a compressed manual page"
  [[ "$(od -An -tx1 -j3 -N5 "$page" | tr -d ' ')" == 0000000000 ]] ||
    fail "${page#"$root"} carries a name or time"
done
pages=("$root"/usr/share/man/man1/*.1.gz)
[[ ${#pages[@]} -eq 5 ]] || fail "${#pages[@]} manual pages, not 5"

# The control file and the changelog name the same maintainer and version.
zcat "$doc/changelog.Debian.gz" >"$work/changelog"
version=$(dpkg-deb -f "$deb" Version)
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" == "$version" ]] ||
  fail "the changelog's newest entry is not version $version"
[[ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" == "$maintainer" ]] ||
  fail "the changelog's maintainer is not the control file's '$maintainer'"
[[ "$version" == *-* ]] || fail "version $version has no Debian revision"
[[ -n "$(dpkg-deb -f "$deb" Depends)" ]] || fail "the package depends on nothing"

# Hardened and stripped: bound at start, position-independent, read-only
# relocations, fortified libc calls, no symbols and no compiler notes (what
# lintian's hardening and strip checks look at).
for program in "$root"/usr/bin/*; do
  name=${program#"$root"}
  dynamic=$(readelf -dW "$program") segments=$(readelf -lW "$program")
  sections=$(readelf -SW "$program") symbols=$(readelf --dyn-syms -W "$program")
  grep -q -E "\(FLAGS\).*\bNOW\b|BIND_NOW" <<<"$dynamic" || fail "$name is not bound at start"
  grep -q -E "\(FLAGS_1\).*\bPIE\b" <<<"$dynamic" || fail "$name is not position-independent"
  grep -q "GNU_RELRO" <<<"$segments" || fail "$name has no read-only relocations"
  ! grep -q -E " \.(comment|symtab|note) " <<<"$sections" || fail "$name keeps .comment, .note or symbols"
  # Every program formats or copies text: its checked calls show as the
  # libc entry points __*_chk (the stack protector's own aside).
  checked=$(grep -v "__stack_chk_fail" <<<"$symbols")
  grep -q -E "__[a-z0-9_]+_chk@" <<<"$checked" || fail "$name calls no fortified libc function"
done

if ! command -v lintian >/dev/null; then
  [[ $failures -eq 0 ]] || exit 1
  echo "package in order; lintian is not installed: its check skipped"
  exit 77
fi
# Informational tags count too: the hardening and strip tags are of that
# level. Accepted tags are overridden, with their reasons, in the package.
lintian --tag-display-limit 0 --fail-on error,warning,info -I "$deb" >"$work/lintian.out" 2>&1
status=$?
tags=$(grep -E "^[EWI]: " "$work/lintian.out")
if [[ -n "$tags" ]]; then
  fail "lintian: $tags"
elif [[ $status -ne 0 ]]; then
  fail "lintian failed ($status): $(head -c 500 "$work/lintian.out")"
fi

[[ $failures -eq 0 ]] && echo "package $(basename "$deb") in order, lintian finds nothing"
exit $((failures > 0))
