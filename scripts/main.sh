#!/usr/bin/env bash
# The main job: builds the libraries. Showing a document comes with the engine's drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
echo "built: $(ls build/default/lib)"
