#!/usr/bin/env bash
# Compiler launcher: runs the compile through ccache and, when the output is
# a precompiled header, writes beside it the checksum that ccache hashes in
# its place (CCACHE_PCH_EXTSUM).
#
# A precompiled header holds the absolute paths of its folder and headers,
# so two checkouts in different folders never build the same one, and every
# unit compiled with it would miss the cache in a fresh clone. The checksum
# stands for what the header was built from instead: the command line and
# the path and content of every file it read, with paths under
# CCACHE_BASEDIR taken relative to it. It changes whenever the precompiled
# header would; the unit's own command line and sources are hashed by
# ccache as always.
set -uo pipefail

export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_PCH_EXTSUM=1
ccache=$1
shift
# ccache takes the paths of the options it knows relative to CCACHE_BASEDIR,
# but not those passed on with -Xclang (the header CMake includes beside the
# precompiled one): they are given relative to the build folder here.
args=()
prev=
for arg in "$@"; do
  if [ "$prev" = -Xclang ] && [ "${arg#"$PWD"/}" != "$arg" ]; then
    arg=${arg#"$PWD"/}
  fi
  args+=("$arg")
  prev=$arg
done
set -- "${args[@]}"

out=
depfile=
prev=
for arg in "$@"; do
  case $prev in
    -o) out=$arg ;;
    -MF) depfile=$arg ;;
  esac
  prev=$arg
done
case $out in
  *.pch | *.gch) ;;
  *) exec "$ccache" "$@" ;;
esac
# The precompiled header itself is always compiled here, never taken from
# the cache: one made in another folder names that folder's files, and the
# compiler refuses it there ("malformed or corrupted AST file") as soon as a
# unit misses the cache and needs it. There are only a few, each a few
# seconds; the units that use them are what the cache shares.
"$@" || exit
# The depfile ("target: file file \" over several lines) lists what the
# compile read. Without it the header gets no checksum, and ccache hashes
# the header itself (correct, only never shared between folders).
inputs=()
if [ -n "$depfile" ] && [ -f "$depfile" ]; then
  mapfile -t inputs < <(sed -e 's/\\$//' -e '1s/^[^:]*://' "$depfile" | tr -s ' \t' '\n\n' | sed '/^$/d')
fi
if [ ${#inputs[@]} -eq 0 ]; then
  rm -f "$out.sum"
  exit 0
fi

base=${CCACHE_BASEDIR:-}
relative() {
  if [ -n "$base" ]; then
    sed "s|${base%/}/||g"
  else
    cat
  fi
}
{
  printf '%s\n' "$@" | grep -v -x -e "$out" -e "$depfile" | relative
  printf '%s\n' "${inputs[@]}" | relative
  sha256sum -- "${inputs[@]}" | cut -d' ' -f1
} | sha256sum | cut -d' ' -f1 > "$out.sum.tmp" || { rm -f "$out.sum" "$out.sum.tmp"; exit 1; }
mv -f "$out.sum.tmp" "$out.sum"
