// The sampled instrument with the real SFZ engine: an instrument written by the test loads on the
// loader thread and sounds a played note at the sample's pitch.
#include <gtest/gtest.h>

#include "engine/sources/SampledInstrument.h"
#include "tests/support/SfzFixtures.h"

TEST (SampledInstrumentWithTheEngine, anInstalledInstrumentLoadsAndPlaysANoteAtItsPitch)
{
    const auto folder = juce::File::createTempFile ("harmolux-sfz");
    ASSERT_TRUE (folder.createDirectory());
    const auto sfz = folder.getChildFile ("Piano.sfz");
    ASSERT_TRUE (SfzFixtures::writeSample (folder.getChildFile ("a4.wav"),
                                           SfzFixtures::makeSignal (440.0, 48000, 48000.0), 48000.0));
    ASSERT_TRUE (sfz.replaceWithText ("<region> sample=a4.wav pitch_keycenter=69 lokey=0 hikey=127\n"));

    SampledInstrument instrument;
    instrument.setPlaybackConfig (48000.0, 512);
    instrument.select ("cp80", sfz);
    ASSERT_TRUE (instrument.waitUntilIdle (10000));
    ASSERT_TRUE (instrument.isReady());

    // A4 an octave up: the engine shifts the 440 Hz sample to 880 Hz.
    juce::AudioBuffer<float> out (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 81, (juce::uint8) 127), 0);

    std::vector<float> left;
    for (int block = 0; block < 8; ++block)
    {
        out.clear();
        ASSERT_TRUE (instrument.render (out, midi));
        midi.clear();
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + 512);
    }

    EXPECT_GT (SfzFixtures::peak (left.data(), 1024, 4096), 0.05f);
    EXPECT_NEAR (SfzFixtures::measureFrequency (left.data(), 1024, 4096, 48000.0), 880.0, 10.0);

    instrument.unload();
    folder.deleteRecursively();
}
