#include <gtest/gtest.h>

#include "engine/HarmoluxLog.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/ProcessorTestSupport.h"

using namespace ProcessorTestSupport;
using WrapperType = juce::AudioProcessor::WrapperType;

TEST (ProcessorBasics, reportsItsIdentity)
{
    AudioPluginAudioProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Harmolux"));
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), juce::String ("Default"));
}

TEST (ProcessorBasics, busesFollowTheWrapperType)
{
    struct Case { WrapperType type; int inputs; const char* description; };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, 0, "Standalone" },
        { juce::AudioProcessor::wrapperType_VST3, 2, "VST3" },
    };

    for (const auto& c : cases)
    {
        auto p = makeProcessor (c.type);
        EXPECT_EQ (p->getTotalNumInputChannels(), c.inputs) << c.description;
        EXPECT_EQ (p->getTotalNumOutputChannels(), 2) << c.description;
        EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
        if (c.inputs > 0)
        {
            EXPECT_EQ (p->getBus (true, 0)->getName(), "Input");
        }
        EXPECT_EQ (p->isStandalone(), c.inputs == 0);
        EXPECT_STREQ (juce::AudioProcessor::getWrapperTypeDescription (p->wrapperType), c.description);
    }
}

TEST (ProcessorBasics, busLayoutsNeedAMonoOrStereoOutput)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool supported; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::disabled(), Set::stereo(), true },
        { Set::create5point1(), Set::stereo(), false },
        { Set::stereo(), Set::create5point1(), false },
        { Set::stereo(), Set::disabled(), false },
    };

    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p->isBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorBasics, startsWithTheDocumentedDefaults)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (p->accentColour, 0xFFFF5B5Bu);
    EXPECT_FLOAT_EQ (p->canvasBgDim, 0.35f);
    EXPECT_EQ (p->vizColorMap, -1);
    EXPECT_EQ (p->soundSource.load(), SoundSource::internalInstrument);
    EXPECT_EQ (p->internalInstrument.get(), "cp80");
    EXPECT_EQ (p->videoFps, 60);
    EXPECT_EQ (p->videoTargetSeconds, 60);
    EXPECT_TRUE (p->captureMixer.isActive (CaptureMixer::appSlot));
    EXPECT_FALSE (p->captureMixer.isAnyCaptureActive());
    EXPECT_EQ (p->audioRecorder.bitDepth, 32);
    EXPECT_DOUBLE_EQ (p->audioRecorder.clipSeconds, 15.0);
    EXPECT_EQ (p->audioRecorder.getFolder().getFileName(), "Harmolux Recordings");
    EXPECT_FALSE (p->isPrepared.load());
    EXPECT_EQ (p->captureMix.getNumSamples(), 0);
    EXPECT_TRUE (p->livenessToken->load());
    EXPECT_FLOAT_EQ (p->synth.masterGain.load(), 0.7f);
}

TEST (ProcessorBasics, noteVelocityIsOneHundredOutsideTheMidiRange)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    p->noteVelocities[64] = 33;

    const std::pair<int, int> cases[] = { { -1, 100 }, { 128, 100 }, { 1000, 100 }, { 0, 0 }, { 64, 33 }, { 127, 0 } };
    for (const auto& [note, velocity] : cases)
        EXPECT_EQ (p->getNoteVelocity (note), velocity) << note;
}

TEST (ProcessorBasics, heldNotesComeFromBothWordsInAscendingOrder)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    p->heldNotesLow = (std::uint64_t (1) << 0) | (std::uint64_t (1) << 63);
    p->heldNotesHigh = (std::uint64_t (1) << 0) | (std::uint64_t (1) << 63);
    EXPECT_EQ (p->getHeldNotes(), (std::vector<int> { 0, 63, 64, 127 }));

    p->heldNotesLow = 0;
    p->heldNotesHigh = 0;
    EXPECT_TRUE (p->getHeldNotes().empty());
}

TEST (ProcessorBasics, prepareSizesEveryBufferAndTheDelayLine)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    p->prepareToPlay (48000.0, 512);

    for (auto* bus : { &p->inputCopy, &p->captureMix, &p->metronomeBus, &p->appBus })
    {
        EXPECT_EQ (bus->getNumChannels(), 2);
        EXPECT_EQ (bus->getNumSamples(), 512);
    }

    // 512 + 0.4 s + 3 = 19715 samples, so the next power of two is 32768.
    EXPECT_EQ (p->captureDelayLine.getNumSamples(), 32768);
    EXPECT_EQ (p->captureDelayMask.load(), 32767);
    EXPECT_EQ (p->lastCaptureDelay, -1);
    EXPECT_EQ (p->clipRing.getCapacity(), 4194304);
    EXPECT_EQ (p->videoRing.getCapacity(), 131072);
    EXPECT_DOUBLE_EQ (p->visualiserTap.getSampleRate(), 48000.0);
    EXPECT_TRUE (p->isPrepared.load());

    // Exactly a power of two is not enough: the line must be strictly longer.
    p->prepareToPlay (10.0, 1);
    EXPECT_EQ (p->captureDelayLine.getNumSamples(), 16); // 1 + 4 + 3 = 8
}

TEST (ProcessorBasics, pendingHostedInstrumentWaitsForTheFirstPrepare)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    p->pendingExternalInstrument = std::make_unique<juce::XmlElement> ("ExternalInstrument");

    p->restoreExternalInstrument();
    EXPECT_NE (p->pendingExternalInstrument, nullptr); // not prepared yet

    p->prepareToPlay (48000.0, 256);
    EXPECT_EQ (p->pendingExternalInstrument, nullptr); // restored once, then dropped
}

TEST (ProcessorBasics, firstAudioSourceFailureWinsUntilFetched)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::none);

    p->reportAudioSourceFailure (AudioSourceStatus::inputFailed);
    p->reportAudioSourceFailure (AudioSourceStatus::desktopFailed);
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::inputFailed);
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::none);
}

TEST (ProcessorBasics, captureSourcesAreRefusedInThePlugin)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    const auto log = getLogFile();

    p->enableAudioInput (true);
    EXPECT_FALSE (p->captureMixer.isActive (CaptureMixer::inputSlot));
    EXPECT_FALSE (log.loadFileAsString().trimEnd().endsWith ("device unavailable)."));

    p->enableDesktopCapture (true);
    EXPECT_FALSE (p->captureMixer.isActive (CaptureMixer::desktopSlot));
    EXPECT_TRUE (log.loadFileAsString().trimEnd().endsWith (
        "Desktop capture unavailable (not Standalone, or the OS backend reports unsupported)."));
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::none);
    EXPECT_FALSE (p->startVideoCapture (reinterpret_cast<void*> (1), 0));
}

TEST (ProcessorBasics, failedAudioInputNamesTheSystemDefaultAndReportsIt)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    // A machine without any input device, whatever this one has.
    p->inputTap.addDeviceType (FakeAudioDevices::makeType (std::make_shared<FakeAudioDevices::Registry>()));
    EXPECT_FALSE (p->setInputDevice ("")); // stored while closed

    p->enableAudioInput (true);
    EXPECT_TRUE (getLogFile().loadFileAsString().contains (
        "Audio input: could not open device \"<system default>\" (permission denied, or device unavailable)."));
    EXPECT_EQ (p->fetchAudioSourceStatus(), AudioSourceStatus::inputFailed);
}

TEST (ProcessorBasics, captureDelayLinesUpTheApplicationAudio)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    p->prepareToPlay (48000.0, 512);
    EXPECT_EQ (p->getCaptureLatencySamples(), 0); // no capture source

    p->captureMixer.setActive (CaptureMixer::desktopSlot, true);
    struct Case { int syncMs, delay; };
    const Case cases[] = {
        { 0, 512 },       // one block
        { 10, 992 },      // plus 480 samples
        { -100, 0 },      // a negative sum is no delay
        { 1000, 32767 - 512 - 4 }, // never more than the line holds
    };

    for (const auto& c : cases)
    {
        p->captureSyncMs = c.syncMs;
        EXPECT_EQ (p->getCaptureLatencySamples(), c.delay) << c.syncMs << " ms";
    }
}

TEST (ProcessorBasics, videoBitrateFollowsTheSizeLimit)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    struct Case { int maxMB, seconds, bitrate; };
    const Case cases[] = {
        { 0, 60, 0 },              // no limit
        { 100, 60, 12138666 },     // 92 MB * 8 / 60 s - 128 kbit/s
        { 1, 600, 200000 },        // floor
        { 100000, 1, 40000000 },   // ceiling
        { 100, 0, 40000000 },      // seconds taken as at least 1
    };

    for (const auto& c : cases)
    {
        p->videoMaxSizeMB = c.maxMB;
        p->videoTargetSeconds = c.seconds;
        EXPECT_EQ (p->getVideoBitrateForSizeLimit(), c.bitrate) << c.maxMB << " MB over " << c.seconds << " s";
    }

    EXPECT_EQ (p->getVideoFolder().getFileName(), "Harmolux");
    EXPECT_TRUE (p->makeVideoFile().getFileName().startsWith ("Harmolux_"));
    p->videoFormat = 1;
    EXPECT_TRUE (p->makeVideoFile().hasFileExtension (".mp4"));
    p->videoFormat = 0; // the ".mov" choice writes what it shows
    EXPECT_TRUE (p->makeVideoFile().hasFileExtension (".mov"));
}
