#!/usr/bin/env bash
# Sets up, builds and starts the standalone program. Without a sound card the program gets
# JACK's dummy backend, so that it still has a running audio clock.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
BUILD_TARGETS="Harmolux_Standalone" scripts/build.sh

BUILD_DIR="${BUILD_DIR:-build}"
APP="$BUILD_DIR/Harmolux_artefacts/RelWithDebInfo/Standalone/Harmolux"
[ -x "$APP" ] || APP="$(find "$BUILD_DIR" -type f -path '*Standalone/Harmolux' | head -n 1)"

have_sound_card() { [ -n "$(ls /dev/snd/pcm* 2>/dev/null)" ]; }

# A JACK server this script starts is stopped again when the program ends or the script is interrupted.
JACK_PID=""
stop_jack()
{
    if [ -n "$JACK_PID" ]; then
        kill "$JACK_PID" 2>/dev/null || true
        wait "$JACK_PID" 2>/dev/null || true
    fi
}
trap stop_jack EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if ! have_sound_card && ! pgrep -x jackd >/dev/null 2>&1; then
    echo "No sound card found: starting JACK's dummy backend."
    jackd --no-realtime -d dummy -r 48000 -p 512 >/tmp/harmolux-jackd.log 2>&1 &
    JACK_PID=$!
    sleep 1
    scripts/use-jack-device.sh
fi

RUN=("$APP" "$@")
if [ -z "${DISPLAY:-}" ]; then
    echo "No display found: starting the program on a virtual X server."
    RUN=(xvfb-run -a -s "-screen 0 1600x1000x24" "${RUN[@]}")
fi
"${RUN[@]}"
