#!/usr/bin/env bash
# Runs a command beside a PulseAudio server of its own: a 48 kHz null sink and the native protocol
# on a socket in a temporary folder, handed to the command as PULSE_SERVER. The server is stopped by
# its process id when the command ends, however it ends. Without pulseaudio the command runs alone
# (the tests that need the server then skip and say so).
set -euo pipefail

if ! command -v pulseaudio >/dev/null 2>&1; then
    echo "with-pulse: pulseaudio is not installed; running without a PulseAudio server."
    exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/harmolux-pulse.XXXXXX")
socket="$dir/native"

# The server keeps its state, cookie and runtime files in the temporary folder, never in the
# caller's home.
HOME="$dir" XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir/config" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
    -L "module-null-sink sink_name=harmolux_null rate=48000" \
    >"$dir/pulseaudio.log" 2>&1 &
pulse_pid=$!

stop_pulse() {
    kill "$pulse_pid" 2>/dev/null || true
    wait "$pulse_pid" 2>/dev/null || true
    rm -rf "$dir"
}
trap stop_pulse EXIT

export PULSE_SERVER="unix:$socket"
for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
done

if pactl info >/dev/null 2>&1; then
    echo "with-pulse: PulseAudio server $pulse_pid on $PULSE_SERVER"
else
    echo "with-pulse: the PulseAudio server did not start; its log:"
    cat "$dir/pulseaudio.log" || true
fi

"$@"
