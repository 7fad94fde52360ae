#include <gtest/gtest.h>

#include "tests/support/ProcessorTestSupport.h"

using namespace ProcessorTestSupport;

namespace
{
    // Keeps what the processor gave it, so a test can play the recorder's part.
    struct RecordingFake : VideoRecorder
    {
        bool start (void* window, const VideoRecorderSettings& s, AudioPullCallback pull, ErrorCallback error,
                    FinishedCallback finished) override
        {
            ++starts;
            startedWindow = window;
            settings = s;
            audioPull = std::move (pull);
            onError = std::move (error);
            onFinished = std::move (finished);
            return ! refuse;
        }

        void stop() override { ++stops; }
        bool isRecording() const override { return false; }

        bool refuse = false;
        int starts = 0, stops = 0;
        void* startedWindow = nullptr;
        VideoRecorderSettings settings;
        AudioPullCallback audioPull;
        ErrorCallback onError;
        FinishedCallback onFinished;
    };

    void* const someWindow = reinterpret_cast<void*> (0x1234);

    class VideoCaptureControlTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
            p->prepareToPlay (48000.0, 512);
            auto owned = std::make_unique<RecordingFake>();
            recorder = owned.get();
            p->videoRecorder = std::move (owned);
            p->videoSaveDir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("harmolux-video-test").getFullPathName();
        }

        std::unique_ptr<AudioPluginAudioProcessor> p;
        RecordingFake* recorder = nullptr;
    };
}

TEST_F (VideoCaptureControlTest, startBuildsTheSettingsFromTheVideoFields)
{
    p->videoRes = 2;
    p->videoFps = 30;
    p->videoMaxSizeMB = 100;
    p->videoTargetSeconds = 60;

    ASSERT_TRUE (p->startVideoCapture (someWindow, 28));
    EXPECT_TRUE (p->videoRecording.load());
    EXPECT_EQ (recorder->startedWindow, someWindow);
    EXPECT_EQ (recorder->settings.maxShortSide, 720);
    EXPECT_EQ (recorder->settings.cropTopPx, 28);
    EXPECT_EQ (recorder->settings.fps, 30);
    EXPECT_TRUE (recorder->settings.withAudio);
    EXPECT_DOUBLE_EQ (recorder->settings.sampleRate, 48000.0);
    EXPECT_EQ (recorder->settings.maxBytes, 97000000);
    EXPECT_EQ (recorder->settings.videoBitrate, 12138666);
    EXPECT_EQ (recorder->settings.audioBitrate, 128000);
    EXPECT_EQ (recorder->settings.file.getParentDirectory().getFullPathName(), p->videoSaveDir);
    EXPECT_TRUE (recorder->settings.file.getParentDirectory().isDirectory());

    // A second start while the take runs starts nothing new.
    EXPECT_TRUE (p->startVideoCapture (someWindow, 28));
    EXPECT_EQ (recorder->starts, 1);
}

TEST_F (VideoCaptureControlTest, startIsRefusedWithoutAWindowOrWhenTheRecorderFails)
{
    EXPECT_FALSE (p->startVideoCapture (nullptr, 0));
    recorder->refuse = true;
    EXPECT_FALSE (p->startVideoCapture (someWindow, -5));
    EXPECT_EQ (recorder->settings.cropTopPx, 0);
    EXPECT_FALSE (p->videoRecording.load());
}

TEST_F (VideoCaptureControlTest, takePullsOnlyTheAudioMadeSinceItStarted)
{
    Block (512).run (*p); // before the take: not part of it
    ASSERT_TRUE (p->startVideoCapture (someWindow, 0));

    giveSynthConstantVoice (*p, 0.25f);
    Block b (512);
    b.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    b.run (*p);

    std::vector<float> interleaved (2 * 1000, -1.0f);
    EXPECT_EQ (recorder->audioPull (interleaved.data(), 1000), 512);
    EXPECT_FLOAT_EQ (interleaved[0], 0.25f);
    EXPECT_FLOAT_EQ (interleaved[2 * 511 + 1], 0.25f);
    EXPECT_FLOAT_EQ (interleaved[2 * 512], -1.0f);
    EXPECT_EQ (recorder->audioPull (interleaved.data(), 1000), 0); // nothing new yet
    EXPECT_EQ (recorder->audioPull (nullptr, 1000), 0);
}

TEST_F (VideoCaptureControlTest, errorIsFetchedOnceAndEndsTheTake)
{
    ASSERT_TRUE (p->startVideoCapture (someWindow, 0));
    recorder->onError ("Could not create the video file.");

    juce::String text;
    EXPECT_FALSE (p->videoRecording.load());
    EXPECT_TRUE (p->fetchVideoError (text));
    EXPECT_EQ (text, "Could not create the video file.");
    EXPECT_FALSE (p->fetchVideoError (text));
}

TEST_F (VideoCaptureControlTest, finishedTakeLeavesItsFileAndTheSizeLimitFlag)
{
    ASSERT_TRUE (p->startVideoCapture (someWindow, 0));
    p->stopVideoCapture();
    EXPECT_EQ (recorder->stops, 1);
    EXPECT_TRUE (p->videoRecording.load()); // until the recorder reports the file

    const juce::File file ("/tmp/take.mp4");
    recorder->onFinished (file, true, true);
    EXPECT_FALSE (p->videoRecording.load());
    EXPECT_EQ (p->getLastVideoFile(), file);
    EXPECT_TRUE (p->fetchVideoStoppedAtLimit());
    EXPECT_FALSE (p->fetchVideoStoppedAtLimit());
}

TEST_F (VideoCaptureControlTest, callbacksArrivingAfterTheProcessorIsGoneDoNothing)
{
    ASSERT_TRUE (p->startVideoCapture (someWindow, 0));
    auto finished = recorder->onFinished;
    auto error = recorder->onError;

    p.reset(); // the recorder goes with it; its callbacks may still be queued
    finished (juce::File ("/tmp/late.mp4"), true, false);
    error ("late");
    SUCCEED();
}

TEST (VideoCaptureControl, pluginNeverRecordsVideo)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_FALSE (p->startVideoCapture (someWindow, 0));
    EXPECT_EQ (p->videoRecorder, nullptr);
}
