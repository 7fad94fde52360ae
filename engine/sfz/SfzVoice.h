#pragma once

#include "engine/sfz/SfzEnvelope.h"
#include "engine/sfz/SfzSamplePool.h"

#include <cstdint>

namespace sfz
{
    // A region ready to play: its sample and the frame numbers checked against the sample's length.
    struct LoadedRegion
    {
        Region region;
        std::shared_ptr<const SampleData> sample;
        juce::int64 start = 0, last = 0;          // first and last frame played (inclusive)
        juce::int64 loopStart = 0, loopEnd = 0;   // inclusive
        LoopMode loopMode = LoopMode::noLoop;
        float gain = 1.0f;                        // volume as a factor
        float panLeft = 1.0f, panRight = 1.0f;
    };

    // One sounding region.
    struct Voice
    {
        const LoadedRegion* region = nullptr;
        Envelope envelope;
        double position = 0.0;
        double baseRatio = 1.0;       // sample frames per output frame before the pitch wheel
        float gainLeft = 0.0f, gainRight = 0.0f;
        int note = -1;
        bool noteHeld = false;        // the key is down
        bool sustained = false;       // the key is up but the pedal holds the note
        std::uint64_t startedAt = 0;  // for stealing the oldest

        bool isActive() const noexcept { return region != nullptr; }
        void stop() noexcept { region = nullptr; note = -1; noteHeld = sustained = false; }

        bool isLooping() const noexcept
        {
            const auto mode = region->loopMode;
            return mode == LoopMode::continuous || (mode == LoopMode::sustain && (noteHeld || sustained));
        }

        // Adds frames [from, to) into left and right at the given pitch ratio; stops at the end.
        void render (float* left, float* right, int from, int to, double ratio) noexcept
        {
            const auto& sample = *region->sample;
            const float* in0 = sample.audio.getReadPointer (0);
            const float* in1 = sample.audio.getReadPointer (sample.audio.getNumChannels() > 1 ? 1 : 0);
            const auto loopStart = (double) region->loopStart;
            const auto loopLength = (double) (region->loopEnd + 1 - region->loopStart);
            const auto loopLimit = (double) region->loopEnd + 1.0;
            const auto endLimit = (double) region->last + 1.0;

            for (int i = from; i < to; ++i)
            {
                const float env = envelope.next();
                if (envelope.isDone())
                {
                    stop();
                    return;
                }
                const auto index = (juce::int64) position;
                const auto frac = (float) (position - (double) index);
                const bool looping = isLooping();
                // Inside a loop the frame after the loop's end is its start.
                const auto nextIndex = looping && index + 1 > region->loopEnd ? region->loopStart : index + 1;
                const float l = in0[index] + frac * (in0[nextIndex] - in0[index]);
                const float r = in1[index] + frac * (in1[nextIndex] - in1[index]);
                left[i] += l * env * gainLeft;
                right[i] += r * env * gainRight;

                position += ratio;
                if (looping && position >= loopLimit)
                {
                    position -= loopLength * std::floor ((position - loopStart) / loopLength);
                }
                else if (position >= endLimit)
                {
                    stop();
                    return;
                }
            }
        }
    };
}
