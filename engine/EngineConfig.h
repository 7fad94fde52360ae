#pragma once

#include <cstddef>
#include <cstdint>

// Sizes, timings and limits of the processor, in one place; the layout documents and the
// editor read the limits of the values they share with the processor's state from here.
namespace EngineConfig
{
    // Seconds of capture mix kept for clip grabs and for the audio of video takes.
    constexpr double clipHistorySeconds = 60.0;
    constexpr double videoHistorySeconds = 2.0;

    // Longest capture delay the delay line holds, in seconds.
    constexpr double maxCaptureDelaySeconds = 0.4;

    // The desktop capture counts at least this much device latency.
    constexpr double desktopCaptureLatencySeconds = 0.02;

    // Room for a large block's MIDI bookkeeping, so the audio thread need not allocate.
    constexpr size_t reservedMidiBytes = 8192;

    // Used until the host or device gives its own.
    constexpr double fallbackSampleRate = 44100.0;

    // The folder named after the program inside the user's data and movies folders.
    constexpr const char* productFolderName = "Harmolux";

    // Highest gain of a captured source (app, desktop, input), as far as the options' sliders go.
    constexpr float maxSourceGain = 1.5f;

    // The built-in synth's volume.
    constexpr float defaultSynthVolume = 0.7f;
    constexpr float maxSynthVolume = 1.0f;

    // How the canvas backdrop picture is placed; the stored value is one of these.
    namespace BackdropFit
    {
        enum : int { fill = 0, fit = 1, stretch = 2, tile = 3 };
    }
    constexpr int maxBackdropFit = BackdropFit::tile;

    // A backdrop dim above 0.8 would hide the picture.
    constexpr double defaultBackdropDim = 0.35, maxBackdropDim = 0.8;

    // Theme mode 0 is dark, 1 light.
    constexpr int maxThemeMode = 1;

    // The processor stores these parts of the look but may not include ui/; the look's own
    // values are in ui/LookDefaults.h and ui/ColourMaps.h, and a test holds the two equal.
    constexpr std::uint32_t defaultAccentColour = 0xFFFF5B5B;
    constexpr double maxGlowAmount = 2.0;
    constexpr int maxColorMapIndex = 4;     // -1 lets every widget keep its own
}
