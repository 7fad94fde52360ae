#include <gtest/gtest.h>

#include "engine/capture/CaptureMixer.h"
#include "engine/capture/InputMeterTap.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/PulseTestServer.h"
#include "tests/support/ToneChecks.h"

using namespace PulseTestServer;

namespace
{
    struct SkipWithoutServer : ::testing::Test
    {
        void SetUp() override
        {
            const auto why = whyUnavailable();
            if (why.isNotEmpty())
                GTEST_SKIP() << why;
        }
    };

    struct PulseEndToEnd : SkipWithoutServer {};
    struct PulseAlsaInput : SkipWithoutServer {};

    // Runs blocks through the processor at the pace of a real device for the given time; false
    // when any block put sound on the output.
    bool runInRealTime (AudioPluginAudioProcessor& p, int blocks, int blockSize, double rate)
    {
        ProcessorTestSupport::Block block (blockSize);
        const auto period = std::chrono::duration<double> (blockSize / rate);
        auto next = std::chrono::steady_clock::now();
        bool silent = true;

        for (int b = 0; b < blocks; ++b)
        {
            block.audio.clear();
            block.midi.clear();
            block.run (p);
            silent = silent && block.audio.getMagnitude (0, blockSize) == 0.0f;

            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }

        return silent;
    }
}

// The desktop's playback reaches what the meters see (the visualiser tap) at its own pitch and
// level, and never the program's output.
TEST_F (PulseEndToEnd, desktopToneReachesTheTapButNotTheOutput)
{
    ScopedNullSink sink ("hx_desktop", 2);
    ASSERT_TRUE (sink.loaded());
    juce::TemporaryFile tone (".wav");
    ASSERT_TRUE (makeToneFile (tone.getFile(), 48000, { 1000.0, 1000.0 }, 6.0, -12.0));

    auto p = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    p->prepareToPlay (48000.0, 512);
    p->enableDesktopCapture (true);
    ASSERT_TRUE (p->captureMixer.isActive (CaptureMixer::desktopSlot));

    Player player (tone.getFile(), "hx_desktop");
    const bool outputSilent = runInRealTime (*p, 250, 512, 48000.0); // about 2.7 s
    p->enableDesktopCapture (false);

    EXPECT_TRUE (outputSilent);
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::none);

    const auto left = ProcessorTestSupport::tapLatest (*p, 16384);
    EXPECT_NEAR (ToneChecks::frequencyByZeroCrossings (left, 48000.0), 1000.0, 10.0);
    EXPECT_NEAR (ToneChecks::rmsDb (left), -12.0 - 3.01, 1.0);
}

// A real capture device: the server's sine source, seen through ALSA's PulseAudio plug-in, opened
// by the input tap through JUCE's own device types.
TEST_F (PulseAlsaInput, opensAPulseSourceThroughAlsa)
{
#if defined (__SANITIZE_THREAD__)
    // The plug-in runs libpulse's threaded loop, whose locking ThreadSanitizer cannot see into;
    // the capture mixer's own threads are checked by the mixer's tests.
    GTEST_SKIP() << "ALSA's PulseAudio plug-in is not checked under ThreadSanitizer";
#elif defined (__SANITIZE_ADDRESS__)
    // In sanitizer runs on a busy machine the plug-in now and then crashes inside libasound
    // while JUCE's ALSA thread makes its first reads (a read through a null pointer in the
    // plug-in's own code); the release pass runs this test.
    GTEST_SKIP() << "ALSA's PulseAudio plug-in now and then crashes in its own read under AddressSanitizer";
#endif

    ScopedModule sine ({ "module-sine-source", "source_name=hx_sine", "rate=48000", "frequency=440" }, {}, "hx_sine");
    ASSERT_TRUE (sine.loaded());

    std::unique_ptr<juce::AudioIODeviceType> alsa (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    ASSERT_NE (alsa, nullptr);
    alsa->scanForDevices();
    juce::String pulseInput;
    for (const auto& name : alsa->getDeviceNames (true))
        if (name.containsIgnoreCase ("pulse"))
            pulseInput = name;

    if (pulseInput.isEmpty())
        GTEST_SKIP() << "ALSA lists no PulseAudio input (libasound2-plugins missing?): "
                     << alsa->getDeviceNames (true).joinIntoString (", ");

    CaptureMixer mixer;
    mixer.prepare (44100.0, 512);
    mixer.setActive (CaptureMixer::inputSlot, true);
    InputMeterTap tap (mixer, CaptureMixer::inputSlot);
    tap.addDeviceType (std::move (alsa));

    ASSERT_TRUE (tap.open (pulseInput)) << pulseInput;
    EXPECT_TRUE (tap.isDeviceOpen());
    EXPECT_GT (tap.getDeviceSampleRate(), 0.0);

    // Pull the mixer at the device's pace and keep what it gives.
    std::vector<float> heard;
    juce::AudioBuffer<float> mix (2, 512);
    const auto period = std::chrono::duration<double> (512 / 44100.0);
    auto next = std::chrono::steady_clock::now();
    for (int b = 0; b < 200; ++b)
    {
        mix.clear();
        mixer.mixInto (mix, 512);
        heard.insert (heard.end(), mix.getReadPointer (0), mix.getReadPointer (0) + 512);
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
        std::this_thread::sleep_until (next);
    }
    tap.close();

    const std::vector<float> last (heard.end() - 16384, heard.end());
    EXPECT_NEAR (ToneChecks::frequencyByZeroCrossings (last, 44100.0), 440.0, 5.0);
    EXPECT_GT (ToneChecks::rmsDb (last), -40.0);
}
