#!/bin/sh
# Pictures of the help, status and snapshot windows, taken under a display of
# their own by the window tests: usage scripts/window-screenshots.sh [folder]
# (default build/screenshots). Builds the window tests first.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots}
cmake --build "$root/build/release" --target gui_tests
mkdir -p "$out"
binary=$(find "$root/build/release" -type f -name gui_tests -perm -u+x | head -n 1)
KVX_SCREENSHOT_DIR=$(cd "$out" && pwd) "$binary" --gtest_filter='WindowScreenshots.*'
ls "$out"
