// The sample pool decodes a file once for all the regions that name it, keeps two channels at
// most, and answers a file it cannot use with nothing and a log line.
#include <gtest/gtest.h>

#include "engine/sfz/SfzSamplePool.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/SfzFixtures.h"

TEST (SfzSamplePool, DecodesEachFileOnceAndKeepsAGuardFrame)
{
    SfzFixtures::Folder folder;
    const auto file = folder.sine ("s.flac", 440.0, 1000, 44100.0, 2);
    sfz::SamplePool pool;
    const auto first = pool.get (file);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (pool.get (folder.dir.getChildFile ("./s.flac")), first);
    EXPECT_EQ (pool.size(), 1);
    EXPECT_EQ (first->frames, 1000);
    EXPECT_EQ (first->sampleRate, 44100.0);
    EXPECT_EQ (first->audio.getNumChannels(), 2);
    EXPECT_EQ (first->audio.getNumSamples(), 1001);
    EXPECT_EQ (first->audio.getSample (1, 1000), 0.0f);
    EXPECT_GT (SfzFixtures::peak (first->audio.getReadPointer (1), 0, 1000), 0.4f);
}

TEST (SfzSamplePool, UnusableFilesGiveNothingAndALogLine)
{
    SfzFixtures::Folder folder;
    ScopedCapturingLogger log;
    sfz::SamplePool pool;
    const auto text = folder.write ("notaudio.wav", "RIFF but not really");
    const auto empty = folder.write ("empty.wav", "");
    for (const auto& f : { text, empty, folder.dir.getChildFile ("missing.ogg") })
    {
        EXPECT_EQ (pool.get (f), nullptr) << f.getFileName();
        EXPECT_TRUE (log.contains (f.getFileName())) << f.getFileName();
    }
}
