#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture of the main window with the
# Wigley hull, from the program itself on a virtual X server.
#   examples/make_screenshot.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target make_screenshot
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A private home: no preferences, recent files or crash files of the user.
XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb \
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
  xvfb-run -a -s "-screen 0 1400x900x24" \
  "$build/examples/make_screenshot" examples/wigley_hull.ovm docs/screenshot.png
echo "docs/screenshot.png written"
