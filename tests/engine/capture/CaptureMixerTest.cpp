#include <gtest/gtest.h>

#include "engine/capture/CaptureMixer.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
    constexpr int desktop = CaptureMixer::desktopSlot;

    // One mixer at a mix rate and block size, fed by hand as a capture thread would.
    struct MixerRig
    {
        MixerRig (double rate, int blockSize) : block (blockSize)
        {
            mixer.prepare (rate, blockSize);
            mixer.setActive (desktop, true);
            mix.setSize (2, blockSize);
        }

        void push (int frames, double sourceRate, float value = 0.5f, int channels = 2)
        {
            std::vector<float> l ((size_t) frames, value), r ((size_t) frames, value);
            const float* ch[] = { l.data(), r.data() };
            mixer.push (desktop, ch, channels, frames, sourceRate);
        }

        void topUpTo (int frames, double sourceRate)
        {
            const int missing = frames - mixer.getBufferedFrames (desktop);
            if (missing > 0)
                push (missing, sourceRate);
        }

        // One block; true when the slot put anything into it.
        bool mixBlock()
        {
            mix.clear();
            mixer.mixInto (mix, block);
            return mix.getMagnitude (0, 0, block) > 0.0f || mix.getMagnitude (1, 0, block) > 0.0f;
        }

        CaptureMixer mixer;
        juce::AudioBuffer<float> mix;
        int block;
    };

    bool allFinite (const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (! std::isfinite (b.getSample (c, i)))
                    return false;
        return true;
    }
}

// A slot starts mixing once it holds its low target plus one block's need, not a frame earlier.
TEST (CaptureMixer, startsMixingExactlyAtTargetPlusNeed)
{
    struct Case { double source, mixRate; int block, threshold; };
    const Case cases[] = {
        { 48000.0, 44100.0, 512, 512 + 562 },   // need = ceil (1.0884 * 512) + 4
        { 44100.0, 48000.0, 512, 512 + 475 },
        { 96000.0, 48000.0, 512, 768 + 1028 },  // the low bound follows the source rate (8 ms)
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + " into " + juce::String (c.mixRate));
        MixerRig rig (c.mixRate, c.block);

        rig.push (c.threshold - 1, c.source);
        EXPECT_FALSE (rig.mixBlock());
        EXPECT_FALSE (rig.mixer.isPrimed (desktop));
        EXPECT_EQ (rig.mixer.getBufferedFrames (desktop), c.threshold - 1); // waiting consumes nothing

        rig.push (1, c.source);
        EXPECT_TRUE (rig.mixBlock());
        EXPECT_TRUE (rig.mixer.isPrimed (desktop));
    }
}

// Every underrun raises the target by one step (256 here) until the high bound (150 ms = 7200),
// and the slot resumes only once it holds the new target plus a block's need.
TEST (CaptureMixer, stalledProducerGrowsTheTargetStepByStepToTheHighBound)
{
    MixerRig rig (44100.0, 512);
    constexpr double source = 48000.0;
    constexpr int need = 562;
    int expected = 512;

    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        rig.topUpTo (expected + need - 1, source);
        EXPECT_FALSE (rig.mixBlock());
        rig.topUpTo (expected + need, source);
        EXPECT_TRUE (rig.mixBlock());

        // The producer stalls: the slot plays out what it has, then runs dry.
        int blocks = 0;
        while (rig.mixer.isPrimed (desktop) && ++blocks < 40)
            rig.mixBlock();

        ASSERT_FALSE (rig.mixer.isPrimed (desktop));
        expected = juce::jmin (expected + 256, 7200);
        EXPECT_EQ (rig.mixer.getTargetFill (desktop), expected);
    }

    EXPECT_EQ (expected, 7200);
}

// A producer faster than the audio clock: the surplus beyond target + block + need goes in one
// step, leaving the target plus what one block did not use.
TEST (CaptureMixer, fastProducerSurplusIsDroppedInOneStep)
{
    MixerRig rig (44100.0, 512);
    rig.push (1074, 48000.0);
    ASSERT_TRUE (rig.mixBlock());

    rig.push (5000, 48000.0);
    EXPECT_TRUE (rig.mixBlock());

    const int target = rig.mixer.getTargetFill (desktop);
    EXPECT_EQ (target, 512);
    EXPECT_GE (rig.mixer.getBufferedFrames (desktop), target);
    EXPECT_LE (rig.mixer.getBufferedFrames (desktop), target + 6);
}

// A full ring drops the newest frames of a push and keeps what it already stored.
TEST (CaptureMixer, fullRingKeepsTheOldestFrames)
{
    MixerRig rig (48000.0, 512);
    const int capacity = rig.mixer.getCapacity (desktop);
    ASSERT_EQ (capacity, 65536);

    rig.push (capacity - 1, 48000.0, 0.25f);
    rig.push (1000, 48000.0, 1.0f);
    EXPECT_EQ (rig.mixer.getBufferedFrames (desktop), capacity - 1);

    float peak = 0.0f;
    for (int b = 0; b < 20; ++b)
    {
        rig.mixBlock();
        peak = juce::jmax (peak, rig.mix.getMagnitude (0, 0, 512));
    }

    EXPECT_NEAR (peak, 0.25f, 1.0e-3f);
}

// One channel is heard on both sides, scaled by the slot's gain.
TEST (CaptureMixer, monoSourceFillsBothSidesWithTheSlotGain)
{
    MixerRig rig (48000.0, 512);
    rig.mixer.setGain (desktop, 0.5f);
    rig.push (4000, 48000.0, 1.0f, 1);

    ASSERT_TRUE (rig.mixBlock());
    ASSERT_TRUE (rig.mixBlock());
    for (int i = 0; i < 512; i += 64)
    {
        EXPECT_NEAR (rig.mix.getSample (0, i), 0.5f, 1.0e-4f);
        EXPECT_FLOAT_EQ (rig.mix.getSample (1, i), rig.mix.getSample (0, i));
    }
}

// At extreme rate ratios a block needs more source frames than the pull's scratch holds; the
// resampler must read zeros then, never past the scratch (AddressSanitizer watches this).
TEST (CaptureMixer, extremeRateRatiosStayInsideTheirBuffers)
{
    struct Case { double source, mixRate; bool mixes; };
    const Case cases[] = {
        { 96000.0, 8000.0, true },
        { 96000.0, 11025.0, true },
        { 192000.0, 22050.0, true },
        { 8000.0, 192000.0, true },
        { 384000.0, 8000.0, false }, // a block's need is larger than the ring: it never starts
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + " into " + juce::String (c.mixRate));
        MixerRig rig (c.mixRate, 512);
        const int perBlock = (int) std::ceil (c.source / c.mixRate * 512);
        bool mixed = false;
        float peak = 0.0f;

        for (int b = 0; b < 200; ++b)
        {
            rig.push (perBlock, c.source);
            mixed = rig.mixBlock() || mixed;
            ASSERT_TRUE (allFinite (rig.mix));
            peak = juce::jmax (peak, rig.mix.getMagnitude (0, 0, 512));
        }

        EXPECT_EQ (mixed, c.mixes);
        EXPECT_LT (peak, 0.75f);
    }
}

// A reset empties the ring and the buffering state on the audio thread's next pull; a slot that is
// switched off loses its priming.
TEST (CaptureMixer, resetAndSwitchingOffStartTheSlotAfresh)
{
    MixerRig rig (48000.0, 512);
    rig.push (3000, 48000.0);
    ASSERT_TRUE (rig.mixBlock());

    rig.mixer.resetSource (desktop);
    EXPECT_FALSE (rig.mixBlock());
    EXPECT_EQ (rig.mixer.getBufferedFrames (desktop), 0);
    EXPECT_FALSE (rig.mixer.isPrimed (desktop));

    rig.push (3000, 48000.0);
    ASSERT_TRUE (rig.mixBlock());
    rig.mixer.setActive (desktop, false);
    EXPECT_FALSE (rig.mixBlock());
    EXPECT_FALSE (rig.mixer.isPrimed (desktop));

    // The application slot and slots out of range are never reset or pushed.
    rig.mixer.resetSource (CaptureMixer::appSlot);
    rig.mixer.resetSource (CaptureMixer::numSlots);
    const float one = 1.0f;
    const float* ch[] = { &one };
    rig.mixer.push (CaptureMixer::appSlot, ch, 1, 1, 48000.0);
    EXPECT_EQ (rig.mixer.getBufferedFrames (CaptureMixer::appSlot), 0);
}

// A producer thread, the audio thread and the message thread's switches all at once: what comes
// out is the producer's signal or silence, and the ring never holds more than it can. Run under
// ThreadSanitizer by the test command.
TEST (CaptureMixer, producerMixerAndSwitchesRunTogether)
{
    CaptureMixer mixer;
    mixer.prepare (48000.0, 256);
    mixer.setActive (desktop, true);
    const int capacity = mixer.getCapacity (desktop);

    std::atomic<bool> done { false };
    std::thread producer ([&]
    {
        std::vector<float> l (700, 0.5f), r (700, 0.5f);
        const float* ch[] = { l.data(), r.data() };
        int n = 1;
        while (! done.load())
        {
            mixer.push (desktop, ch, 2, n, 44100.0);
            n = (n + 37) % 700 + 1;
            std::this_thread::yield();
        }
    });

    std::atomic<bool> switching { true };
    std::thread switches ([&]
    {
        for (int i = 0; i < 400 && ! done.load(); ++i)
        {
            if (i % 7 == 0)
                mixer.resetSource (desktop);
            mixer.setGain (desktop, (i % 2) == 0 ? 1.0f : 0.8f);
            mixer.setActive (desktop, i % 11 != 0);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        mixer.setActive (desktop, true);
        switching = false;
    });

    // Mix while the switches run, then until the producer's signal has come through (however the
    // threads happen to be scheduled), within a generous limit.
    juce::AudioBuffer<float> mix (2, 256);
    float peak = 0.0f;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    for (int b = 0; switching.load() || b < 3000 || (peak < 0.3f && std::chrono::steady_clock::now() < limit); ++b)
    {
        mix.clear();
        mixer.mixInto (mix, 256);
        ASSERT_TRUE (allFinite (mix));
        peak = juce::jmax (peak, mix.getMagnitude (0, 0, 256));
        ASSERT_LT (mixer.getBufferedFrames (desktop), capacity);
        if (b % 64 == 0)
            std::this_thread::yield();
    }

    done = true;
    switches.join();
    producer.join();

    EXPECT_GT (peak, 0.3f);
    EXPECT_LT (peak, 0.6f); // 0.5 at gain 1, with the interpolator's small overshoot at a restart
}
