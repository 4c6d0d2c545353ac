#!/usr/bin/env bash
# Writes the ribbon pictures that tests/ui/gui/test_ribbon_screens.cpp
# compares with: scheme_0.png .. scheme_8.png at 1x and ribbon_2x.png (the
# program run again with Qt's scale factor 2). Look at every picture before
# committing it: the tests only say that nothing changed since.
#   tests/data/ribbon/make_references.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/../../.."
build="${1:-build-test}"
cmake --build "$build" --target test_ui_gui
ORLAVO_RIBBON_REFERENCES="$PWD/tests/data/ribbon" QT_QPA_PLATFORM=offscreen \
  "$build/tests/test_ui_gui" --gtest_filter='ribbon_ScreensTool.Write'
echo "tests/data/ribbon/*.png written"
