#include <gtest/gtest.h>

#include "engine/recording/VideoFrameSizes.h"

namespace
{
    struct SizeCase
    {
        const char* what;
        int width, height, crop;
        double scale;
        int maxShortSide;
        int cropTop, captureWidth, captureHeight, encodedWidth, encodedHeight;
        bool tooSmall;
    };

    const SizeCase sizeCases[] = {
        { "title bar at 150 % scaled to 720", 1600, 1000, 30, 1.5, 720, 44, 1600, 956, 1204, 720, false },
        { "odd window, no crop", 1001, 701, 0, 1.0, 0, 0, 1000, 700, 1000, 700, false },
        { "never scaled up", 1280, 720, 0, 1.0, 1080, 0, 1280, 720, 1280, 720, false },
        { "crop made even", 800, 600, 31, 1.0, 0, 30, 800, 570, 800, 570, false },
        { "crop clamped to leave two rows", 800, 600, 5000, 2.0, 0, 598, 800, 2, 800, 2, false },
        { "bad scale reads as 1", 800, 600, 20, -3.0, 0, 20, 800, 580, 800, 580, false },
        { "one pixel wide", 1, 400, 0, 1.0, 0, 0, 0, 400, 0, 400, true },
        { "scaled below two pixels", 4000, 2, 0, 1.0, 1, 0, 4000, 2, 2000, 0, true },
        { "no window", 0, 0, 10, 1.0, 0, 0, 0, 0, 0, 0, true },
    };
}

TEST (VideoFrameSizes, followTheCropScaleAndEvenRules)
{
    for (const auto& c : sizeCases)
    {
        SCOPED_TRACE (c.what);
        const auto s = computeVideoFrameSizes (c.width, c.height, c.crop, c.scale, c.maxShortSide);
        EXPECT_EQ (s.cropTop, c.cropTop);
        EXPECT_EQ (s.captureWidth, c.captureWidth);
        EXPECT_EQ (s.captureHeight, c.captureHeight);
        EXPECT_EQ (s.encodedWidth, c.encodedWidth);
        EXPECT_EQ (s.encodedHeight, c.encodedHeight);
        EXPECT_EQ (s.tooSmall, c.tooSmall);
    }
}
