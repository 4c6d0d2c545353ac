#!/usr/bin/env bash
# Sets everything up, builds and starts Orlavo. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh release
exec ./build/src/orlavo "$@"
