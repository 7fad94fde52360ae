// The AVX2 blends against Raster's own SSE2 ones: on random premultiplied pictures and random
// coverage (with values at and past the ends of 0..1), rows and clips whose widths leave every
// remainder of eight, each must give exactly the same pixels.
#include <gtest/gtest.h>

#include "tests/support/RandomPixels.h"
#include "tests/support/UiTestHelpers.h"

#include "ui/CpuFeatures.h"
#include "ui/BackdropCompose.h"
#include "ui/RasterWide.h"

#include <vector>

namespace
{
    // Coverage in spans of each row: zeros, full, past full, below zero and anything between.
    void fillPlane (CoveragePlane& plane, juce::Random& random)
    {
        for (int y = 0; y < plane.getHeight(); ++y)
        {
            if (y > 0 && random.nextInt (5) == 0)
                continue;

            const int start = random.nextInt (plane.getWidth());
            const int end = juce::jmin (plane.getWidth(), start + 1 + random.nextInt (plane.getWidth()));
            float* row = plane.getRow (y);
            for (int x = start; x < end; ++x)
            {
                const int pick = random.nextInt (6);
                row[x] = pick == 0 ? 0.0f : pick == 1 ? 1.0f : pick == 2 ? 1.7f : pick == 3 ? -0.2f : random.nextFloat();
            }
            row[start] = 0.6f; // something to draw on every drawn row
            plane.markRow (y, start, end);
        }
    }

    struct Size { int w, h; };
    const Size sizes[] = { { 1, 3 }, { 7, 5 }, { 8, 4 }, { 9, 9 }, { 23, 17 }, { 64, 2 }, { 301, 40 } };

    class RasterWideTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! CpuFeatures::hasAvx2())
                GTEST_SKIP() << "no AVX2 here: the SSE2 paths run alone";
        }

        void TearDown() override { RasterWide::allowWideInstructions (true); }

        // The picture after `draw` on the AVX2 path, and after it on the SSE2 one.
        template <typename Draw>
        std::pair<juce::Image, juce::Image> bothPaths (const juce::Image& start, Draw&& draw)
        {
            std::pair<juce::Image, juce::Image> result { start.createCopy(), start.createCopy() };
            RasterWide::allowWideInstructions (true);
            {
                juce::Image::BitmapData pixels (result.first, juce::Image::BitmapData::readWrite);
                draw (pixels);
            }
            RasterWide::allowWideInstructions (false);
            {
                juce::Image::BitmapData pixels (result.second, juce::Image::BitmapData::readWrite);
                draw (pixels);
            }
            return result;
        }
    };
}

TEST_F (RasterWideTest, planesBlendAsRastersOwnBlends)
{
    juce::Random random (5);
    const juce::PixelARGB colours[] = { juce::PixelARGB (255, 255, 91, 91), juce::PixelARGB (0xF2, 0x20, 0x90, 0xE0),
                                        juce::PixelARGB (128, 128, 0, 64) };

    for (const auto& size : sizes)
    {
        for (const auto& colour : colours)
        {
            const auto start = uitest::randomPremultipliedPicture (size.w, size.h, random, true);
            CoveragePlane plane;
            plane.setSize (size.w, size.h);
            fillPlane (plane, random);
            CoveragePlane copy;
            copy.setSize (size.w, size.h);

            std::vector<juce::PixelARGB> rowColours;
            for (int y = 0; y < size.h; ++y)
                rowColours.push_back (juce::PixelARGB ((juce::uint8) (200 + y % 56), (juce::uint8) (y % 200), 40, (juce::uint8) (190 - y % 100)));

            // Each draw works from the same coverage: the blend clears the plane it is given.
            const auto drawFrom = [&] (auto&& blend)
            {
                return [&, blend] (juce::Image::BitmapData& pixels)
                {
                    for (int y = 0; y < size.h; ++y)
                    {
                        std::memcpy (copy.getRow (y), plane.getRow (y), sizeof (float) * (size_t) size.w);
                        if (plane.getRowStart (y) < plane.getRowEnd (y))
                            copy.markRow (y, plane.getRowStart (y), plane.getRowEnd (y));
                    }
                    blend (pixels, copy);
                    EXPECT_TRUE (copy.getDirty().isEmpty());
                };
            };

            const auto one = bothPaths (start, drawFrom ([colour] (auto& p, auto& c) { RasterWide::blendPlane (p, c, colour); }));
            EXPECT_TRUE (uitest::samePixelBytes (one.first, one.second)) << size.w << " x " << size.h << ", one colour";

            const auto byRow = bothPaths (start, drawFrom ([&rowColours] (auto& p, auto& c) { RasterWide::blendPlaneByRow (p, c, rowColours.data()); }));
            EXPECT_TRUE (uitest::samePixelBytes (byRow.first, byRow.second)) << size.w << " x " << size.h << ", by row";

            // And the blend really drew something where there was coverage.
            EXPECT_FALSE (uitest::samePixelBytes (one.first, start)) << size.w << " x " << size.h;
        }
    }
}

TEST_F (RasterWideTest, composingOverAColourInPlaceIsTheSameOnBothPaths)
{
    juce::Random random (11);
    const juce::PixelARGB backdrops[] = { juce::PixelARGB (255, 0x10, 0x12, 0x16), juce::PixelARGB (255, 0xF4, 0xF1, 0xEA) };

    for (const auto& size : sizes)
    {
        for (const auto& backdrop : backdrops)
        {
            const auto start = uitest::randomPremultipliedPicture (size.w, size.h, random, true);

            // The whole picture, and a clip that starts and ends inside it.
            const juce::Rectangle<int> clips[] = { {}, { size.w / 3, size.h / 4, juce::jmax (1, size.w / 2), juce::jmax (1, size.h / 2) } };

            for (const auto& clip : clips)
            {
                const auto area = clip.isEmpty() ? start.getBounds() : clip.getIntersection (start.getBounds());
                const auto result = bothPaths (start, [&] (juce::Image::BitmapData& p) { BackdropCompose::composeOverColour (p, p, backdrop, area); });
                EXPECT_TRUE (uitest::samePixelBytes (result.first, result.second)) << size.w << " x " << size.h << " clip " << clip.toString();

                // Only the clip is touched, and it comes out opaque.
                for (int y = 0; y < size.h; ++y)
                    for (int x = 0; x < size.w; ++x)
                        if (area.contains (x, y))
                            ASSERT_EQ (result.first.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
                        else
                            ASSERT_EQ (result.first.getPixelAt (x, y), start.getPixelAt (x, y)) << x << ", " << y;
            }
        }
    }
}
