#include <gtest/gtest.h>

#include "tests/support/TestSignals.h"
#include "widgets/audio/LoudnessMeter.h"
#include "widgets/audio/LoudnessWidget.h"

#include <ebur128.h>

#include <cmath>
#include <limits>

namespace
{
    // libebur128 fed the same frames, as the reference for momentary and short-term loudness.
    class Reference
    {
    public:
        Reference (double sampleRate)
            : state (ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_S | EBUR128_MODE_SAMPLE_PEAK)) {}
        ~Reference() { ebur128_destroy (&state); }

        // Feeds the frames of the signal up to `end` that it has not had yet.
        void feedUpTo (const TestSignals::Stereo& s, int end)
        {
            std::vector<float> interleaved;
            interleaved.reserve ((size_t) juce::jmax (0, end - fed) * 2);
            for (int i = fed; i < end; ++i)
            {
                interleaved.push_back (s.left[(size_t) i]);
                interleaved.push_back (s.right[(size_t) i]);
            }
            if (end > fed)
                ebur128_add_frames_float (state, interleaved.data(), (size_t) (end - fed));
            fed = juce::jmax (fed, end);
        }

        double momentary() const { double v = 0; ebur128_loudness_momentary (state, &v); return v; }
        double shortTerm() const { double v = 0; ebur128_loudness_shortterm (state, &v); return v; }
        double samplePeak() const
        {
            double l = 0, r = 0;
            ebur128_sample_peak (state, 0, &l);
            ebur128_sample_peak (state, 1, &r);
            return 20.0 * std::log10 (juce::jmax (l, r));
        }

    private:
        ebur128_state* state;
        int fed = 0;
    };

    struct SignalCase
    {
        const char* name;
        double sampleRate;
        std::function<TestSignals::Stereo (int n, double rate)> make;
    };

    // Sines of several levels and frequencies, stereo and one-sided, and pink noise.
    std::vector<SignalCase> referenceSignals()
    {
        auto sine = [] (double f, double db, bool bothSides)
        {
            return [=] (int n, double rate)
            {
                const float a = TestSignals::dbToGain (db);
                return TestSignals::render (TestSignals::sine (f, rate, a, bothSides ? a : 0.0f, 0.3), n);
            };
        };

        return {
            { "1 kHz full scale, stereo", 48000.0, sine (1000.0, 0.0, true) },
            { "1 kHz -20 dBFS, left only", 48000.0, sine (1000.0, -20.0, false) },
            { "100 Hz -6 dBFS, stereo", 48000.0, sine (100.0, -6.0, true) },
            { "40 Hz -12 dBFS, stereo, in the high-pass's slope", 48000.0, sine (40.0, -12.0, true) },
            { "5 kHz -30 dBFS, left only", 44100.0, sine (5000.0, -30.0, false) },
            { "12 kHz -3 dBFS, stereo, on the shelf", 44100.0, sine (12000.0, -3.0, true) },
            { "pink noise, independent channels", 48000.0,
              [] (int n, double) { return TestSignals::render (TestSignals::noise (17, 0.8f, TestSignals::NoiseColour::pink), n); } },
            { "pink noise, mono in both, 96 kHz", 96000.0,
              [] (int n, double) { return TestSignals::render (TestSignals::mono (TestSignals::noise (5, 0.5f, TestSignals::NoiseColour::pink)), n); } },
        };
    }

    // Changing levels that do not line up with the 100 ms blocks, so that a meter that skips or
    // repeats audio reads something else than the reference.
    void makeBursts (TestSignals::Stereo& s, double rate)
    {
        const float levels[] { 1.0f, 0.03f, 0.4f, 0.005f, 0.7f, 0.1f };
        const int burst = (int) (rate * 0.237);
        TestSignals::shape (s, [&] (int i) { return levels[(i / burst) % 6]; });
    }

    double momentaryOf (const LoudnessMeter& m) { return LoudnessMeter::loudnessOf (m.getMeanKWeightedPower (4)); }
    double shortTermOf (const LoudnessMeter& m) { return LoudnessMeter::loudnessOf (m.getMeanKWeightedPower (30)); }
}

// Fed in uneven chunks, the meter's momentary and short-term loudness at every block boundary
// match libebur128 fed the same frames, for steady and changing signals.
TEST (LoudnessMeter, agreesWithLibebur128AtEveryBlock)
{
    for (const auto& c : referenceSignals())
        for (bool bursts : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (bursts ? ", in bursts" : ""));
            const int blockLength = juce::roundToInt (c.sampleRate * 0.1);
            auto signal = c.make (blockLength * 36, c.sampleRate);
            if (bursts)
                makeBursts (signal, c.sampleRate);

            LoudnessMeter meter;
            meter.prepare (c.sampleRate);
            ASSERT_EQ (meter.getBlockLength(), blockLength);
            Reference reference (c.sampleRate);
            juce::Random chunks (3);
            int blocksChecked = 0;

            for (int done = 0; done < signal.size();)
            {
                const int n = juce::jmin (signal.size() - done, 1 + chunks.nextInt (3000));
                meter.process (signal.left.data() + done, signal.right.data() + done, n);
                done += n;

                const int completeBlocks = done / blockLength;
                if (completeBlocks < 4 || completeBlocks == blocksChecked)
                    continue;

                blocksChecked = completeBlocks;
                reference.feedUpTo (signal, completeBlocks * blockLength);
                ASSERT_NEAR (momentaryOf (meter), reference.momentary(), 0.1) << "after block " << completeBlocks;
                if (completeBlocks >= 30)
                {
                    ASSERT_NEAR (shortTermOf (meter), reference.shortTerm(), 0.1) << "after block " << completeBlocks;
                }
            }

            EXPECT_EQ (blocksChecked, 36);
            reference.feedUpTo (signal, signal.size());
            EXPECT_NEAR (LoudnessMeter::peakLevelOf (meter.getPeak()), reference.samplePeak(), 0.01);
        }
}

TEST (LoudnessMeter, fullScaleSineReadings)
{
    const auto both = TestSignals::render (TestSignals::sine (1000.0, 48000.0, 1.0f, 1.0f), 4800 * 4);
    const auto oneSide = TestSignals::render (TestSignals::sine (1000.0, 48000.0, 1.0f, 0.0f), 4800 * 4);

    LoudnessMeter m;
    m.prepare (48000.0);
    m.process (both.left.data(), both.right.data(), 4800 * 4 - 1);
    EXPECT_EQ (m.getBlockCount(), 3);
    m.process (both.left.data(), both.right.data(), 1);
    EXPECT_EQ (m.getBlockCount(), 4);
    // The first block holds the filters' start, so the last three carry the steady level.
    EXPECT_NEAR (LoudnessMeter::loudnessOf (m.getMeanKWeightedPower (1)), 0.0, 0.05);
    EXPECT_NEAR (LoudnessMeter::levelOf (m.getMeanPower (3)), -3.01, 0.01);
    EXPECT_NEAR (LoudnessMeter::peakLevelOf (m.getPeak()), 0.0, 0.001);

    m.prepare (48000.0);
    m.process (oneSide.left.data(), oneSide.right.data(), 4800 * 4);
    EXPECT_NEAR (LoudnessMeter::loudnessOf (m.getMeanKWeightedPower (1)), -3.01, 0.05);

    // Before the first complete block every reading is silent; prepare clears blocks and peak.
    m.prepare (44100.0);
    EXPECT_EQ (m.getBlockLength(), 4410);
    m.process (both.left.data(), both.right.data(), 4409);
    EXPECT_EQ (LoudnessMeter::loudnessOf (m.getMeanKWeightedPower (4)), LoudnessMeter::silentDb);
    EXPECT_EQ (LoudnessMeter::levelOf (m.getMeanPower (10)), LoudnessMeter::silentDb);
    m.prepare (-1.0);
    EXPECT_EQ (m.getSampleRate(), 48000.0);
    EXPECT_EQ (m.getPeak(), 0.0f);
    EXPECT_EQ (LoudnessMeter::peakLevelOf (0.0f), LoudnessMeter::silentDb);
    EXPECT_EQ (LoudnessMeter::peakLevelOf (1.0e-7f), -100.0);
}

// A stray sample that is not a number costs its own block, not the meter.
TEST (LoudnessMeter, recoversFromASampleThatIsNotANumber)
{
    auto s = TestSignals::render (TestSignals::sine (1000.0, 48000.0, 0.5f, 0.5f), 4800 * 10);
    s.left[100] = std::numeric_limits<float>::quiet_NaN();
    s.right[200] = std::numeric_limits<float>::infinity();

    LoudnessMeter m;
    m.prepare (48000.0);
    m.process (s.left.data(), s.right.data(), s.size());

    EXPECT_TRUE (std::isfinite (m.getMeanKWeightedPower (4)));
    EXPECT_NEAR (momentaryOf (m), -6.02, 0.05);
    EXPECT_NEAR (LoudnessMeter::levelOf (m.getMeanPower (3)), -9.03, 0.01);
}

// The widget reads exactly what was written to the tap since its last frame: with frames 10 to
// 40 ms apart and audio arriving in uneven blocks, its momentary and short-term readouts still
// follow libebur128 through changing levels.
TEST (LoudnessWidget, readsEveryWrittenSampleOnceWhateverTheFrameInterval)
{
    for (const auto& c : referenceSignals())
    {
        SCOPED_TRACE (c.name);
        const int blockLength = juce::roundToInt (c.sampleRate * 0.1);
        auto signal = c.make (blockLength * 40, c.sampleRate);
        makeBursts (signal, c.sampleRate);

        VisualiserTap tap;
        tap.setSampleRate (c.sampleRate);
        LoudnessWidget momentary (tap), shortTerm (tap);
        shortTerm.setMode (LoudnessWidget::lufsShortTerm);
        Reference reference (c.sampleRate);
        juce::Random timing (11);
        int written = 0, checks = 0;

        while (written < signal.size())
        {
            // One frame: 10..40 ms of audio in blocks of 32..1024 frames, then the refresh.
            const int frame = (int) (c.sampleRate * (0.010 + 0.030 * timing.nextDouble()));
            const int frameEnd = juce::jmin (signal.size(), written + frame);
            while (written < frameEnd)
            {
                const int block = juce::jmin (frameEnd - written, 32 + timing.nextInt (993));
                juce::int64 from = written;
                TestSignals::write (tap, TestSignals::playback (signal), block, from);
                written += block;
            }
            momentary.refresh();
            shortTerm.refresh();

            const int completeBlocks = written / blockLength;
            if (completeBlocks < 4)
                continue;

            reference.feedUpTo (signal, completeBlocks * blockLength);
            ASSERT_NEAR (momentary.getValue(), reference.momentary(), 0.1) << "at frame " << written;
            if (completeBlocks >= 30)
            {
                ASSERT_NEAR (shortTerm.getValue(), reference.shortTerm(), 0.1) << "at frame " << written;
            }
            ++checks;
        }

        EXPECT_GT (checks, 100);
        EXPECT_EQ (momentary.getUnitLabel(), "LUFS-M");
        EXPECT_EQ (shortTerm.getUnitLabel(), "LUFS-S");
    }
}
