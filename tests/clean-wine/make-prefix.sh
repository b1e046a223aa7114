#!/usr/bin/env bash
# Makes the Wine prefix the wine tests copy, once per build tree:
#   make-prefix.sh TEMPLATE_DIR FILL_REG
# TEMPLATE_DIR/prefix is made by wineboot, filled with Wine's own "reg
# import" and "reg add" and holds the files the tests' configurations name;
# TEMPLATE_DIR/home is its HOME. TEMPLATE_DIR/ready marks a finished one;
# delete the folder to have it made again.
set -euo pipefail
template=$1
fill=$2
mkdir -p "$(dirname "$template")"
exec 9>"$template.lock"
flock 9
if [[ -f "$template/ready" ]]; then
  exit 0
fi
rm -rf "$template"
mkdir -p "$template/home"
export HOME="$template/home" WINEPREFIX="$template/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

start=$SECONDS
wineboot -i
wine reg import "$fill"
wine reg add 'HKCU\Software\VendorAdded' /v Added /d yes /f
wine reg add 'HKU\S-1-5-21-0-0-0-1000\Software\VendorHku' /v Name /d hku /f
wine reg add 'HKU\S-1-5-21-0-0-0-1000\Software\VendorHkuKeep' /v Name /d keep /f
# The registry reaches the hive files when the server ends.
wineserver -w

c="$WINEPREFIX/drive_c"
mkdir -p "$c/Program Files/Vendor/App/lang" "$c/Program Files/Vendor/Keep" "$c/Temp"
printf 'MZ' >"$c/Program Files/Vendor/App/app.exe"
printf 'english' >"$c/Program Files/Vendor/App/lang/en.txt"
printf 'keep' >"$c/Program Files/Vendor/Keep/keep.txt"
printf '[v]' >"$c/windows/vendor.ini"
printf '[k]' >"$c/windows/keep.ini"
printf 'a' >"$c/Temp/a.vtmp"
printf 'b' >"$c/Temp/B.VTMP"
printf 'k' >"$c/Temp/keep.txt"
touch "$template/ready"
echo "clean wine prefix made in $((SECONDS - start)) s: $WINEPREFIX"
