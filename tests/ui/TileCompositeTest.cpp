// A picture laid down tile by tile must land exactly as drawImageAt lays it down, on any target,
// at any offset and under any clip, while its empty and flat tiles are filled instead of blended.
#include <gtest/gtest.h>

#include "ui/TileComposite.h"

#include <functional>

namespace
{
    // A target that is not flat anywhere, so that a wrong blend of any tile shows.
    juce::Image makeBackdrop (int w, int h, juce::Image::PixelFormat format = juce::Image::ARGB)
    {
        juce::Image image (format, w, h, true);
        juce::Random random (11);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 5), (juce::uint8) random.nextInt (256),
                                                      (juce::uint8) (x % 3 == 0 ? 255 : 128 + (x + y) % 128)));
        return image;
    }

    struct PictureCase
    {
        const char* name;
        int w, h;
        std::function<void (juce::Image&)> paint;
    };

    juce::Colour plate() { return juce::Colour (0xFF1E2430).withAlpha ((juce::uint8) 89); }

    const PictureCase pictures[] {
        { "empty", 100, 40, [] (juce::Image&) {} },
        { "translucent plate with a trace", 100, 40, [] (juce::Image& p)
          {
              juce::Graphics g (p);
              g.setColour (plate());
              g.fillRoundedRectangle (p.getBounds().toFloat(), 4.0f);
              g.setColour (juce::Colours::orange);
              g.drawLine (3.0f, 30.0f, 70.0f, 12.0f, 1.5f);
          } },
        { "opaque tracks on nothing", 90, 50, [] (juce::Image& p)
          {
              juce::Graphics g (p);
              g.setColour (juce::Colour (0xFF101010));
              g.fillRect (5, 3, 30, 44);
              g.fillRect (50, 3, 30, 44);
              g.setColour (juce::Colours::red.withAlpha (0.5f));
              g.fillRect (8, 30, 24, 17);
          } },
        { "many colours", 96, 32, [] (juce::Image& p)
          {
              juce::Graphics g (p);
              for (int i = 0; i < 6; ++i)
              {
                  g.setColour (juce::Colour::fromHSV ((float) i / 6.0f, 0.8f, 0.9f, 0.2f + 0.13f * (float) i));
                  g.fillRect (i * 16, 0, 16, 32);
              }
          } },
        { "light without alpha", 40, 40, [] (juce::Image& p)
          {
              // Additive pixels: colour with an alpha of 0, which no fill colour gives.
              juce::Image::BitmapData d (p, juce::Image::BitmapData::writeOnly);
              for (int y = 0; y < 40; ++y)
                  for (int x = 0; x < 40; ++x)
                      reinterpret_cast<juce::PixelARGB*> (d.getPixelPointer (x, y))->setARGB (0, 20, 30, 40);
          } },
        { "noise", 37, 23, [] (juce::Image& p)
          {
              juce::Random random (3);
              for (int y = 0; y < p.getHeight(); ++y)
                  for (int x = 0; x < p.getWidth(); ++x)
                      p.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));
          } },
    };

    struct Placement
    {
        const char* name;
        juce::Point<int> at;
        juce::RectangleList<int> clip; // empty: the whole target
    };

    std::vector<Placement> placements()
    {
        juce::RectangleList<int> pieces;
        pieces.add ({ 0, 0, 30, 200 });
        pieces.add ({ 41, 7, 19, 13 });
        pieces.add ({ 70, 30, 100, 9 });
        return { { "origin", { 0, 0 }, {} }, { "offset", { 13, 9 }, {} }, { "clipped", { 5, 3 }, pieces } };
    }

    juce::Image drawWith (const juce::Image& backdrop, const Placement& where, const std::function<void (juce::Graphics&)>& draw)
    {
        auto target = backdrop.createCopy();
        juce::Graphics g (target);
        if (! where.clip.isEmpty())
            g.reduceClipRegion (where.clip);
        draw (g);
        return target;
    }

    bool identical (const juce::Image& a, const juce::Image& b, juce::String& where)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                {
                    where << "(" << x << ", " << y << "): " << a.getPixelAt (x, y).toDisplayString (true) << " against "
                          << b.getPixelAt (x, y).toDisplayString (true);
                    return false;
                }
        return true;
    }
}

TEST (TileComposite, landsExactlyAsDrawImageAtOnAnyTargetOffsetAndClip)
{
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        const auto backdrop = makeBackdrop (140, 80, format);

        for (const auto& picture : pictures)
        {
            juce::Image image (juce::Image::ARGB, picture.w, picture.h, true);
            picture.paint (image);
            TileComposite tiles;
            tiles.analyse (image);

            for (const auto& where : placements())
            {
                const auto expected = drawWith (backdrop, where, [&] (juce::Graphics& g) { g.drawImageAt (image, where.at.x, where.at.y); });

                // A colour left in the context by earlier drawing must not fade the picture.
                const auto ours = drawWith (backdrop, where, [&] (juce::Graphics& g)
                {
                    g.setColour (juce::Colours::white.withAlpha (0.3f));
                    tiles.draw (g, image, where.at.x, where.at.y);
                    // ... nor may the tiles leave their colour and clip behind.
                    g.setColour (juce::Colours::white.withAlpha (0.3f));
                    g.fillRect (0, 0, 2, 2);
                });
                const auto expectedWithMark = drawWith (expected, where, [&] (juce::Graphics& g)
                {
                    g.setColour (juce::Colours::white.withAlpha (0.3f));
                    g.fillRect (0, 0, 2, 2);
                });

                juce::String at;
                EXPECT_TRUE (identical (ours, expectedWithMark, at))
                    << picture.name << ", " << where.name << (format == juce::Image::RGB ? ", RGB target" : "") << ": " << at;
            }
        }
    }
}

TEST (TileComposite, blendsOnlyTheTilesThatAreNeitherEmptyNorOfOneOpaqueColour)
{
    // 100 × 40: an opaque track on the left half, nothing on the right; a 2 px mark inside one
    // tile of the track, a second one across four empty tiles, and a translucent wash at the bottom
    // of the empty half (over the track it would make another opaque colour).
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    const auto track = juce::Colour (0xFF202428);
    {
        juce::Graphics g (image);
        g.setColour (track);
        g.fillRect (0, 0, 48, 40);
        g.setColour (juce::Colours::white);
        g.fillRect (20, 4, 2, 2);
        g.fillRect (63, 15, 2, 2);
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.fillRect (48, 32, 52, 8);
    }

    TileComposite tiles;
    tiles.analyse (image);

    juce::RectangleList<int> expected;
    expected.add ({ 16, 0, 16, 16 });
    expected.add ({ 48, 0, 32, 32 });
    expected.add ({ 48, 32, 52, 8 });
    auto blended = tiles.getBlendedArea();
    blended.consolidate();
    expected.consolidate();
    EXPECT_EQ (blended.getBounds(), expected.getBounds());
    for (const auto& r : expected)
        EXPECT_TRUE (blended.containsRectangle (r)) << r.toString();
    juce::RectangleList<int> extra (blended);
    extra.subtract (expected);
    EXPECT_TRUE (extra.isEmpty()) << extra.getBounds().toString();

    // The rest is the track's colour or nothing, the partial tiles at the edges included.
    ASSERT_EQ (tiles.getNumColours(), 2);
    juce::RectangleList<int> all (tiles.getBlendedArea());
    for (int i = 0; i < tiles.getNumColours(); ++i)
    {
        const auto pixel = tiles.getColourPixel (i).getNativeARGB();
        EXPECT_TRUE (pixel == 0 || pixel == track.getPixelARGB().getNativeARGB()) << juce::String::toHexString ((int) pixel);
        all.add (tiles.getColourArea (i));
    }
    EXPECT_TRUE (all.containsRectangle (image.getBounds()));
    EXPECT_EQ (all.getBounds(), image.getBounds());
}

TEST (TileComposite, aPictureBlendedAllOverStaysOneRectangle)
{
    // A translucent plate with nothing flat enough to fill: one blit of the whole picture, as
    // drawImageAt does, rather than a clip of one strip per row of tiles.
    juce::Image image (juce::Image::ARGB, 150, 70, true);
    juce::Graphics (image).fillAll (plate());

    TileComposite tiles;
    tiles.analyse (image);

    ASSERT_EQ (tiles.getBlendedArea().getNumRectangles(), 1);
    EXPECT_EQ (tiles.getBlendedArea().getRectangle (0), image.getBounds());
}

TEST (TileComposite, aFillColourIsFoundExactlyWhereOneExists)
{
    // Every pixel a colour premultiplies to has a colour that gives it back exactly.
    juce::Random random (5);
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int i = 0; i < 40; ++i)
        {
            const auto pixel = juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) alpha).getPixelARGB();
            juce::Colour found;
            ASSERT_TRUE (TileComposite::findColourForPixel (pixel, found)) << alpha;
            EXPECT_EQ (found.getPixelARGB().getNativeARGB(), pixel.getNativeARGB()) << alpha;
        }

    // Light without alpha, and a channel above its alpha, are no colour's pixels.
    juce::PixelARGB light, over;
    light.setARGB (0, 10, 0, 0);
    over.setARGB (100, 120, 0, 0);
    juce::Colour ignored;
    EXPECT_FALSE (TileComposite::findColourForPixel (light, ignored));
    EXPECT_FALSE (TileComposite::findColourForPixel (over, ignored));
}

TEST (TileComposite, aPictureResizedSinceItWasSortedIsStillDrawnWhole)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    TileComposite tiles;
    tiles.analyse (image);

    image = juce::Image (juce::Image::ARGB, 64, 48, true);
    juce::Graphics (image).fillAll (juce::Colours::teal.withAlpha (0.6f));

    const auto backdrop = makeBackdrop (80, 60);
    auto expected = backdrop.createCopy();
    juce::Graphics (expected).drawImageAt (image, 4, 4);
    auto ours = backdrop.createCopy();
    {
        juce::Graphics g (ours);
        tiles.draw (g, image, 4, 4);
    }

    juce::String at;
    EXPECT_TRUE (identical (ours, expected, at)) << at;
}
