#include <gtest/gtest.h>

#include "engine/taps/StereoHistoryRing.h"
#include "tests/support/CountingBlock.h"

#include <vector>

TEST (StereoHistoryRing, capacityFollowsRateAndSeconds)
{
    struct Case { double rate, seconds; int capacity; };
    const Case cases[] = {
        { 48000.0, 60.0, 4194304 },
        { 44100.0, 60.0, 4194304 },
        { 48000.0, 2.0, 131072 },
        { 48000.0, 0.5, 65536 },   // less than a second counts as one
        { 48000.0, 10000.0, 33554432 }, // clamped to 600 s
        { 0.0, 60.0, 32768 },      // no rate: the smallest ring
        { 48000.0, std::numeric_limits<double>::quiet_NaN(), 65536 },
    };

    for (const auto& c : cases)
    {
        StereoHistoryRing ring;
        ring.prepare (c.rate, c.seconds);
        EXPECT_EQ (ring.getCapacity(), c.capacity) << c.rate << " Hz, " << c.seconds << " s";
        EXPECT_EQ (ring.getMask(), c.capacity - 1);
    }

    StereoHistoryRing ring;
    ring.prepare (48000.0, 2.0);
    ring.prepare (0.0, 2.0);
    EXPECT_DOUBLE_EQ (ring.getSampleRate(), 48000.0);
}

TEST (StereoHistoryRing, readLatestRightAlignsWhatWasWritten)
{
    StereoHistoryRing ring;
    ring.prepare (48000.0, 1.0);
    ring.push (countingBlock (4, 1.0f), 4);
    ring.push (countingBlock (4, 5.0f), 4);

    std::vector<float> l (10, 9.0f), r (10, 9.0f);
    EXPECT_EQ (ring.readLatest (l.data(), r.data(), 10), 8);
    EXPECT_EQ (l, (std::vector<float> { 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (r, (std::vector<float> { 0, 0, -1, -2, -3, -4, -5, -6, -7, -8 }));
}

TEST (StereoHistoryRing, readLatestAfterWrapReturnsAtMostTheCapacity)
{
    StereoHistoryRing ring;
    ring.prepare (0.0, 1.0); // 32768 frames
    for (int block = 0; block < 5; ++block)
        ring.push (countingBlock (10000, (float) (block * 10000)), 10000);

    std::vector<float> l (40000), r (40000);
    EXPECT_EQ (ring.readLatest (l.data(), r.data(), 40000), 32768);
    EXPECT_FLOAT_EQ (l[40000 - 32768 - 1], 0.0f);
    EXPECT_FLOAT_EQ (l[40000 - 32768], (float) (50000 - 32768));
    EXPECT_FLOAT_EQ (l.back(), 49999.0f);
}

TEST (StereoHistoryRing, monoBlockIsStoredOnBothChannels)
{
    StereoHistoryRing ring;
    ring.prepare (48000.0, 1.0);
    ring.push (countingBlock (3, 1.0f, 1), 3);

    std::vector<float> l (3), r (3);
    ASSERT_EQ (ring.readLatest (l.data(), r.data(), 3), 3);
    EXPECT_EQ (l, r);
}

TEST (StereoHistoryRing, readFromFollowsACursor)
{
    StereoHistoryRing ring;
    ring.prepare (0.0, 1.0); // 32768 frames
    ring.push (countingBlock (100, 0.0f), 100);

    std::int64_t cursor = 0;
    std::vector<float> l (64), r (64);
    EXPECT_EQ (ring.readFrom (cursor, l.data(), r.data(), 64), 64);
    EXPECT_EQ (cursor, 64);
    EXPECT_EQ (ring.readFrom (cursor, l.data(), r.data(), 64), 36);
    EXPECT_FLOAT_EQ (l[0], 64.0f);
    EXPECT_FLOAT_EQ (l[35], 99.0f);
    EXPECT_EQ (cursor, 100);

    // A cursor at the total has nothing to read.
    EXPECT_EQ (ring.readFrom (cursor, l.data(), r.data(), 64), 0);
    EXPECT_EQ (cursor, 100);
}

TEST (StereoHistoryRing, readFromSkipsFramesOverwrittenBeforeTheyWereRead)
{
    StereoHistoryRing ring;
    ring.prepare (0.0, 1.0); // 32768 frames
    for (int block = 0; block < 10; ++block)
        ring.push (countingBlock (10000, (float) (block * 10000)), 10000);

    std::int64_t cursor = 5;
    std::vector<float> l (16), r (16);
    EXPECT_EQ (ring.readFrom (cursor, l.data(), r.data(), 16), 16);
    EXPECT_FLOAT_EQ (l[0], (float) (100000 - 32768)); // the oldest frame kept
    EXPECT_EQ (cursor, 100000 - 32768 + 16);
}

TEST (StereoHistoryRing, countsBeyondThirtyTwoBits)
{
    StereoHistoryRing ring;
    ring.prepare (0.0, 1.0);
    const int block = ring.getCapacity();
    const auto frames = countingBlock (block, 0.0f);
    const std::int64_t pushes = ((std::int64_t (1) << 31) / block) + 2;

    for (std::int64_t i = 0; i < pushes; ++i)
        ring.push (frames, block);

    EXPECT_GT (ring.getTotalWritten(), std::int64_t (1) << 31);

    std::vector<float> l (100), r (100);
    EXPECT_EQ (ring.readLatest (l.data(), r.data(), 100), 100);
    EXPECT_FLOAT_EQ (l.back(), (float) (block - 1));
}

TEST (StereoHistoryRing, unpreparedRingIgnoresEverything)
{
    StereoHistoryRing ring;
    ring.push (countingBlock (8, 1.0f), 8);

    std::vector<float> l (8, 3.0f), r (8, 3.0f);
    std::int64_t cursor = 0;
    EXPECT_EQ (ring.readLatest (l.data(), r.data(), 8), 0);
    EXPECT_EQ (ring.readFrom (cursor, l.data(), r.data(), 8), 0);
    EXPECT_EQ (ring.getTotalWritten(), 0);
}
