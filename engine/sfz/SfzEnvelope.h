#pragma once

#include "engine/sfz/SfzRegion.h"

#include <cmath>

namespace sfz
{
    // The amplitude envelope: delay, linear attack, hold, linear decay to the sustain level, and a
    // linear release from wherever the level is when the note ends. A decay to silence ends the
    // voice at once, so that it does not hold a slot until its key is up.
    class Envelope
    {
    public:
        enum class Stage { delay, attack, hold, decay, sustain, release, done };

        void start (const EnvelopeShape& shape, float sampleRate) noexcept
        {
            rate = sampleRate;
            sustainLevel = shape.sustain;
            releaseFrames = frames (shape.release);
            delayLeft = frames (shape.delay);
            attackStep = 1.0f / frames (shape.attack);
            holdLeft = frames (shape.hold);
            decayStep = (1.0f - sustainLevel) / frames (shape.decay);
            level = 0.0f;
            stage = Stage::delay;
            advanceStage();
        }

        void release() noexcept
        {
            if (stage == Stage::done || stage == Stage::release)
                return;
            stage = Stage::release;
            releaseStep = level / releaseFrames;
            if (level <= 0.0f)
                stage = Stage::done;
        }

        // The level for this frame; moves on by one frame.
        float next() noexcept
        {
            switch (stage)
            {
                case Stage::delay:
                    if (--delayLeft <= 0.0f) { stage = Stage::attack; advanceStage(); }
                    return 0.0f;
                case Stage::attack:
                    level += attackStep;
                    if (level >= 1.0f) { level = 1.0f; stage = Stage::hold; advanceStage(); }
                    return level;
                case Stage::hold:
                    if (--holdLeft <= 0.0f) { stage = Stage::decay; advanceStage(); }
                    return level;
                case Stage::decay:
                    level -= decayStep;
                    if (level <= sustainLevel) { level = sustainLevel; stage = sustainLevel > 0.0f ? Stage::sustain : Stage::done; }
                    return level;
                case Stage::sustain:
                    return level;
                case Stage::release:
                    level -= releaseStep;
                    if (level <= 0.0f) { level = 0.0f; stage = Stage::done; }
                    return level;
                case Stage::done:
                    return 0.0f;
            }
            return 0.0f;
        }

        Stage getStage() const noexcept { return stage; }
        float getLevel() const noexcept { return level; }
        bool isDone() const noexcept { return stage == Stage::done; }
        bool isReleasing() const noexcept { return stage == Stage::release; }

    private:
        // A stage at least one frame long, so that no step divides by zero.
        float frames (float seconds) const noexcept { return std::fmax (1.0f, seconds * rate); }

        // Skips the stages that take no time at the start.
        void advanceStage() noexcept
        {
            if (stage == Stage::delay && delayLeft <= 1.0f) stage = Stage::attack;
            if (stage == Stage::hold && holdLeft <= 1.0f) stage = Stage::decay;
            if (stage == Stage::decay && level <= sustainLevel) { level = sustainLevel; stage = sustainLevel > 0.0f ? Stage::sustain : Stage::done; }
        }

        Stage stage = Stage::done;
        float rate = 48000.0f, level = 0.0f, sustainLevel = 1.0f;
        float delayLeft = 0.0f, holdLeft = 0.0f;
        float attackStep = 1.0f, decayStep = 0.0f, releaseStep = 1.0f, releaseFrames = 1.0f;
    };
}
