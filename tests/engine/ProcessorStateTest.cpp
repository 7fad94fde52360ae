#include <gtest/gtest.h>

#include "engine/FileWriteProblems.h"
#include "engine/HarmoluxLog.h"
#include "engine/ProcessorState.h"
#include "engine/SettingsXml.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/ProcessorTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using Processor = AudioPluginAudioProcessor;

    // Every test starts without prefs.xml and with its log lines captured.
    class ProcessorStateTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            createLogger();
            previousLogger = juce::Logger::getCurrentLogger();
            juce::Logger::setCurrentLogger (&log);
            prefsFile().deleteFile();
            FileWriteProblems::forgetAll();
        }

        void TearDown() override
        {
            juce::Logger::setCurrentLogger (previousLogger);
            prefsFile().deleteFile();
            FileWriteProblems::forgetAll();
        }

        static juce::File prefsFile() { return ProcessorState::getPrefsFile(); }

        static std::unique_ptr<Processor> standalone()
        {
            return ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        }

        static std::unique_ptr<Processor> plugin()
        {
            return ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        }

        static juce::MemoryBlock pack (const juce::XmlElement& xml)
        {
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (xml, block);
            return block;
        }

        static juce::MemoryBlock pack (const juce::String& xmlText)
        {
            auto xml = juce::parseXML (xmlText);
            EXPECT_NE (xml, nullptr) << xmlText;
            return xml != nullptr ? pack (*xml) : juce::MemoryBlock();
        }

        // A state element holding just the given attributes.
        static juce::MemoryBlock stateWith (std::initializer_list<std::pair<const char*, juce::String>> attributes)
        {
            juce::XmlElement xml (ProcessorState::stateTag);
            for (const auto& a : attributes)
                xml.setAttribute (a.first, a.second);
            return pack (xml);
        }

        static void load (Processor& p, const juce::MemoryBlock& block)
        {
            p.setStateInformation (block.getData(), (int) block.getSize());
        }

        static std::unique_ptr<juce::XmlElement> stateOf (Processor& p)
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);
            return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        }

        CapturingLogger log;
        juce::Logger* previousLogger = nullptr;
    };

    // Every setting of the state away from its default.
    void setEverythingNonDefault (Processor& p, const juce::File& recordings)
    {
        p.soundSource = 2;
        p.synth.masterGain = 0.25f;
        p.setInternalInstrument ("synth");
        p.hardwareMidiOutId = "port-7";
        p.themeMode = 1;
        p.accentColour = 0xFF112233;
        p.canvasBgColour = 0x80FFFFFF;
        p.canvasBgImage = "/tmp/backdrop.png";
        p.canvasBgFit = 2;
        p.canvasBgDim = 0.5f;
        p.savedAccents = { 0xFF000001, 0xFFABCDEF };
        p.glowEnabled = false;
        p.glowAmount = 1.75f;
        p.globalFont = "IBM Plex Mono";
        p.vizColorMap = 3;
        p.globalKeyIndex = 17;
        p.statusBarVisible = false;
        p.statusBarItem = { true, false, true, false, false, true };
        p.sustainEnabled = true;
        p.analysisSource = 1;
        p.passInputToOutput = true;
        p.captureMixer.setGain (0, 0.5f);
        p.captureMixer.setGain (1, 1.25f);
        p.captureMixer.setGain (2, 0.75f);
        p.inputDevice = "USB Mic";
        p.inputMono = false;
        p.audioRecorder.clipSeconds = 42.5;
        p.audioRecorder.bitDepth = 24;
        p.audioRecorder.setFolder (recordings);
        p.videoRes = 2;
        p.videoFps = 30;
        p.videoFormat = 1;
        p.videoMaxSizeMB = 250;
        p.videoTargetSeconds = 90;
        p.videoSaveDir = "/tmp/harmolux-videos";
        p.copyRecordingToClipboard = false;
        p.captureSyncMs = -40;
        p.recordFormat = 2;
        p.metronome.bpm = 133.7;
        p.metronome.numerator = 7;
        p.metronome.denominator = 8;
        p.metronome.subdivision = 3;
        p.metronome.volume = 0.45f;
        p.metronome.sound = 2;
        p.metronome.accent = false;
        p.metronome.audible = false;
        p.metronome.inCapture = true;
        p.metronome.hostSync = false;
        p.midiInputsTurnedOff = { "keys-1", "pads-2" };
    }
}

TEST_F (ProcessorStateTest, writingThenReadingGivesBackEverySetting)
{
    const auto recordings = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("harmolux-takes");
    auto source = standalone();
    setEverythingNonDefault (*source, recordings);
    juce::MemoryBlock block;
    source->getStateInformation (block);

    prefsFile().deleteFile();   // the state alone decides the four shared look settings
    auto p = standalone();
    prefsFile().deleteFile();
    load (*p, block);

    EXPECT_EQ (p->soundSource.load(), 2);
    EXPECT_FLOAT_EQ (p->synth.masterGain.load(), 0.25f);
    EXPECT_EQ (p->internalInstrument.get(), juce::String ("synth"));
    EXPECT_EQ (p->hardwareMidiOutId, juce::String ("port-7"));
    EXPECT_EQ (p->themeMode, 1);
    EXPECT_EQ (p->accentColour, 0xFF112233u);
    EXPECT_EQ (p->canvasBgColour, 0x80FFFFFFu);
    EXPECT_EQ (p->canvasBgImage, juce::String ("/tmp/backdrop.png"));
    EXPECT_EQ (p->canvasBgFit, 2);
    EXPECT_FLOAT_EQ (p->canvasBgDim, 0.5f);
    EXPECT_EQ (p->savedAccents, (std::vector<juce::uint32> { 0xFF000001, 0xFFABCDEF }));
    EXPECT_FALSE (p->glowEnabled);
    EXPECT_FLOAT_EQ (p->glowAmount, 1.75f);
    EXPECT_EQ (p->globalFont, juce::String ("IBM Plex Mono"));
    EXPECT_EQ (p->vizColorMap, 3);
    EXPECT_EQ (p->globalKeyIndex, 17);
    EXPECT_FALSE (p->statusBarVisible);
    EXPECT_EQ (p->statusBarItem, (std::array<bool, 6> { true, false, true, false, false, true }));
    EXPECT_TRUE (p->sustainEnabled.load());
    EXPECT_EQ (p->analysisSource.load(), 1);
    EXPECT_TRUE (p->passInputToOutput.load());
    EXPECT_FLOAT_EQ (p->captureMixer.getGain (0), 0.5f);
    EXPECT_FLOAT_EQ (p->captureMixer.getGain (1), 1.25f);
    EXPECT_FLOAT_EQ (p->captureMixer.getGain (2), 0.75f);
    EXPECT_EQ (p->inputDevice.get(), juce::String ("USB Mic"));
    EXPECT_FALSE (p->inputMono);
    EXPECT_FALSE (p->inputTap.mono.load());
    EXPECT_DOUBLE_EQ (p->audioRecorder.clipSeconds, 42.5);
    EXPECT_EQ (p->audioRecorder.bitDepth, 24);
    EXPECT_EQ (p->audioRecorder.getFolder(), recordings);
    EXPECT_EQ (p->videoRes, 2);
    EXPECT_EQ (p->videoFps, 30);
    EXPECT_EQ (p->videoFormat, 1);
    EXPECT_EQ (p->videoMaxSizeMB, 250);
    EXPECT_EQ (p->videoTargetSeconds, 90);
    EXPECT_EQ (p->videoSaveDir, juce::String ("/tmp/harmolux-videos"));
    EXPECT_FALSE (p->copyRecordingToClipboard);
    EXPECT_EQ (p->captureSyncMs.load(), -40);
    EXPECT_EQ (p->recordFormat, 2);
    EXPECT_DOUBLE_EQ (p->metronome.bpm.load(), 133.7);
    EXPECT_EQ (p->metronome.numerator.load(), 7);
    EXPECT_EQ (p->metronome.denominator.load(), 8);
    EXPECT_EQ (p->metronome.subdivision.load(), 3);
    EXPECT_FLOAT_EQ (p->metronome.volume.load(), 0.45f);
    EXPECT_EQ (p->metronome.sound.load(), 2);
    EXPECT_FALSE (p->metronome.accent.load());
    EXPECT_FALSE (p->metronome.audible.load());
    EXPECT_TRUE (p->metronome.inCapture.load());
    EXPECT_FALSE (p->metronome.hostSync.load());
    EXPECT_EQ (p->midiInputsTurnedOff, (juce::StringArray { "keys-1", "pads-2" }));

    // The running flag is not part of the state.
    EXPECT_FALSE (p->metronome.enabled.load());

    // Written again, the state is the same bytes.
    juce::MemoryBlock again;
    p->getStateInformation (again);
    EXPECT_EQ (again, block);
    EXPECT_FALSE (log.contains ("Processor state")) << log.lines.joinIntoString ("\n");
    EXPECT_FALSE (log.contains ("Preferences"));
}

TEST_F (ProcessorStateTest, writesEveryAttributeInOrderAndInItsTextForm)
{
    auto p = standalone();
    const auto xml = stateOf (*p);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("HarmoluxState"));

    const juce::StringArray expected {
        "schemaVersion", "soundSource", "synthVolume", "internalInstrument", "hardwareMidiOutId",
        "themeMode", "accentColour", "canvasBgColour", "canvasBgImage", "canvasBgFit", "canvasBgDim",
        "savedAccents", "glowEnabled", "glowAmount", "globalFont", "vizColorMap", "globalKeyIndex",
        "statusBarVisible", "statusBarItem0", "statusBarItem1", "statusBarItem2", "statusBarItem3",
        "statusBarItem4", "statusBarItem5", "sustainEnabled", "analysisSource", "passInputToOutput",
        "srcAppGain", "srcDesktopGain", "srcInputGain", "inputDevice", "inputMono", "recClipSeconds",
        "recBitDepth", "recSaveDir", "videoRes", "videoFps", "videoFormat", "videoMaxSizeMB",
        "videoTargetSeconds", "videoSaveDir", "copyRecordingToClipboard", "captureSyncMs",
        "recordFormat", "metroBpm", "metroNum", "metroDen", "metroSubdiv", "metroVolume", "metroSound",
        "metroAccent", "metroAudible", "metroInCapture", "metroHostSync"
    };
    juce::StringArray written;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        written.add (xml->getAttributeName (i));
    EXPECT_EQ (written, expected);

    EXPECT_EQ (xml->getStringAttribute ("schemaVersion"), juce::String ("1"));
    EXPECT_EQ (xml->getStringAttribute ("accentColour"), juce::String ("4294925147"));
    EXPECT_EQ (xml->getStringAttribute ("canvasBgColour"), juce::String ("0"));
    EXPECT_EQ (xml->getStringAttribute ("glowEnabled"), juce::String ("1"));
    EXPECT_EQ (xml->getStringAttribute ("sustainEnabled"), juce::String ("0"));
    EXPECT_EQ (xml->getStringAttribute ("savedAccents"), juce::String());
    EXPECT_EQ (xml->getStringAttribute ("recSaveDir"), p->audioRecorder.getFolder().getFullPathName());
    EXPECT_TRUE (xml->getStringAttribute ("recSaveDir").endsWith ("Harmolux Recordings"));
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("synthVolume"), (double) 0.7f);

    p->savedAccents = { 0xFF000001, 16 };
    EXPECT_EQ (stateOf (*p)->getStringAttribute ("savedAccents"), juce::String ("4278190081,16"));
}

TEST_F (ProcessorStateTest, onlyThePluginWritesTheHostedInstrument)
{
    EXPECT_EQ (stateOf (*standalone())->getNumChildElements(), 0);

    const auto xml = stateOf (*plugin());
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_TRUE (xml->getFirstChildElement()->hasTagName ("ExternalInstrument"));
}

TEST_F (ProcessorStateTest, theFirstHostedInstrumentChildWaitsForPrepare)
{
    auto p = standalone();   // the reader accepts the child in any build
    load (*p, pack (juce::String ("<HarmoluxState schemaVersion=\"1\">"
                                  "<ExternalInstrument which=\"first\"/><ExternalInstrument which=\"second\"/>"
                                  "</HarmoluxState>")));
    ASSERT_NE (p->pendingExternalInstrument, nullptr);
    EXPECT_EQ (p->pendingExternalInstrument->getStringAttribute ("which"), juce::String ("first"));

    // A state without the child leaves the pending one alone.
    load (*p, stateWith ({ { "schemaVersion", "1" } }));
    ASSERT_NE (p->pendingExternalInstrument, nullptr);
    EXPECT_EQ (p->pendingExternalInstrument->getStringAttribute ("which"), juce::String ("first"));
}

TEST_F (ProcessorStateTest, missingAttributesTakeTheirDefaults)
{
    auto p = standalone();
    setEverythingNonDefault (*p, juce::File ("/tmp/harmolux-kept"));
    load (*p, stateWith ({}));

    EXPECT_EQ (p->soundSource.load(), 0);
    EXPECT_FLOAT_EQ (p->synth.masterGain.load(), 0.7f);
    EXPECT_EQ (p->internalInstrument.get(), juce::String ("synth"));   // current value
    EXPECT_EQ (p->hardwareMidiOutId, juce::String());
    EXPECT_EQ (p->themeMode, 0);
    EXPECT_EQ (p->accentColour, 0xFFFF5B5Bu);
    EXPECT_EQ (p->canvasBgColour, 0u);
    EXPECT_EQ (p->canvasBgImage, juce::String ("/tmp/backdrop.png"));   // current value
    EXPECT_EQ (p->canvasBgFit, 2);                                     // current value
    EXPECT_FLOAT_EQ (p->canvasBgDim, 0.5f);                            // current value
    EXPECT_EQ (p->vizColorMap, -1);
    EXPECT_EQ (p->globalKeyIndex, -1);
    EXPECT_TRUE (p->statusBarVisible);
    for (bool item : p->statusBarItem)
        EXPECT_TRUE (item);
    EXPECT_FALSE (p->sustainEnabled.load());
    EXPECT_EQ (p->analysisSource.load(), 0);
    EXPECT_FLOAT_EQ (p->captureMixer.getGain (1), 1.0f);
    EXPECT_EQ (p->inputDevice.get(), juce::String());
    EXPECT_TRUE (p->inputMono);
    EXPECT_DOUBLE_EQ (p->audioRecorder.clipSeconds, 15.0);
    EXPECT_EQ (p->audioRecorder.bitDepth, 32);
    EXPECT_EQ (p->audioRecorder.getFolder(), juce::File ("/tmp/harmolux-kept"));   // kept
    EXPECT_EQ (p->videoFps, 60);
    EXPECT_EQ (p->videoTargetSeconds, 60);
    EXPECT_EQ (p->videoSaveDir, juce::String ("/tmp/harmolux-videos"));           // kept
    EXPECT_TRUE (p->copyRecordingToClipboard);
    EXPECT_EQ (p->captureSyncMs.load(), 0);
    EXPECT_DOUBLE_EQ (p->metronome.bpm.load(), 120.0);
    EXPECT_EQ (p->metronome.numerator.load(), 4);
    EXPECT_EQ (p->metronome.denominator.load(), 4);
    EXPECT_FLOAT_EQ (p->metronome.volume.load(), 0.7f);
    EXPECT_TRUE (p->metronome.accent.load());
    EXPECT_TRUE (p->metronome.audible.load());
    EXPECT_FALSE (p->metronome.inCapture.load());
    EXPECT_TRUE (p->metronome.hostSync.load());
    EXPECT_TRUE (p->midiInputsTurnedOff.isEmpty());
}

TEST_F (ProcessorStateTest, turnedOffMidiInputsAreKeptOnceEachBoundedAndReadCarefully)
{
    juce::StringArray off;
    for (int i = 0; i < ProcessorState::maxMidiInputsTurnedOff + 6; ++i)
        ProcessorState::noteMidiInputTurnedOff (off, "in-" + juce::String (i), true);
    ProcessorState::noteMidiInputTurnedOff (off, "in-6", true);          // again: now the newest
    ProcessorState::noteMidiInputTurnedOff (off, "in-7", false);         // on again
    ProcessorState::noteMidiInputTurnedOff (off, {}, true);
    ProcessorState::noteMidiInputTurnedOff (off, juce::String::repeatedString ("x", ProcessorState::maxMidiInputIdLength + 1), true);
    ASSERT_EQ (off.size(), ProcessorState::maxMidiInputsTurnedOff - 1);
    EXPECT_EQ (off[0], "in-8");
    EXPECT_EQ (off[off.size() - 1], "in-6");

    // A hostile element: blanks, repeats and overlong names go, with one line in the log.
    auto p = standalone();
    load (*p, pack ("<HarmoluxState><MidiInputsOff><Device identifier=\"a\"/><Device/><Device identifier=\"a\"/>"
                    "<Other identifier=\"b\"/><Device identifier=\"" + juce::String::repeatedString ("y", 2000)
                    + "\"/><Device identifier=\"c\"/></MidiInputsOff></HarmoluxState>"));
    EXPECT_EQ (p->midiInputsTurnedOff, (juce::StringArray { "a", "c" }));
    EXPECT_TRUE (log.contains ("Processor state: 3 turned-off MIDI inputs were ignored (no usable identifier, or listed twice)."));

    // None turned off: nothing is written.
    p->midiInputsTurnedOff.clear();
    EXPECT_EQ (stateOf (*p)->getChildByName (ProcessorState::midiInputsOffTag), nullptr);
}

TEST_F (ProcessorStateTest, aStateWithoutTheKeyIndexSetsMinusOne)
{
    auto p = standalone();
    EXPECT_EQ (p->globalKeyIndex, 0);
    load (*p, stateWith ({ { "schemaVersion", "1" }, { "themeMode", "1" } }));
    EXPECT_EQ (p->globalKeyIndex, -1);
}

TEST_F (ProcessorStateTest, readValuesAreClampedToTheirRanges)
{
    using Get = std::function<double (Processor&)>;
    const Get bpm = [] (Processor& p) { return p.metronome.bpm.load(); };
    const Get num = [] (Processor& p) { return (double) p.metronome.numerator.load(); };
    const Get den = [] (Processor& p) { return (double) p.metronome.denominator.load(); };
    const Get subdiv = [] (Processor& p) { return (double) p.metronome.subdivision.load(); };
    const Get metroVolume = [] (Processor& p) { return (double) p.metronome.volume.load(); };
    const Get metroSound = [] (Processor& p) { return (double) p.metronome.sound.load(); };
    const Get clip = [] (Processor& p) { return p.audioRecorder.clipSeconds; };
    const Get bits = [] (Processor& p) { return (double) p.audioRecorder.bitDepth; };
    const Get target = [] (Processor& p) { return (double) p.videoTargetSeconds; };
    const Get maxSize = [] (Processor& p) { return (double) p.videoMaxSizeMB; };
    const Get format = [] (Processor& p) { return (double) p.recordFormat; };
    const Get fit = [] (Processor& p) { return (double) p.canvasBgFit; };
    const Get dim = [] (Processor& p) { return (double) p.canvasBgDim; };
    const Get volume = [] (Processor& p) { return (double) p.synth.masterGain.load(); };
    const Get theme = [] (Processor& p) { return (double) p.themeMode; };
    const Get source = [] (Processor& p) { return (double) p.soundSource.load(); };
    const Get analysis = [] (Processor& p) { return (double) p.analysisSource.load(); };
    const Get colourMap = [] (Processor& p) { return (double) p.vizColorMap; };
    const Get key = [] (Processor& p) { return (double) p.globalKeyIndex; };
    const Get res = [] (Processor& p) { return (double) p.videoRes; };
    const Get fps = [] (Processor& p) { return (double) p.videoFps; };
    const Get videoFormat = [] (Processor& p) { return (double) p.videoFormat; };
    const Get sync = [] (Processor& p) { return (double) p.captureSyncMs.load(); };
    const Get appGain = [] (Processor& p) { return (double) p.captureMixer.getGain (0); };
    const Get glow = [] (Processor& p) { return (double) p.glowAmount; };

    const struct { const char* attribute; const char* text; Get get; double expected; } rows[] = {
        { "metroNum", "0", num, 1 }, { "metroNum", "17", num, 16 }, { "metroNum", "abc", num, 4 },
        { "metroDen", "64", den, 32 }, { "metroDen", "-2", den, 1 },
        { "metroBpm", "10", bpm, 20 }, { "metroBpm", "1000", bpm, 400 },
        { "metroSubdiv", "7", subdiv, 4 }, { "metroSubdiv", "0", subdiv, 1 },
        { "metroVolume", "1.5", metroVolume, 1 }, { "metroVolume", "-1", metroVolume, 0 },
        { "metroSound", "9", metroSound, 3 },
        { "recClipSeconds", "0.5", clip, 1 }, { "recClipSeconds", "301", clip, 300 },
        { "recBitDepth", "8", bits, 16 }, { "recBitDepth", "24", bits, 24 }, { "recBitDepth", "99", bits, 32 },
        { "videoTargetSeconds", "0", target, 1 }, { "videoTargetSeconds", "1", target, 1 },
        { "videoTargetSeconds", "-5", target, 1 }, { "videoTargetSeconds", "2", target, 2 },
        { "videoMaxSizeMB", "-3", maxSize, 0 }, { "videoMaxSizeMB", "99999999999", maxSize, 1 << 20 },
        { "recordFormat", "9", format, 2 }, { "recordFormat", "-1", format, 0 },
        { "canvasBgFit", "7", fit, 3 }, { "canvasBgDim", "0.95", dim, 0.8f },
        { "synthVolume", "1.7", volume, 1 }, { "synthVolume", "-0.2", volume, 0 },
        { "themeMode", "5", theme, 1 }, { "themeMode", "99999999999999999999", theme, 1 },
        { "soundSource", "9", source, 0 }, { "soundSource", "-3", source, 0 },
        { "analysisSource", "4", analysis, 1 },
        { "vizColorMap", "12", colourMap, 4 }, { "vizColorMap", "-9", colourMap, -1 },
        { "globalKeyIndex", "40", key, 23 }, { "globalKeyIndex", "-99999999999", key, -1 },
        { "videoRes", "7", res, 2 }, { "videoFps", "45", fps, 60 }, { "videoFps", "30", fps, 30 },
        { "videoFormat", "3", videoFormat, 1 },
        { "captureSyncMs", "5000", sync, 200 }, { "captureSyncMs", "-5000", sync, -100 },
        { "srcAppGain", "10", appGain, 1.5f }, { "srcAppGain", "-1", appGain, 0 },
        { "glowAmount", "5", glow, 2 },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.attribute) + "=" + r.text);
        auto p = standalone();
        prefsFile().deleteFile();
        load (*p, stateWith ({ { r.attribute, r.text } }));
        EXPECT_DOUBLE_EQ (r.get (*p), r.expected);
    }
}

// Clamping an unknown source up to the last one would play the notes through a hardware port.
TEST_F (ProcessorStateTest, anUnknownSoundSourceReadsAsTheInternalInstrument)
{
    const struct { const char* text; int expected; } rows[] = {
        { "-1", SoundSource::internalInstrument }, { "3", SoundSource::internalInstrument },
        { "99", SoundSource::internalInstrument },
        { "0", SoundSource::internalInstrument }, { "1", SoundSource::hostedPlugin },
        { "2", SoundSource::hardwareMidiOut },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String ("soundSource=") + r.text);
        auto p = plugin();
        p->soundSource = (r.expected + 1) % 3;   // the stored value, not the previous one, decides
        load (*p, stateWith ({ { "soundSource", r.text } }));
        EXPECT_EQ (p->soundSource.load(), r.expected);
    }
}

// JUCE reads "nan" and "inf" as numbers; such a value counts as missing.
TEST_F (ProcessorStateTest, valuesThatAreNotFiniteNumbersTakeTheDefault)
{
    auto p = standalone();
    prefsFile().deleteFile();
    load (*p, stateWith ({ { "synthVolume", "nan" }, { "metroBpm", "inf" }, { "canvasBgDim", "-inf" },
                           { "metroVolume", "NaN" }, { "recClipSeconds", "1e999" }, { "themeMode", "nan" },
                           { "accentColour", "inf" }, { "glowAmount", "inf" }, { "metroNum", "-inf" },
                           { "srcInputGain", "nan" } }));

    EXPECT_FLOAT_EQ (p->synth.masterGain.load(), 0.7f);
    EXPECT_DOUBLE_EQ (p->metronome.bpm.load(), 120.0);
    EXPECT_FLOAT_EQ (p->canvasBgDim, 0.35f);
    EXPECT_FLOAT_EQ (p->metronome.volume.load(), 0.7f);
    EXPECT_DOUBLE_EQ (p->audioRecorder.clipSeconds, 15.0);
    EXPECT_EQ (p->themeMode, 0);
    EXPECT_EQ (p->accentColour, 0xFFFF5B5Bu);
    EXPECT_FLOAT_EQ (p->glowAmount, 1.0f);
    EXPECT_EQ (p->metronome.numerator.load(), 4);
    EXPECT_FLOAT_EQ (p->captureMixer.getGain (2), 1.0f);
    EXPECT_TRUE (log.contains ("synthVolume")) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("metroBpm"));
}

TEST_F (ProcessorStateTest, coloursReadTheirLowThirtyTwoBits)
{
    const struct { const char* text; juce::uint32 expected; } rows[] = {
        { "4294925147", 0xFFFF5B5B }, { "18446744073709551617", 1 }, { "-1", 0xFFFFFFFF },
        { "4294967296", 0 }, { " 255 ", 255 }, { "1e3", 1000 },
        // Text that is not a number gives the default.
        { "", 0xFFFF5B5B }, { "abc", 0xFFFF5B5B }, { " 255xyz", 0xFFFF5B5B }, { "FF3366FF", 0xFFFF5B5B },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text);
        auto p = standalone();
        load (*p, stateWith ({ { "accentColour", r.text } }));
        EXPECT_EQ (p->accentColour, r.expected);
    }
}

TEST_F (ProcessorStateTest, recordingFoldersMustBeAbsolutePaths)
{
    auto p = standalone();
    const auto defaultFolder = p->audioRecorder.getFolder();

    load (*p, stateWith ({ { "recSaveDir", "relative/takes" }, { "videoSaveDir", "../videos" } }));
    EXPECT_EQ (p->audioRecorder.getFolder(), defaultFolder);
    EXPECT_EQ (p->videoSaveDir, juce::String());
    EXPECT_TRUE (log.contains ("not an absolute path"));

    load (*p, stateWith ({ { "recSaveDir", "" }, { "videoSaveDir", "" } }));
    EXPECT_EQ (p->audioRecorder.getFolder(), defaultFolder);

    load (*p, stateWith ({ { "recSaveDir", "/srv/takes" }, { "videoSaveDir", "/srv/videos/" } }));
    EXPECT_EQ (p->audioRecorder.getFolder(), juce::File ("/srv/takes"));
    EXPECT_EQ (p->videoSaveDir, juce::String ("/srv/videos"));
}

TEST_F (ProcessorStateTest, aNewerSchemaIsLoggedAndReadAsFarAsItIsKnown)
{
    auto p = standalone();
    load (*p, stateWith ({ { "schemaVersion", "2" }, { "metroBpm", "90" }, { "futureSetting", "yes" } }));

    EXPECT_TRUE (log.lines.contains ("Processor state was written by a newer Harmolux (schema 2 > 1); "
                                     "reading what is understood and ignoring the rest."))
        << log.lines.joinIntoString ("\n");
    EXPECT_DOUBLE_EQ (p->metronome.bpm.load(), 90.0);

    log.lines.clear();
    load (*p, stateWith ({ { "schemaVersion", "1" } }));
    EXPECT_FALSE (log.contains ("newer Harmolux"));
}

TEST_F (ProcessorStateTest, unreadableDataChangesNothing)
{
    auto p = standalone();
    p->themeMode = 1;
    p->metronome.bpm = 99.0;

    const char garbage[] = "definitely not a state";
    p->setStateInformation (garbage, (int) sizeof (garbage));
    p->setStateInformation (nullptr, 100);
    p->setStateInformation (garbage, 0);
    load (*p, pack (juce::String ("<SomethingElse themeMode=\"0\" metroBpm=\"60\"/>")));

    EXPECT_EQ (p->themeMode, 1);
    EXPECT_DOUBLE_EQ (p->metronome.bpm.load(), 99.0);
}

// Truncated blobs, random bytes and hostile values: nothing crashes and every value stays usable.
TEST_F (ProcessorStateTest, hostileStatesNeverCrashAndKeepValuesInRange)
{
    auto checkSane = [] (Processor& p)
    {
        ASSERT_TRUE (std::isfinite (p.synth.masterGain.load()));
        EXPECT_GE (p.synth.masterGain.load(), 0.0f);
        EXPECT_LE (p.synth.masterGain.load(), 1.0f);
        EXPECT_GE (p.metronome.bpm.load(), 20.0);
        EXPECT_LE (p.metronome.bpm.load(), 400.0);
        EXPECT_GE (p.metronome.numerator.load(), 1);
        EXPECT_GE (p.metronome.denominator.load(), 1);
        EXPECT_TRUE (std::isfinite (p.metronome.volume.load()));
        EXPECT_TRUE (std::isfinite (p.canvasBgDim) && std::isfinite (p.glowAmount));
        EXPECT_TRUE (std::isfinite (p.audioRecorder.clipSeconds));
        EXPECT_TRUE (p.audioRecorder.bitDepth == 16 || p.audioRecorder.bitDepth == 24 || p.audioRecorder.bitDepth == 32);
        EXPECT_TRUE (juce::File::isAbsolutePath (p.audioRecorder.getFolder().getFullPathName()));
        EXPECT_TRUE (p.videoSaveDir.isEmpty() || juce::File::isAbsolutePath (p.videoSaveDir));
        EXPECT_GE (p.soundSource.load(), 0);
        EXPECT_LE (p.soundSource.load(), 2);
        EXPECT_GE (p.vizColorMap, -1);
        EXPECT_LE (p.vizColorMap, 4);
        EXPECT_GE (p.globalKeyIndex, -1);
        EXPECT_LE (p.globalKeyIndex, 23);
        EXPECT_LE (p.savedAccents.size(), 12u);
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_TRUE (std::isfinite (p.captureMixer.getGain (slot)));
    };

    auto p = standalone();

    // Every prefix of a real state.
    auto source = standalone();
    setEverythingNonDefault (*source, juce::File ("/tmp/harmolux-takes"));
    juce::MemoryBlock full;
    source->getStateInformation (full);
    for (size_t n = 0; n < full.getSize(); n += 7)
        p->setStateInformation (full.getData(), (int) n);
    checkSane (*p);

    // Random bytes, with and without the binary header.
    juce::Random random (4242);
    for (int i = 0; i < 200; ++i)
    {
        juce::MemoryBlock junk ((size_t) random.nextInt (600) + 1);
        random.fillBitsRandomly (junk.getData(), junk.getSize());
        if (i % 2 == 0 && junk.getSize() >= 8)
        {
            static_cast<juce::uint32*> (junk.getData())[0] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
        }
        p->setStateInformation (junk.getData(), (int) junk.getSize());
    }
    checkSane (*p);

    // Hostile values in every attribute.
    const char* hostile[] = { "nan", "inf", "-inf", "1e999", "-1e999", "99999999999999999999", "-99999999999999999999",
                              "", "abc", "-0", "1e-320", "relative/dir", "../../up", "0x7fffffff",
                              ",,,,", "4294967295,nan,,inf,1,2,3,4,5,6,7,8,9,10,11,12,13,14" };
    const auto names = stateOf (*source);
    for (const auto* value : hostile)
    {
        SCOPED_TRACE (value);
        juce::XmlElement xml ("HarmoluxState");
        for (int i = 0; i < names->getNumAttributes(); ++i)
            xml.setAttribute (names->getAttributeName (i), value);
        prefsFile().deleteFile();
        load (*p, pack (xml));
        checkSane (*p);
    }

    // Nesting deep enough to exhaust a recursive parser is refused.
    const auto deep = juce::String::repeatedString ("<a>", 100000);
    const auto deepText = "<HarmoluxState themeMode=\"1\">" + deep + juce::String::repeatedString ("</a>", 100000)
                          + "</HarmoluxState>";
    juce::MemoryBlock deepBlock;
    {
        juce::MemoryOutputStream out (deepBlock, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) deepText.getNumBytesAsUTF8() + 1);
        out << deepText;
        out.writeByte (0);
    }
    p->themeMode = 0;
    p->setStateInformation (deepBlock.getData(), (int) deepBlock.getSize());
    EXPECT_EQ (p->themeMode, 0);
    EXPECT_TRUE (log.contains ("nested"));
}

//==============================================================================
TEST_F (ProcessorStateTest, aMissingPrefsFileIsCreatedInJucesTextFormat)
{
    auto p = standalone();   // the constructor loads the preferences
    ASSERT_TRUE (prefsFile().existsAsFile());
    EXPECT_EQ (prefsFile().getParentDirectory().getFileName(), juce::String ("Harmolux"));
    EXPECT_TRUE (prefsFile().getFullPathName().startsWith (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName()));

    p->savedAccents = { 1, 4278190081u };
    p->glowEnabled = false;
    p->glowAmount = 0.5f;
    p->globalFont = "IBM Plex Sans";
    p->savePrefs();

    const auto text = prefsFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("HarmoluxPrefs"));
    ASSERT_EQ (xml->getNumAttributes(), 4);
    EXPECT_EQ (xml->getAttributeName (0), juce::String ("savedAccents"));
    EXPECT_EQ (xml->getAttributeName (1), juce::String ("glowEnabled"));
    EXPECT_EQ (xml->getAttributeName (2), juce::String ("glowAmount"));
    EXPECT_EQ (xml->getAttributeName (3), juce::String ("globalFont"));
    EXPECT_EQ (xml->getStringAttribute ("savedAccents"), juce::String ("1,4278190081"));
    EXPECT_EQ (xml->getStringAttribute ("glowEnabled"), juce::String ("0"));

    // Written through a temporary file: nothing else is left in the folder.
    EXPECT_EQ (prefsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*prefs*"), 1);
}

TEST_F (ProcessorStateTest, loadingPrefsReadsTheFourSettingsCarefully)
{
    auto p = standalone();
    ASSERT_TRUE (prefsFile().replaceWithText ("<HarmoluxPrefs savedAccents=\"1,, 2,3,\" glowEnabled=\"no\" glowAmount=\"7\" globalFont=\"Avenir Next\"/>"));
    p->loadPrefs();
    EXPECT_EQ (p->savedAccents, (std::vector<juce::uint32> { 1, 2, 3 }));
    EXPECT_FALSE (p->glowEnabled);
    EXPECT_FLOAT_EQ (p->glowAmount, 2.0f);
    EXPECT_EQ (p->globalFont, juce::String ("Avenir Next"));

    // Absent attributes keep the current values; a broken amount counts as absent.
    ASSERT_TRUE (prefsFile().replaceWithText ("<HarmoluxPrefs glowAmount=\"nan\"/>"));
    p->loadPrefs();
    EXPECT_EQ (p->savedAccents, (std::vector<juce::uint32> { 1, 2, 3 }));
    EXPECT_FLOAT_EQ (p->glowAmount, 2.0f);
    EXPECT_EQ (p->globalFont, juce::String ("Avenir Next"));

    // Foreign, broken and oversized files change nothing.
    for (const auto& text : { juce::String ("<OtherPrefs glowAmount=\"0.1\"/>"), juce::String ("<!-- <HarmoluxPrefs glowAmount=\"0.1\"/> -->"),
                              juce::String ("not xml at all"), juce::String::repeatedString ("x", 2 << 20) })
    {
        ASSERT_TRUE (prefsFile().replaceWithText (text));
        p->loadPrefs();
        EXPECT_FLOAT_EQ (p->glowAmount, 2.0f);
    }
    EXPECT_TRUE (log.contains ("Preferences file"));

    // Fifteen accents: the list keeps its first twelve.
    ASSERT_TRUE (prefsFile().replaceWithText ("<HarmoluxPrefs savedAccents=\"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\"/>"));
    p->loadPrefs();
    EXPECT_EQ (p->savedAccents.size(), 12u);
    EXPECT_EQ (p->savedAccents.back(), 12u);
}

TEST_F (ProcessorStateTest, thePrefsFileWinsOverTheStateAndIsRewritten)
{
    auto p = standalone();
    ASSERT_TRUE (prefsFile().replaceWithText ("<HarmoluxPrefs savedAccents=\"7,8\" glowEnabled=\"0\" glowAmount=\"0.25\"/>"));

    load (*p, stateWith ({ { "savedAccents", "1,2,3" }, { "glowEnabled", "1" }, { "glowAmount", "1.5" }, { "globalFont", "From State" } }));
    EXPECT_EQ (p->savedAccents, (std::vector<juce::uint32> { 7, 8 }));
    EXPECT_FALSE (p->glowEnabled);
    EXPECT_FLOAT_EQ (p->glowAmount, 0.25f);
    EXPECT_EQ (p->globalFont, juce::String ("From State"));   // the prefs file held none

    const auto rewritten = juce::parseXML (prefsFile());
    ASSERT_NE (rewritten, nullptr);
    EXPECT_EQ (rewritten->getStringAttribute ("globalFont"), juce::String ("From State"));
    EXPECT_EQ (rewritten->getStringAttribute ("savedAccents"), juce::String ("7,8"));

    // A state without accents empties the list, then the prefs file restores it.
    load (*p, stateWith ({ { "schemaVersion", "1" } }));
    EXPECT_EQ (p->savedAccents, (std::vector<juce::uint32> { 7, 8 }));

    ASSERT_TRUE (prefsFile().replaceWithText ("<HarmoluxPrefs glowEnabled=\"1\"/>"));
    load (*p, stateWith ({ { "schemaVersion", "1" } }));
    EXPECT_TRUE (p->savedAccents.empty());
}

TEST_F (ProcessorStateTest, anUnreadablePrefsFileIsKeptBesideAndNeverOverwritten)
{
    const auto keptFile = prefsFile().getSiblingFile ("prefs.xml.unreadable");
    keptFile.deleteFile();
    const std::string userPrefs = "<HarmoluxPrefs savedAccents=\"7,8\" glowEnabled=\"0\" glowAmount=\"0.25\" globalFont=\"Mine\">";

    const struct { const char* why; std::string bytes; } rows[] = {
        { "an unclosed element", userPrefs },
        { "over the size cap", userPrefs + "</HarmoluxPrefs>" + std::string ((size_t) SettingsXml::maxPrefsFileBytes, ' ') },
        { "nested too deep", userPrefs + juce::String::repeatedString ("<a>", 300).toStdString()
                                 + juce::String::repeatedString ("</a>", 300).toStdString() + "</HarmoluxPrefs>" },
        { "not UTF-8", "<HarmoluxPrefs globalFont=\"Caf\xe9\"/>" },
        { "another program's file", "<OtherPrefs glowAmount=\"0.1\"/>" },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.why);
        auto p = standalone();
        ASSERT_TRUE (prefsFile().replaceWithData (r.bytes.data(), r.bytes.size()));
        log.lines.clear();

        // A project's state carries its own look values; loading it must not cost the user theirs.
        load (*p, stateWith ({ { "glowAmount", "1.5" }, { "globalFont", "From State" } }));

        juce::MemoryBlock kept;
        ASSERT_TRUE (keptFile.loadFileAsData (kept));
        EXPECT_EQ (kept, juce::MemoryBlock (r.bytes.data(), r.bytes.size()));
        EXPECT_TRUE (log.contains ("prefs.xml.unreadable")) << log.lines.joinIntoString ("\n");

        // The state's values apply and become the new prefs.xml.
        EXPECT_FLOAT_EQ (p->glowAmount, 1.5f);
        const auto rewritten = juce::parseXML (prefsFile());
        ASSERT_NE (rewritten, nullptr);
        EXPECT_EQ (rewritten->getStringAttribute ("globalFont"), "From State");
    }
}

TEST_F (ProcessorStateTest, savingPrefsKeepsWhatItDoesNotKnow)
{
    auto p = standalone();
    ASSERT_TRUE (prefsFile().replaceWithText ("<HarmoluxPrefs futureSetting=\"7\" glowAmount=\"0.5\" zLast=\"z\">"
                                              "<FutureList><Item name=\"a\"/></FutureList></HarmoluxPrefs>"));
    p->loadPrefs();
    p->glowAmount = 1.25f;
    p->savePrefs();

    const auto written = juce::parseXML (prefsFile());
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getStringAttribute ("futureSetting"), "7");
    EXPECT_EQ (written->getStringAttribute ("zLast"), "z");
    EXPECT_EQ (written->getStringAttribute ("glowAmount"), "1.25");
    ASSERT_NE (written->getChildByName ("FutureList"), nullptr);
    EXPECT_NE (written->getChildByName ("FutureList")->getChildByName ("Item"), nullptr);
    EXPECT_EQ (written->getAttributeName (0), "futureSetting");   // attributes keep their places
}

TEST_F (ProcessorStateTest, prefsWrittenAndReadBackAreTheSame)
{
    auto first = standalone();
    first->savedAccents = { 0xFF000001, 4294967295u };
    first->glowEnabled = false;
    first->glowAmount = 0.8f;
    first->globalFont = juce::String::fromUTF8 ("Caf\xc3\xa9 \"Sans\" & <Co>");
    first->savePrefs();
    const auto written = prefsFile().loadFileAsString();

    auto second = standalone();   // its constructor reads prefs.xml
    EXPECT_EQ (second->savedAccents, first->savedAccents);
    EXPECT_EQ (second->glowEnabled, first->glowEnabled);
    EXPECT_EQ (second->glowAmount, first->glowAmount);
    EXPECT_EQ (second->globalFont, first->globalFont);

    second->savePrefs();
    EXPECT_EQ (prefsFile().loadFileAsString(), written);
}

//==============================================================================
// One reading of numbers for every store: the whole text is the number or there is none.
TEST (SettingsXml, numbersAreReadWholeOrNotAtAll)
{
    const struct { const char* text; std::optional<double> expected; } rows[] = {
        { "42", 42.0 }, { "  -17 ", -17.0 }, { "+2.5", 2.5 }, { ".5", 0.5 }, { "5.", 5.0 }, { "1e3", 1000.0 },
        { "0.800000011920929", 0.800000011920929 }, { "1e-400", 0.0 }, { "-0", 0.0 },
        { "", std::nullopt }, { "  ", std::nullopt }, { "twelve", std::nullopt }, { "42abc", std::nullopt },
        { "x1", std::nullopt }, { "0x7f", std::nullopt }, { "1,5", std::nullopt }, { ".", std::nullopt },
        { "-", std::nullopt }, { "1e", std::nullopt }, { "e5", std::nullopt }, { "nan", std::nullopt },
        { "inf", std::nullopt }, { "-Infinity", std::nullopt }, { "1e999", std::nullopt },
        { "1e3093484490", std::nullopt }, { "1e00001", std::nullopt }, { "1 2", std::nullopt },
    };

    for (const auto& r : rows)
        EXPECT_EQ (SettingsXml::readNumber (r.text), r.expected) << '"' << r.text << '"';

    // Overlong text is refused before any conversion, even when it spells a number.
    EXPECT_TRUE (SettingsXml::readNumber (juce::String::repeatedString ("1", SettingsXml::maxNumberLength)).has_value());
    EXPECT_EQ (SettingsXml::readNumber (juce::String::repeatedString ("1", SettingsXml::maxNumberLength + 1)), std::nullopt);
}

TEST (SettingsXml, integersTruncateAndSaturateInsteadOfWrapping)
{
    EXPECT_EQ (SettingsXml::readInteger ("-17"), -17);
    EXPECT_EQ (SettingsXml::readInteger ("2.9"), 2);
    EXPECT_EQ (SettingsXml::readInteger ("-2.9"), -2);
    EXPECT_EQ (SettingsXml::readInteger ("99999999999999999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ (SettingsXml::readInteger ("-99999999999999999999999"), std::numeric_limits<int>::min());
    EXPECT_EQ (SettingsXml::readInteger ("1e9999"), std::nullopt);
    EXPECT_EQ (SettingsXml::readInteger ("  42abc"), std::nullopt);
}

//==============================================================================
TEST_F (ProcessorStateTest, twoInstancesSharingPrefsKeepEachOthersChanges)
{
    auto first = standalone();
    auto second = plugin();   // both read the file the first one made

    // Each changes one value, in turn, as the options do: neither writes back its stale copy of
    // the value the other changed.
    first->glowAmount = 0.4f;
    first->savePrefs (ProcessorState::PrefsKey::glowAmount);
    second->globalFont = "IBM Plex Mono";
    second->savePrefs (ProcessorState::PrefsKey::globalFont);
    first->savedAccents = { 0xFF102030 };
    first->savePrefs (ProcessorState::PrefsKey::savedAccents);
    second->glowEnabled = false;
    second->savePrefs (ProcessorState::PrefsKey::glowEnabled);

    const auto written = juce::parseXML (prefsFile());
    ASSERT_NE (written, nullptr);
    EXPECT_FLOAT_EQ ((float) written->getDoubleAttribute ("glowAmount"), 0.4f);
    EXPECT_EQ (written->getStringAttribute ("globalFont"), "IBM Plex Mono");
    EXPECT_EQ (written->getStringAttribute ("savedAccents"), "4279246896");
    EXPECT_EQ (written->getStringAttribute ("glowEnabled"), "0");

    // A value changed to what the file held before still counts as this instance's change.
    second->glowAmount = 1.0f;
    second->savePrefs (ProcessorState::PrefsKey::glowAmount);
    EXPECT_EQ (juce::parseXML (prefsFile())->getStringAttribute ("glowAmount"), "1.0");

    // A state the host restores brings the file's values, not a stale copy.
    load (*first, stateWith ({ { "glowAmount", "1.75" } }));
    EXPECT_FLOAT_EQ (first->glowAmount, 1.0f);
    EXPECT_EQ (first->globalFont, "IBM Plex Mono");
    EXPECT_FALSE (first->glowEnabled);
}

TEST_F (ProcessorStateTest, aChangeThatCouldNotBeWrittenStaysAndIsWrittenLater)
{
    auto p = standalone();
    const auto folder = prefsFile().getParentDirectory();

    // prefs.xml read-only: the save is refused and said so once; the file keeps its bytes and mode.
    const auto before = prefsFile().loadFileAsString();
    ASSERT_EQ (::chmod (prefsFile().getFullPathName().toRawUTF8(), 0444), 0);
    log.lines.clear();
    p->glowAmount = 0.3f;
    p->savePrefs (ProcessorState::PrefsKey::glowAmount);
    p->globalFont = "IBM Plex Mono";
    p->savePrefs (ProcessorState::PrefsKey::globalFont);
    EXPECT_EQ (prefsFile().loadFileAsString(), before);
    EXPECT_EQ (prefsFile().getFileName(), "prefs.xml");
    struct stat info {};
    ASSERT_EQ (::stat (prefsFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0444u);
    EXPECT_EQ (log.lines.size(), 1) << log.all();
    EXPECT_TRUE (log.contains ("read-only")) << log.all();

    // Reading the file again does not undo what waits to be written.
    p->loadPrefs();
    EXPECT_FLOAT_EQ (p->glowAmount, 0.3f);
    EXPECT_EQ (p->globalFont, "IBM Plex Mono");

    // Writable again: the next save writes both.
    ASSERT_EQ (::chmod (prefsFile().getFullPathName().toRawUTF8(), 0644), 0);
    p->glowEnabled = false;
    p->savePrefs (ProcessorState::PrefsKey::glowEnabled);
    const auto written = juce::parseXML (prefsFile());
    ASSERT_NE (written, nullptr);
    EXPECT_FLOAT_EQ ((float) written->getDoubleAttribute ("glowAmount"), 0.3f);
    EXPECT_EQ (written->getStringAttribute ("globalFont"), "IBM Plex Mono");
    EXPECT_EQ (written->getStringAttribute ("glowEnabled"), "0");
    EXPECT_TRUE (log.contains ("works again")) << log.all();

    // A link to the user's own prefs file: the link stays and the file it leads to is written,
    // with its permissions.
    const auto kept = folder.getSiblingFile ("dotfiles-prefs.xml");
    ASSERT_TRUE (prefsFile().moveFileTo (kept));
    ASSERT_EQ (::chmod (kept.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink (kept.getFullPathName().toRawUTF8(), prefsFile().getFullPathName().toRawUTF8()), 0);
    p->globalFont = "IBM Plex Sans";
    p->savePrefs (ProcessorState::PrefsKey::globalFont);
    EXPECT_TRUE (prefsFile().isSymbolicLink());
    EXPECT_EQ (juce::parseXML (kept)->getStringAttribute ("globalFont"), "IBM Plex Sans");
    ASSERT_EQ (::stat (kept.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    prefsFile().deleteFile();
    kept.deleteFile();
}
