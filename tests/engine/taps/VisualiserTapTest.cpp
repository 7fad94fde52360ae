#include <gtest/gtest.h>

#include "engine/taps/VisualiserTap.h"
#include "tests/support/CountingBlock.h"

#include <numeric>
#include <vector>

TEST (VisualiserTap, readBeforeAnyWriteGivesZeros)
{
    VisualiserTap tap;
    std::vector<float> l (64, 7.0f), r (64, 7.0f);
    tap.readLatest (l.data(), r.data(), 64);

    EXPECT_FALSE (tap.isActive());
    EXPECT_EQ (l, std::vector<float> (64, 0.0f));
    EXPECT_EQ (r, std::vector<float> (64, 0.0f));
}

TEST (VisualiserTap, oversizedReadFillsOnlyTheRingSize)
{
    VisualiserTap tap;
    tap.write (countingBlock (512, 1.0f), 512);

    std::vector<float> l (40000, 7.0f), r (40000, 7.0f);
    tap.readLatest (l.data(), r.data(), 40000);

    EXPECT_FLOAT_EQ (l[VisualiserTap::ringSize - 1], 512.0f); // newest sample last
    EXPECT_FLOAT_EQ (r[VisualiserTap::ringSize - 1], -512.0f);
    EXPECT_FLOAT_EQ (l[VisualiserTap::ringSize], 7.0f);       // beyond 32768 untouched
    EXPECT_FLOAT_EQ (l.back(), 7.0f);
}

TEST (VisualiserTap, readsTheNewestSamplesOldestFirstAcrossTheWrap)
{
    VisualiserTap tap;
    // 40000 samples in blocks of 1000: the write index has wrapped once.
    for (int block = 0; block < 40; ++block)
        tap.write (countingBlock (1000, (float) (block * 1000)), 1000);

    EXPECT_EQ (tap.getWriteIndex(), 40000 & VisualiserTap::ringMask);

    std::vector<float> l (10000), r (10000);
    tap.readLatest (l.data(), r.data(), 10000);

    for (int i = 0; i < 10000; ++i)
    {
        ASSERT_FLOAT_EQ (l[(size_t) i], (float) (30000 + i)) << i;
        ASSERT_FLOAT_EQ (r[(size_t) i], -(float) (30000 + i)) << i;
    }
}

TEST (VisualiserTap, monoBlockIsStoredOnBothChannels)
{
    VisualiserTap tap;
    tap.write (countingBlock (16, 1.0f, 1), 16);

    std::vector<float> l (16), r (16);
    tap.readLatest (l.data(), r.data(), 16);
    EXPECT_EQ (l, r);
    EXPECT_FLOAT_EQ (l[15], 16.0f);
}

TEST (VisualiserTap, ignoresEmptyWritesAndNonPositiveRates)
{
    VisualiserTap tap;
    juce::AudioBuffer<float> noChannels;
    tap.write (noChannels, 64);
    tap.write (countingBlock (8, 1.0f), 0);
    EXPECT_FALSE (tap.isActive());

    tap.setSampleRate (48000.0);
    tap.setSampleRate (0.0);
    tap.setSampleRate (-1.0);
    EXPECT_DOUBLE_EQ (tap.getSampleRate(), 48000.0);
}
