#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests that need a window run under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh

BUILD_DIR="${BUILD_DIR:-build}"
cd "$BUILD_DIR"
xvfb-run -a -s "-screen 0 1600x1000x24" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600
