#!/usr/bin/env bash
# Makes the graph pictures of docs/architecture.md ("Graphs") with graph_demo:
# docs/graph_*.png (shown in the document) and docs/graph_*.emf (the same
# graphs as vector pictures).
#   examples/make_graph_pictures.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target graph_demo
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" "$build/examples/graph_demo" docs
