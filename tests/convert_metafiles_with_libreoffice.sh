#!/bin/sh
# A third independent reader of our metafiles: LibreOffice Draw converts the
# sample pictures in tests/data/metafile to PDF (and to PNG and SVG for a
# look at the result). LibreOffice is too heavy for CI, so CTest does not run
# this; run it by hand after changing the recorder or the WMF writer.
#
#   tests/convert_metafiles_with_libreoffice.sh [output folder]
#
# Exit status 0 when every sample converted and the SVG export holds the
# sample's texts, 1 when a conversion failed, 2 when LibreOffice is missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(mktemp -d)}
if ! command -v soffice >/dev/null 2>&1; then
  echo "soffice not found (Debian package libreoffice-draw)" >&2
  exit 2
fi
# A private profile: no first-start dialogs, no interference with a running office.
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
status=0
for picture in "$here"/data/metafile/*.emf "$here"/data/metafile/*.wmf; do
  name=$(basename "$picture" | tr . _)
  mkdir -p "$out/$name"
  for format in pdf png svg; do
    soffice "-env:UserInstallation=file://$profile" --headless --convert-to "$format" \
      --outdir "$out/$name" "$picture" >"$out/$name/soffice-$format.log" 2>&1 || true
  done
  base=$(basename "${picture%.*}")
  for format in pdf png svg; do
    if [ ! -s "$out/$name/$base.$format" ]; then
      echo "FAIL $picture: no $format written" >&2
      status=1
    fi
  done
  if [ "$(head -c 5 "$out/$name/$base.pdf" 2>/dev/null)" != "%PDF-" ]; then
    echo "FAIL $picture: the PDF has no PDF header" >&2
    status=1
  fi
  # The texts survive as texts (the WMF reader may split them by character).
  if [ -s "$out/$name/$base.svg" ]; then
    for word in Hydrostatics Body GZ; do
      if ! tr -d '\n' <"$out/$name/$base.svg" | sed 's/<[^>]*>//g' | tr -d ' ' | grep -q "$word"; then
        echo "FAIL $picture: \"$word\" is missing from the SVG export" >&2
        status=1
      fi
    done
  fi
  [ $status -eq 0 ] && echo "ok   $picture -> $out/$name"
done
exit $status
