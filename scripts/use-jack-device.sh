#!/usr/bin/env bash
# Points the standalone program's device setup at JACK, unless the user already chose a device.
set -euo pipefail
# JUCE's standalone wrapper keeps its settings in ~/.config on Linux, whatever XDG says.
SETTINGS_DIR="$HOME/.config"
SETTINGS="$SETTINGS_DIR/Harmolux.settings"
mkdir -p "$SETTINGS_DIR"
if [ -f "$SETTINGS" ] && grep -q 'audioSetup' "$SETTINGS"; then
    exit 0
fi
cat > "$SETTINGS" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
XML
