// SFZ instrument files, through the engine's loader and then a few rendered blocks: the file sits
// in a folder with one short sample and one include file that inputs may name.
#include "fuzz/FuzzSupport.h"

#include "engine/sfz/SfzSynth.h"

#include "tests/support/SfzFixtures.h"

#include <cmath>

namespace
{
    juce::File folder;
    sfz::SfzSynth* synth = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("harmolux-sfz-fuzz");
    folder.createDirectory();
    SfzFixtures::writeSample (folder.getChildFile ("s.wav"), SfzFixtures::makeSignal (300.0, 2000, 48000.0), 48000.0);
    folder.getChildFile ("inc.sfz").replaceWithText ("<region> sample=s.wav lokey=0 hikey=127 loop_mode=loop_continuous\n");
    synth = new sfz::SfzSynth();
    synth->setSampleRate (48000.0f);
    synth->setNumVoices (8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = folder.getChildFile ("main.sfz");
    if (! file.replaceWithData (data, size))
        return 0;

    synth->loadSfzFile (file);
    float left[256], right[256];
    float* channels[] = { left, right };
    for (int block = 0; block < 4; ++block)
    {
        synth->noteOn (block * 10, 40 + block * 9, 20 + block * 30);
        synth->cc (5, 64, block % 2 == 0 ? 127 : 0);
        synth->pitchWheel (7, block * 4000 - 8000);
        synth->noteOff (200, 40 + (block + 3) % 4 * 9, 0);
        synth->renderBlock (channels, 256);
        for (int i = 0; i < 256; ++i)
            if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
                std::abort();
    }
    synth->allSoundOff();
    return 0;
}
