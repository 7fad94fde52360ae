#include <gtest/gtest.h>

#include "tests/support/ProcessorTestSupport.h"

using namespace ProcessorTestSupport;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int c4 = 60;

    juce::MidiMessage noteOn (int note, int velocity = 90, int channel = 1)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }

    juce::MidiMessage noteOff (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }
    juce::MidiMessage pedal (bool down) { return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0); }

    std::vector<juce::MidiMessage> messagesOf (const juce::MidiBuffer& midi)
    {
        std::vector<juce::MidiMessage> out;
        for (const auto m : midi)
            out.push_back (m.getMessage());
        return out;
    }

    // A fake hardware port that only counts.
    struct CountingPort : HardwareMidiOut::Port
    {
        void sendMessageNow (const juce::MidiMessage&) override {}
        void sendBlockOfMessages (const juce::MidiBuffer&, double, double) override {}
    };

    class ProcessBlockTest : public ::testing::Test
    {
    protected:
        void prepare (juce::AudioProcessor::WrapperType type)
        {
            p = makeProcessor (type);
            p->prepareToPlay (rate, blockSize);
        }

        void SetUp() override { prepare (juce::AudioProcessor::wrapperType_Standalone); }

        // Runs one block with the given MIDI messages, all at sample 0 unless positions are given.
        Block run (std::initializer_list<juce::MidiMessage> messages = {}, int numSamples = blockSize)
        {
            Block b (numSamples);
            for (const auto& m : messages)
                b.midi.addEvent (m, 0);
            b.run (*p);
            return b;
        }

        std::unique_ptr<AudioPluginAudioProcessor> p;
    };
}

TEST_F (ProcessBlockTest, sustainedNoteStaysHeldAndLitUntilThePedalLifts)
{
    p->sustainEnabled = true;

    const auto first = run ({ pedal (true), noteOn (c4) });
    EXPECT_EQ (p->getHeldNotes(), std::vector<int> { c4 });

    const auto released = run ({ noteOff (c4) });
    EXPECT_EQ (p->getHeldNotes(), std::vector<int> { c4 });
    EXPECT_TRUE (keyboardShows (*p, c4));
    // The sound source gets the block's events as they came in: the mirroring only lights keys.
    ASSERT_EQ (messagesOf (released.midi).size(), 1u);
    EXPECT_TRUE (messagesOf (released.midi)[0].isNoteOff());

    const auto lifted = run ({ pedal (false) });
    EXPECT_TRUE (p->getHeldNotes().empty());
    EXPECT_FALSE (keyboardShows (*p, c4));
    ASSERT_EQ (messagesOf (lifted.midi).size(), 1u);
    EXPECT_TRUE (messagesOf (lifted.midi)[0].isSustainPedalOff());
    EXPECT_TRUE (messagesOf (first.midi)[0].isSustainPedalOn());
}

TEST_F (ProcessBlockTest, withSustainOffThePedalChangesNothing)
{
    run ({ pedal (true), noteOn (c4), noteOn (64) });
    run ({ noteOff (c4) });
    EXPECT_EQ (p->getHeldNotes(), std::vector<int> { 64 });
    EXPECT_FALSE (keyboardShows (*p, c4));
}

TEST_F (ProcessBlockTest, turningSustainOffReleasesTheMirroredKeys)
{
    p->sustainEnabled = true;
    run ({ pedal (true), noteOn (c4) });
    run ({ noteOff (c4) });
    ASSERT_TRUE (keyboardShows (*p, c4));

    p->sustainEnabled = false;
    run();
    EXPECT_TRUE (p->getHeldNotes().empty());
    EXPECT_FALSE (keyboardShows (*p, c4));
}

TEST_F (ProcessBlockTest, noteStruckAgainOnAnotherChannelDoesNotLeaveItsMirrorLit)
{
    p->sustainEnabled = true;
    run ({ pedal (true), noteOn (c4, 90, 2) });
    run ({ noteOff (c4, 2) });                 // sustained: mirrored onto channel 1
    ASSERT_TRUE (p->keyboardState.isNoteOn (1, c4));

    run ({ noteOn (c4, 90, 2) });              // struck again while the copy shows
    run ({ noteOff (c4, 2) });
    run ({ pedal (false) });

    EXPECT_TRUE (p->getHeldNotes().empty());
    EXPECT_FALSE (keyboardShows (*p, c4));
}

TEST_F (ProcessBlockTest, noteStruckAgainOnTheMirrorChannelKeepsShowingWhileHeld)
{
    p->sustainEnabled = true;
    run ({ pedal (true), noteOn (c4) });
    run ({ noteOff (c4) });
    run ({ noteOn (c4) });
    EXPECT_TRUE (keyboardShows (*p, c4));

    run ({ pedal (false) });
    EXPECT_TRUE (keyboardShows (*p, c4)); // still held down
    run ({ noteOff (c4) });
    EXPECT_FALSE (keyboardShows (*p, c4));
}

TEST_F (ProcessBlockTest, onScreenNotesUpdateVelocityAndMaskButNotTheMidiInCounter)
{
    p->keyboardState.noteOn (1, 67, 0.5f);
    const auto block = run();

    EXPECT_EQ (p->noteOnCounter.load(), 0);
    EXPECT_EQ (p->getHeldNotes(), std::vector<int> { 67 });
    EXPECT_EQ (p->getNoteVelocity (67), 64);
    ASSERT_EQ (messagesOf (block.midi).size(), 1u); // part of the block's MIDI from here on
    EXPECT_TRUE (messagesOf (block.midi)[0].isNoteOn());
}

TEST_F (ProcessBlockTest, countersCountBlocksAndIncomingNoteOns)
{
    run ({ noteOn (c4, 30), noteOn (62, 0), noteOn (64, 127) }); // velocity 0 is a note-off
    run ({}, 2000);                                               // an oversized call is one block

    EXPECT_EQ (p->blockCounter.load(), 2);
    EXPECT_EQ (p->noteOnCounter.load(), 2);
    EXPECT_EQ (p->getNoteVelocity (c4), 30);
    EXPECT_EQ (p->getNoteVelocity (62), 0);
    EXPECT_EQ (p->getNoteVelocity (64), 127);
}

TEST_F (ProcessBlockTest, oversizedBlockIsProcessedInFullSlices)
{
    prepare (juce::AudioProcessor::wrapperType_VST3);
    p->passInputToOutput = true;
    p->synth.masterGain = 0.0f;  // the notes sound; only the pass-through is measured

    Block b (1024 + 100);
    for (int i = 0; i < b.audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            b.audio.setSample (c, i, (float) (i + 1) * 0.0001f);

    b.midi.addEvent (noteOn (c4), 10);
    b.midi.addEvent (noteOn (62), 700);
    b.midi.addEvent (noteOff (c4), 1123);
    b.run (*p);

    // Every sample reaches the output, the tap and the clip history.
    for (int i = 0; i < 1124; ++i)
        ASSERT_FLOAT_EQ (b.audio.getSample (1, i), (float) (i + 1) * 0.0001f) << i;

    EXPECT_EQ (p->clipRing.getTotalWritten(), 1124);
    EXPECT_EQ (p->visualiserTap.getWriteIndex(), 1124);
    const auto tap = tapLatest (*p, 1124);
    EXPECT_FLOAT_EQ (tap.front(), 0.0001f);
    EXPECT_FLOAT_EQ (tap.back(), 0.1124f);

    // The block's MIDI comes back in place.
    std::vector<int> positions;
    for (const auto m : b.midi)
        positions.push_back (m.samplePosition);
    EXPECT_EQ (positions, (std::vector<int> { 10, 700, 1123 }));
    EXPECT_EQ (p->getHeldNotes(), std::vector<int> { 62 });
}

TEST_F (ProcessBlockTest, instrumentRendersTheWholeOversizedBlock)
{
    giveSynthConstantVoice (*p, 0.25f);
    auto b = run ({ noteOn (c4) }, 1500);
    EXPECT_FLOAT_EQ (b.audio.getSample (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (b.audio.getSample (1, 1499), 0.25f);
}

TEST_F (ProcessBlockTest, soundSourceDecidesWhatIsHeard)
{
    struct Case { int source; bool heard; };
    const Case cases[] = {
        { SoundSource::internalInstrument, true },
        { SoundSource::hostedPlugin, false },     // nothing loaded: silent
        { SoundSource::hardwareMidiOut, false },
        { 7, false },                             // unknown: silent
    };

    for (const auto& c : cases)
    {
        SetUp();
        giveSynthConstantVoice (*p, 0.5f);
        p->soundSource = c.source;
        const auto b = run ({ noteOn (c4) });

        EXPECT_EQ (b.audio.getSample (0, 100) == 0.5f, c.heard) << "source " << c.source;
        EXPECT_EQ (b.audio.getMagnitude (0, blockSize) == 0.0f, ! c.heard) << "source " << c.source;
        // The tap still runs and carries what was heard.
        EXPECT_TRUE (p->visualiserTap.isActive());
        EXPECT_FLOAT_EQ (tapLatest (*p, 1)[0], c.heard ? 0.5f : 0.0f) << "source " << c.source;
        // The block's MIDI is the MIDI output whatever plays.
        EXPECT_EQ (messagesOf (b.midi).size(), 1u);
    }
}

TEST_F (ProcessBlockTest, hardwareQueueTakesAtMost512EventsOfABlock)
{
    p->soundSource = SoundSource::hardwareMidiOut;

    run ({ noteOn (c4) });
    EXPECT_EQ (p->hardwareMidiOut.getNumQueued(), 0); // no port open: dropped

    p->hardwareMidiOut.openPort (std::make_unique<CountingPort>(), "fake");
    p->releaseResources(); // stop the drainer so the queue stays as the block left it

    Block b (blockSize);
    for (int i = 0; i < 600; ++i)
        b.midi.addEvent (i % 2 == 0 ? noteOn (40 + i % 40) : noteOff (40 + i % 40), i % blockSize);
    b.run (*p);

    EXPECT_EQ (p->hardwareMidiOut.getNumQueued(), 512);
}

TEST_F (ProcessBlockTest, analysisFromInputFallsBackToTheOutputWithoutAnInputBus)
{
    giveSynthConstantVoice (*p, 0.5f);
    p->analysisSource = AnalysisSource::input;
    run ({ noteOn (c4) });
    EXPECT_FLOAT_EQ (tapLatest (*p, 1)[0], 0.5f);
}

TEST_F (ProcessBlockTest, pluginCanAnalyseItsInputInsteadOfTheOutput)
{
    prepare (juce::AudioProcessor::wrapperType_VST3);
    giveSynthConstantVoice (*p, 0.5f);
    p->analysisSource = AnalysisSource::input;
    p->captureMixer.setGain (CaptureMixer::appSlot, 0.5f);

    Block b (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        b.audio.setSample (0, i, 0.2f);
        b.audio.setSample (1, i, -0.2f);
    }
    b.midi.addEvent (noteOn (c4), 0);
    b.run (*p);

    EXPECT_FLOAT_EQ (b.audio.getSample (0, 10), 0.5f); // the input is not passed through
    EXPECT_FLOAT_EQ (tapLatest (*p, 1)[0], 0.1f);      // input times the application gain
    EXPECT_FLOAT_EQ (tapLatest (*p, 1, true)[0], -0.1f);
}

TEST_F (ProcessBlockTest, inactiveApplicationSlotKeepsTheMixButNotTheOutputSilent)
{
    giveSynthConstantVoice (*p, 0.5f);
    p->captureMixer.setActive (CaptureMixer::appSlot, false);
    const auto b = run ({ noteOn (c4) });

    EXPECT_FLOAT_EQ (b.audio.getSample (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (tapLatest (*p, blockSize)[0], 0.0f);
    EXPECT_EQ (p->clipRing.getTotalWritten(), blockSize);
}

TEST_F (ProcessBlockTest, activeCaptureSourceDelaysTheApplicationAudioInTheMix)
{
    giveSynthConstantVoice (*p, 0.5f);
    p->captureMixer.setActive (CaptureMixer::desktopSlot, true); // one block of delay
    const auto first = run ({ noteOn (c4) });
    EXPECT_FLOAT_EQ (first.audio.getSample (0, 0), 0.5f); // the output is never delayed
    EXPECT_EQ (tapLatest (*p, blockSize), std::vector<float> (blockSize, 0.0f));

    run();
    EXPECT_EQ (tapLatest (*p, blockSize), std::vector<float> (blockSize, 0.5f));
    EXPECT_EQ (p->lastCaptureDelay, blockSize);
}

TEST_F (ProcessBlockTest, midiTakeStampsMessagesWithTheSampleClock)
{
    run ({ noteOn (c4) });
    EXPECT_EQ (p->midiSampleClock.load(), 0); // no take: the clock stands

    p->midiPerformanceRecorder.start (120.0, rate, 4, 4);
    Block b (blockSize);
    b.midi.addEvent (noteOn (c4), 5);
    b.run (*p);
    Block c (blockSize);
    c.midi.addEvent (noteOff (c4), 7);
    c.run (*p);

    EXPECT_EQ (p->midiSampleClock.load(), 2 * blockSize);
    p->midiPerformanceRecorder.drain();
    const auto events = p->midiPerformanceRecorder.getDrainedEvents();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].samplePosition, 5);
    EXPECT_EQ (events[1].samplePosition, blockSize + 7);
    EXPECT_EQ (events[1].length, 3);
}

TEST_F (ProcessBlockTest, unpreparedProcessorStillTakesMidi)
{
    p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    const auto b = run ({ noteOn (c4) }, 256);
    EXPECT_EQ (p->getHeldNotes(), std::vector<int> { c4 });
    EXPECT_FALSE (p->visualiserTap.isActive());
    EXPECT_EQ (messagesOf (b.midi).size(), 1u);
}

TEST_F (ProcessBlockTest, videoRingFillsOnlyWhileAVideoTakeRuns)
{
    run();
    EXPECT_EQ (p->videoRing.getTotalWritten(), 0);
    p->videoRecording = true;
    run();
    EXPECT_EQ (p->videoRing.getTotalWritten(), blockSize);
}
