#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests that need a window run under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/check-layering.sh
scripts/build.sh

# The unit tests once more under AddressSanitizer, with leak checks: memory faults fail the run.
if [ "${HARMOLUX_SKIP_ASAN:-0}" != 1 ]; then
    BUILD_DIR=build-asan BUILD_TYPE=Debug BUILD_TARGETS=HarmoluxTests \
        CMAKE_ARGS="-DHARMOLUX_ASAN=ON -DHARMOLUX_BUILD_BENCH=OFF" scripts/build.sh
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 xvfb-run -a -s "-screen 0 1600x1000x24" \
        tests/HarmoluxTests --gtest_brief=1)
fi

BUILD_DIR="${BUILD_DIR:-build}"
cd "$BUILD_DIR"
xvfb-run -a -s "-screen 0 1600x1000x24" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600
