#include <gtest/gtest.h>

#include "engine/capture/DesktopAudioCapture.h"
#include "tests/support/PulseTestServer.h"
#include "tests/support/ToneChecks.h"

#include <mutex>

using namespace PulseTestServer;

namespace
{
    // What the capture thread reports, collected for the test thread.
    struct Collector
    {
        DesktopAudioCapture::AudioCallback audio()
        {
            return [this] (const float* const* ch, int numChannels, int frames, double rate)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                channelCounts.push_back (numChannels);
                lastRate = rate;
                left.insert (left.end(), ch[0], ch[0] + frames);
                right.insert (right.end(), ch[1], ch[1] + frames);
            };
        }

        DesktopAudioCapture::FormatCallback format()
        {
            return [this] (double rate, int channels)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                formats.push_back ({ rate, channels });
            };
        }

        DesktopAudioCapture::ErrorCallback error()
        {
            return [this] (const juce::String& message)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                errors.add (message);
            };
        }

        bool start (DesktopAudioCapture& capture) { return capture.start (audio(), format(), error()); }

        size_t frames() { const std::lock_guard<std::mutex> lock (mutex); return left.size(); }
        size_t formatCount() { const std::lock_guard<std::mutex> lock (mutex); return formats.size(); }
        int errorCount() { const std::lock_guard<std::mutex> lock (mutex); return errors.size(); }

        // The newest n frames of one side.
        std::vector<float> latest (bool rightSide, size_t n)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            const auto& side = rightSide ? right : left;
            n = std::min (n, side.size());
            return { side.end() - (std::ptrdiff_t) n, side.end() };
        }

        std::mutex mutex;
        std::vector<float> left, right;
        std::vector<int> channelCounts;
        std::vector<std::pair<double, int>> formats;
        juce::StringArray errors;
        double lastRate = 0.0;
    };

    class PulseDesktopCaptureTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            const auto why = whyUnavailable();
            if (why.isNotEmpty())
                GTEST_SKIP() << why;
        }

        juce::TemporaryFile toneFile { ".wav" };
    };
}

// The sink's own rate and channel count are announced; its first two channels arrive as left and
// right (a mono sink on both), each carrying the tone played into it.
TEST_F (PulseDesktopCaptureTest, capturesTheDefaultSinksFirstTwoChannels)
{
    struct Case { const char* sink; std::vector<double> tones; double expectLeft, expectRight; };
    const Case cases[] = {
        { "hx_stereo", { 1000.0, 1000.0 }, 1000.0, 1000.0 },
        { "hx_mono", { 1000.0 }, 1000.0, 1000.0 },
        { "hx_eight", { 500.0, 1500.0, 2500.0, 3500.0, 4500.0, 5500.0, 6500.0, 7500.0 }, 500.0, 1500.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sink);
        const int channels = (int) c.tones.size();
        ScopedNullSink sink (c.sink, channels);
        ASSERT_TRUE (sink.loaded());
        ASSERT_TRUE (makeToneFile (toneFile.getFile(), 48000, c.tones, 4.0, -6.0));

        auto capture = createDesktopAudioCapture();
        Collector got;
        ASSERT_TRUE (got.start (*capture));
        ASSERT_TRUE (waitUntil ([&] { return got.formatCount() > 0 || got.errorCount() > 0; }, 5000));
        ASSERT_EQ (got.errorCount(), 0) << got.errors.joinIntoString (" | ");

        Player player (toneFile.getFile(), c.sink, channels);
        const size_t startFrames = got.frames();
        ASSERT_TRUE (waitUntil ([&] { return got.frames() > startFrames + 48000; }, 5000));
        capture->stop();

        ASSERT_EQ (got.formats.size(), 1u);
        EXPECT_EQ (got.formats[0].first, 48000.0);
        EXPECT_EQ (got.formats[0].second, channels);
        EXPECT_EQ (got.lastRate, 48000.0);
        EXPECT_EQ (got.channelCounts.front(), 2);

        const auto left = got.latest (false, 24000), right = got.latest (true, 24000);
        EXPECT_NEAR (ToneChecks::frequencyByZeroCrossings (left, 48000.0), c.expectLeft, c.expectLeft * 0.01);
        EXPECT_NEAR (ToneChecks::frequencyByZeroCrossings (right, 48000.0), c.expectRight, c.expectRight * 0.01);
        EXPECT_NEAR (ToneChecks::rmsDb (left), -6.0 - 3.01, 1.0);

        if (channels == 1)
        {
            EXPECT_EQ (left, right);
        }
    }
}

// A second start keeps the first callbacks; stop answers promptly and ends the reports.
TEST_F (PulseDesktopCaptureTest, startTwiceKeepsTheFirstCallbacksAndStopIsPrompt)
{
    auto capture = createDesktopAudioCapture();
    Collector first, second;

    ASSERT_TRUE (first.start (*capture));
    ASSERT_TRUE (second.start (*capture));
    EXPECT_TRUE (capture->isRunning());
    ASSERT_TRUE (waitUntil ([&] { return first.formatCount() > 0; }, 5000));

    const auto began = std::chrono::steady_clock::now();
    capture->stop();
    const auto took = std::chrono::steady_clock::now() - began;

    EXPECT_LT (took, std::chrono::milliseconds (100));
    EXPECT_FALSE (capture->isRunning());
    EXPECT_EQ (second.formatCount(), 0u);
    EXPECT_EQ (second.frames(), 0u);
    EXPECT_EQ (first.errorCount(), 0);

    // Started again after a stop, it reports to the new callbacks.
    Collector third;
    ASSERT_TRUE (third.start (*capture));
    EXPECT_TRUE (waitUntil ([&] { return third.formatCount() > 0; }, 5000));
    capture->stop();
}

// The sink going away while it is captured is reported once, not left as silence.
TEST_F (PulseDesktopCaptureTest, losingTheSinkIsReportedOnce)
{
    ScopedNullSink sink ("hx_unplugged", 2);
    ASSERT_TRUE (sink.loaded());

    auto capture = createDesktopAudioCapture();
    Collector got;
    ASSERT_TRUE (got.start (*capture));
    ASSERT_TRUE (waitUntil ([&] { return got.formatCount() > 0; }, 5000));

    sink.unload();
    ASSERT_TRUE (waitUntil ([&] { return got.errorCount() > 0; }, 5000));
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    EXPECT_EQ (got.errors, juce::StringArray ("PulseAudio: lost the output device while capturing."));
    EXPECT_TRUE (capture->isRunning()); // until its owner stops it
    capture->stop();
}

// Needs no server: one pointing nowhere gives exactly one sentence.
TEST (PulseDesktopCaptureNoServer, givesExactlyOneSentence)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("PULSE_SERVER", {});
    const juce::TemporaryFile nowhere;
    setenv ("PULSE_SERVER", ("unix:" + nowhere.getFile().getFullPathName()).toRawUTF8(), 1);

    auto capture = createDesktopAudioCapture();
    capture->stop(); // never started: harmless
    EXPECT_FALSE (capture->isRunning());

    Collector got;
    ASSERT_TRUE (got.start (*capture));
    EXPECT_TRUE (waitUntil ([&] { return got.errorCount() > 0; }, 5000));
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    capture->stop();

    if (previous.isEmpty())
        unsetenv ("PULSE_SERVER");
    else
        setenv ("PULSE_SERVER", previous.toRawUTF8(), 1);

    EXPECT_EQ (got.errors, juce::StringArray ("PulseAudio: could not connect to the sound server."));
    EXPECT_EQ (got.formatCount(), 0u);
    EXPECT_EQ (got.frames(), 0u);
}
