#include <gtest/gtest.h>

#include "engine/metronome/MetronomeSettings.h"
#include "tests/support/ProcessorTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;

    // A host transport whose position the test moves block by block.
    struct FakePlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! hasPosition)
                return {};

            PositionInfo info;
            info.setIsPlaying (playing);
            if (hasBpm)
                info.setBpm (bpm);
            if (hasPpq)
                info.setPpqPosition (ppq);
            if (hasTimeSignature)
                info.setTimeSignature (TimeSignature { numerator, denominator });
            return info;
        }

        bool hasPosition = true, playing = true, hasBpm = true, hasPpq = true, hasTimeSignature = true;
        double bpm = 120.0, ppq = 0.0;
        int numerator = 4, denominator = 4;
    };

    struct Click
    {
        int onset, length;
        float peak;
        int zeroCrossings;
    };

    // Runs the metronome offline in fixed blocks and keeps what it rendered.
    struct MetronomeRig
    {
        MetronomeRig() { metronome.prepare (rate); }

        // Renders samples more samples. With a play head, the host advances in step, starting
        // at startPpq, and nudge (when set) adds a tiny error to each block's reported position.
        void run (int samples, int block)
        {
            juce::AudioBuffer<float> bus (2, block);
            for (int done = 0; done < samples; done += block)
            {
                const int n = std::min (block, samples - done);
                if (playHead != nullptr)
                    playHead->ppq = startPpq + (double) hostSamples * playHead->bpm / (60.0 * rate) + nudge (blockIndex);

                bus.clear();
                metronome.process (bus, n, playHead);
                for (int i = 0; i < n; ++i)
                {
                    left.push_back (bus.getSample (0, i));
                    right.push_back (bus.getSample (1, i));
                }
                hostSamples += n;
                ++blockIndex;
            }
        }

        // A click starts with sin (0) = 0 and is non-zero until its last sample.
        std::vector<Click> clicks() const
        {
            std::vector<Click> found;
            for (int i = 1; i < (int) left.size(); ++i)
            {
                if (left[(size_t) i] == 0.0f || left[(size_t) i - 1] != 0.0f)
                    continue;

                Click c { i - 1, 0, 0.0f, 0 };
                int j = i;
                for (; j < (int) left.size() && left[(size_t) j] != 0.0f; ++j)
                {
                    c.peak = std::max (c.peak, std::abs (left[(size_t) j]));
                    if (j > i && (left[(size_t) j] > 0.0f) != (left[(size_t) j - 1] > 0.0f))
                        ++c.zeroCrossings;
                }
                c.length = j - c.onset;
                found.push_back (c);
                i = j;
            }
            return found;
        }

        std::vector<int> onsets() const
        {
            std::vector<int> result;
            for (const auto& c : clicks())
                result.push_back (c.onset);
            return result;
        }

        MetronomeSettings metronome;
        FakePlayHead* playHead = nullptr;
        double startPpq = 0.0;
        std::function<double (int)> nudge = [] (int) { return 0.0; };
        long long hostSamples = 0;
        int blockIndex = 0;
        std::vector<float> left, right;
    };

    std::vector<int> everyNth (int count, int step, int first = 0)
    {
        std::vector<int> v;
        for (int i = 0; i < count; ++i)
            v.push_back (first + i * step);
        return v;
    }
}

// Whatever the block size, 4/4 at 120 BPM clicks every 24000 samples, the bar's first beat
// with the long 1000 Hz accent and the others with the shorter 800 Hz click.
TEST (MetronomeEngine, clicksEveryBeatAt120BpmWhateverTheBlockSize)
{
    for (int block : { 512, 441, 64, 24001 })
    {
        SCOPED_TRACE (block);
        MetronomeRig rig;
        rig.metronome.setEnabled (true);
        rig.run (8 * 24000 + 1500, block);

        const auto clicks = rig.clicks();
        ASSERT_EQ (clicks.size(), 9u);
        for (size_t i = 0; i < clicks.size(); ++i)
        {
            SCOPED_TRACE (i);
            const bool downbeat = i % 4 == 0;
            EXPECT_EQ (clicks[i].onset, (int) i * 24000);
            EXPECT_EQ (clicks[i].length, downbeat ? 1440 : 960);
            // 30 ms of 1000 Hz and 20 ms of 800 Hz: 30 and 16 cycles.
            EXPECT_NEAR (clicks[i].zeroCrossings, downbeat ? 59 : 31, 1);
            EXPECT_NEAR (clicks[i].peak, 0.4f * 0.7f, 0.02f);
        }
        EXPECT_EQ (rig.left, rig.right);
        EXPECT_EQ (rig.metronome.beatCounter.load(), 9);
        EXPECT_EQ (rig.metronome.barNumber.load(), 2);
        EXPECT_EQ (rig.metronome.beatInBar.load(), 0);
        EXPECT_NEAR (rig.metronome.beatFraction.load(), 1500.0f / 24000.0f, 1e-5f);
    }
}

TEST (MetronomeEngine, sixEightCountsEighthNotesOnTheInternalClock)
{
    MetronomeRig rig;
    rig.metronome.setTimeSignature (6, 8);
    rig.metronome.setEnabled (true);
    rig.run (13 * 12000, 512);

    EXPECT_EQ (rig.onsets(), everyNth (13, 12000));
    const auto clicks = rig.clicks();
    for (size_t i = 0; i < clicks.size(); ++i)
        EXPECT_EQ (clicks[i].length, i % 6 == 0 ? 1440 : 960) << i;
}

TEST (MetronomeEngine, subdivisionsClickBetweenBeatsShorterAndSofter)
{
    MetronomeRig rig;
    rig.metronome.subdivision = 3;
    rig.metronome.setEnabled (true);
    rig.run (2 * 24000 + 10, 512);

    EXPECT_EQ (rig.onsets(), (std::vector<int> { 0, 8000, 16000, 24000, 32000, 40000, 48000 }));
    const auto clicks = rig.clicks();
    ASSERT_EQ (clicks.size(), 7u);
    EXPECT_EQ (clicks[1].length, 576);   // 0.6 of the 960-sample click
    EXPECT_EQ (clicks[2].length, 576);
    EXPECT_EQ (clicks[3].length, 960);
    EXPECT_NEAR (clicks[1].peak / clicks[3].peak, 0.45f, 0.02f);
}

// At 400 BPM with sixteenths a 4096-sample block holds several clicks; each must sound.
TEST (MetronomeEngine, severalClicksInOneBlockAllSound)
{
    MetronomeRig small, large;
    for (auto* rig : { &small, &large })
    {
        rig->metronome.setBpm (400.0);
        rig->metronome.subdivision = 4;
        rig->metronome.setEnabled (true);
    }
    small.run (40960, 64);
    large.run (40960, 4096);

    EXPECT_EQ (large.onsets(), everyNth (23, 1800));
    EXPECT_EQ (large.left, small.left);
}

TEST (MetronomeEngine, tempoChangeMidBeatKeepsTheFraction)
{
    MetronomeRig rig;
    rig.metronome.setEnabled (true);
    rig.run (12000, 480);
    EXPECT_NEAR (rig.metronome.beatFraction.load(), 0.5f, 1e-6f);

    rig.metronome.setBpm (60.0);   // one beat is now 48000 samples; half of it is left
    rig.run (480, 480);
    EXPECT_NEAR (rig.metronome.beatFraction.load(), (24000.0f + 480.0f) / 48000.0f, 1e-6f);
    rig.run (80000, 480);

    EXPECT_EQ (rig.onsets(), (std::vector<int> { 0, 36000, 84000 }));
    EXPECT_DOUBLE_EQ (rig.metronome.effectiveBpm.load(), 60.0);
}

TEST (MetronomeEngine, everySoundHasItsPitchAndLength)
{
    const struct { int sound; int accentLength, normalLength; double accentHz, normalHz; float level; } rows[] = {
        { 0, 1440, 960, 1000, 800, 0.40f },
        { 1, 1728, 1248, 1320, 990, 0.34f },
        { 2, 672, 528, 2100, 1700, 0.55f },
        { 3, 480, 336, 2400, 1900, 0.32f },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.sound);
        MetronomeRig rig;
        rig.metronome.sound = r.sound;
        rig.metronome.volume = 1.0f;
        rig.metronome.setEnabled (true);
        rig.run (24000 + 2000, 512);

        const auto clicks = rig.clicks();
        ASSERT_EQ (clicks.size(), 2u);
        EXPECT_EQ (clicks[0].length, r.accentLength);
        EXPECT_EQ (clicks[1].length, r.normalLength);
        EXPECT_LE (clicks[0].peak, r.level + 1e-6f);
        if (r.sound != 2) // the noise of "Wood" scatters its zero crossings
        {
            EXPECT_NEAR (clicks[0].zeroCrossings, 2.0 * r.accentHz * r.accentLength / rate, 2.0);
            EXPECT_NEAR (clicks[1].zeroCrossings, 2.0 * r.normalHz * r.normalLength / rate, 2.0);
            EXPECT_NEAR (clicks[0].peak, r.level, 0.03f);
        }
    }
}

TEST (MetronomeEngine, accentOffMakesEveryBeatANormalClick)
{
    MetronomeRig rig;
    rig.metronome.accent = false;
    rig.metronome.setEnabled (true);
    rig.run (24000 + 2000, 512);
    for (const auto& c : rig.clicks())
        EXPECT_EQ (c.length, 960);
}

TEST (MetronomeEngine, startingAndStopping)
{
    MetronomeRig rig;
    rig.run (30000, 512);
    EXPECT_TRUE (rig.onsets().empty()) << "off: silent";
    EXPECT_EQ (rig.metronome.beatCounter.load(), 0);

    EXPECT_FALSE (rig.metronome.setEnabled (true));
    EXPECT_TRUE (rig.metronome.setEnabled (true));   // already on: no second restart
    rig.left.clear();
    rig.run (24000 + 300, 512);
    EXPECT_EQ (rig.onsets(), (std::vector<int> { 0, 24000 }));

    // Switching off cuts the sounding click and zeroes the shown position.
    EXPECT_TRUE (rig.metronome.setEnabled (false));
    rig.left.clear();
    rig.run (2048, 512);
    EXPECT_EQ (rig.clicks().size(), 0u);
    for (float s : rig.left)
        ASSERT_EQ (s, 0.0f);
    EXPECT_EQ (rig.metronome.beatInBar.load(), 0);
    EXPECT_EQ (rig.metronome.beatFraction.load(), 0.0f);
    EXPECT_EQ (rig.metronome.barNumber.load(), 0);

    // On again: the bar restarts with an accent at the block's first sample.
    rig.metronome.setEnabled (true);
    rig.left.clear();
    rig.run (2048, 512);
    ASSERT_EQ (rig.clicks().size(), 1u);
    EXPECT_EQ (rig.clicks()[0].onset, 0);
    EXPECT_EQ (rig.clicks()[0].length, 1440);
}

TEST (MetronomeEngine, volumeZeroIsSilentButKeepsCounting)
{
    MetronomeRig rig;
    rig.metronome.volume = 0.0f;
    rig.metronome.setEnabled (true);
    rig.run (48000 + 10, 512);
    EXPECT_TRUE (rig.onsets().empty());
    EXPECT_EQ (rig.metronome.beatCounter.load(), 3);
}

TEST (MetronomeEngine, settersClampTheirValues)
{
    MetronomeSettings m;
    m.setTimeSignature (0, 64);
    EXPECT_EQ (m.numerator.load(), 1);
    EXPECT_EQ (m.denominator.load(), 32);
    m.setTimeSignature (17, -3);
    EXPECT_EQ (m.numerator.load(), 16);
    EXPECT_EQ (m.denominator.load(), 1);

    m.setBpm (0.0);
    EXPECT_DOUBLE_EQ (m.bpm.load(), 20.0);
    m.setBpm (1000.0);
    EXPECT_DOUBLE_EQ (m.bpm.load(), 400.0);
    m.setBpm (std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ (m.bpm.load(), 400.0);
    m.setBpm (97.5);
    EXPECT_DOUBLE_EQ (m.bpm.load(), 97.5);

    // Writing the tempo directly clamps just the same.
    m.bpm = 0.0;
    EXPECT_DOUBLE_EQ (m.bpm.load(), 20.0);
    m.bpm.store (1.0e9, std::memory_order_relaxed);
    EXPECT_DOUBLE_EQ (m.bpm.load(), 400.0);
    m.bpm = -std::numeric_limits<double>::infinity();
    EXPECT_DOUBLE_EQ (m.bpm.load(), 400.0);
}

// Settings written straight into the atomics by other code are still sane on the audio thread.
TEST (MetronomeEngine, brokenSettingsNeverStallTheClock)
{
    MetronomeRig rig;
    rig.metronome.bpm = 0.0;   // stored as 20
    rig.metronome.numerator = 0;
    rig.metronome.denominator = -4;
    rig.metronome.subdivision = 99;
    rig.metronome.sound = 12;
    rig.metronome.volume = 2.0f;
    rig.metronome.setEnabled (true);
    rig.run (48000, 512);

    EXPECT_DOUBLE_EQ (rig.metronome.effectiveBpm.load(), 20.0);
    for (float s : rig.left)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_FALSE (rig.onsets().empty());
}

//==============================================================================
TEST (MetronomeTapTempo, averagesTheLastFourIntervals)
{
    MetronomeSettings m;
    EXPECT_EQ (m.tapTempoAt (10000.0), 0.0);   // a series starts
    EXPECT_DOUBLE_EQ (m.tapTempoAt (10500.0), 120.0);
    EXPECT_DOUBLE_EQ (m.bpm.load(), 120.0);

    // Six taps 500 ms apart: the fifth interval drops a fifth of the sum; still 120.
    for (double t = 11000.0; t <= 12500.0; t += 500.0)
        EXPECT_DOUBLE_EQ (m.tapTempoAt (t), 120.0);

    // 2000 (four intervals) + 250 loses a fifth: 1800 over 4 = 450 ms.
    EXPECT_NEAR (m.tapTempoAt (12750.0), 60000.0 / 450.0, 1e-9);
}

TEST (MetronomeTapTempo, pausesStartNewSeriesAndTheTempoIsClamped)
{
    MetronomeSettings m;
    m.tapTempoAt (1000.0);
    m.tapTempoAt (1500.0);
    EXPECT_EQ (m.tapTempoAt (4000.0), 0.0);    // 2500 ms later: a new series
    EXPECT_DOUBLE_EQ (m.bpm.load(), 120.0);

    EXPECT_DOUBLE_EQ (m.tapTempoAt (4100.0), 400.0);   // 600 BPM is clamped
    MetronomeSettings slow;
    slow.tapTempoAt (1000.0);
    EXPECT_DOUBLE_EQ (slow.tapTempoAt (2999.0), 60000.0 / 1999.0);

    MetronomeSettings twice;
    twice.tapTempoAt (1000.0);
    EXPECT_EQ (twice.tapTempoAt (1000.5), 0.0);   // below 1 ms: no tempo
    EXPECT_DOUBLE_EQ (twice.bpm.load(), 120.0);
}

//==============================================================================
TEST (MetronomeHostSync, aStartAtPpqZeroClicksTheDownbeat)
{
    FakePlayHead host;
    MetronomeRig rig;
    rig.playHead = &host;
    rig.metronome.setEnabled (true);
    rig.run (4 * 24000 + 1500, 512);

    const auto clicks = rig.clicks();
    ASSERT_EQ (clicks.size(), 5u);
    for (size_t i = 0; i < clicks.size(); ++i)
    {
        EXPECT_EQ (clicks[i].onset, (int) i * 24000) << i;
        EXPECT_EQ (clicks[i].length, i % 4 == 0 ? 1440 : 960) << i;
    }
    EXPECT_TRUE (rig.metronome.hostSynced.load());
    EXPECT_EQ (rig.metronome.beatCounter.load(), 5);
}

// 120 BPM at 48 kHz in blocks of 480: every beat falls exactly on a block edge, and the host's
// positions carry rounding errors on either side.
TEST (MetronomeHostSync, beatsOnBlockEdgesClickExactlyOnce)
{
    const std::function<double (int)> errors[] = {
        [] (int) { return 0.0; },
        [] (int b) { return b % 2 == 0 ? 1.0e-12 : -1.0e-12; },
        [] (int b) { return b % 3 == 0 ? -3.0e-11 : 2.0e-11; },
    };

    for (size_t e = 0; e < std::size (errors); ++e)
    {
        SCOPED_TRACE (e);
        FakePlayHead host;
        MetronomeRig rig;
        rig.playHead = &host;
        rig.nudge = errors[e];
        rig.metronome.setEnabled (true);
        rig.run (8 * 24000, 480);

        EXPECT_EQ (rig.onsets(), everyNth (8, 24000));
        EXPECT_EQ (rig.metronome.beatCounter.load(), 8);
    }
}

TEST (MetronomeHostSync, followsTheHostsTempoAndQuarterNotes)
{
    FakePlayHead host;
    host.bpm = 90.0;             // 32000 samples per quarter note
    host.numerator = 6;
    host.denominator = 8;        // a bar of three quarter notes
    MetronomeRig rig;
    rig.playHead = &host;
    rig.startPpq = 0.5;          // start between beats: the first click is half a beat later
    rig.metronome.setEnabled (true);
    rig.run (7 * 32000, 512);

    EXPECT_EQ (rig.onsets(), everyNth (7, 32000, 16000));
    const auto clicks = rig.clicks();
    ASSERT_EQ (clicks.size(), 7u);
    // Quarter notes 1..7: bars start at 3 and 6.
    for (size_t i = 0; i < clicks.size(); ++i)
        EXPECT_EQ (clicks[i].length, (i + 1) % 3 == 0 ? 1440 : 960) << i;
    EXPECT_DOUBLE_EQ (rig.metronome.effectiveBpm.load(), 90.0);
}

TEST (MetronomeHostSync, showsTheHostsPosition)
{
    FakePlayHead host;
    host.ppq = 5.25;
    MetronomeSettings m;
    m.prepare (rate);
    juce::AudioBuffer<float> bus (2, 256);
    bus.clear();
    m.process (bus, 256, &host);

    EXPECT_EQ (m.beatInBar.load(), 1);
    EXPECT_EQ (m.barNumber.load(), 1);
    EXPECT_FLOAT_EQ (m.beatFraction.load(), 0.25f);
    EXPECT_TRUE (m.hostSynced.load());

    // 6/8: the position in the bar counts eighths.
    host.numerator = 6;
    host.denominator = 8;
    host.ppq = 4.6;              // 1.6 quarter notes into the second bar: eighth 3
    m.process (bus, 256, &host);
    EXPECT_EQ (m.beatInBar.load(), 3);
    EXPECT_EQ (m.barNumber.load(), 1);
}

TEST (MetronomeHostSync, countsHostBeatsWhileOffAndIgnoresTheHostWhenNotSyncing)
{
    FakePlayHead host;
    MetronomeRig rig;
    rig.playHead = &host;
    rig.run (2 * 24000 + 10, 512);
    EXPECT_TRUE (rig.onsets().empty());
    EXPECT_EQ (rig.metronome.beatCounter.load(), 3);

    MetronomeRig own;
    FakePlayHead fast;
    fast.bpm = 240.0;
    own.playHead = &fast;
    own.metronome.hostSync = false;
    own.metronome.setEnabled (true);
    own.run (24000 + 10, 512);
    EXPECT_EQ (own.onsets(), (std::vector<int> { 0, 24000 }));
    EXPECT_FALSE (own.metronome.hostSynced.load());
}

TEST (MetronomeHostSync, whenTheHostStopsTheInternalClockGoesOnFromWhereItStood)
{
    FakePlayHead host;
    host.bpm = 60.0;             // 48000 samples per host beat
    host.playing = false;
    MetronomeRig rig;
    rig.playHead = &host;
    rig.startPpq = 0.5 - 6240.0 / 48000.0;   // when the host starts at 6240, its next beat is half a beat away
    rig.metronome.setEnabled (true);
    rig.run (6240, 480);         // the internal clock: its downbeat, then 6240 of 24000 samples

    host.playing = true;
    rig.run (96000, 480);        // host beats at 30240 and 78240
    EXPECT_TRUE (rig.metronome.hostSynced.load());
    EXPECT_DOUBLE_EQ (rig.metronome.effectiveBpm.load(), 60.0);

    host.playing = false;
    rig.run (50000, 480);        // the internal clock resumes at 6240 of 24000: beats 17760 later

    EXPECT_EQ (rig.onsets(), (std::vector<int> { 0, 30240, 78240, 120000, 144000 }));
    EXPECT_FALSE (rig.metronome.hostSynced.load());
    EXPECT_DOUBLE_EQ (rig.metronome.effectiveBpm.load(), 120.0);
}

TEST (MetronomeHostSync, brokenHostPositionsFallBackToTheInternalClock)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const struct { double bpm, ppq; bool hasBpm, hasPpq, hasPosition; int num, den; } cases[] = {
        { nan, 0.0, true, true, true, 4, 4 },
        { 0.0, 0.0, true, true, true, 4, 4 },
        { -120.0, 0.0, true, true, true, 4, 4 },
        { 120.0, inf, true, true, true, 4, 4 },
        { 120.0, 1.0e300, true, true, true, 4, 4 },
        { 120.0, 0.0, false, true, true, 4, 4 },
        { 120.0, 0.0, true, false, true, 4, 4 },
        { 120.0, 0.0, true, true, false, 4, 4 },
    };

    for (const auto& c : cases)
    {
        FakePlayHead host;
        host.bpm = c.bpm;
        host.ppq = c.ppq;
        host.hasBpm = c.hasBpm;
        host.hasPpq = c.hasPpq;
        host.hasPosition = c.hasPosition;

        MetronomeSettings m;
        m.prepare (rate);
        m.setEnabled (true);
        juce::AudioBuffer<float> bus (2, 512);
        bus.clear();
        m.process (bus, 512, &host);
        EXPECT_FALSE (m.hostSynced.load());
        EXPECT_EQ (m.beatCounter.load(), 1);   // the internal clock's restart beat
    }

    // A time signature of zeros from the host is survived too.
    FakePlayHead zeros;
    zeros.numerator = 0;
    zeros.denominator = 0;
    zeros.ppq = 2.0;
    MetronomeSettings m;
    m.prepare (rate);
    m.setEnabled (true);
    juce::AudioBuffer<float> bus (2, 512);
    bus.clear();
    m.process (bus, 512, &zeros);
    EXPECT_TRUE (m.hostSynced.load());
    EXPECT_EQ (m.beatInBar.load(), 0);
    EXPECT_TRUE (std::isfinite (bus.getSample (0, 10)));
}

//==============================================================================
// Through the processor: the plug-in follows its host's play head, the standalone never does.
TEST (MetronomeInProcessor, onlyThePluginFollowsTheHost)
{
    for (auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone })
    {
        SCOPED_TRACE ((int) type);
        auto p = ProcessorTestSupport::makeProcessor (type);
        FakePlayHead host;
        host.bpm = 60.0;      // a quarter note every 48000 samples
        host.ppq = 0.5;       // the next host beat is 24000 samples away
        p->setPlayHead (&host);
        p->prepareToPlay (rate, 480);
        p->metronome.setEnabled (true);

        std::vector<float> out;
        for (int b = 0; b < 60; ++b)
        {
            host.ppq = 0.5 + b * 480 / 48000.0;
            ProcessorTestSupport::Block block (480);
            block.run (*p);
            out.insert (out.end(), block.audio.getReadPointer (0), block.audio.getReadPointer (0) + 480);
        }

        int firstSound = -1;
        for (int i = 0; i < (int) out.size() && firstSound < 0; ++i)
            if (out[(size_t) i] != 0.0f)
                firstSound = i;

        // A click begins with one zero sample (sin 0).
        if (type == juce::AudioProcessor::wrapperType_VST3)
        {
            EXPECT_EQ (firstSound, 24001);
            EXPECT_TRUE (p->metronome.hostSynced.load());
        }
        else
        {
            EXPECT_EQ (firstSound, 1);   // the internal clock's downbeat
            EXPECT_FALSE (p->metronome.hostSynced.load());
        }
        p->setPlayHead (nullptr);
    }
}
