#!/usr/bin/env bash
# Starts the built standalone program with JACK's dummy backend under a virtual X server, leaves it
# running for a few seconds and checks that its log file shows the banner and the start line.
# Usage: standalone-starts.sh <standalone program> <repository root> <version the banner names>
set -euo pipefail

APP="$1"
ROOT="$2"
VERSION="$3"
RUN_SECONDS="${RUN_SECONDS:-5}"

if [ ! -x "$APP" ]; then
    echo "FAILED  no standalone program at $APP"
    exit 1
fi

# ctest runs inside xvfb-run; when started on its own, make a virtual display first.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

TEST_HOME="$(mktemp -d /tmp/harmolux-standalone-XXXXXX)"
JACK_PID=""
APP_PID=""

cleanup() {
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill "$APP_PID" 2>/dev/null || true
        for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.3; done
        kill -9 "$APP_PID" 2>/dev/null || true
    fi
    if [ -n "$JACK_PID" ]; then
        kill "$JACK_PID" 2>/dev/null || true
        wait "$JACK_PID" 2>/dev/null || true
    fi
    rm -rf "$TEST_HOME"
}
trap cleanup EXIT

if ! pgrep -x jackd >/dev/null 2>&1; then
    jackd --no-realtime -d dummy -r 48000 -p 512 >"$TEST_HOME/jackd.log" 2>&1 &
    JACK_PID=$!
    sleep 1
fi

export HOME="$TEST_HOME"
export XDG_CONFIG_HOME="$TEST_HOME/.config"
"$ROOT/scripts/use-jack-device.sh"

"$APP" >"$TEST_HOME/app.log" 2>&1 &
APP_PID=$!
sleep "$RUN_SECONDS"

status=0
if kill -0 "$APP_PID" 2>/dev/null; then
    echo "ok      the program is still running after $RUN_SECONDS s"
else
    echo "FAILED  the program ended early"; cat "$TEST_HOME/app.log"
    APP_PID=""
    status=1
fi

# The program's output ports on the JACK server show that it runs with a live audio clock.
if command -v jack_lsp >/dev/null 2>&1 && [ -n "$APP_PID" ]; then
    if jack_lsp 2>/dev/null | grep -q '^Harmolux[^:]*:out_'; then
        echo "ok      the program's outputs are on the JACK server"
    elif [ -n "$JACK_PID" ]; then
        echo "FAILED  the program did not connect to the JACK server it was given"; status=1
    else
        echo "note    the program is not on the JACK server that was already running"
    fi
fi

LOG="$XDG_CONFIG_HOME/Harmolux/Harmolux.log"
if [ -f "$LOG" ]; then
    echo "ok      log file at $LOG"
else
    echo "FAILED  no log file at $LOG"
    exit 1
fi

if grep -q "Harmolux ${VERSION//./\\.} | .* | Linux (Desktop)" "$LOG"; then
    echo "ok      banner with the welcome line"
else
    echo "FAILED  no banner in the log"; status=1
fi

if grep -qF -- "--- Harmolux starting (format: Standalone) ---" "$LOG"; then
    echo "ok      start line names the Standalone format"
else
    echo "FAILED  no start line in the log"; status=1
fi

if [ "$status" -ne 0 ]; then
    echo "--- log:"; cat "$LOG"
fi
exit "$status"
