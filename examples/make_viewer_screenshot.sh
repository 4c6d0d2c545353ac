#!/usr/bin/env bash
# Makes docs/report_viewer.png, the README's picture of the report viewer
# with the box barge's hydrostatics table, from the program itself on a
# virtual X server.
#   examples/make_viewer_screenshot.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target make_viewer_screenshot
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb \
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
  xvfb-run -a -s "-screen 0 1400x900x24" \
  "$build/examples/make_viewer_screenshot" examples/box_barge.ovm docs/report_viewer.png
echo "docs/report_viewer.png written"
