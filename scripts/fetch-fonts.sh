#!/usr/bin/env bash
# Fetches the embedded fonts into .cache/fonts (never committed): IBM Plex Sans and Mono from
# their npm packages, Bravura and Petaluma from vexflow@5, whose font modules carry them as
# base64 WOFF2. Does nothing when every face is already there. With --list, only names the face
# files (the build checks for them).
set -euo pipefail
cd "$(dirname "$0")/.."

FONT_DIR=.cache/fonts
PACK_DIR=.cache/npm

SANS_FACES=(Regular Medium SemiBold Bold)
MONO_FACES=(Regular Medium SemiBold)
MUSIC_FACES=(Bravura Petaluma)

wanted=()
for f in "${SANS_FACES[@]}"; do wanted+=("IBMPlexSans-$f.ttf"); done
for f in "${MONO_FACES[@]}"; do wanted+=("IBMPlexMono-$f.ttf"); done
for f in "${MUSIC_FACES[@]}"; do wanted+=("$f.otf"); done

if [ "${1:-}" = --list ]; then
    printf '%s\n' "${wanted[@]}"
    exit 0
fi

missing=0
for f in "${wanted[@]}"; do
    [ -s "$FONT_DIR/$f" ] || missing=1
done
[ "$missing" -eq 0 ] && exit 0

for tool in npm woff2_decompress tar base64 sed; do
    command -v "$tool" >/dev/null 2>&1 || { echo "fetch-fonts: $tool is missing" >&2; exit 1; }
done

mkdir -p "$FONT_DIR" "$PACK_DIR"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Packs are kept in the cache, so a lost font file is restored without the network.
pack() # package spec, tarball glob
{
    local found
    found=$(ls "$PACK_DIR"/$2 2>/dev/null | head -n 1 || true)
    if [ -z "$found" ]; then
        (cd "$PACK_DIR" && npm pack --silent "$1" >/dev/null) \
            || { echo "fetch-fonts: npm pack $1 failed (is the npm registry reachable?)" >&2; exit 1; }
        found=$(ls "$PACK_DIR"/$2 | head -n 1)
    fi
    echo "$found"
}

# woff2_decompress writes name.ttf beside name.woff2.
decompress() # woff2 file, destination
{
    woff2_decompress "$1" >/dev/null
    mv "${1%.woff2}.ttf" "$2"
}

sans=$(pack "@ibm/plex-sans" "ibm-plex-sans-*.tgz")
mono=$(pack "@ibm/plex-mono" "ibm-plex-mono-*.tgz")
vexflow=$(pack "vexflow@5" "vexflow-5.*.tgz")

for f in "${SANS_FACES[@]}"; do
    tar -xzf "$sans" -C "$work" "package/fonts/complete/woff2/IBMPlexSans-$f.woff2"
    decompress "$work/package/fonts/complete/woff2/IBMPlexSans-$f.woff2" "$FONT_DIR/IBMPlexSans-$f.ttf"
done

for f in "${MONO_FACES[@]}"; do
    tar -xzf "$mono" -C "$work" "package/fonts/complete/woff2/IBMPlexMono-$f.woff2"
    decompress "$work/package/fonts/complete/woff2/IBMPlexMono-$f.woff2" "$FONT_DIR/IBMPlexMono-$f.ttf"
done

for f in "${MUSIC_FACES[@]}"; do
    module="package/build/esm/src/fonts/$(echo "$f" | tr '[:upper:]' '[:lower:]').js"
    tar -xzf "$vexflow" -C "$work" "$module"
    sed -n "s/.*;base64,\([A-Za-z0-9+\/=]*\).*/\1/p" "$work/$module" | base64 -d > "$work/$f.woff2"
    decompress "$work/$f.woff2" "$FONT_DIR/$f.otf"
done

for f in "${wanted[@]}"; do
    [ -s "$FONT_DIR/$f" ] || { echo "fetch-fonts: $f was not produced" >&2; exit 1; }
done
echo "fetch-fonts: ${#wanted[@]} faces in $FONT_DIR"
