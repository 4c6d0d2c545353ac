#!/bin/sh
# Writes the message catalogue template: every text of src/ that passes
# through Translate(), as GNU gettext's xgettext finds it. Translators start
# a language's "Orlavo.<code>.po" from it (msginit) or bring one up to date
# (msgmerge).
#   tools/message_template.sh [output]   (default: Orlavo.pot in the current folder)
set -eu
out=${1:-Orlavo.pot}
case $out in /*) ;; *) out=$(pwd)/$out ;; esac
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort >"$out.files"
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Translate \
  --package-name=Orlavo --no-location --sort-output --force-po \
  --files-from="$out.files" --output="$out"
rm -f "$out.files"
