// A frame laid over the opaque pixels behind it (a picture or one colour) must come out exactly as
// JUCE's own blend of the frame onto those pixels, on the SSE2 path and the AVX2 one, for rows of
// every remainder of eight, at any offset into the backdrop, writing nothing outside its area and
// leaving the frame as it was.
#include <gtest/gtest.h>

#include "tests/support/RandomPixels.h"
#include "tests/support/UiTestHelpers.h"

#include "ui/BackdropCompose.h"
#include "ui/CpuFeatures.h"
#include "ui/RasterWide.h"

namespace
{
    juce::Image randomOpaque (int w, int h, juce::Random& random)
    {
        juce::Image image (juce::Image::ARGB, w, h, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xFF000000u));
        return image;
    }

    juce::Image filled (int w, int h, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, w, h, false);
        image.clear (image.getBounds(), colour);
        return image;
    }

    // JUCE's blend of the frame onto `behind` (the frame's size) inside the area; `marker` outside.
    juce::Image jucesBlend (const juce::Image& frame, juce::Image behind, juce::Rectangle<int> area, juce::Colour marker)
    {
        juce::Graphics (behind).drawImageAt (frame, 0, 0);
        auto expected = filled (frame.getWidth(), frame.getHeight(), marker);
        juce::Graphics g (expected);
        g.reduceClipRegion (area);
        g.drawImageAt (behind, 0, 0);
        return expected;
    }

    struct BackdropComposeTest : public ::testing::Test
    {
        void TearDown() override { RasterWide::allowWideInstructions (true); }
    };

    const juce::Colour marker (0xFF13579Bu);
}

TEST_F (BackdropComposeTest, givesJucesBlendOfTheFrameOntoThePixelsBehindOnBothPaths)
{
    struct Case
    {
        int w, h;
        juce::Point<int> offset;        // of the frame's top-left in the backdrop picture
        juce::Rectangle<int> area;      // in the frame
    };

    const Case cases[] = {
        { 1, 3, { 0, 0 }, { 0, 0, 1, 3 } },
        { 7, 5, { 3, 2 }, { 0, 0, 7, 5 } },
        { 8, 4, { 1, 0 }, { 0, 0, 8, 4 } },
        { 9, 9, { 0, 5 }, { 1, 2, 7, 5 } },
        { 23, 17, { 11, 4 }, { 5, 3, 17, 9 } },
        { 301, 40, { 29, 13 }, { 0, 0, 301, 40 } },
        { 301, 40, { 29, 13 }, { 16, 0, 129, 40 } },
    };

    juce::Random random (29);

    for (const auto& c : cases)
    {
        const auto frame = uitest::randomPremultipliedPicture (c.w, c.h, random);
        const auto untouched = frame.createCopy();
        const auto picture = randomOpaque (c.w + c.offset.x + 13, c.h + c.offset.y + 7, random);
        const auto colour = juce::Colour ((juce::uint32) random.nextInt() | 0xFF000000u);

        const auto overPicture = jucesBlend (frame, picture.getClippedImage (frame.getBounds() + c.offset).createCopy(), c.area, marker);
        const auto overColour = jucesBlend (frame, filled (c.w, c.h, colour), c.area, marker);

        for (const bool wide : { true, false })
        {
            if (wide && ! CpuFeatures::hasAvx2())
                continue;

            RasterWide::allowWideInstructions (wide);
            const auto where = juce::String (c.w) + "x" + juce::String (c.h) + " at " + c.offset.toString() + (wide ? ", AVX2" : ", SSE2");

            auto composed = filled (c.w, c.h, marker), composedOverColour = filled (c.w, c.h, marker);
            {
                const juce::Image::BitmapData source (frame, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData under (picture, juce::Image::BitmapData::readOnly);
                juce::Image::BitmapData target (composed, juce::Image::BitmapData::readWrite);
                juce::Image::BitmapData colourTarget (composedOverColour, juce::Image::BitmapData::readWrite);
                BackdropCompose::composeOverPixels (target, source, under, c.offset, c.area);
                BackdropCompose::composeOverColour (colourTarget, source, colour.getPixelARGB(), c.area);
            }

            EXPECT_TRUE (uitest::samePixelBytes (composed, overPicture)) << where << ", over a picture";
            EXPECT_TRUE (uitest::samePixelBytes (composedOverColour, overColour)) << where << ", over a colour";
            EXPECT_TRUE (uitest::samePixelBytes (frame, untouched)) << where;
        }
    }
}

TEST_F (BackdropComposeTest, writesNothingWhereTheBackdropDoesNotReach)
{
    // A frame hanging over the picture's right and bottom edges: the part with nothing behind it
    // is not written (nor is anything read past the picture's rows).
    juce::Random random (5);
    const auto frame = uitest::randomPremultipliedPicture (40, 20, random);
    const auto picture = randomOpaque (50, 26, random);
    const juce::Point<int> offset (30, 14);

    auto composed = filled (40, 20, marker);
    {
        const juce::Image::BitmapData source (frame, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData under (picture, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData target (composed, juce::Image::BitmapData::readWrite);
        BackdropCompose::composeOverPixels (target, source, under, offset, frame.getBounds());
    }

    int wrong = 0;
    for (int y = 0; y < frame.getHeight(); ++y)
    {
        for (int x = 0; x < frame.getWidth(); ++x)
        {
            const bool reached = x + offset.x < picture.getWidth() && y + offset.y < picture.getHeight();
            const auto now = composed.getPixelAt (x, y);
            if (reached ? now.getAlpha() != 255 : now != marker)
                ++wrong;
        }
    }

    EXPECT_EQ (wrong, 0);
}
