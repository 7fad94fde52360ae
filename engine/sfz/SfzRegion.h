#pragma once

#include "engine/sfz/SfzParser.h"

#include <set>

namespace sfz
{
    enum class Trigger { attack, release };
    enum class LoopMode { unset, noLoop, oneShot, continuous, sustain };

    // The envelope's times in seconds and its sustain as a fraction of the peak.
    struct EnvelopeShape
    {
        float delay = 0.0f, attack = 0.0f, hold = 0.0f, decay = 0.0f, sustain = 1.0f, release = 0.001f;
    };

    // A region's opcodes turned into checked numbers.
    struct Region
    {
        juce::String sample;           // path as written, '/' separated
        juce::String defaultPath;
        int loKey = 0, hiKey = 127, loVel = 1, hiVel = 127;
        int keyCenter = 60;
        float keyTrack = 100.0f;       // cents per key
        int transpose = 0;
        float tune = 0.0f;             // cents
        float volume = 0.0f;           // dB
        float pan = 0.0f;              // -100 (left) .. 100 (right)
        float ampVelTrack = 100.0f;    // percent
        float bendUp = 200.0f, bendDown = -200.0f; // cents
        EnvelopeShape ampeg;
        Trigger trigger = Trigger::attack;
        int seqLength = 1, seqPosition = 1;
        float loRand = 0.0f, hiRand = 1.0f;
        LoopMode loopMode = LoopMode::unset;
        juce::int64 loopStart = -1, loopEnd = -1;  // unset (< 0): the file's own loop, else the whole sample
        juce::int64 offset = 0, end = -1;          // end < 0: the sample's last frame

        bool matches (int note, int velocity) const noexcept
        {
            return note >= loKey && note <= hiKey && velocity >= loVel && velocity <= hiVel;
        }
    };

    // A MIDI note number from a number or a note name ("c4" is 60, "f#3", "eb2"); -1 when neither.
    int parseNoteNumber (const juce::String& text);

    // Builds a region from its opcodes. A bad value keeps the default and an opcode this engine does
    // not know is ignored; each is logged once per opcode name, remembered in logged across regions.
    Region makeRegion (const ParsedRegion& parsed, std::set<juce::String>& logged);
}
