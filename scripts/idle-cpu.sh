#!/usr/bin/env bash
# Measures what the standalone program costs while nothing is played: for each factory layout it
# starts the program on its own virtual X server and its own JACK dummy server, with a fresh HOME
# whose default preset is that layout, and reads the process's CPU time (utime + stime of all its
# threads, /proc/<pid>/stat) between two moments after the start. Prints % of one core per layout.
# Then it measures, the same way, a bare JUCE window with a JACK client that writes silence
# (bench/reference, built with the benchmarks): what JUCE's message loop, its vertical-blank timer
# (the display's rate; 100 Hz where the X server reports none, as Xvfb does) and the audio
# callback cost on this machine at this moment, the floor under every layout's figure.
#
# Usage: scripts/idle-cpu.sh [layout name ...]      (default: the four factory layouts)
# Environment: APP (the program; default the RelWithDebInfo build in BUILD_DIR, default build),
# IDLE_FROM and IDLE_TO (seconds after the start, default 10 and 25), IDLE_TARGET (per cent of one
# core that a layout may use, default 3; the exit status is 1 when a layout uses more),
# IDLE_KEEP=1 keeps each run's home folder and prints where it is, IDLE_REFERENCE (the reference
# program; default the one in BUILD_DIR, skipped when it is not built; empty: no reference run).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

BUILD_DIR="${BUILD_DIR:-build}"
APP="${APP:-$BUILD_DIR/Harmolux_artefacts/RelWithDebInfo/Standalone/Harmolux}"
FROM="${IDLE_FROM:-10}"
TO="${IDLE_TO:-25}"
TARGET="${IDLE_TARGET:-3}"

if [ ! -x "$APP" ]; then
    echo "idle-cpu: no standalone program at $APP (build Harmolux_Standalone, or set APP)" >&2
    exit 2
fi
APP="$(cd "$(dirname "$APP")" && pwd)/$(basename "$APP")"
REFERENCE="${IDLE_REFERENCE-$BUILD_DIR/bench/HarmoluxIdleReference_artefacts/RelWithDebInfo/HarmoluxIdleReference}"
if [ -n "$REFERENCE" ] && [ -x "$REFERENCE" ]; then
    REFERENCE="$(cd "$(dirname "$REFERENCE")" && pwd)/$(basename "$REFERENCE")"
else
    REFERENCE=""
fi

for tool in Xvfb jackd awk getconf; do
    command -v "$tool" >/dev/null 2>&1 || { echo "idle-cpu: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

if [ "$#" -gt 0 ]; then
    LAYOUTS=("$@")
else
    LAYOUTS=("Meter Layout" "Wide Layout" "Teaching Layout" "Mobile Layout")
fi

CLOCK_TICKS="$(getconf CLK_TCK)"
RUN_HOME="" XVFB_PID="" JACK_PID="" APP_PID=""

stop_pid()
{
    local pid="$1"
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup()
{
    stop_pid "$APP_PID"; APP_PID=""
    stop_pid "$JACK_PID"; JACK_PID=""
    stop_pid "$XVFB_PID"; XVFB_PID=""
    if [ -n "$RUN_HOME" ]; then
        if [ "${IDLE_KEEP:-0}" = 1 ]; then echo "        kept $RUN_HOME"; else rm -rf "$RUN_HOME"; fi
    fi
    RUN_HOME=""
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# utime + stime of every thread of the process, in clock ticks.
cpu_ticks()
{
    # The command name in field 2 is in parentheses and may hold spaces: count from after it.
    sed -e 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# Sleeps until `seconds` after the moment `start` (both as date +%s.%N prints them).
wait_until() # start, seconds
{
    local t
    t="$(awk -v s="$1" -v d="$2" -v n="$(date +%s.%N)" 'BEGIN { r = s + d - n; print (r > 0 ? r : 0) }')"
    sleep "$t"
}

# Starts a virtual X server on a free display; sets XVFB_PID and DISPLAY_NUMBER.
start_xvfb()
{
    local fifo="$RUN_HOME/display"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" >"$RUN_HOME/xvfb.log" 2>&1 &
    XVFB_PID=$!
    read -r -t 10 DISPLAY_NUMBER <"$fifo" || { echo "idle-cpu: Xvfb did not start" >&2; return 1; }
}

status=0
printf '%-18s %s\n' "layout" "% of one core, ${FROM}-${TO} s after start"

# Measures one program run with the layout as the default preset; prints its line.
measure() # label, program, layout or "" , whether the target applies (1 or 0)
{
    local label="$1" program="$2" layout="$3" judged="$4"
    RUN_HOME="$(mktemp -d /tmp/harmolux-idle-XXXXXX)"
    export HOME="$RUN_HOME"
    export XDG_CONFIG_HOME="$RUN_HOME/.config"
    mkdir -p "$XDG_CONFIG_HOME/Harmolux"
    # The editor opens the default preset when there is no layout.xml; the first start seeds the
    # factory presets and keeps a default preset that is already named.
    [ -z "$layout" ] || printf '%s' "$layout" >"$XDG_CONFIG_HOME/Harmolux/default-preset.txt"
    "$ROOT/scripts/use-jack-device.sh"

    start_xvfb
    export DISPLAY=":$DISPLAY_NUMBER"

    # A JACK server of this run's own, so that other programs' servers are neither used nor disturbed.
    export JACK_DEFAULT_SERVER="harmolux-idle-$$-$DISPLAY_NUMBER"
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$RUN_HOME/jackd.log" 2>&1 &
    JACK_PID=$!
    sleep 1

    "$program" >"$RUN_HOME/app.log" 2>&1 &
    APP_PID=$!
    local started
    started="$(date +%s.%N)"

    wait_until "$started" "$FROM"
    if ! kill -0 "$APP_PID" 2>/dev/null; then
        echo "idle-cpu: $label ended early; its output:" >&2
        cat "$RUN_HOME/app.log" >&2
        status=1
        cleanup
        return
    fi
    local first last t0 t1 percent verdict
    first="$(cpu_ticks "$APP_PID")"; t0="$(date +%s.%N)"
    wait_until "$started" "$TO"
    last="$(cpu_ticks "$APP_PID")"; t1="$(date +%s.%N)"

    percent="$(awk -v a="$first" -v b="$last" -v t0="$t0" -v t1="$t1" -v hz="$CLOCK_TICKS" \
                   'BEGIN { printf "%.1f", 100 * (b - a) / hz / (t1 - t0) }')"
    verdict="ok"
    if [ "$judged" != 1 ]; then
        verdict="reference: a bare JUCE window and JACK client"
    elif awk -v p="$percent" -v t="$TARGET" 'BEGIN { exit ! (p > t) }'; then
        verdict="over the ${TARGET} % target"
        status=1
    fi
    printf '%-18s %6s %%   %s\n' "$label" "$percent" "$verdict"
    cleanup
}

for layout in "${LAYOUTS[@]}"; do
    measure "$layout" "$APP" "$layout" 1
done

[ -z "$REFERENCE" ] || measure "reference" "$REFERENCE" "" 0

exit "$status"
