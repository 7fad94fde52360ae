#include <gtest/gtest.h>

#include "engine/HarmoluxLog.h"
#include "tests/support/ProcessorTestSupport.h"

using namespace ProcessorTestSupport;

namespace
{
    // Stands in for the platform's loopback capture.
    struct FakeDesktopCapture : DesktopAudioCapture
    {
        bool start (AudioCallback audio, FormatCallback, ErrorCallback error) override
        {
            ++starts;
            if (refuse)
                return false;

            onAudio = std::move (audio);
            onError = std::move (error);
            running = true;
            return true;
        }

        void stop() override
        {
            ++stops;
            running = false;
        }

        bool isRunning() const override { return running; }

        bool refuse = false, running = false;
        int starts = 0, stops = 0;
        AudioCallback onAudio;
        ErrorCallback onError;
    };

    struct FakeVideoRecorder : VideoRecorder
    {
        bool start (void*, const VideoRecorderSettings&, AudioPullCallback, ErrorCallback, FinishedCallback) override { return true; }

        void stop() override
        {
            ++stops;
            if (watchedToken != nullptr && stopSawTokenCleared != nullptr)
                *stopSawTokenCleared = ! watchedToken->load();
        }

        bool isRecording() const override { return false; }

        int stops = 0;
        std::shared_ptr<std::atomic<bool>> watchedToken;
        bool* stopSawTokenCleared = nullptr;
    };

    juce::String lastLogLine()
    {
        return getLogFile().loadFileAsString().trimEnd().fromLastOccurrenceOf ("\n", false, false).trim();
    }

    class AudioSourceControlTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
            auto owned = std::make_unique<FakeDesktopCapture>();
            capture = owned.get();
            p->desktopCapture = std::move (owned);
            p->prepareToPlay (48000.0, 512);
        }

        std::unique_ptr<AudioPluginAudioProcessor> p;
        FakeDesktopCapture* capture = nullptr;
    };
}

TEST_F (AudioSourceControlTest, desktopCaptureStartsOnceAndFeedsItsSlot)
{
    p->enableDesktopCapture (true);
    p->enableDesktopCapture (true); // already running: only confirms the slot

    EXPECT_EQ (capture->starts, 1);
    EXPECT_TRUE (p->captureMixer.isActive (CaptureMixer::desktopSlot));
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::none);

    p->enableDesktopCapture (false);
    EXPECT_FALSE (capture->running);
    EXPECT_FALSE (p->captureMixer.isActive (CaptureMixer::desktopSlot));
    EXPECT_NE (p->desktopCapture, nullptr); // kept for the next start
}

TEST_F (AudioSourceControlTest, refusedDesktopCaptureIsLoggedAndReported)
{
    capture->refuse = true;
    p->enableDesktopCapture (true);

    EXPECT_FALSE (p->captureMixer.isActive (CaptureMixer::desktopSlot));
    EXPECT_EQ (lastLogLine(), "Desktop capture: start() refused (permission denied, or no capturable output device).");
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::desktopFailed);
}

TEST_F (AudioSourceControlTest, failureWhileCapturingKeepsTheSlotAndReportsOnce)
{
    p->enableDesktopCapture (true);
    p->reportAudioSourceFailure (AudioSourceStatus::inputFailed);
    capture->onError ("PulseAudio: could not start capture.");

    EXPECT_EQ (lastLogLine(), "Desktop capture failed: PulseAudio: could not start capture.");
    EXPECT_TRUE (p->captureMixer.isActive (CaptureMixer::desktopSlot));
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::inputFailed); // the first failure wins
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::none);
}

TEST_F (AudioSourceControlTest, prepareRestartsARunningCapture)
{
    p->enableDesktopCapture (true);
    const int stopsBefore = capture->stops;
    p->prepareToPlay (44100.0, 256);

    EXPECT_EQ (capture->stops, stopsBefore + 1);
    EXPECT_EQ (capture->starts, 2);
    EXPECT_TRUE (capture->running);
    EXPECT_TRUE (p->captureMixer.isActive (CaptureMixer::desktopSlot));
}

TEST_F (AudioSourceControlTest, runningDesktopCaptureAddsItsLatencyToTheDelay)
{
    p->enableDesktopCapture (true);
    EXPECT_EQ (p->getCaptureLatencySamples(), 512 + 960); // one block plus 20 ms

    p->enableDesktopCapture (false);
    p->captureMixer.setActive (CaptureMixer::inputSlot, true);
    EXPECT_EQ (p->getCaptureLatencySamples(), 512);
}

TEST_F (AudioSourceControlTest, prepareEndsARunningVideoTake)
{
    auto owned = std::make_unique<FakeVideoRecorder>();
    auto* recorder = owned.get();
    p->videoRecorder = std::move (owned);
    p->videoRecording = true;

    p->prepareToPlay (48000.0, 512);
    EXPECT_EQ (recorder->stops, 1);
    EXPECT_FALSE (p->videoRecording.load());
}

TEST (AudioSourceControl, destructionStopsTheVideoRecorderAfterClearingTheToken)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    auto token = p->livenessToken;
    bool stopSawTokenCleared = false;
    auto owned = std::make_unique<FakeVideoRecorder>();
    owned->watchedToken = token;
    owned->stopSawTokenCleared = &stopSawTokenCleared;
    p->videoRecorder = std::move (owned);

    p.reset();
    EXPECT_FALSE (token->load());
    EXPECT_TRUE (stopSawTokenCleared);
}
