#include <gtest/gtest.h>

#include "engine/recording/VideoTakeTiming.h"

namespace
{
    struct Pull
    {
        const char* what;
        std::int64_t frames;
        std::int64_t micros; // when it was pulled, after the first frame
        std::int64_t expectedShift;
    };

    // Feeds the pulls in order, writing what the aligner asks for, as the recorder's audio thread does.
    void checkPulls (std::initializer_list<Pull> pulls)
    {
        VideoAudioAligner aligner (48000.0);
        for (const auto& p : pulls)
        {
            SCOPED_TRACE (p.what);
            const auto shift = aligner.framesToInsert (p.frames, p.micros);
            EXPECT_EQ (shift, p.expectedShift);
            aligner.advance ((shift > 0 ? shift : 0) + p.frames + (shift < 0 ? shift : 0));
        }
    }
}

TEST (VideoAudioAligner, firstBlockIsPlacedSoItEndsWhenItWasPulled)
{
    checkPulls ({ { "sound from before the first frame is dropped", 4096, 10000, -(4096 - 480) },
                  { "the next block follows on", 480, 20000, 0 } });
    checkPulls ({ { "sound that starts late is preceded by silence", 512, 100000, 4800 - 512 } });
    checkPulls ({ { "a block pulled before the picture started is dropped whole", 512, -5000, -512 } });
}

TEST (VideoAudioAligner, jitterIsLeftAloneButAStallBecomesSilence)
{
    checkPulls ({ { "first", 480, 10000, 0 },
                  { "a block that came 20 ms late", 480, 40000, 0 },
                  { "one that came 20 ms early", 480, 30000, 0 },
                  { "a 400 ms stall", 480, 440000, 19200 },
                  { "on time again after the stall", 480, 450000, 0 } });
}

TEST (VideoAudioAligner, aBurstAheadOfThePictureDropsAtMostTheBlock)
{
    checkPulls ({ { "first", 480, 10000, 0 },
                  { "a whole second arrives at once", 4096, 20000, -3616 },
                  { "and more of it", 4096, 21000, -4048 } });
}

TEST (VideoSizeWatchdog, checksOftenEnoughForTheMarginAtTheTakesBitRate)
{
    const struct { const char* what; std::int64_t maxBytes; int video, audio; int expectedMs; } cases[] = {
        { "10 MB planned for 2 s", 9700000, 36672000, 128000, 16 },
        { "100 MB planned for a minute: never less than four times a second", 97000000, 12138666, 128000, 250 },
        { "1 MB at the lowest rate", 970000, 200000, 128000, 182 },
        { "very fast take, never busier than every 5 ms", 970000, 40000000, 128000, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (computeSizeCheckIntervalMs (c.maxBytes, c.video, c.audio), c.expectedMs);
    }
}
