#!/usr/bin/env bash
# Checks that each folder includes only the layers below it (theory, engine, ui, layouts, canvas,
# widgets, options, editor, scanner) and that the folders without a GUI include no JUCE GUI module.
# Prints every offending include line and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

GUI_MODULES='juce_gui_[a-z_]+|juce_graphics|juce_opengl'

# Include lines of the C++ files in a folder that match the pattern, as file:line:text, leaving out
# one file if given. Files not yet added to git are searched too. A search that fails reports
# itself as an offending line, so that the check cannot pass without looking.
includes() # folder, pattern of the included path, file left out
{
    local folder="$1" line="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" skip="${3:-}"
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git grep --untracked -n -E "$line" -- "$folder/*.h" "$folder/*.cpp" ${skip:+":(exclude)$skip"} \
            || [ $? -eq 1 ] || echo "git grep failed in $folder/"
    elif [ -d "$folder" ]; then
        grep -rn -E --include='*.h' --include='*.cpp' ${skip:+--exclude="${skip##*/}"} "$line" "$folder" \
            || [ $? -eq 1 ] || echo "grep failed in $folder/"
    fi
}

failures=0

report() # rule, offending lines
{
    [ -n "$2" ] || return 0
    echo "layering: $1:"
    echo "$2" | sed 's/^/    /'
    failures=$((failures + 1))
}

# theory/ is the bottom layer: nothing of ours outside it, no GUI.
report "theory/ includes nothing of ours outside theory/" \
    "$(includes theory '(engine|ui|layouts|canvas|widgets|options|editor|scanner)/|HarmoluxBinaryData')"
report "theory/ includes no JUCE GUI module" "$(includes theory "$GUI_MODULES")"

# The processor's createEditor still builds the editor here; this is the only editor include allowed
# in engine/, and it goes once createEditor's body lives in editor/.
report "engine/ includes nothing from ui/ canvas/ layouts/ widgets/ options/ editor/ scanner/" \
    "$(includes engine '(ui|canvas|layouts|widgets|options|editor|scanner)/' \
        | grep -v -E '^engine/PluginProcessor\.cpp:[0-9]+:#include "editor/PluginEditor\.h"$' || true)"
report "engine/ includes no JUCE GUI module" "$(includes engine "$GUI_MODULES")"

report "ui/ includes nothing from engine/ canvas/ layouts/ widgets/ options/ editor/ scanner/" \
    "$(includes ui '(engine|canvas|layouts|widgets|options|editor|scanner)/')"

report "layouts/ includes nothing from canvas/ widgets/ options/ editor/ scanner/" \
    "$(includes layouts '(canvas|widgets|options|editor|scanner)/')"
report "layouts/ includes no JUCE GUI module" "$(includes layouts "$GUI_MODULES")"

report "canvas/ includes nothing from widgets/ options/ editor/ scanner/" \
    "$(includes canvas '(widgets|options|editor|scanner)/')"

# Widgets reach the engine only through their services header.
report "widgets/ include engine/ headers only through widgets/WidgetServices.h" \
    "$(includes widgets 'engine/' widgets/WidgetServices.h)"
report "widgets/ include nothing from options/ editor/ scanner/" \
    "$(includes widgets '(options|editor|scanner)/')"

report "options/ includes nothing from editor/ scanner/" "$(includes options '(editor|scanner)/')"

report "editor/ includes nothing from scanner/" "$(includes editor 'scanner/')"

if [ "$failures" -ne 0 ]; then
    echo "layering: $failures rule(s) broken"
    exit 1
fi
echo "layering: every folder includes only the layers below it"
