#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each over its seed corpus.
# Arguments go to libFuzzer (default: -runs=2000, a smoke test); FUZZ_TARGETS picks targets
# (state prefs layout sfz appcast marker scanreply pluginlist). New inputs found go to build-fuzz/corpus/<target>, never into fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null 2>&1; then
    echo "Fuzz targets skipped: clang++ is not installed (scripts/setup.sh installs it)."
    exit 0
fi

TARGETS=(${FUZZ_TARGETS:-state prefs layout sfz appcast marker scanreply pluginlist})
ARGS=("$@")
[ ${#ARGS[@]} -gt 0 ] || ARGS=(-runs=2000)

declare -A BINARY=([state]=StateFuzzer [prefs]=PrefsFuzzer [layout]=LayoutFuzzer [sfz]=SfzFuzzer [appcast]=AppcastFuzzer [marker]=LoadingMarkerFuzzer [scanreply]=ScanReplyFuzzer [pluginlist]=PluginListFuzzer)
binaries=()
for t in "${TARGETS[@]}"; do binaries+=("${BINARY[$t]}"); done

# Warnings are held to GCC's set; clang's larger one only reports here.
BUILD_DIR=build-fuzz BUILD_TYPE=RelWithDebInfo BUILD_TARGETS="${binaries[*]}" \
    CMAKE_ARGS="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DHARMOLUX_WERROR=OFF -DHARMOLUX_FUZZ=ON -DHARMOLUX_BUILD_TESTS=OFF -DHARMOLUX_BUILD_BENCH=OFF" \
    scripts/build.sh

# A finding stops the run: UBSan reports abort instead of carrying on.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

for t in "${TARGETS[@]}"; do
    found="build-fuzz/corpus/$t"
    mkdir -p "$found"
    echo "Fuzzing $t: ${ARGS[*]}"
    # The layout target builds the editor, which needs a display.
    xvfb-run -a -s "-screen 0 1600x1000x24" "build-fuzz/fuzz/${BINARY[$t]}" \
        -artifact_prefix="build-fuzz/$t-" "${ARGS[@]}" "$found" "fuzz/corpus/$t"
done
