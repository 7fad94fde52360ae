#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests that need a window run under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

XVFB=(xvfb-run -a -s "-screen 0 1600x1000x24")

scripts/setup.sh

# Everything below runs beside a PulseAudio server of its own, for the desktop-capture tests.
if [ -z "${HARMOLUX_WITH_PULSE:-}" ]; then
    HARMOLUX_WITH_PULSE=1 exec scripts/with-pulse.sh "$0" "$@"
fi

scripts/check-layering.sh
scripts/build.sh

# The unit tests once more under AddressSanitizer, with leak checks: memory faults fail the run.
if [ "${HARMOLUX_SKIP_ASAN:-0}" != 1 ]; then
    BUILD_DIR=build-asan BUILD_TYPE=Debug BUILD_TARGETS=HarmoluxTests \
        CMAKE_ARGS="-DHARMOLUX_ASAN=ON -DHARMOLUX_BUILD_BENCH=OFF" scripts/build.sh
    # The tests that drive the whole program in a window with xdotool run in the CTest pass below,
    # against the release build: a sanitizer build of the program is too slow for their timing.
    WINDOW_TESTS=$(head -n 1 tests/window-tests.filter)
    asan_pass()
    {
        (cd build-asan && ASAN_OPTIONS=detect_leaks=1 "${XVFB[@]}" tests/HarmoluxTests --gtest_brief=1 \
            --gtest_filter="-$WINDOW_TESTS") 2>&1 | tee build-asan/asan-pass.log
        return "${PIPESTATUS[0]}"
    }
    # The leak checker's own tracer now and then crashes at exit after every test has passed
    # ("LeakSanitizer has encountered a fatal error"): that is no finding, so the pass runs once more.
    if ! asan_pass; then
        grep -q "LeakSanitizer has encountered a fatal error" build-asan/asan-pass.log || exit 1
        echo "The leak checker itself failed; running the AddressSanitizer pass once more."
        asan_pass
    fi
fi

# The engine's tests once more under ThreadSanitizer: a data race fails the run.
if [ "${HARMOLUX_SKIP_TSAN:-0}" != 1 ]; then
    BUILD_DIR=build-tsan BUILD_TYPE=Debug BUILD_TARGETS=HarmoluxEngineTests \
        CMAKE_ARGS="-DHARMOLUX_TSAN=ON -DHARMOLUX_BUILD_BENCH=OFF" scripts/build.sh
    # ThreadSanitizer stops at start-up ("unexpected memory mapping") where the kernel spreads
    # mappings wider than it expects; the tests then run with address randomisation off.
    TSAN_RUN=(tests/HarmoluxEngineTests)
    if ! probe=$(cd build-tsan && "${TSAN_RUN[@]}" --gtest_list_tests 2>&1 >/dev/null) \
        && grep -q "unexpected memory mapping" <<<"$probe"; then
        TSAN_RUN=(setarch "$(uname -m)" -R "${TSAN_RUN[@]}")
    fi
    (cd build-tsan && "${XVFB[@]}" "${TSAN_RUN[@]}" --gtest_brief=1)
fi

# Each fuzz target for a short fixed number of runs over its seed corpus: a smoke test that the
# readers still take hostile input without a fault.
if [ "${HARMOLUX_SKIP_FUZZ:-0}" = 1 ]; then
    echo "Fuzz smoke test skipped (HARMOLUX_SKIP_FUZZ=1)."
elif ! command -v clang++ >/dev/null 2>&1; then
    echo "Fuzz smoke test skipped: clang++ is not installed."
else
    BUILD_JOBS="${BUILD_JOBS:-$(nproc)}" scripts/fuzz.sh -runs=2000
fi

BUILD_DIR="${BUILD_DIR:-build}"
cd "$BUILD_DIR"
"${XVFB[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 600
